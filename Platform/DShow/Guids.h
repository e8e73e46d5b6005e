// Class and interface ids that mingw-w64's headers leave undeclared.
// Instantiated once in Guids.cpp.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <qedit.h>

// Sample Grabber and Null Renderer of qedit (in libstrmiids, not declared in qedit.h).
DEFINE_GUID(CLSID_SampleGrabber, 0xC1F400A0, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37);
DEFINE_GUID(CLSID_NullRenderer, 0xC1F400A4, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37);
