// Client callback of the virtual camera filter, implemented by the client and registered through
// IWebCamEffectSetting::RegisterCallback. The filter never queries it; the order is a binary contract.
#pragma once
#include <windows.h>
#include <unknwn.h>

// {42CF427A-3D8B-4F94-86D0-B4534355353B}
DEFINE_GUID(IID_IWebCamEffectCallback,
    0x42cf427a, 0x3d8b, 0x4f94, 0x86, 0xd0, 0xb4, 0x53, 0x43, 0x55, 0x35, 0x3b);

struct IWebCamEffectCallback : public IUnknown
{
    // A still-pin picture was saved at path (or hr tells why not).
    virtual HRESULT STDMETHODCALLTYPE OnStillSaved(HRESULT hr, LPCWSTR path) = 0;
    // The avatar frame rate fell below the configured threshold.
    virtual HRESULT STDMETHODCALLTYPE OnLowFrameRate(const float* fps) = 0;
};
__CRT_UUID_DECL(IWebCamEffectCallback,
    0x42cf427a, 0x3d8b, 0x4f94, 0x86, 0xd0, 0xb4, 0x53, 0x43, 0x55, 0x35, 0x3b)
