// The virtual camera in a real graph of the test prefix, before any camera is in use: listed by the
// system device enumerator, streaming its logo picture into Wine's Sample Grabber and Null Renderer.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/Guids.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/PinHelpers.h"
#include "TestSupport/Lib/StackCom.h"
#include "TestSupport/Lib/TestClock.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/VeilcastIds.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;
using TestSupport::Picture;

namespace {

// Compared exactly, including case, with the FriendlyName the enumerator gives. If the registered
// name changes, each test here that opens the filter fails until this follows.
const wchar_t kFriendlyName[] = L"Valdrex Web Camera Filter";

struct Size
{
    int width;
    int height;
};

// The formats offered without a camera, in order, with their frame durations.
const struct { int width; int height; REFERENCE_TIME duration; } kOffered[] = {
    { 320, 240, 333333 }, { 176, 144, 400000 }, { 160, 120, 333333 }, { 352, 288, 400000 },
    { 640, 480, 333333 }, { 704, 576, 400000 }, { 720, 480, 333333 },
};

// Finds the filter's moniker in the video input category.
CComPtr<IMoniker> FindVeilcastMoniker(CLSID* clsid = nullptr)
{
    CComPtr<ICreateDevEnum> devices;
    if (FAILED(devices.CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER)))
        return CComPtr<IMoniker>();
    CComPtr<IEnumMoniker> monikers;
    // An empty category gives S_FALSE and no enumerator, which FAILED would let through. Hence the
    // comparison with S_OK.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return CComPtr<IMoniker>();
    CComPtr<IMoniker> moniker;
    while (monikers->Next(1, &moniker, NULL) == S_OK) {
        CComPtr<IPropertyBag> bag;
        // A device whose property bag cannot be opened is passed over, so one broken entry does
        // not end the search.
        if (SUCCEEDED(moniker->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT name;
            VariantInit(&name);
            // The type is tested before bstrVal is read, because the union holds a string only for
            // VT_BSTR.
            bool match = SUCCEEDED(bag->Read(L"FriendlyName", &name, NULL)) && name.vt == VT_BSTR
                         && wcscmp(name.bstrVal, kFriendlyName) == 0;
            VariantClear(&name);
            if (match) {
                // The output is written only when the entry has a CLSID string. Otherwise it keeps
                // the caller's value, so the caller should start it at GUID_NULL.
                if (clsid != nullptr) {
                    VARIANT id;
                    VariantInit(&id);
                    if (SUCCEEDED(bag->Read(L"CLSID", &id, NULL)) && id.vt == VT_BSTR)
                        CLSIDFromString(id.bstrVal, clsid);
                    VariantClear(&id);
                }
                return moniker;
            }
        }
        // The pointer must be empty before Next writes into it again; otherwise the reference to
        // the previous moniker would be lost.
        moniker.Release();
    }
    return CComPtr<IMoniker>();
}

// Returns a null pointer when the filter is not listed or cannot be created, so callers test the
// result before using it.
CComPtr<IBaseFilter> OpenVeilcast()
{
    CComPtr<IBaseFilter> filter;
    CComPtr<IMoniker> moniker = FindVeilcastMoniker();
    if (moniker)
        moniker->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    return filter;
}

using TestSupport::FirstPinOf;

Size VideoSize(const AM_MEDIA_TYPE& mt)
{
    // Both the format type and the block size are checked before the cast, so a short or foreign
    // format block is not read as a VIDEOINFOHEADER.
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
        return { h.biWidth, h.biHeight };
    }
    // Any other format gives 0 x 0, which matches none of the offered sizes and so fails the
    // comparison in the caller.
    return { 0, 0 };
}

// Records what the Sample Grabber sees: times of the first samples, the first and last frames.
class CFrameRecorder : public TestSupport::CStackCom<ISampleGrabberCB, &IID_ISampleGrabberCB>
{
public:
    struct Times
    {
        HRESULT hr;
        REFERENCE_TIME start;
        REFERENCE_TIME stop;
    };

    CFrameRecorder() { InitializeCriticalSection(&m_lock); }
    ~CFrameRecorder() { DeleteCriticalSection(&m_lock); }

    // Called on the streaming thread while the test thread may be reading, so everything recorded
    // is guarded by the lock and the readers return copies.
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override
    {
        EnterCriticalSection(&m_lock);
        // The result of GetTime is kept with the times, so a test can tell a sample without time
        // stamps from one that starts at 0.
        Times t = { E_FAIL, 0, 0 };
        t.hr = sample->GetTime(&t.start, &t.stop);
        // Only the first eight times are kept, which bounds the list however long the graph runs.
        if (m_times.size() < 8)
            m_times.push_back(t);
        BYTE* bits = NULL;
        long length = sample->GetActualDataLength();
        if (SUCCEEDED(sample->GetPointer(&bits)) && bits != NULL && length > 0) {
            // The first sample with data fills m_first and each later one overwrites m_last. After
            // a single frame m_last is still empty, so comparing First() with Last() also demands
            // a second frame.
            std::vector<BYTE>& target = m_first.empty() ? m_first : m_last;
            target.assign(bits, bits + length);
        }
        // Counts each sample, even one whose data could not be read.
        ++m_count;
        LeaveCriticalSection(&m_lock);
        return S_OK;
    }
    // Not used for recording: the graph registers the callback with method 0, which selects
    // SampleCB.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }

    int Count()
    {
        EnterCriticalSection(&m_lock);
        int n = m_count;
        LeaveCriticalSection(&m_lock);
        return n;
    }
    std::vector<Times> TimesSeen()
    {
        EnterCriticalSection(&m_lock);
        std::vector<Times> t = m_times;
        LeaveCriticalSection(&m_lock);
        return t;
    }
    std::vector<BYTE> First()
    {
        EnterCriticalSection(&m_lock);
        std::vector<BYTE> f = m_first;
        LeaveCriticalSection(&m_lock);
        return f;
    }
    std::vector<BYTE> Last()
    {
        EnterCriticalSection(&m_lock);
        std::vector<BYTE> f = m_last;
        LeaveCriticalSection(&m_lock);
        return f;
    }

private:
    CRITICAL_SECTION m_lock;
    std::vector<Times> m_times;
    std::vector<BYTE> m_first;
    std::vector<BYTE> m_last;
    int m_count = 0;
};

// Waits until the graph has finished its move to running (the renderer's pause completes with the
// first sample; the graph's run follows on its own thread).
HRESULT WaitUntilRunning(IMediaControl* control)
{
    // Forty tries of up to 250 ms, so about ten seconds at the most.
    for (int i = 0; i < 40; ++i) {
        OAFilterState state = State_Stopped;
        HRESULT hr = control->GetState(250, &state);
        // GetState may return VFW_S_STATE_INTERMEDIATE, a success code, while the change is under
        // way, and the state may still be paused. Both lead to another try.
        if (hr == S_OK && state == State_Running)
            return S_OK;
        if (FAILED(hr))
            return hr;
    }
    // The timeout result is a success code as well, so callers must compare with S_OK and not use
    // SUCCEEDED.
    return VFW_S_STATE_INTERMEDIATE;
}

// Veilcast -> Sample Grabber (RGB24, callback) -> Null Renderer.
class CGrabberGraph
{
public:
    // With a Smart Tee between the source's pin and the grabber (its preview pin left open).
    HRESULT BuildThroughSmartTee(IBaseFilter* source)
    {
        m_useTee = true;
        return Build(source);
    }

    // Adds the filters, sets up the grabber and only then connects, from the source downstream. A
    // failing step returns at once and leaves what was built so far for Close() to take apart.
    HRESULT Build(IBaseFilter* source)
    {
        HRESULT hr = m_graph.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER);
        if (FAILED(hr))
            return hr;
        m_source = source;
        if (FAILED(hr = m_graph->AddFilter(source, L"Veilcast")))
            return hr;
        if (FAILED(hr = m_grabberFilter.CoCreateInstance(CLSID_SampleGrabber, NULL, CLSCTX_INPROC_SERVER)))
            return hr;
        if (FAILED(hr = m_graph->AddFilter(m_grabberFilter, L"Sample Grabber")))
            return hr;
        if (FAILED(hr = m_grabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&m_grabber))))
            return hr;
        // Only the major type and subtype are given. The format stays open, so the source decides
        // the size and GrabbedSize() can find out which one it took.
        AM_MEDIA_TYPE mt = {};
        mt.majortype = MEDIATYPE_Video;
        mt.subtype = MEDIASUBTYPE_RGB24;
        m_grabber->SetMediaType(&mt);
        m_grabber->SetBufferSamples(FALSE);
        // The grabber gets a pointer to a member of this object, so Close() has to withdraw it
        // before the object goes away.
        m_grabber->SetCallback(&m_recorder, 0);
        if (FAILED(hr = m_null.CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER)))
            return hr;
        if (FAILED(hr = m_graph->AddFilter(m_null, L"Null Renderer")))
            return hr;
        CComPtr<IPin> out = FirstPinOf(source, PINDIR_OUTPUT);
        // The tee goes in between by replacing out: first the source's pin feeds the tee, then out
        // becomes the tee's capture pin and the rest connects as without a tee.
        if (m_useTee) {
            if (FAILED(hr = m_tee.CoCreateInstance(CLSID_SmartTee, NULL, CLSCTX_INPROC_SERVER)))
                return hr;
            if (FAILED(hr = m_graph->AddFilter(m_tee, L"Smart Tee")))
                return hr;
            CComPtr<IPin> teeIn = FirstPinOf(m_tee, PINDIR_INPUT);
            if (FAILED(hr = m_graph->ConnectDirect(out, teeIn, NULL)))
                return hr;
            // Emptied so that FindPin can store the tee's pin in the same variable.
            out.Release();
            if (FAILED(hr = m_tee->FindPin(L"Capture", &out)) || !out) {
                out = FirstPinOf(m_tee, PINDIR_OUTPUT);   // the first output is the capture pin
                if (!out)
                    return E_FAIL;
            }
        }
        CComPtr<IPin> grabIn = FirstPinOf(m_grabberFilter, PINDIR_INPUT);
        CComPtr<IPin> grabOut = FirstPinOf(m_grabberFilter, PINDIR_OUTPUT);
        CComPtr<IPin> nullIn = FirstPinOf(m_null, PINDIR_INPUT);
        // Also catches a source without an output pin when no tee is used.
        if (!out || !grabIn || !grabOut || !nullIn)
            return E_FAIL;
        // ConnectDirect puts no converter in between, so a success means that the two pins agreed
        // on RGB24 themselves.
        if (FAILED(hr = m_graph->ConnectDirect(out, grabIn, NULL)))
            return hr;
        if (FAILED(hr = m_graph->ConnectDirect(grabOut, nullIn, NULL)))
            return hr;
        // Wine's own clock can hang the graph's release (TestClock.h).
        return TestSupport::UseTestClock(m_graph);
    }

    // The time counts from the moment the graph is running, not from the call to Run(), so a slow
    // start does not shorten the recording. If the running state is not reached the graph is not
    // stopped here; Close() does that.
    HRESULT RunFor(DWORD milliseconds)
    {
        CComQIPtr<IMediaControl> control(m_graph.p);
        if (!control)
            return E_NOINTERFACE;
        HRESULT hr = control->Run();
        if (FAILED(hr))
            return hr;
        if ((hr = WaitUntilRunning(control)) != S_OK)
            return hr;
        Sleep(milliseconds);
        hr = control->Stop();
        OAFilterState state;
        // Waits up to two seconds for the stop to finish before the tests read the recorder. The
        // value returned is still that of Stop().
        control->GetState(2000, &state);
        return hr;
    }

    // The type that reached the grabber's input.
    Size GrabbedSize()
    {
        AM_MEDIA_TYPE mt = {};
        if (FAILED(m_grabber->GetConnectedMediaType(&mt)))
            return { 0, 0 };
        Size s = VideoSize(mt);
        // The structure is on the stack, so only the format block and the optional interface it
        // carries are released.
        CoTaskMemFree(mt.pbFormat);
        if (mt.pUnk)
            mt.pUnk->Release();
        return s;
    }

    // Stops the graph, takes its filters out and lets go of them and of the graph: the test's
    // reference to the source is then the last.
    void Close()
    {
        // The order matters: stop the graph, empty it, withdraw the callback, then drop the
        // references. A reference kept here would make the test's final ReleaseLast on the source
        // fail.
        if (m_graph) {
            CComQIPtr<IMediaControl> control(m_graph.p);
            if (control)
                control->Stop();
            TestSupport::EmptyGraph(m_graph);
        }
        if (m_grabber)
            m_grabber->SetCallback(NULL, 0);
        m_grabber.Release();
        m_grabberFilter.Release();
        m_null.Release();
        m_tee.Release();
        m_source.Release();
        m_graph.Release();
    }

    CComPtr<IGraphBuilder> m_graph;
    // A second reference to the source besides the test's own, dropped in Close().
    CComPtr<IBaseFilter> m_source;
    CComPtr<IBaseFilter> m_grabberFilter;
    CComPtr<ISampleGrabber> m_grabber;
    CComPtr<IBaseFilter> m_null;
    CComPtr<IBaseFilter> m_tee;
    // Set before Build() by BuildThroughSmartTee() and read only there.
    bool m_useTee = false;
    CFrameRecorder m_recorder;
};

// A bottom-up RGB24 frame as a top-down picture.
Picture FramePicture(const std::vector<BYTE>& frame, int width, int height)
{
    Picture picture;
    TestSupport::DecodeFrame(TestSupport::PixelFormat::RGB24, width, height, frame.data(),
                             static_cast<DWORD>(frame.size()), &picture);
    return picture;
}

Picture LogoPicture()
{
    // Read from the folder of the registered module, so it is the picture installed beside the
    // filter. If it does not load the result stays empty, which the tests check before comparing.
    Picture logo;
    std::wstring path = FolderOf(RegisteredModulePath()) + L"ZVLogo.jpg";
    TestSupport::LoadPicture(path.c_str(), &logo);
    return logo;
}

// Rows [top, bottom) of a picture.
Picture Rows(const Picture& p, int top, int bottom)
{
    // Pixels are stored row after row without padding. Rows 0 to 200 of a picture 320 wide are the
    // pixels 0 up to, not including, 64000. The caller must keep 0 <= top <= bottom <= height,
    // since nothing is checked here.
    Picture out;
    out.width = p.width;
    out.height = bottom - top;
    out.pixels.assign(p.pixels.begin() + static_cast<size_t>(top) * p.width,
                      p.pixels.begin() + static_cast<size_t>(bottom) * p.width);
    return out;
}

TestSupport::CompareOptions LogoTolerance()
{
    // The logo goes through a thumbnail and a BMP round trip before it is delivered.
    TestSupport::CompareOptions o;
    o.tolerance = 12;
    o.edgeTolerance = 64;
    o.maxMeanError = 2.0;
    o.compareBar = false;
    return o;
}

}  // namespace

TEST(DevicelessGraph, DeviceEnumeratorListsTheFilterInTheVideoInputCategory)
{
    // Starts as GUID_NULL, so an entry without a readable CLSID fails the comparison below.
    CLSID clsid = GUID_NULL;
    CComPtr<IMoniker> moniker = FindVeilcastMoniker(&clsid);
    ASSERT_TRUE(moniker) << "\"Valdrex Web Camera Filter\" is not a video input device";
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ZVWebCamSource));
    CComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, moniker->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
    CLSID fromFilter = GUID_NULL;
    // The class named in the device entry and the one the created filter reports must agree.
    EXPECT_EQ(S_OK, filter->GetClassID(&fromFilter));
    EXPECT_TRUE(IsEqualCLSID(fromFilter, CLSID_ZVWebCamSource));
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, kTheFilter));
}

TEST(DevicelessGraph, DeliversTheLogoAt320x240WithTheSpecifiedTimes)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CComQIPtr<ISetWebCameraProperty> property(source.p);
    ASSERT_TRUE(property);
    // IM mode is switched off because the notice would otherwise cover the bottom band, and the
    // whole frame is compared with the logo here.
    ASSERT_EQ(S_OK, property->SetIMMode(FALSE));

    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.Build(source));
    Size size = rig.GrabbedSize();
    EXPECT_EQ(320, size.width);
    EXPECT_EQ(240, size.height);
    ASSERT_EQ(S_OK, rig.RunFor(2000));

    // A loose lower limit: two seconds at about 30 frames a second would be 60, so a slow machine
    // still passes.
    EXPECT_GE(rig.m_recorder.Count(), 10);
    std::vector<CFrameRecorder::Times> times = rig.m_recorder.TimesSeen();
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(S_OK, times[0].hr);
    EXPECT_EQ(0, times[0].start);
    // Times are in units of 100 ns, so a frame lasts 33.3667 ms, or 29.97 frames a second. The
    // second frame starts where the first stops and ends at 2 x 333667 = 667334. The interval
    // listed for this size is the slightly different 333333.
    EXPECT_EQ(333667, times[0].stop);
    EXPECT_EQ(333667, times[1].start);
    EXPECT_EQ(667334, times[1].stop);

    std::vector<BYTE> first = rig.m_recorder.First();
    // A row takes 320 x 3 = 960 bytes, already a multiple of 4, so there is no padding to count.
    ASSERT_EQ(320u * 240u * 3u, first.size());
    Picture logo = LogoPicture();
    ASSERT_FALSE(logo.Empty());
    TestSupport::CompareResult r = TestSupport::ComparePictures(logo, FramePicture(first, 320, 240), LogoTolerance());
    EXPECT_TRUE(r.match) << r.Describe();
    EXPECT_EQ(first, rig.m_recorder.Last()) << "every device-less frame is the same picture";
    rig.Close();
    // This interface is a reference to the same filter, so it has to go before the last one is
    // checked.
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

TEST(DevicelessGraph, InIMModeTheNoticeIsWrittenIntoTheBottomBand)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();   // a new filter starts in IM mode
    ASSERT_TRUE(source);
    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.Build(source));
    ASSERT_EQ(S_OK, rig.RunFor(1000));
    std::vector<BYTE> first = rig.m_recorder.First();
    ASSERT_EQ(320u * 240u * 3u, first.size());
    Picture frame = FramePicture(first, 320, 240);
    Picture logo = LogoPicture();
    ASSERT_FALSE(logo.Empty());

    // The rows above the band must still be the plain logo: the notice may touch only rows 200 to
    // 239.
    TestSupport::CompareResult above = TestSupport::ComparePictures(Rows(logo, 0, 200), Rows(frame, 0, 200),
                                                                   LogoTolerance());
    EXPECT_TRUE(above.match) << above.Describe();
    // Dark text pixels on the light band, near its middle.
    int dark = 0;
    int darkOutsideMiddle = 0;
    for (int y = 200; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const TestSupport::Rgb& p = frame.At(x, y);
            // A pixel counts as text only when all three channels are dark, so a strongly coloured
            // one does not.
            if (p.r < 96 && p.g < 96 && p.b < 96) {
                ++dark;
                // The margins are the columns 0 to 19 and 300 to 319, equally wide on both sides.
                if (x < 20 || x >= 300)
                    ++darkOutsideMiddle;
            }
        }
    }
    // The band has 40 x 320 = 12800 pixels; more than 200 dark ones are asked for, so a few stray
    // pixels do not pass as text.
    EXPECT_GT(dark, 200);
    EXPECT_EQ(0, darkOutsideMiddle) << "the notice is centred";
    EXPECT_EQ(first, rig.m_recorder.Last()) << "the notice does not build up from frame to frame";
    rig.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

TEST(DevicelessGraph, PausingWithAConnectedPinLeavesTheFilterRunning)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.Build(source));
    CComQIPtr<IMediaControl> control(rig.m_graph.p);
    ASSERT_TRUE(control);
    // Pause may return S_FALSE while the change is still under way, so any success code is
    // accepted.
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    FILTER_STATE state = State_Stopped;
    EXPECT_EQ(S_OK, source->GetState(0, &state));
    // The graph was only paused, yet the filter already reports running. A change that made it
    // report paused here would break this expectation.
    EXPECT_EQ(State_Running, state);
    EXPECT_EQ(S_OK, control->Stop());
    EXPECT_EQ(S_OK, source->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
    // The control interface is a reference to the graph, so it goes before rig.Close() lets go of
    // the rest.
    control.Release();
    rig.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

TEST(DevicelessGraph, StreamConfigReportsTheSevenFormats)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CComPtr<IPin> out = FirstPinOf(source, PINDIR_OUTPUT);
    CComQIPtr<IAMStreamConfig> config(out.p);
    ASSERT_TRUE(config);
    int count = 0;
    int size = 0;
    ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
    EXPECT_EQ(7, count);
    EXPECT_EQ(static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)), size);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        AM_MEDIA_TYPE* mt = NULL;
        VIDEO_STREAM_CONFIG_CAPS caps;
        // The type returned belongs to the caller: the format block and the structure are freed
        // separately at the end of the loop.
        ASSERT_EQ(S_OK, config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)));
        ASSERT_NE(nullptr, mt);
        EXPECT_TRUE(mt->majortype == MEDIATYPE_Video);
        EXPECT_TRUE(mt->subtype == MEDIASUBTYPE_RGB24);
        EXPECT_TRUE(mt->formattype == FORMAT_VideoInfo);
        Size s = VideoSize(*mt);
        EXPECT_EQ(kOffered[i].width, s.width);
        EXPECT_EQ(kOffered[i].height, s.height);
        // The shortest interval is the format's own duration, so no listed format promises more
        // than its normal rate.
        EXPECT_EQ(kOffered[i].duration, caps.MinFrameInterval);
        // In units of 100 ns this is 0.2 seconds, or five frames a second, the same for all
        // formats.
        EXPECT_EQ(2000000, caps.MaxFrameInterval);
        EXPECT_EQ(kOffered[i].width, caps.InputSize.cx);
        EXPECT_EQ(kOffered[i].height, caps.InputSize.cy);
        // For 320 x 240 this gives 6912000. The factor is the same for the formats with a duration
        // of 400000. The largest product, for 704 x 576, is 36495360 and fits into a LONG.
        EXPECT_EQ(static_cast<LONG>(kOffered[i].width * kOffered[i].height * 90), caps.MaxBitsPerSecond);
        CoTaskMemFree(mt->pbFormat);
        CoTaskMemFree(mt);
    }
    AM_MEDIA_TYPE* mt = NULL;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // The valid indexes are 0 to 6, so 7 is the first one past the end.
    EXPECT_EQ(E_FAIL, config->GetStreamCaps(7, &mt, reinterpret_cast<BYTE*>(&caps)));
    config.Release();
    out.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

// SetFormat of every offered format, on the unconnected pin (the next connection takes it) and
// on the connected pin (the filter reconnects): the size delivered is the one set, except that
// sizes above 640 x 480 in both directions become 640 x 480 while high resolution is not allowed.
class DevicelessSetFormat : public ::testing::TestWithParam<int>
{
};

TEST_P(DevicelessSetFormat, TheSizeTakenIsTheSizeDelivered)
{
    const int index = GetParam();
    // Both directions must be above the limit: 704 x 576 becomes 640 x 480, but 720 x 480 stays,
    // because its height is not above 480.
    const Size expected = kOffered[index].width >= 641 && kOffered[index].height >= 481
                              ? Size{ 640, 480 }
                              : Size{ kOffered[index].width, kOffered[index].height };
    // Each pass opens a new filter, so the format set in the first cannot influence the second.
    for (int connected = 0; connected < 2; ++connected) {
        SCOPED_TRACE(connected ? "set on the connected pin" : "set before connecting");
        CComPtr<IBaseFilter> source = OpenVeilcast();
        ASSERT_TRUE(source);
        CComPtr<IPin> out = FirstPinOf(source, PINDIR_OUTPUT);
        CComQIPtr<IAMStreamConfig> config(out.p);
        ASSERT_TRUE(config);
        AM_MEDIA_TYPE* mt = NULL;
        VIDEO_STREAM_CONFIG_CAPS caps;
        ASSERT_EQ(S_OK, config->GetStreamCaps(index, &mt, reinterpret_cast<BYTE*>(&caps)));

        CGrabberGraph rig;
        if (connected) {
            ASSERT_EQ(S_OK, rig.Build(source));
            // Here the format arrives when the graph is already connected, so the connection
            // checked below must be the renewed one and not the one Build() made.
            EXPECT_EQ(S_OK, config->SetFormat(mt));
        } else {
            EXPECT_EQ(S_OK, config->SetFormat(mt));
            ASSERT_EQ(S_OK, rig.Build(source));
        }
        // Freed before the checks, so what they find cannot depend on the caller's block.
        CoTaskMemFree(mt->pbFormat);
        CoTaskMemFree(mt);

        AM_MEDIA_TYPE now = {};
        ASSERT_EQ(S_OK, out->ConnectionMediaType(&now));
        Size s = VideoSize(now);
        CoTaskMemFree(now.pbFormat);
        EXPECT_EQ(expected.width, s.width);
        EXPECT_EQ(expected.height, s.height);

        // Asked separately from the connection, since the two could differ after the size was
        // limited.
        AM_MEDIA_TYPE* current = NULL;
        ASSERT_EQ(S_OK, config->GetFormat(&current));
        Size reported = VideoSize(*current);
        EXPECT_EQ(expected.width, reported.width) << "GetFormat reports the format in use";
        EXPECT_EQ(expected.height, reported.height);
        CoTaskMemFree(current->pbFormat);
        CoTaskMemFree(current);

        ASSERT_EQ(S_OK, rig.RunFor(500));
        ASSERT_GT(rig.m_recorder.Count(), 0);
        std::vector<BYTE> frame = rig.m_recorder.First();
        // Rounds the row up to a multiple of 4 bytes, as bitmaps need. For width 176 that is (528
        // + 3) & ~3 = 528; the offered widths all come out without padding.
        const size_t stride = (static_cast<size_t>(expected.width) * 3 + 3) & ~static_cast<size_t>(3);
        EXPECT_EQ(stride * expected.height, frame.size());
        // The logo, scaled when needed: its dark top and light bottom band.
        if (frame.size() == stride * expected.height) {
            // Decoded only when the size fits, since a failed EXPECT does not end the test and the
            // pixel reads need a full picture.
            Picture p = FramePicture(frame, expected.width, expected.height);
            // The sample points scale with the size. At 320 x 240 they are (32, 12) near the top
            // and (32, 233) near the bottom, since 240 - 1 - 6 = 233.
            const TestSupport::Rgb& top = p.At(expected.width / 10, expected.height / 20);
            const TestSupport::Rgb& bottom = p.At(expected.width / 10, expected.height - 1 - expected.height / 40);
            // The sums stand for a mean channel value below 100 at the top and above 180 at the
            // bottom, so an upside-down frame fails both checks.
            EXPECT_LT(top.r + top.g + top.b, 3 * 100);
            EXPECT_GT(bottom.r + bottom.g + bottom.b, 3 * 180);
        }
        rig.Close();
        config.Release();
        out.Release();
        EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
    }
}

// The end is not included, so the indexes are 0 to 6. It must follow the length of kOffered when a
// format is added or removed.
INSTANTIATE_TEST_SUITE_P(EveryOfferedFormat, DevicelessSetFormat, ::testing::Range(0, 7));

TEST(DevicelessGraph, SetFormatIsRefusedWhileTheGraphRuns)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.Build(source));
    CComPtr<IPin> out = FirstPinOf(source, PINDIR_OUTPUT);
    CComQIPtr<IAMStreamConfig> config(out.p);
    ASSERT_TRUE(config);
    AM_MEDIA_TYPE* mt = NULL;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // Index 1 is 176 x 144, different from the 320 x 240 in use, so a change that went through
    // would show in the final width check.
    ASSERT_EQ(S_OK, config->GetStreamCaps(1, &mt, reinterpret_cast<BYTE*>(&caps)));
    CComQIPtr<IMediaControl> control(rig.m_graph.p);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // The refusal is tested only once the graph is really running; Run() may return before that.
    ASSERT_EQ(S_OK, WaitUntilRunning(control));
    EXPECT_EQ(E_UNEXPECTED, config->SetFormat(mt));
    EXPECT_EQ(S_OK, control->Stop());
    CoTaskMemFree(mt->pbFormat);
    CoTaskMemFree(mt);
    AM_MEDIA_TYPE now = {};
    ASSERT_EQ(S_OK, out->ConnectionMediaType(&now));
    // Besides returning an error, the refused call must leave the connection as it was.
    EXPECT_EQ(320, VideoSize(now).width);
    CoTaskMemFree(now.pbFormat);
    control.Release();
    rig.Close();
    config.Release();
    out.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

TEST(DevicelessGraph, HighResolutionWithMjpegSupportAddsTheMjpgPin)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CComQIPtr<ISetWebCameraProperty> property(source.p);
    ASSERT_TRUE(property);
    ASSERT_EQ(S_OK, property->SetSupportMJPEG(TRUE));
    ASSERT_EQ(S_OK, property->SetAllowHighResolution(TRUE));
    CComPtr<IPin> out = FirstPinOf(source, PINDIR_OUTPUT);
    CComQIPtr<IAMStreamConfig> config(out.p);
    AM_MEDIA_TYPE* mt = NULL;
    VIDEO_STREAM_CONFIG_CAPS caps;
    // Index 5 is 704 x 576, the only offered size above 640 x 480 in both directions.
    ASSERT_EQ(S_OK, config->GetStreamCaps(5, &mt, reinterpret_cast<BYTE*>(&caps)));
    ASSERT_EQ(S_OK, config->SetFormat(mt));
    CoTaskMemFree(mt->pbFormat);
    CoTaskMemFree(mt);

    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.Build(source));
    // The full width shows that allowing high resolution lifted the limit that would have made
    // this 640.
    EXPECT_EQ(704, rig.GrabbedSize().width);
    CComPtr<IPin> mjpg;
    ASSERT_EQ(S_OK, source->FindPin(L"MJPG Output Pin", &mjpg));
    // Without a camera the MJPG pin offers nothing and accepts nothing.
    CComPtr<IEnumMediaTypes> types;
    // The enumerator itself is created without error; that there are no types shows only when Next
    // is called.
    ASSERT_EQ(S_OK, mjpg->EnumMediaTypes(&types));
    AM_MEDIA_TYPE* offered = NULL;
    EXPECT_NE(S_OK, types->Next(1, &offered, NULL));
    AM_MEDIA_TYPE mjpgType = {};
    mjpgType.majortype = MEDIATYPE_Video;
    mjpgType.subtype = MEDIASUBTYPE_MJPG;
    EXPECT_NE(S_OK, mjpg->QueryAccept(&mjpgType));

    // Two pins while the main pin is connected at that size, one after it is disconnected.
    CComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, source->EnumPins(&pins));
    // Room for three, so that an unexpected third pin would be counted instead of cut off.
    IPin* all[3] = {};
    ULONG fetched = 0;
    pins->Next(3, all, &fetched);
    EXPECT_EQ(2u, fetched);
    for (ULONG i = 0; i < fetched; ++i)
        all[i]->Release();
    ASSERT_EQ(S_OK, rig.m_graph->Disconnect(out));
    // The pin count has just changed, so a new enumerator is needed, and the pointer must be empty
    // to receive it.
    pins.Release();
    ASSERT_EQ(S_OK, source->EnumPins(&pins));
    // Cleared so that the count of the first enumeration cannot pass for the second.
    fetched = 0;
    pins->Next(3, all, &fetched);
    EXPECT_EQ(1u, fetched);
    for (ULONG i = 0; i < fetched; ++i)
        all[i]->Release();
    rig.Close();
    // Enumerators, pins and interfaces may each keep the filter alive, so all of them go before
    // the last reference is checked.
    pins.Release();
    types.Release();
    mjpg.Release();
    config.Release();
    out.Release();
    property.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

// Wine's Smart Tee copies each sample into a buffer of the same allocator: a source that kept every
// free buffer would starve it. The stream keeps flowing at its frame rate.
TEST(DevicelessGraph, FramesFlowThroughASmartTeeThatSharesTheAllocator)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.BuildThroughSmartTee(source));
    ASSERT_EQ(S_OK, rig.RunFor(2000));
    // Half of the roughly 60 frames expected in two seconds. A stream that stalled once the
    // buffers were used up would stay far below.
    EXPECT_GE(rig.m_recorder.Count(), 30);
    rig.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}

// Without a clock nothing downstream waits; the frames still go out at their own rate.
TEST(DevicelessGraph, WithoutAClockFramesKeepTheirRate)
{
    CComPtr<IBaseFilter> source = OpenVeilcast();
    ASSERT_TRUE(source);
    CGrabberGraph rig;
    ASSERT_EQ(S_OK, rig.Build(source));
    CComQIPtr<IMediaFilter> graph(rig.m_graph.p);
    ASSERT_TRUE(graph);
    // Has to come after Build(), which gives the graph the test clock as its last step.
    ASSERT_EQ(S_OK, graph->SetSyncSource(NULL));
    ASSERT_EQ(S_OK, rig.RunFor(2000));
    const int frames = rig.m_recorder.Count();
    // At 30 frames a second two seconds give about 60, so the limits allow from half to double
    // that rate.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 120) << "about 30 frames a second, not as fast as the processor goes";
    std::vector<CFrameRecorder::Times> times = rig.m_recorder.TimesSeen();
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(0, times[0].start);
    // Another reference to the graph, released before Close() so that the graph can really go.
    graph.Release();
    rig.Close();
    EXPECT_TRUE(TestSupport::ReleaseLast(source, kTheFilter));
}
