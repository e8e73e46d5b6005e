// Coupling with the Fast Access face log-in product, which may hold the real camera and offers
// its own virtual camera "fa virtual cam".
#pragma once
#include <windows.h>

extern const WCHAR kFastAccessVirtualCamera[];   // "fa virtual cam"
extern const WCHAR kFastAccessKey[];             // under HKEY_LOCAL_MACHINE
extern const WCHAR kFastAccessWindow[];          // "FATrayAlert"
extern const WCHAR kFastAccessMessage[];         // the registered window message's name

class CFastAccessLink
{
public:
    enum { kRelease = 6, kTakeBack = 1 };

    CFastAccessLink();
    ~CFastAccessLink();

    CFastAccessLink(const CFastAccessLink&) = delete;
    CFastAccessLink& operator=(const CFastAccessLink&) = delete;

    UINT Message() const { return m_uMessage; }
    BOOL IsSwitched() const { return m_bSwitched; }
    void SetSwitched(BOOL switched) { m_bSwitched = switched; }
    BYTE RestoreOption() const { return m_bRestore; }
    void SetRestoreOption(BYTE restore) { m_bRestore = restore; }

    // The key opens and the tray window exists.
    BOOL IsRunning();
    // One value into buffer (256 characters, cleared first); *present when read and not empty.
    void ReadValue(LPCWSTR name, BOOL* present, WCHAR buffer[256]);
    // The virtual camera's name and path, then the held camera's; FALSE (both cleared) unless all
    // four are present.
    BOOL ReadAll(WCHAR virtualCam[2][256], WCHAR webCam[2][256]);
    // Asks Fast Access to give up its camera and waits (10 x 3000 ms) until it has.
    BOOL RequestRelease();
    // Asks Fast Access to take its camera back and waits (20 x 300 ms) until it has.
    BOOL RequestTakeBack();

private:
    BOOL __OpenKey();
    void __Post(WPARAM code);
    // Waits up to timeout for a change of the key's values; FALSE when the wait cannot be set up.
    BOOL __WaitForChange(DWORD timeout);

    UINT m_uMessage;
    HKEY m_hKey;
    BOOL m_bSwitched;
    BYTE m_bRestore;
};
