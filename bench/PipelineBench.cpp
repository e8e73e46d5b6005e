// CPU cost of the virtual camera's whole pipeline: a 640x480 YUY2 test camera through the inner
// graph (video regulator, frame renderer, frame handler) to the RGB24 output pin, no effects.
// The camera's own cost is measured alone first (camera -> Sample Grabber -> Null Renderer) and
// taken off; the grabber only counts the frames. One line per figure: milliseconds of CPU per
// frame.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <stdio.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/StackCom.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/VeilcastIds.h"

namespace
{

const wchar_t kCamera[] = L"Valdrex Test Camera YUY2";
const DWORD kRunMs = 6000;

double ProcessCpuMs()
{
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return (double)(k.QuadPart + u.QuadPart) / 10000.0;
}

CMediaType Type640(const GUID& subtype, WORD bits, DWORD compression)
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    ZeroMemory(vih, sizeof(*vih));
    vih->AvgTimePerFrame = 333333;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 640;
    vih->bmiHeader.biHeight = 480;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = bits;
    vih->bmiHeader.biCompression = compression;
    vih->bmiHeader.biSizeImage = 640 * 480 * bits / 8;
    mt.SetSampleSize(vih->bmiHeader.biSizeImage);
    return mt;
}

HRESULT SetPinFormat(IBaseFilter* filter, AM_MEDIA_TYPE* type)
{
    CComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(&pins);
    if (FAILED(hr))
        return hr;
    CComPtr<IPin> pin;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        CComPtr<IAMStreamConfig> config;
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT
            && SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config))))
            return config->SetFormat(type);
        pin.Release();
    }
    return E_NOINTERFACE;
}

// Counts the frames that reach the grabber without copying them (the test graph's own
// collector keeps a copy of each, which would be counted as the pipeline's cost).
class CFrameCounter : public TestSupport::CStackCom<ISampleGrabberCB, &IID_ISampleGrabberCB>
{
public:
    STDMETHODIMP SampleCB(double, IMediaSample*) override
    {
        InterlockedIncrement(&m_count);
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }
    LONG Count() const { return m_count; }

private:
    volatile LONG m_count = 0;
};

// CPU milliseconds per frame of a running graph over kRunMs.
bool Measure(TestSupport::CGrabberGraph& g, double* msPerFrame, size_t* frames)
{
    if (FAILED(g.Run()) || !g.WaitForFrames(10, 10000))
        return false;
    CFrameCounter counter;
    CComPtr<ISampleGrabber> grabber;
    if (FAILED(g.Grabber()->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber)))
        || FAILED(grabber->SetCallback(&counter, 0)))
        return false;
    Sleep(200);
    LONG before = counter.Count();
    double cpu = ProcessCpuMs();
    Sleep(kRunMs);
    double used = ProcessCpuMs() - cpu;
    size_t count = static_cast<size_t>(counter.Count() - before);
    g.Stop();
    grabber->SetCallback(NULL, 0);
    if (count == 0)
        return false;
    *msPerFrame = used / (double)count;
    *frames = count;
    return true;
}


// The virtual camera on a camera (this program's saved choice) at 640x480 RGB24.
bool MeasureVeilcast(const wchar_t* cameraName, double* ms, size_t* frames)
{
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring host = path;
    host = host.substr(host.find_last_of(L"\\/") + 1);
    host = host.substr(0, host.find_last_of(L'.'));
    std::wstring key = L"SOFTWARE\\Norvane\\Facetta\\" + host;
    HKEY h = NULL;
    RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL);
    WCHAR name[128] = {};
    wcsncpy(name, cameraName, 127);
    RegSetValueExW(h, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(name), sizeof(name));
    RegCloseKey(h);

    CComPtr<IBaseFilter> veilcast;
    CComPtr<ISetWebCameraProperty> property;
    CMediaType rgb = Type640(MEDIASUBTYPE_RGB24, 24, BI_RGB);
    TestSupport::CGrabberGraph g;
    bool ok = SUCCEEDED(CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         reinterpret_cast<void**>(&veilcast)))
              && SUCCEEDED(veilcast->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property)));
    if (ok) {
        property->SetIMMode(FALSE);
        ok = SUCCEEDED(SetPinFormat(veilcast, &rgb)) && SUCCEEDED(g.Build(veilcast, &rgb, NULL, false))
             && Measure(g, ms, frames);
    }
    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    return ok;
}

} // namespace

int main()
{
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    double cameraMs = 0;
    double veilcastMs = 0;
    size_t cameraFrames = 0;
    size_t veilcastFrames = 0;
    {
        CComPtr<IBaseFilter> camera;
        CMediaType yuy2 = Type640(MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
        TestSupport::CGrabberGraph g;
        if (FAILED(TestSupport::CreateDeviceFilter(CLSID_VideoInputDeviceCategory, kCamera, &camera))
            || FAILED(SetPinFormat(camera, &yuy2)) || FAILED(g.Build(camera, &yuy2, &PIN_CATEGORY_CAPTURE, false))
            || !Measure(g, &cameraMs, &cameraFrames)) {
            printf("PipelineBench: the YUY2 test camera does not run\n");
            return 1;
        }
    }
    if (!MeasureVeilcast(kCamera, &veilcastMs, &veilcastFrames)) {
        printf("PipelineBench: the virtual camera does not run on the YUY2 test camera\n");
        return 1;
    }
    double rgbMs = 0;
    size_t rgbFrames = 0;
    bool rgb = MeasureVeilcast(L"Valdrex Test Camera RGB24", &rgbMs, &rgbFrames);
    printf("camera alone, 640x480 YUY2: %.3f ms CPU per frame (%u frames)\n", cameraMs, (unsigned)cameraFrames);
    printf("camera through Veilcast to RGB24: %.3f ms CPU per frame (%u frames)\n", veilcastMs,
           (unsigned)veilcastFrames);
    printf("Veilcast pipeline 640x480 YUY2 -> RGB24 output pin: %.3f ms CPU per frame\n", veilcastMs - cameraMs);
    if (rgb)
        printf("RGB24 camera through Veilcast (camera included, no regulator): %.3f ms CPU per frame (%u frames)\n",
               rgbMs, (unsigned)rgbFrames);
    CoUninitialize();
    return 0;
}
