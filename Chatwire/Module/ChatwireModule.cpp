// Chatwire.dll: one export for setup programs.
#include <windows.h>

#include "Chatwire/SkypeDefaultDevice.h"

extern "C" BOOL WINAPI SetSkypeDefaultSourceFilter()
{
    return SetSkypeDefaultDevice(CW_GENERIC_CAMERA_FILTER_NAME);
}
