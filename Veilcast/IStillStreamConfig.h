// Still-pin interface of the virtual camera filter. The method order is a binary contract shared
// with the capture engine's facade.
#pragma once
#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

// {FFD115DA-A465-4559-9349-1F7665EC30D3}
DEFINE_GUID(IID_IStillStreamConfig,
    0xffd115da, 0xa465, 0x4559, 0x93, 0x49, 0x1f, 0x76, 0x65, 0xec, 0x30, 0xd3);

// All methods return an HRESULT, so answers come back through pointers; the yes-or-no ones are
// single BYTEs, not BOOLs.
struct IStillStreamConfig : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE IsStillPinSupported(BYTE* supported) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStillStreamFormat(const AM_MEDIA_TYPE* type) = 0;
    // The double pointer means the callee supplies the media type block, whereas
    // SetStillStreamFormat reads one owned by the caller.
    virtual HRESULT STDMETHODCALLTYPE GetStillStreamFormat(AM_MEDIA_TYPE** type) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStillNumberOfCapabilities(int* count, int* size) = 0;
    // caps is a bare byte pointer without a length, so ask GetStillNumberOfCapabilities for the
    // size first and allocate that much.
    virtual HRESULT STDMETHODCALLTYPE GetStillStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) = 0;
    virtual HRESULT STDMETHODCALLTYPE TakeStill(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsStillPinConnected(BYTE* connected) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableStillPin(BOOL enable) = 0;
};
__CRT_UUID_DECL(IStillStreamConfig,
    0xffd115da, 0xa465, 0x4559, 0x93, 0x49, 0x1f, 0x76, 0x65, 0xec, 0x30, 0xd3)
