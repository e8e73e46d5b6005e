// Class id of the test camera filter (TestCamera.ax). Instantiated in TestCameraIds.cpp.
#pragma once

#include <windows.h>
#include <objbase.h>

// {68A552ED-C92A-46A7-B718-F730A049E078}
DEFINE_GUID(CLSID_ValdrexTestCamera, 0x68A552ED, 0xC92A, 0x46A7, 0xB7, 0x18, 0xF7, 0x30, 0xA0, 0x49, 0xE0, 0x78);
