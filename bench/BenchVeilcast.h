// Helpers shared by the benchmarks of the virtual camera: a 640x480 video type, the format of a
// filter's output pin, a grabber callback that only counts frames, the host program's saved
// camera choice, the virtual camera opened on a camera and the test effect packages of the
// source tree.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/StackCom.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/VeilcastIds.h"

namespace bench
{
inline CMediaType VideoType640(const GUID& subtype, WORD bits, DWORD compression)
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

// The format of the filter's first output pin with IAMStreamConfig.
inline HRESULT SetPinFormat(IBaseFilter* filter, AM_MEDIA_TYPE* type)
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

// The host program's saved camera choice, removed again by the destructor.
class CCameraChoice
{
public:
    explicit CCameraChoice(const wchar_t* camera)
    {
        WCHAR path[MAX_PATH] = L"";
        GetModuleFileNameW(NULL, path, MAX_PATH);
        std::wstring host = path;
        host = host.substr(host.find_last_of(L"\\/") + 1);
        host = host.substr(0, host.find_last_of(L'.'));
        m_key = L"SOFTWARE\\Norvane\\Facetta\\" + host;
        HKEY h = NULL;
        RegCreateKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL);
        WCHAR name[128] = {};
        wcsncpy(name, camera, 127);
        RegSetValueExW(h, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(name), sizeof(name));
        RegCloseKey(h);
    }
    ~CCameraChoice() { RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str()); }
    CCameraChoice(const CCameraChoice&) = delete;
    CCameraChoice& operator=(const CCameraChoice&) = delete;

private:
    std::wstring m_key;
};

// The virtual camera on a camera: the host program's camera choice while the object lives, the
// filter and its property interface. Open creates them and reads the device count.
class CVeilcastOnCamera
{
public:
    explicit CVeilcastOnCamera(const wchar_t* camera) : m_choice(camera) {}
    bool Open()
    {
        int count = 0;
        return SUCCEEDED(CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                          reinterpret_cast<void**>(&m_filter))) &&
               SUCCEEDED(m_filter->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&m_property))) &&
               SUCCEEDED(m_property->GetDeviceCount(&count));
    }
    IBaseFilter* Filter() const { return m_filter; }
    ISetWebCameraProperty* Property() const { return m_property; }
    // Releases the filter before the camera choice goes.
    void Close()
    {
        m_property.Release();
        m_filter.Release();
    }
    ~CVeilcastOnCamera() { Close(); }

private:
    CCameraChoice m_choice;
    CComPtr<IBaseFilter> m_filter;
    CComPtr<ISetWebCameraProperty> m_property;
};

// The test effect packages of the source tree, as the prefix sees them.
inline std::wstring Fixtures()
{
    std::string file = __FILE__;
    std::string root = file.substr(0, file.rfind("/bench/"));
    std::wstring w = L"Z:";
    for (char c : root)
        w += c == '/' ? L'\\' : static_cast<WCHAR>(c);
    return w + L"\\Veilcast\\tests\\fixtures\\";
}
}  // namespace bench
