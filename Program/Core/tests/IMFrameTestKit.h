// What the tests of the real frame in IM mode share: a settings sheet and an engine wrapper that
// answer as with a chosen camera, a message pump that stops when a condition holds, and the
// camera's notice for the messenger's rendezvous file.
#pragma once

#include <windows.h>

#include <string>

#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace imframetest
{
class CSelectedSheet : public CSettingSheetDlg
{
public:
    void SetIMMode(CVideoEffect* effect, HWND, int) override
    {
        imEffect = effect;
        ++imCalls;
    }
    void SetStandaloneMode(CFxRecWrapper*, BOOL, BOOL) override { ++standaloneCalls; }
    BOOL HasCaptureDevice() const override { return TRUE; }
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    void GetResolution(SIZE* size) const override { *size = {640, 480}; }
    CVideoEffect* imEffect = NULL;
    int imCalls = 0;
    int standaloneCalls = 0;
};

// An engine wrapper without an engine that answers as one with a camera.
class CIdleWrapper : public CFxRecWrapper
{
public:
    BOOL HasEngine() const override { return TRUE; }
    HRESULT Reinitialize(BOOL) override { return S_OK; }
    HRESULT SelectSavedDevice() override { return S_OK; }
};

// Dispatches one message at a time until done holds: the test can act between two posted steps.
template <class F>
bool StepUntil(F done, DWORD ms = 15000)
{
    for (DWORD start = ::GetTickCount(); !done();)
    {
        if (::GetTickCount() - start > ms)
            return false;
        MSG m;
        if (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
            if (m.message == WM_QUIT)
                continue;
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        else
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

inline LRESULT SendCopyData(HWND to, DWORD code, const void* data, DWORD size)
{
    COPYDATASTRUCT cds = {code, size, const_cast<void*>(data)};
    return ::SendMessageW(to, WM_COPYDATA, 0, (LPARAM)&cds);
}

// The messenger's instance name: the suffix of its channel names after the "-".
inline std::wstring InstanceOf(const std::wstring& rendezvous)
{
    ChannelInfoFixed fixed = {};
    HANDLE file = ::CreateFileW(rendezvous.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                                OPEN_EXISTING, 0, NULL);
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE)
    {
        ::ReadFile(file, &fixed, sizeof(fixed), &read, NULL);
        ::CloseHandle(file);
    }
    std::wstring name(fixed.names.wszWriteMutexName, wcsnlen(fixed.names.wszWriteMutexName, WCS_OBJECT_NAME_CHARS));
    size_t dash = name.find(L'-');
    return dash == std::wstring::npos ? std::wstring() : name.substr(dash + 1);
}

// The camera's CHANGETOIMMODE notice for the messenger of that rendezvous file.
inline WcsNotifyRecord NoticeFor(const std::wstring& rendezvous)
{
    WcsNotifyRecord r = {};
    wcsncpy(r.rendezvousPath, rendezvous.c_str(), 259);
    wcsncpy(r.instanceName, InstanceOf(rendezvous).c_str(), 259);
    return r;
}
} // namespace imframetest
