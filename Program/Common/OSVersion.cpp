/*
 * Turns the version numbers reported by Windows into small codes to compare, and reads the version
 * of the loaded common controls DLL. The classification depends on its arguments alone;
 * GetOSVersionCode feeds it the running system's values.
 */
#include "Program/Common/OSVersion.h"

#include <shlwapi.h>

int ClassifyOSVersion(DWORD platformId, DWORD major, DWORD minor)
{
    if (platformId == VER_PLATFORM_WIN32_WINDOWS)
    {
        switch (minor)
        {
        case 0: return 1;
        case 10: return 2;
        case 90: return 3;
        default: return 0;
        }
    }
    if (platformId != VER_PLATFORM_WIN32_NT)
        return 0;
    switch (major)
    {
    case 1:
    case 2: return 0;
    case 3: return 4;
    case 4: return 5;
    // Version 5.0 gives 6; 5.1 and 5.2 give 7.
    case 5: return minor == 0 ? 6 : 7;
    case 6: return 8;
    default: return 7;
    }
}

int GetOSVersionCode()
{
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExW(&info))
        return 0;
    return ClassifyOSVersion(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

// Version 6.10 is stored as 0x0006000A. Only a copy already loaded is asked, and a failed look-up
// is not remembered, so a later call tries again.
BOOL GetComCtl32Version(DWORD* out)
{
    static DLLGETVERSIONPROC s_getVersion = NULL;
    if (!out)
        return FALSE;
    if (!s_getVersion)
    {
        HMODULE comctl = GetModuleHandleW(L"COMCTL32");
        if (!comctl)
            return FALSE;
        s_getVersion = (DLLGETVERSIONPROC)(void*)GetProcAddress(comctl, "DllGetVersion");
        if (!s_getVersion)
            return FALSE;
    }
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof(info);
    if (FAILED(s_getVersion(&info)))
        return FALSE;
    *out = (info.dwMajorVersion << 16) | (info.dwMinorVersion & 0xFFFF);
    return TRUE;
}
