// IWebCamEffectSettingProxy: the camera filter's IWebCamEffectSetting, method for method.
#pragma once

#include "Reelcore/Facade/FacadeBase.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// Relays calls made on the engine's proxy interface to the camera filter's effect interface. The
// forwarding macros generate the methods, and each call reads the target pointer afresh through
// the CComPtr reference held by the base. The facade can therefore exist before the filter does,
// and it follows the engine when that pointer is set or cleared. It keeps no effect state of its
// own, and its reference counts are those of the owner. The owner and the referenced CComPtr must
// both outlive it.
class CWebCamEffectSettingFacade : public CFacadeBase<IWebCamEffectSettingProxy, IWebCamEffectSetting>
{
    // The forwarding macros declare their local pointer as TTarget_, so this typedef has to come
    // before the first of them and name the same interface as the base's second argument. The
    // base's own TTarget is a template parameter, not a member, and can't be used from here.
    typedef IWebCamEffectSetting TTarget_;

public:
    using CFacadeBase::CFacadeBase;

    // Each entry gives the parameter list and then the argument list, which must name the same
    // parameters in the same order. The parentheses keep their commas from splitting the macro
    // arguments, and override stops the build if a signature drifts from the proxy. Without a
    // target no out parameter is written: GetVideoRect leaves its four floats as they were, so
    // callers should set them first.
    FXR_FWD_HR(ApplyEffect, (const BYTE params[520], int kind, int option), (params, kind, option))
    FXR_FWD_HR(RemoveEffect, (int kind), (kind))
    FXR_FWD_HR(GetCurrentFrame, (BYTE* dst, const DWORD format[4], DWORD out[2]), (dst, format, out))
    FXR_FWD_HR(SaveTimeStampSnapshot, (LPCWSTR path, int width, int height, const TimeStampFormat* format,
                                       const TimeStampFont* font, const float pos[2]),
               (path, width, height, format, font, pos))
    FXR_FWD_HR(SaveScaledSnapshot, (LPCWSTR path, int width, int height), (path, width, height))
    FXR_FWD_HR(SaveSnapshot, (LPCWSTR path), (path))
    FXR_FWD_HR(SaveSnapshotEx, (LPCWSTR path, int flash), (path, flash))
    FXR_FWD_HR(GetSnapshot, (BYTE* dst, const ImageDesc* desc), (dst, desc))
    FXR_FWD_HR(GetSnapshotEx, (BYTE* dst, const ImageDesc* desc, int flash), (dst, desc, flash))
    FXR_FWD_VOID(EnableFreeHandDraw, (BYTE enable), (enable))
    FXR_FWD_VAL(BYTE, IsFreeHandDrawEnabled, (), ())
    FXR_FWD_VOID(EnableOverlayImage, (BYTE enable), (enable))
    FXR_FWD_VAL(BYTE, IsOverlayImageEnabled, (), ())
    FXR_FWD_HR(SetOverlayImage, (int width, int height, const BYTE* bits, BYTE topDown), (width, height, bits, topDown))
    FXR_FWD_VOID(EnableFileSharing, (BYTE enable), (enable))
    FXR_FWD_VAL(BYTE, IsFileSharingEnabled, (), ())
    FXR_FWD_VOID(SetFileSharingMode, (int mode), (mode))
    FXR_FWD_VAL(int, GetFileSharingMode, (), ())
    FXR_FWD_VOID(SetSharingExtraRect, (float left, float right, float top, float bottom), (left, right, top, bottom))
    FXR_FWD_VOID(GetSharingExtraRect, (float* left, float* right, float* top, float* bottom), (left, right, top, bottom))
    FXR_FWD_VOID(SetSharingImageRect, (float left, float right, float top, float bottom), (left, right, top, bottom))
    FXR_FWD_VOID(GetSharingImageRect, (float* left, float* right, float* top, float* bottom), (left, right, top, bottom))
    FXR_FWD_HR(SetFileSharingImage, (int width, int height, const BYTE* bits, BYTE topDown, Gdiplus::PixelFormat format),
               (width, height, bits, topDown, format))
    FXR_FWD_VOID(SetSharingVideoRect, (float left, float right, float top, float bottom), (left, right, top, bottom))
    FXR_FWD_VOID(GetSharingVideoRect, (float* left, float* right, float* top, float* bottom), (left, right, top, bottom))
    FXR_FWD_VOID(SetVideoRect, (float left, float right, float top, float bottom), (left, right, top, bottom))
    FXR_FWD_VOID(GetVideoRect, (float* left, float* right, float* top, float* bottom), (left, right, top, bottom))
    FXR_FWD_HR(StartAvatar, (const BYTE params[520]), (params))
    FXR_FWD_HR(StopAvatar, (), ())
    FXR_FWD_VOID(EnableSpeedupAvatar, (BYTE enable), (enable))
    FXR_FWD_VAL(BYTE, IsSpeedupAvatarEnabled, (), ())
    FXR_FWD_VOID(SetEffectsDisabled, (int value), (value))
    FXR_FWD_VAL(int, GetEffectsDisabled, (), ())
    FXR_FWD_HR(RegisterCallback, (IWebCamEffectCallback* callback, DWORD* cookie), (callback, cookie))
    FXR_FWD_HR(UnregisterCallback, (DWORD cookie), (cookie))
    FXR_FWD_VOID(SetSpeedupAvatarSmallFrameSize, (int width, int height), (width, height))
    FXR_FWD_VOID(GetSpeedupAvatarSmallFrameSize, (int* width, int* height), (width, height))
    FXR_FWD_HR(SaveTimeStampSnapshotEx, (LPCWSTR path, int width, int height, const TimeStampFormat* format,
                                         const TimeStampFont* font, const float pos[2], int flash),
               (path, width, height, format, font, pos, flash))
    FXR_FWD_HR(SaveScaledSnapshotEx, (LPCWSTR path, int width, int height, int flash), (path, width, height, flash))
};
