// ITimeStampMakerProxy: the camera filter's ITimeStampMaker, method for method.
#pragma once

#include "Reelcore/Facade/FacadeBase.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// Relays time-stamp settings and drawing to the camera filter; only GetPosition is written by
// hand, because its fallback must fill the caller's array.
class CTimeStampMakerFacade : public CFacadeBase<ITimeStampMakerProxy, ITimeStampMaker>
{
    typedef ITimeStampMaker TTarget_;

public:
    using CFacadeBase::CFacadeBase;

    FXR_FWD_VOID(Enable, (BOOL enable), (enable))
    FXR_FWD_VAL(BYTE, IsEnabled, (), ())
    FXR_FWD_VOID(SetFormat, (const TimeStampFormat* format), (format))
    FXR_FWD_VOID(GetFormat, (TimeStampFormat* format), (format))
    FXR_FWD_HR(SetFont, (const TimeStampFont* font), (font))
    FXR_FWD_VOID(GetFont, (TimeStampFont* font), (font))
    // Without the filter both values become 0.
    float* STDMETHODCALLTYPE GetPosition(float pos[2]) override
    {
        // FXR_FWD_VAL would return a null pointer without a target. Here the caller gets its own
        // pos back, so the result can be read whenever pos itself is not null.
        ITimeStampMaker* t = Target();
        if (t)
            return t->GetPosition(pos);
        if (pos) {
            pos[0] = 0.0f;
            pos[1] = 0.0f;
        }
        return pos;
    }
    FXR_FWD_HR(SetPosition, (const float pos[2]), (pos))
    FXR_FWD_HR(Draw, (BYTE* bits, int width, int height, Gdiplus::PixelFormat format, DWORD flags, BYTE force),
               (bits, width, height, format, flags, force))
    FXR_FWD_HR(UpdateText, (), ())
    FXR_FWD_VOID(GetText, (WCHAR* dst), (dst))
};
