// Quirkset.dll: one export for setup programs.
#include <windows.h>

#include "Quirkset/ImagingDeviceFlags.h"

extern "C" int WINAPI Quirkset()
{
    return SetImagingDeviceFlags();
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
