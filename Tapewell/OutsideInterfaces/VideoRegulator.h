// The maker's video regulator of the MPEG recording chain: scales (and converts) the video
// to the encoder's output size. One video input pin, one video output pin.
#pragma once

#include <windows.h>
#include <objbase.h>

// Graph name used by the recording graph: "Norvane Video Regulator".
DEFINE_GUID(CLSID_NorvaneVideoRegulator, 0x6BF74C04, 0x193B, 0x4BA9, 0xAA, 0x68, 0x72, 0x85, 0xEC, 0x35, 0x10, 0x86);

DEFINE_GUID(IID_IZVVideoRegulator, 0xE41F7289, 0x3C90, 0x4355, 0x9C, 0x30, 0x48, 0x93, 0x7A, 0x16, 0x25, 0xEE);

// Vtable slot 3 (the first after IUnknown) is the only slot callers use.
struct IZVVideoRegulator : public IUnknown
{
    // Output frame size in pixels. Called before the pins connect.
    virtual HRESULT STDMETHODCALLTYPE SetOutputSize(int width, int height) = 0;
};
