// IStillStreamConfigProxy: the camera filter's IStillStreamConfig, method for method.
#pragma once

#include "Reelcore/Facade/FacadeBase.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// Relays still-image stream calls to the camera filter through the base's current target.
class CStillStreamConfigFacade : public CFacadeBase<IStillStreamConfigProxy, IStillStreamConfig>
{
    typedef IStillStreamConfig TTarget_;

public:
    using CFacadeBase::CFacadeBase;

    // Without a target the result is E_FAIL and the out values stay unwritten.
    // GetStillStreamFormat then leaves its AM_MEDIA_TYPE pointer as it was, so a caller must not
    // free it on failure.
    FXR_FWD_HR(IsStillPinSupported, (BYTE* supported), (supported))
    FXR_FWD_HR(SetStillStreamFormat, (const AM_MEDIA_TYPE* type), (type))
    FXR_FWD_HR(GetStillStreamFormat, (AM_MEDIA_TYPE** type), (type))
    FXR_FWD_HR(GetStillNumberOfCapabilities, (int* count, int* size), (count, size))
    FXR_FWD_HR(GetStillStreamCaps, (int index, AM_MEDIA_TYPE** type, BYTE* caps), (index, type, caps))
    FXR_FWD_HR(TakeStill, (LPCWSTR path), (path))
    FXR_FWD_HR(IsStillPinConnected, (BYTE* connected), (connected))
    FXR_FWD_HR(EnableStillPin, (BOOL enable), (enable))
};
