// Ids of the dump filter's dummy source (private to the filter).
#pragma once

#include <windows.h>
#include <objbase.h>

// {75EB8AE2-1671-4259-8970-48BBB6CDCD19}, not registered.
DEFINE_GUID(CLSID_ZVWMVDummySrc, 0x75EB8AE2, 0x1671, 0x4259, 0x89, 0x70, 0x48, 0xBB, 0xB6, 0xCD, 0xCD, 0x19);
// A private marker interface without methods of its own.
DEFINE_GUID(IID_IZVWMVDummySrc, 0x51CA4C2D, 0x848D, 0x43B7, 0x81, 0x43, 0x73, 0x86, 0xEB, 0xEB, 0x2A, 0x7C);

