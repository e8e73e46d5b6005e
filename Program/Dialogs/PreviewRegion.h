// The 80 x 60 rectangle editor of the monitoring dialog: a picture of the
// preview with a red frame around the area that motion detection watches.
#pragma once

#include <windows.h>

#include "Outside/Quillon/Quillon.h"

class CPreviewRegion : public CQStatic
{
public:
    enum { kWidth = 80, kHeight = 60, kMinSize = 10, kGrip = 3, kModeNone = 9, kModeMove = 8 };

    CPreviewRegion();

    // The drag mode of a point in control pixels (no capture): 0-7 grips, 8 inside, 9 outside.
    int ModeAt(POINT pt) const;
    // A press: the region and point become the drag origin.
    void BeginDrag(POINT pt);
    // Applies the current mode's drag for a pointer at pt (pt inside the control).
    void DragTo(POINT pt);
    // The cursor of a mode (NULL for 9).
    static LPCWSTR CursorOf(int mode);

    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;

    int m_nMode;
    RECT m_rcRegion;
    struct
    {
        RECT rc;
        POINT pt;
    } m_origin;

protected:
    DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT msg);
};
