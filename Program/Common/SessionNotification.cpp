/*
 * Loads wtsapi32 on the first registration and keeps its handle in one global that both functions
 * share. Registering again reuses the handle, and unregistering frees it and clears it, so a later
 * registration loads the library afresh.
 */
#include "Program/Common/SessionNotification.h"

namespace {

HMODULE g_hWtsApi = NULL;

typedef BOOL(WINAPI* PFN_WTSREGISTER)(HWND, DWORD);
typedef BOOL(WINAPI* PFN_WTSUNREGISTER)(HWND);

HMODULE LoadSystemLibrary(LPCWSTR name)
{
    // From the system folder only, never from the program or current folder.
    WCHAR path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    // Leaves room for the added backslash and the terminator: with n = 19 and a 12-character name
    // the sum is 32, well under 260. A too small buffer makes n exceed MAX_PATH, which fails here
    // too.
    if (n == 0 || n + 1 + wcslen(name) >= MAX_PATH)
        return NULL;
    if (path[n - 1] != L'\\')
        path[n++] = L'\\';
    wcscpy(path + n, name);
    return LoadLibraryW(path);
}

} // namespace

BOOL RegisterSessionNotification(HWND window, DWORD flags)
{
    if (!g_hWtsApi)
        g_hWtsApi = LoadSystemLibrary(L"wtsapi32.dll");
    if (!g_hWtsApi)
        return FALSE;
    PFN_WTSREGISTER reg = (PFN_WTSREGISTER)(void*)GetProcAddress(g_hWtsApi, "WTSRegisterSessionNotification");
    if (!reg)
    {
        FreeLibrary(g_hWtsApi);
        g_hWtsApi = NULL;
        return FALSE;
    }
    reg(window, flags);
    return TRUE;
}

BOOL UnregisterSessionNotification(HWND window)
{
    if (!g_hWtsApi)
        return FALSE;
    PFN_WTSUNREGISTER unreg =
        (PFN_WTSUNREGISTER)(void*)GetProcAddress(g_hWtsApi, "WTSUnRegisterSessionNotification");
    if (unreg)
        unreg(window);
    FreeLibrary(g_hWtsApi);
    g_hWtsApi = NULL;
    return unreg != NULL;
}
