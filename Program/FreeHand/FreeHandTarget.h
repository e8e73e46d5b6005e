// What the free-hand drawing dialog draws on: the engine's drawer in standalone
// mode, the virtual camera's channel requests in IM mode. Points are fractions
// of the canvas; widths and the stamp size are already multiplied by the scale.
#pragma once

#include <windows.h>

// 0xFF000000 | R << 16 | G << 8 | B of a COLORREF (0x00BBGGRR).
inline void ColorRefToArgb(DWORD* out, COLORREF c)
{
    if (out)
        *out = 0xFF000000u | ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | (DWORD)GetBValue(c);
}

enum FreeHandTool
{
    FREEHAND_TOOL_PEN = 0,
    FREEHAND_TOOL_STAMP = 1,
    FREEHAND_TOOL_ERASER = 2,
};

class IFreeHandTarget
{
public:
    virtual ~IFreeHandTarget() {}
    virtual void SetTool(int tool) = 0;
    virtual HRESULT OnDown(float x, float y) = 0;
    virtual HRESULT OnMove(float x, float y) = 0;
    virtual HRESULT OnUp(float x, float y) = 0;
    // The target starts or stops showing the drawing.
    virtual void Enable(BOOL on) = 0;
    // Strokes are accepted only while on.
    virtual void SetDrawing(BOOL on) = 0;
    virtual void SetPenColor(const COLORREF* colour) = 0;
    virtual void SetPenWidth(float width) = 0;
    virtual void SetEraserWidth(float width) = 0;
    virtual void SetStampSize(float size) = 0;
    virtual void SetStampImage(LPCWSTR path) = 0;
};
