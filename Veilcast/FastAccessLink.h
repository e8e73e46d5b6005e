// Coupling with the Fast Access face log-in product, which may hold the real camera.
#pragma once
#include <windows.h>

class CFastAccessLink
{
public:
    CFastAccessLink();
    ~CFastAccessLink();

    CFastAccessLink(const CFastAccessLink&) = delete;
    CFastAccessLink& operator=(const CFastAccessLink&) = delete;

    UINT Message() const { return m_uMessage; }
    BOOL IsSwitched() const { return m_bSwitched; }
    void SetSwitched(BOOL switched) { m_bSwitched = switched; }
    BYTE RestoreOption() const { return m_bRestore; }
    void SetRestoreOption(BYTE restore) { m_bRestore = restore; }

private:
    UINT m_uMessage;   // the registered window message Fast Access answers
    HKEY m_hKey;       // its settings key, opened on first need
    BOOL m_bSwitched;  // the filter asked Fast Access to release the camera
    BYTE m_bRestore;   // ask it to take the camera back when capture stops
};
