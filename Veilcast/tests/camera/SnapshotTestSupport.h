// What the snapshot, still and control tests share: a temporary folder, a virtual camera running
// into the Sample Grabber, and pictures read back from files.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <gdiplus.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/Picture.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/IStillStreamConfig.h"
#include "Veilcast/IWebCamEffectCallback.h"
#include "Veilcast/IWebCamEffectSetting.h"
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/tests/camera/CameraTestSupport.h"

namespace VeilcastTest
{

// A folder of its own under the temporary folder, removed with everything in it.
class CShotFolder
{
public:
    CShotFolder()
    {
        WCHAR base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        static LONG counter = 0;
        WCHAR name[64];
        wsprintfW(name, L"vcsnap%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
        m_path = std::wstring(base) + name;
        CreateDirectoryW(m_path.c_str(), NULL);
    }
    ~CShotFolder()
    {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((m_path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((m_path + L"\\" + data.cFileName).c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

inline bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Bits per pixel of a picture file as GDI+ reads it; 0 when it does not load.
inline UINT FileBitsPerPixel(const std::wstring& path)
{
    Gdiplus::Bitmap bitmap(path.c_str());
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return 0;
    return Gdiplus::GetPixelFormatSize(bitmap.GetPixelFormat());
}

inline CMediaType Rgb24Type()
{
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_RGB24);
    return mt;
}

// The virtual camera on a chosen device, connected to the Sample Grabber.
struct CRunningCamera
{
    CComPtr<IBaseFilter> filter;
    CComPtr<IWebCamEffectSetting> effects;
    CComPtr<ISetWebCameraProperty> property;
    CComPtr<IStillStreamConfig> still;
    CComPtr<ITimeStampMaker> stamp;
    TestSupport::CGrabberGraph graph;
    int width = 0;
    int height = 0;

    // Creates the filter; enableStill asks for the still branch before the graph is built.
    HRESULT Create(const std::wstring& device, BOOL imMode = TRUE)
    {
        HRESULT hr = CreateVeilcast(device, &filter, imMode);
        if (FAILED(hr))
            return hr;
        filter->QueryInterface(IID_IWebCamEffectSetting, reinterpret_cast<void**>(&effects));
        filter->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property));
        filter->QueryInterface(IID_IStillStreamConfig, reinterpret_cast<void**>(&still));
        filter->QueryInterface(IID_ITimeStampMaker, reinterpret_cast<void**>(&stamp));
        return effects && property && still && stamp ? S_OK : E_NOINTERFACE;
    }

    // Connects, runs and waits for the first frames.
    HRESULT Start()
    {
        CMediaType type = Rgb24Type();
        HRESULT hr = graph.Build(filter, &type, NULL, false);
        if (FAILED(hr))
            return hr;
        hr = graph.Run();
        if (FAILED(hr))
            return hr;
        if (!graph.WaitForFrames(4, 10000))
            return E_FAIL;
        TestSupport::Picture first;
        if (!graph.Decode(graph.Frames().back(), &first))
            return E_FAIL;
        width = first.width;
        height = first.height;
        return S_OK;
    }

    // Lets go of the graph, then of the interfaces: the filter's last reference goes last.
    ::testing::AssertionResult Close()
    {
        graph.Close();
        effects.Release();
        property.Release();
        still.Release();
        stamp.Release();
        return TestSupport::ReleaseLast(filter, kTheFilter);
    }

    // The frame number of the last frame that arrived; -1 when it cannot be read.
    long LastFrameNumber()
    {
        std::vector<TestSupport::GrabbedFrame> frames = graph.Frames();
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            TestSupport::Picture p;
            DWORD number = 0;
            if (graph.Decode(*it, &p) && TestSupport::ReadPatternFrame(p, &number))
                return static_cast<long>(number);
        }
        return -1;
    }
};

// Records the still-saved reports.
class CStillRecorder : public IWebCamEffectCallback
{
public:
    CStillRecorder() : m_hEvent(CreateEventW(NULL, FALSE, FALSE, NULL)) {}
    ~CStillRecorder() { CloseHandle(m_hEvent); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IWebCamEffectCallback) {
            *ppv = static_cast<IWebCamEffectCallback*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_nRefs); }
    STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&m_nRefs); }
    STDMETHODIMP OnStillSaved(HRESULT hr, LPCWSTR path) override
    {
        {
            CAutoLock lock(&m_cs);
            m_reports.push_back({ hr, path != NULL ? path : L"" });
        }
        SetEvent(m_hEvent);
        return S_OK;
    }
    STDMETHODIMP OnLowFrameRate(const float*) override { return S_OK; }

    struct Report
    {
        HRESULT hr;
        std::wstring path;
    };
    // Waits until count reports arrived.
    bool WaitFor(size_t count, DWORD timeoutMs)
    {
        DWORD end = GetTickCount() + timeoutMs;
        for (;;) {
            if (Reports().size() >= count)
                return true;
            LONG left = static_cast<LONG>(end - GetTickCount());
            if (left <= 0)
                return false;
            WaitForSingleObject(m_hEvent, static_cast<DWORD>(left));
        }
    }
    std::vector<Report> Reports()
    {
        CAutoLock lock(&m_cs);
        return m_reports;
    }

private:
    LONG m_nRefs = 1;
    HANDLE m_hEvent;
    CCritSec m_cs;
    std::vector<Report> m_reports;
};

} // namespace VeilcastTest
