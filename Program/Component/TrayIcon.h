// The main window's icon in the notification area. A hidden 1 x 1 tool window receives the
// shell's callback messages and hands them to the owner; the icon comes back by itself when the
// shell restarts ("TaskbarCreated") while it is shown.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "Platform/Afx/AfxWnd.h"

class CTrayIcon : public CWnd
{
public:
    CTrayIcon();
    ~CTrayIcon() override;

    BOOL SetNotify(HWND owner, UINT callbackMessage);
    BOOL SetIcon(HICON icon, UINT id);
    // A text of 127 characters or more is refused (FALSE) and the old tip stays.
    BOOL SetTooltip(LPCWSTR text);
    BOOL Add();
    BOOL Remove();
    BOOL IsAdded() const { return m_bAdded; }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    // The registered "TaskbarCreated" message.
    static UINT TaskbarCreatedMessage();

    NOTIFYICONDATAW m_nid;
    BOOL m_bAdded;
    HWND m_hOwner;
    UINT m_uCallbackMessage;

protected:
    // The shell call (Shell_NotifyIconW); a seam for tests.
    virtual BOOL NotifyShell(DWORD message, NOTIFYICONDATAW* data);
};
