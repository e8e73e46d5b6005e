// Motion-detection interface, answered by the virtual camera filter, by the capture engine and by
// the motion-tracking filter. The method order is a binary contract.
#pragma once
#include <windows.h>
#include <unknwn.h>

// Called when motion starts (motion non-zero) or stops; the second, third and fifth arguments carry
// nothing the clients use. Returns 1.
typedef DWORD (CALLBACK* MotionCallback)(BOOL motion, DWORD reserved1, DWORD reserved2, void* context,
                                         DWORD reserved3);

// {ADC70A76-F8C4-431F-AD26-9E310505C1D2}
DEFINE_GUID(IID_IZVMotionDetect,
    0xadc70a76, 0xf8c4, 0x431f, 0xad, 0x26, 0x9e, 0x31, 0x05, 0x05, 0xc1, 0xd2);

struct IZVMotionDetect : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE EnableMotionDetect(BOOL enable) = 0;
    // The watched rectangle is left, right, top, bottom as fractions of the picture; pair may be NULL.
    virtual HRESULT STDMETHODCALLTYPE SetMotionDetectParameters(MotionCallback callback, void* context,
                                                                BYTE sensitivity, int interval,
                                                                float left, float right, float top,
                                                                float bottom, const DWORD* pair) = 0;
};
__CRT_UUID_DECL(IZVMotionDetect,
    0xadc70a76, 0xf8c4, 0x431f, 0xad, 0x26, 0x9e, 0x31, 0x05, 0x05, 0xc1, 0xd2)
