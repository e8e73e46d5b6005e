/*
 * Talks to Fast Access over two channels: a registered window message carries requests, and values
 * under its registry key show the outcome. The reading methods share one key handle, opened on
 * first need and kept until destruction. The two Request methods post first, then reread the web
 * camera values after each key change or timeout, blocking the calling thread meanwhile.
 */
#include "Veilcast/FastAccessLink.h"

#include <string.h>

const WCHAR kFastAccessVirtualCamera[] = L"fa virtual cam";
const WCHAR kFastAccessKey[] = L"SOFTWARE\\Sensible Vision\\Fast Access";
const WCHAR kFastAccessWindow[] = L"FATrayAlert";
const WCHAR kFastAccessMessage[] = L"Global\\{D5864FD4-D8AD-4edd-8702-CE62CF60A8DF}";

CFastAccessLink::CFastAccessLink()
    : m_uMessage(RegisterWindowMessageW(kFastAccessMessage)), m_hKey(NULL), m_bSwitched(FALSE), m_bRestore(1)
{
}

CFastAccessLink::~CFastAccessLink()
{
    if (m_hKey != NULL)
        RegCloseKey(m_hKey);
}

BOOL CFastAccessLink::__OpenKey()
{
    // A failed open is not remembered, so the next call tries again and a key created later is
    // still found.
    if (m_hKey != NULL)
        return TRUE;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFastAccessKey, 0, KEY_READ, &m_hKey) == ERROR_SUCCESS;
}

BOOL CFastAccessLink::IsRunning()
{
    // No window is NULL; a stale key alone does not count as running.
    return __OpenKey() && FindWindowW(kFastAccessWindow, NULL) != NULL;
}

void CFastAccessLink::ReadValue(LPCWSTR name, BOOL* present, WCHAR buffer[256])
{
    *present = FALSE;
    ZeroMemory(buffer, 256 * sizeof(WCHAR));
    if (!__OpenKey())
        return;
    DWORD type = 0;
    // Asks for at most 255 characters (510 bytes), which keeps the last one free for a terminator,
    // since registry strings may be stored without one.
    DWORD size = 255 * sizeof(WCHAR);
    if (RegQueryValueExW(m_hKey, name, NULL, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        ZeroMemory(buffer, 256 * sizeof(WCHAR));
        return;
    }
    buffer[255] = L'\0';
    *present = buffer[0] != L'\0';
}

BOOL CFastAccessLink::ReadAll(WCHAR virtualCam[2][256], WCHAR webCam[2][256])
{
    struct { LPCWSTR name; WCHAR* buffer; } values[] = {
        { L"VirtualCam_FriendlyName", virtualCam[0] },
        { L"VirtualCam_DevicePath", virtualCam[1] },
        { L"WebCam_FriendlyName", webCam[0] },
        { L"WebCam_DevicePath", webCam[1] },
    };
    for (auto& v : values) {
        BOOL present = FALSE;
        ReadValue(v.name, &present, v.buffer);
        // One missing value clears all four, so the caller never gets a partly filled set.
        if (!present) {
            ZeroMemory(virtualCam, 2 * 256 * sizeof(WCHAR));
            ZeroMemory(webCam, 2 * 256 * sizeof(WCHAR));
            return FALSE;
        }
    }
    return TRUE;
}

void CFastAccessLink::__Post(WPARAM code)
{
    HWND window = FindWindowW(kFastAccessWindow, NULL);
    PostMessageW(window != NULL ? window : HWND_BROADCAST, m_uMessage, code, 0);
}

BOOL CFastAccessLink::__WaitForChange(DWORD timeout)
{
    HANDLE changed = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (changed == NULL)
        return FALSE;
    // Needs an open key. The final TRUE makes this call return at once and signal the event later.
    // A timeout still ends in TRUE below, so callers must reread the values.
    LONG rc = RegNotifyChangeKeyValue(m_hKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE);
    if (rc == ERROR_SUCCESS)
        WaitForSingleObject(changed, timeout);
    CloseHandle(changed);
    return rc == ERROR_SUCCESS;
}

BOOL CFastAccessLink::RequestRelease()
{
    __Post(kRelease);
    if (!__OpenKey())
        return FALSE;
    WCHAR path[256];
    WCHAR name[256];
    BOOL hasPath = FALSE;
    BOOL hasName = FALSE;
    ReadValue(L"WebCam_DevicePath", &hasPath, path);
    ReadValue(L"WebCam_FriendlyName", &hasName, name);
    if (!hasPath && !hasName)
        return TRUE;
    // At most 10 waits of 3 seconds, about 30 in total; a change to another value of the key also
    // uses up a round.
    for (int i = 0; i < 10; ++i) {
        if (!__WaitForChange(3000))
            return FALSE;
        ReadValue(L"WebCam_DevicePath", &hasPath, path);
        ReadValue(L"WebCam_FriendlyName", &hasName, name);
        if (!hasPath && !hasName)
            return TRUE;
    }
    return FALSE;
}

BOOL CFastAccessLink::RequestTakeBack()
{
    __Post(kTakeBack);
    WCHAR path[256];
    WCHAR name[256];
    BOOL hasPath = FALSE;
    BOOL hasName = FALSE;
    ReadValue(L"WebCam_DevicePath", &hasPath, path);
    ReadValue(L"WebCam_FriendlyName", &hasName, name);
    // Either value is enough here, while a release needs both gone.
    if (hasPath || hasName)
        return TRUE;
    // ReadValue also reports nothing when the key cannot be opened; this check keeps the wait
    // below from running on a NULL handle.
    if (!__OpenKey())
        return FALSE;
    for (int i = 0; i < 20; ++i) {
        if (!__WaitForChange(300))
            return FALSE;
        ReadValue(L"WebCam_DevicePath", &hasPath, path);
        ReadValue(L"WebCam_FriendlyName", &hasName, name);
        if (hasPath || hasName)
            return TRUE;
    }
    return FALSE;
}
