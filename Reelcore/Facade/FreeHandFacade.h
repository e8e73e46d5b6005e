// IFreeHandDrawerProxy: the camera filter's IFreeHandDrawer, method for method.
#pragma once

#include "Reelcore/Facade/FacadeBase.h"
#include "Reelcore/Include/ReelcoreProxies.h"

// Relays free-hand drawing calls to the camera filter through the target pointer that the base
// looks up on each call. Canvas, pen, eraser and stamp settings are not stored here, so nothing is
// replayed when the engine's target changes.
class CFreeHandDrawerFacade : public CFacadeBase<IFreeHandDrawerProxy, IFreeHandDrawer>
{
    typedef IFreeHandDrawer TTarget_;

public:
    using CFacadeBase::CFacadeBase;

    // All methods of this class return HRESULT, so a call without a target gives E_FAIL.
    // GetCanvasSize, for example, then leaves width and height unwritten, and the result must be
    // checked before they are used.
    FXR_FWD_HR(CreateCanvas, (int width, int height), (width, height))
    FXR_FWD_HR(GetCanvasSize, (int* width, int* height), (width, height))
    FXR_FWD_HR(ClearCanvas, (), ())
    FXR_FWD_HR(GetCanvasBufferSize, (DWORD* bytes), (bytes))
    FXR_FWD_HR(GetCanvasBits, (BYTE* dst), (dst))
    FXR_FWD_HR(SaveCanvas, (LPCWSTR path), (path))
    FXR_FWD_HR(SetPenWidth, (float width), (width))
    FXR_FWD_HR(GetPenWidth, (float* width), (width))
    FXR_FWD_HR(SetPenColor, (const Gdiplus::ARGB* colour), (colour))
    FXR_FWD_HR(GetPenColor, (Gdiplus::ARGB* colour), (colour))
    FXR_FWD_HR(SetEraserWidth, (float width), (width))
    FXR_FWD_HR(GetEraserWidth, (float* width), (width))
    FXR_FWD_HR(PenDown, (float x, float y), (x, y))
    FXR_FWD_HR(PenUp, (float x, float y), (x, y))
    FXR_FWD_HR(EraserDown, (float x, float y), (x, y))
    FXR_FWD_HR(EraserUp, (float x, float y), (x, y))
    FXR_FWD_HR(MoveTo, (float x, float y), (x, y))
    FXR_FWD_HR(SetStampImage, (LPCWSTR path), (path))
    FXR_FWD_HR(SetStampSize, (float widthFactor, float heightFactor), (widthFactor, heightFactor))
    FXR_FWD_HR(DrawStamp, (float x, float y, const Gdiplus::ARGB* colour), (x, y, colour))
};
