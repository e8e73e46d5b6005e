/*
 * Defines the module-wide state that DllEntryPoint fills in at process attach.
 */
#include "Platform/Com/Module.h"

HINSTANCE g_hInst = NULL;
DWORD g_amPlatform = VER_PLATFORM_WIN32_NT;
OSVERSIONINFO g_osInfo = {};
