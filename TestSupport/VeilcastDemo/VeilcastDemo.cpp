// Opens the virtual camera through the system device enumerator, records a few seconds of its
// output to an AVI file with the capture graph builder (AVI mux and file writer), saves one frame
// as a JPEG picture and prints where both went.
//
//   VeilcastDemo.exe [seconds] [output folder]
#include <windows.h>
#include <dshow.h>
#include <gdiplus.h>
#include <qedit.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Guids.h"
#include "TestSupport/Lib/TestClock.h"
#include "TestSupport/VeilcastDemo/StreamFileWriter.h"
#include "Veilcast/ImageFiles.h"

namespace {

// OpenCamera compares this exactly, case included, with the name the device is registered under.
// The messages in RecordAvi and Record spell the name out again, so they have to change with it.
const wchar_t kFriendlyName[] = L"Valdrex Web Camera Filter";

std::string Narrow(const std::wstring& text)
{
    // A length of -1 makes the count include the terminator: for "abc" n is 4 and the string gets
    // 3 characters. An empty text gives 1 and a failed conversion 0, and both return an empty
    // string without a second call.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, NULL, 0, NULL, NULL);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], n, NULL, NULL);
    return out;
}

// The host's path of a Windows path when running under Wine; empty elsewhere.
std::string UnixPath(const std::wstring& path)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    // Looked up at run time because only Wine's kernel32 exports this function; a static import
    // would keep the program from loading on Windows.
    auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                          "wine_get_unix_file_name"));
    if (toUnix == NULL)
        return std::string();
    char* unix = toUnix(path.c_str());
    if (unix == NULL)
        return std::string();
    std::string out = unix;
    // Wine allocates the returned string on the process heap and leaves it to the caller, so it is
    // copied first and then freed there.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// The result is the process exit code, which Record returns directly. RecordAvi has to return an
// HRESULT instead, so it drops this value with the comma operator: "return Fail(...), hr".
int Fail(const char* what, HRESULT hr)
{
    fprintf(stderr, "VeilcastDemo: %s failed (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

// Walks the video input category and reads each device's name from its property bag, so a filter
// is created only for the device that matches. Each failure yields an empty pointer, which is the
// one thing the caller has to test.
CComPtr<IBaseFilter> OpenCamera()
{
    CComPtr<IBaseFilter> filter;
    CComPtr<ICreateDevEnum> devices;
    if (FAILED(devices.CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER)))
        return filter;
    CComPtr<IEnumMoniker> monikers;
    // An empty category gives S_FALSE and a null enumerator, which a test with FAILED would let
    // through to the loop.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return filter;
    CComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        CComPtr<IPropertyBag> bag;
        if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT name;
            VariantInit(&name);
            // The variant's type is checked before bstrVal is read, since the union holds a string
            // only for VT_BSTR. The result is kept in match because VariantClear then frees that
            // string.
            bool match = SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL)) && name.vt == VT_BSTR
                         && wcscmp(name.bstrVal, kFriendlyName) == 0;
            VariantClear(&name);
            if (match) {
                // The search ends here even if the filter cannot be created; the pointer is then
                // still empty and the caller sees no camera.
                moniker->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
                return filter;
            }
        }
        // Next stores a new pointer without releasing the old one, so the moniker must be empty
        // before the next turn.
        moniker.Release();
    }
    return filter;
}

// Asks the capture pin for its first format at its own frame rate, so that the recording has one.
void ChooseFormat(ICaptureGraphBuilder2* builder, IBaseFilter* camera)
{
    // Each step here may fail without stopping the recording: the function returns nothing, and
    // the pin then keeps the format it already has.
    CComPtr<IAMStreamConfig> config;
    if (FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, IID_IAMStreamConfig,
                                      reinterpret_cast<void**>(&config))))
        return;
    AM_MEDIA_TYPE* type = NULL;
    VIDEO_STREAM_CONFIG_CAPS caps;
    if (FAILED(config->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps))) || type == NULL)
        return;
    // The shortest interval is the highest rate; intervals count 100 ns units, so 333333 means
    // about 30 frames a second. The format tag and size are checked first because only then does
    // pbFormat hold a VIDEOINFOHEADER.
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER))
        reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame = caps.MinFrameInterval;
    config->SetFormat(type);
    // GetStreamCaps hands the type over to the caller and SetFormat does not take it, so it is
    // freed here: the format block and pUnk first, as the structure holds the pointers to them.
    CoTaskMemFree(type->pbFormat);
    if (type->pUnk)
        type->pUnk->Release();
    CoTaskMemFree(type);
}

// The grabber's last frame (bottom-up RGB24) as a JPEG picture.
HRESULT SaveFrame(ISampleGrabber* grabber, const std::wstring& path)
{
    AM_MEDIA_TYPE mt = {};
    HRESULT hr = grabber->GetConnectedMediaType(&mt);
    if (FAILED(hr))
        return hr;
    // Stays zero if the type is not a VideoInfo one, so that the bit count test below refuses it.
    // The header is copied out because the format block is freed before it is used.
    BITMAPINFOHEADER header = {};
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
        header = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk)
        mt.pUnk->Release();
    // A positive height means that the rows are stored bottom-up, which the negative stride below
    // relies on; top-down pictures are refused.
    if (header.biBitCount != 24 || header.biWidth <= 0 || header.biHeight <= 0)
        return VFW_E_INVALIDMEDIATYPE;
    long size = 0;
    // With a null buffer the grabber only reports the size; the second call copies the frame.
    if (FAILED(hr = grabber->GetCurrentBuffer(&size, NULL)))
        return hr;
    std::vector<BYTE> frame(static_cast<size_t>(size));
    if (FAILED(hr = grabber->GetCurrentBuffer(&size, reinterpret_cast<long*>(frame.data()))))
        return hr;
    // Rows are padded to a multiple of four bytes: a width of 322 gives 966 bytes, rounded up to
    // 968.
    const int stride = (header.biWidth * 3 + 3) & ~3;
    // The buffer must hold all rows before a pointer to its last one is formed.
    if (static_cast<long>(stride) * header.biHeight > size)
        return E_FAIL;
    // GDI+ wants the address of the top row, which is the last in a bottom-up buffer, and walks
    // back through memory with the negative stride. With 240 rows of 968 bytes it starts at 968 *
    // 239. The bitmap uses the pixels in place, so frame must outlive picture; being declared
    // earlier, it is destroyed later.
    Gdiplus::Bitmap picture(header.biWidth, header.biHeight, -stride, PixelFormat24bppRGB,
                            frame.data() + static_cast<size_t>(stride) * (header.biHeight - 1));
    return SaveImageByExtension(&picture, path.c_str()) ? S_OK : E_FAIL;
}

// Takes the first pin of the direction whether or not it is connected. The pin is released before
// each further Next, so the result is empty when none matches.
CComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    CComPtr<IEnumPins> pins;
    CComPtr<IPin> pin;
    if (FAILED(filter->EnumPins(&pins)))
        return pin;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction)
            return pin;
        pin.Release();
    }
    return pin;
}

// The AVI mux and file writer pair that SetOutputFileName makes, for builders that lack it. The
// mux writes through the writer's IStream; where the system's File Writer has none, the demo's own
// stream writer takes its place.
HRESULT MakeAviWriter(IGraphBuilder* graph, const std::wstring& path, CComPtr<IBaseFilter>& mux)
{
    HRESULT hr = mux.CoCreateInstance(CLSID_AviDest, NULL, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = graph->AddFilter(mux, L"AVI Mux")))
        return hr;
    CComPtr<IBaseFilter> writer;
    if (SUCCEEDED(writer.CoCreateInstance(CLSID_FileWriter, NULL, CLSCTX_INPROC_SERVER))) {
        CComPtr<IPin> in = FirstPin(writer, PINDIR_INPUT);
        // The pin is asked, not the filter, because a multiplexer looks for IStream on the input
        // pin it is connected to.
        CComQIPtr<IStream> stream(in.p);
        CComQIPtr<IFileSinkFilter> sink(writer.p);
        // Emptying the pointer leads into the fallback below, which therefore also covers a file
        // writer that has the IStream but refuses the path.
        if (!stream || !sink || FAILED(sink->SetFileName(path.c_str(), NULL)))
            writer.Release();
    }
    if (!writer) {
        // Reset because the constructor gets hr as its error output and its own code writes to it
        // only on failure.
        hr = S_OK;
        CStreamFileWriter* own = new CStreamFileWriter(path, &hr);
        // A new filter starts with a count of zero. Storing it before hr is checked means that the
        // early return destroys it through the smart pointer.
        writer = own;   // the filter's first reference
        if (FAILED(hr))
            return hr;
    }
    if (FAILED(hr = graph->AddFilter(writer, L"File Writer")))
        return hr;
    CComPtr<IPin> muxOut = FirstPin(mux, PINDIR_OUTPUT);
    CComPtr<IPin> writerIn = FirstPin(writer, PINDIR_INPUT);
    if (!muxOut || !writerIn)
        return E_FAIL;
    // A direct connection puts no other filter between the two, so the mux really meets the pin
    // that has the IStream.
    return graph->ConnectDirect(muxOut, writerIn, NULL);
}

void PrintPath(const char* label, const std::wstring& path)
{
    // Labels are padded to 11 columns, so the second line, with its blank label, sets the host's
    // path exactly under the Windows one.
    printf("%-11s%s\n", label, Narrow(path).c_str());
    std::string unix = UnixPath(path);
    if (!unix.empty())
        printf("%-11s%s\n", "", unix.c_str());
}

HRESULT RunFor(IGraphBuilder* graph, DWORD milliseconds)
{
    // Runs the graph for the given time. The clock is set before Run, since a filter graph takes a
    // new sync source only while it is stopped.
    CComQIPtr<IMediaControl> control(graph);
    if (!control)
        return E_NOINTERFACE;
    // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h).
    HRESULT hr = TestSupport::UseTestClock(graph);
    if (SUCCEEDED(hr))
        hr = control->Run();
    if (FAILED(hr))
        return hr;
    OAFilterState state;
    // Run can return before all filters have started; this waits up to five seconds for that, so
    // that start-up does not eat into the recording time. The wait after Stop likewise lets the
    // graph settle before the caller takes it apart.
    control->GetState(5000, &state);
    Sleep(milliseconds);
    hr = control->Stop();
    control->GetState(5000, &state);
    return hr;
}

// The camera's capture pin into the AVI mux and on to the file.
HRESULT RecordAvi(IBaseFilter* camera, const std::wstring& path, DWORD seconds)
{
    CComPtr<IGraphBuilder> graph;
    CComPtr<ICaptureGraphBuilder2> builder;
    HRESULT hr = graph.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return Fail("filter graph", hr), hr;
    if (FAILED(hr = builder.CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC_SERVER)))
        return Fail("capture graph builder", hr), hr;
    builder->SetFiltergraph(graph);
    if (FAILED(hr = graph->AddFilter(camera, kFriendlyName)))
        return Fail("adding the camera", hr), hr;
    // Must come before RenderStream, because the connection made there settles the format that is
    // recorded.
    ChooseFormat(builder, camera);

    CComPtr<IBaseFilter> mux;
    CComPtr<IFileSinkFilter> sink;
    hr = builder->SetOutputFileName(&MEDIASUBTYPE_Avi, path.c_str(), &mux, &sink);
    // Only a builder that does not implement the call gets the hand-made pair; other errors, such
    // as a path that cannot be written, are reported.
    if (hr == E_NOTIMPL)
        hr = MakeAviWriter(graph, path, mux);
    if (FAILED(hr))
        return Fail("AVI mux and file writer", hr), hr;
    // Wine's mux starts only with an interleaving mode it supports.
    CComQIPtr<IConfigInterleaving> interleaving(mux.p);
    if (interleaving)
        interleaving->put_Mode(INTERLEAVE_FULL);
    if (FAILED(hr = builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, camera, NULL, mux)))
        return Fail("connecting the camera to the recording", hr), hr;

    printf("VeilcastDemo: recording %lu seconds of \"Valdrex Web Camera Filter\"...\n",
           static_cast<unsigned long>(seconds));
    fflush(stdout);
    // main limits seconds to 600, so the product is at most 600000 and fits a DWORD.
    if (FAILED(hr = RunFor(graph, seconds * 1000)))
        return Fail("running the recording", hr), hr;
    // Disconnects the camera and takes it out of this graph, so that GrabFrame can add the same
    // filter to its own; a filter belongs to one graph at a time.
    graph->RemoveFilter(camera);
    return S_OK;
}

// One frame of the camera through the Sample Grabber, saved as a picture.
HRESULT GrabFrame(IBaseFilter* camera, const std::wstring& path)
{
    CComPtr<IGraphBuilder> graph;
    HRESULT hr = graph.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    CComPtr<IBaseFilter> grabberFilter;
    CComPtr<IBaseFilter> null;
    CComPtr<ISampleGrabber> grabber;
    if (FAILED(hr = grabberFilter.CoCreateInstance(CLSID_SampleGrabber, NULL, CLSCTX_INPROC_SERVER)))
        return hr;
    if (FAILED(hr = null.CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER)))
        return hr;
    grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber));
    AM_MEDIA_TYPE rgb = {};
    // Has to be set before the pins connect, as it limits what the grabber accepts. SaveFrame
    // handles 24-bit pictures only.
    rgb.majortype = MEDIATYPE_Video;
    rgb.subtype = MEDIASUBTYPE_RGB24;
    grabber->SetMediaType(&rgb);
    // Without buffering the grabber keeps no copy, and GetCurrentBuffer in SaveFrame would fail.
    grabber->SetBufferSamples(TRUE);
    graph->AddFilter(camera, kFriendlyName);
    graph->AddFilter(grabberFilter, L"Sample Grabber");
    graph->AddFilter(null, L"Null Renderer");
    // Direct connections insert no converter, so the camera itself has to offer RGB24. The null
    // renderer ends the chain and discards the frames.
    if (FAILED(hr = graph->ConnectDirect(FirstPin(camera, PINDIR_OUTPUT), FirstPin(grabberFilter, PINDIR_INPUT), NULL))
        || FAILED(hr = graph->ConnectDirect(FirstPin(grabberFilter, PINDIR_OUTPUT), FirstPin(null, PINDIR_INPUT), NULL)))
        return hr;
    CComQIPtr<IMediaControl> control(graph.p);
    if (FAILED(hr = TestSupport::UseTestClock(graph)) || FAILED(hr = control->Run()))
        return hr;
    OAFilterState state;
    control->GetState(5000, &state);
    // Gives the camera half a second to deliver frames. The picture is taken while the graph still
    // runs, and its result is kept in hr across the stop.
    Sleep(500);
    hr = SaveFrame(grabber, path);
    control->Stop();
    control->GetState(5000, &state);
    graph->RemoveFilter(camera);
    return hr;
}

int Record(DWORD seconds, const std::wstring& folder)
{
    const std::wstring aviPath = folder + L"VeilcastDemo.avi";
    const std::wstring jpgPath = folder + L"VeilcastDemo.jpg";
    // Old results go first, so that the size read below can only come from this run.
    DeleteFileW(aviPath.c_str());
    DeleteFileW(jpgPath.c_str());

    CComPtr<IBaseFilter> camera = OpenCamera();
    if (!camera) {
        fprintf(stderr, "VeilcastDemo: \"Valdrex Web Camera Filter\" is not listed as a video input device\n");
        return 1;
    }
    if (FAILED(RecordAvi(camera, aviPath, seconds)))
        return 1;
    // A failure is kept until the recording's size and path have been printed: the recording is
    // still there, though the exit code becomes 1.
    HRESULT frameHr = GrabFrame(camera, jpgPath);

    // Zeroed so that a file that cannot be queried counts as 0 bytes, which makes the exit code 1.
    WIN32_FILE_ATTRIBUTE_DATA avi = {};
    GetFileAttributesExW(aviPath.c_str(), GetFileExInfoStandard, &avi);
    printf("recorded %lu bytes\n", static_cast<unsigned long>(avi.nFileSizeLow));
    PrintPath("recording:", aviPath);
    if (FAILED(frameHr))
        return Fail("saving a frame", frameHr);
    PrintPath("frame:", jpgPath);
    return avi.nFileSizeLow > 0 ? 0 : 1;
}

}  // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL)
        argc = 0;
    DWORD seconds = argc > 1 ? static_cast<DWORD>(_wtoi(argv[1])) : 3;
    // Text that is no number gives 0, and a negative number becomes a huge DWORD (-5 turns into
    // 4294967291), so both fall back to 3 seconds.
    if (seconds == 0 || seconds > 600)
        seconds = 3;
    std::wstring folder;
    if (argc > 2) {
        folder = argv[2];
        // Record appends the file names directly, so the folder must end in a separator. An empty
        // argument stays empty and means the current directory.
        if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
    } else {
        WCHAR here[MAX_PATH];
        folder = GetModuleFolder(NULL, here, MAX_PATH);
    }

    HRESULT hr = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, NULL);
    // Kept in a function of its own so that its COM pointers and GDI+ objects are gone before the
    // two libraries are shut down below.
    int rc = Record(seconds, folder);
    Gdiplus::GdiplusShutdown(token);
    // S_FALSE, for COM already initialised on this thread, also needs its matching call; a failed
    // initialisation must not have one.
    if (SUCCEEDED(hr))
        CoUninitialize();
    if (argv != NULL)
        LocalFree(argv);
    return rc;
}
