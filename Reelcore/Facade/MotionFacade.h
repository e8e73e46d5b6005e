// The engine's IZVMotionDetect (the filter's own id): forwards to the camera filter's.
#pragma once

#include "Reelcore/Facade/FacadeBase.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// Passes motion-detection calls to the camera filter, with one interface serving as both proxy and
// target in the base.
class CMotionDetectFacade : public CFacadeBase<IZVMotionDetect, IZVMotionDetect>
{
    typedef IZVMotionDetect TTarget_;

public:
    using CFacadeBase::CFacadeBase;

    // Without a target both methods return E_FAIL, and the callback and context are not kept.
    FXR_FWD_HR(EnableMotionDetect, (BOOL enable), (enable))
    FXR_FWD_HR(SetMotionDetectParameters, (MotionCallback callback, void* context, BYTE sensitivity, int interval,
                                           float left, float right, float top, float bottom, const DWORD* pair),
               (callback, context, sensitivity, interval, left, right, top, bottom, pair))
};
