// The virtual camera on the test camera: these tests run as one of the system's own programs
// ("pexorun"), which lists every camera but Fast Access's virtual one. The saved per-application
// choice picks the camera; since every test of this exe shares that registry value, a choice is
// held under a named mutex until the filter has built its device list.
#pragma once
#include <windows.h>
#include <dshow.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Veilcast/ISetWebCameraProperty.h"
#include "Veilcast/VeilcastIds.h"
#include "Veilcast/tests/FilterTestSupport.h"

namespace VeilcastTest
{

const wchar_t kHostKey[] = L"SOFTWARE\\Norvane\\Facetta\\pexorun";

class CDeviceChoice
{
public:
    // Takes the mutex and saves name as the host's choice (an empty name saves nothing).
    explicit CDeviceChoice(const std::wstring& name)
        : m_hMutex(CreateMutexW(NULL, FALSE, L"Local\\VeilcastCameraTestsDeviceChoice"))
    {
        if (m_hMutex != NULL)
            WaitForSingleObject(m_hMutex, 60000);
        HKEY key = NULL;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kHostKey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL) == ERROR_SUCCESS) {
            if (name.empty()) {
                RegDeleteValueW(key, L"DeviceName");
            } else {
                WCHAR value[128] = {};
                wcsncpy(value, name.c_str(), 127);
                RegSetValueExW(key, L"DeviceName", 0, REG_BINARY, reinterpret_cast<BYTE*>(value), sizeof(value));
            }
            RegCloseKey(key);
        }
    }
    ~CDeviceChoice() { Done(); }
    // The filter has read the choice.
    void Done()
    {
        if (m_hMutex != NULL) {
            ReleaseMutex(m_hMutex);
            CloseHandle(m_hMutex);
            m_hMutex = NULL;
        }
    }

private:
    HANDLE m_hMutex;
};

// A new filter whose device list is built with name as the saved choice.
inline HRESULT CreateVeilcast(const std::wstring& choice, IBaseFilter** filter, BOOL imMode = TRUE)
{
    CDeviceChoice hold(choice);
    HRESULT hr = CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(filter));
    if (FAILED(hr))
        return hr;
    CComPtr<ISetWebCameraProperty> property;
    hr = (*filter)->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property));
    if (FAILED(hr))
        return hr;
    property->SetIMMode(imMode);
    int count = 0;
    return property->GetDeviceCount(&count);
}

// The friendly name of the filter's selected device.
inline std::wstring SelectedDevice(IBaseFilter* filter)
{
    CComPtr<ISetWebCameraProperty> property;
    if (FAILED(filter->QueryInterface(IID_ISetWebCameraProperty, reinterpret_cast<void**>(&property))))
        return std::wstring();
    int index = -1;
    property->GetCurrentDevice(&index);
    WCHAR name[256] = L"";
    if (FAILED(property->GetDeviceName(index, name)))
        return std::wstring();
    return name;
}

} // namespace VeilcastTest
