/*
 * Keeps one icon in the shell's notification area through a record that the setters fill and Add
 * sends. SetNotify must come before Add, which refuses to work without an owner and a callback
 * message. A new icon or tip changes just the record and reaches the shell with the next Add. The
 * shell's messages arrive at this object's own window, and WindowProc sends them on to the owner.
 */
#include "Program/Component/TrayIcon.h"

#include <wchar.h>

namespace {

const WCHAR kTrayClass[] = L"ValdrexTrayIconWindow";
// The shell's own size of the record for this system family (the version 2 layout).
const DWORD kNotifyDataSize = 936;

ATOM RegisterTrayClass()
{
    static ATOM atom = 0;
    if (atom == 0) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = AfxGetThisModule();
        wc.lpszClassName = kTrayClass;
        atom = RegisterClassW(&wc);
        // The 1 is no real atom, just a non-zero mark that the class can be used; the window is
        // created by class name.
        if (atom == 0 && GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
            atom = 1;
    }
    return atom;
}

}  // namespace

static_assert(sizeof(NOTIFYICONDATAW) >= kNotifyDataSize, "the record holds the version 2 fields");

UINT CTrayIcon::TaskbarCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

CTrayIcon::CTrayIcon() : m_bAdded(FALSE), m_hOwner(NULL), m_uCallbackMessage(0)
{
    ZeroMemory(&m_nid, sizeof(m_nid));
    m_nid.cbSize = kNotifyDataSize;
    TaskbarCreatedMessage();
}

CTrayIcon::~CTrayIcon()
{
    // The icon goes before the window, because the shell knows it by window handle and id.
    if (m_bAdded)
        Remove();
    if (IsWindow())
        DestroyWindow();
}

BOOL CTrayIcon::NotifyShell(DWORD message, NOTIFYICONDATAW* data)
{
    return Shell_NotifyIconW(message, data);
}

BOOL CTrayIcon::SetNotify(HWND owner, UINT callbackMessage)
{
    m_hOwner = owner;
    m_uCallbackMessage = callbackMessage;
    return TRUE;
}

BOOL CTrayIcon::SetIcon(HICON icon, UINT id)
{
    m_nid.hIcon = icon;
    m_nid.uID = id;
    m_nid.uFlags |= NIF_ICON;
    return TRUE;
}

BOOL CTrayIcon::SetTooltip(LPCWSTR text)
{
    if (text == NULL)
        return FALSE;
    const size_t length = wcslen(text);
    if (length >= 127)
        return FALSE;
    wcsncpy(m_nid.szTip, text, 127);
    m_nid.szTip[127] = L'\0';
    m_nid.uFlags |= NIF_TIP;
    return TRUE;
}

BOOL CTrayIcon::Add()
{
    // A second Add replaces the icon. After a shell restart there is nothing to delete, so the
    // result of the delete is ignored.
    if (m_bAdded) {
        NotifyShell(NIM_DELETE, &m_nid);
        m_bAdded = FALSE;
    }
    // It has to be a top-level window: the shell broadcasts TaskbarCreated, and message-only
    // windows get no broadcasts.
    if (!IsWindow() && RegisterTrayClass() != 0)
        CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, NULL, NULL);
    if (!IsWindow() || m_hOwner == NULL || m_uCallbackMessage == 0)
        return FALSE;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 1, 1, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    m_nid.hWnd = m_hWnd;
    m_nid.uFlags |= NIF_MESSAGE;
    m_nid.uCallbackMessage = m_uCallbackMessage;
    m_bAdded = NotifyShell(NIM_ADD, &m_nid);
    return m_bAdded;
}

BOOL CTrayIcon::Remove()
{
    if (m_bAdded)
        NotifyShell(NIM_DELETE, &m_nid);
    m_bAdded = FALSE;
    return TRUE;
}

LRESULT CTrayIcon::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (m_uCallbackMessage != 0 && msg == m_uCallbackMessage) {
        if (m_hOwner != NULL)
            ::SendMessageW(m_hOwner, msg, wp, lp);
        return 1;
    }
    // A failed registration gives 0, which is also WM_NULL; the second test keeps that from
    // matching.
    if (msg == TaskbarCreatedMessage() && msg != 0) {
        // The shell restarted and lost the icon.
        if (m_bAdded)
            Add();
        return 0;
    }
    return CWnd::WindowProc(msg, wp, lp);
}
