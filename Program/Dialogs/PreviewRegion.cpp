/*
 * Lets the user move and resize a rectangle inside a small picture with the mouse. While the
 * button is up, each move stores the mode that ModeAt finds under the pointer, and OnSetCursor
 * turns it into a cursor. A press captures the mouse and saves the rectangle and point; captured
 * moves then go to DragTo, which works from that saved origin with the mode frozen. DrawCtrl
 * paints the current rectangle over the base picture.
 */
#include "Program/Dialogs/PreviewRegion.h"

#include <algorithm>

#include "Program/Common/Preference.h"

// The rectangle has values before its address goes to GetDetectionRect, so no edge is
// indeterminate even if that call writes nothing.
CPreviewRegion::CPreviewRegion() : m_nMode(kModeNone), m_rcRegion{10, 10, 50, 40}, m_origin{{0, 0, 0, 0}, {0, 0}}
{
    GetDetectionRect(&m_rcRegion);
}

BEGIN_MESSAGE_MAP(CPreviewRegion, CQStatic)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

int CPreviewRegion::ModeAt(POINT pt) const
{
    const RECT& r = m_rcRegion;
    if (pt.x < 0 || pt.y < 0 || pt.x >= kWidth || pt.y >= kHeight || !PtInRect(&r, pt))
        return kModeNone;
    // The index is the mode that DragTo and CursorOf switch on, so the order is fixed. Corners
    // precede edges because the edge strips cover them too: with {10,10,50,40}, point (11,11) lies
    // in entries 0, 4 and 6 and must give 0.
    const RECT grips[8] = {
        {r.left, r.top, r.left + kGrip, r.top + kGrip},           {r.right - kGrip, r.bottom - kGrip, r.right, r.bottom},
        {r.right - kGrip, r.top, r.right, r.top + kGrip},         {r.left, r.bottom - kGrip, r.left + kGrip, r.bottom},
        {r.left, r.top, r.left + kGrip, r.bottom},                {r.right - kGrip, r.top, r.right, r.bottom},
        {r.left, r.top, r.right, r.top + kGrip},                  {r.left, r.bottom - kGrip, r.right, r.bottom},
    };
    for (int i = 0; i < 8; ++i)
        if (PtInRect(&grips[i], pt))
            return i;
    return kModeMove;
}

void CPreviewRegion::BeginDrag(POINT pt)
{
    m_origin.rc = m_rcRegion;
    m_origin.pt = pt;
}

void CPreviewRegion::DragTo(POINT pt)
{
    // Offsets count from the press, not from the previous move, so clamping at a border adds up no
    // error when the pointer comes back.
    const int dx = pt.x - m_origin.pt.x, dy = pt.y - m_origin.pt.y;
    const RECT& o = m_origin.rc;
    RECT& r = m_rcRegion;
    // The control's border is applied first and the minimum size last, against the opposite edge,
    // which stays put in these modes. With {10,10,50,40} and dy 40, top becomes min(50, 30) = 30.
    auto top = [&] { r.top = std::min<LONG>(std::max<LONG>(o.top + dy, 0), r.bottom - kMinSize); };
    auto bottom = [&] { r.bottom = std::max<LONG>(std::min<LONG>(o.bottom + dy, kHeight), r.top + kMinSize); };
    auto left = [&] { r.left = std::min<LONG>(std::max<LONG>(o.left + dx, 0), r.right - kMinSize); };
    auto right = [&] { r.right = std::max<LONG>(std::min<LONG>(o.right + dx, kWidth), r.left + kMinSize); };
    switch (m_nMode)
    {
    case 0: top(); left(); break;
    case 1: bottom(); right(); break;
    case 2: top(); right(); break;
    case 3: bottom(); left(); break;
    case 4: left(); break;
    case 5: right(); break;
    case 6: top(); break;
    case 7: bottom(); break;
    case kModeMove:
    {
        // The size is read before any edge changes, so a move keeps it. A 40 wide region from left
        // 10 with dx 50 gets 60, passes 80, and is set back to 40.
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        r.left = std::max<LONG>(o.left + dx, 0);
        r.top = std::max<LONG>(o.top + dy, 0);
        if (r.left + w > kWidth)
            r.left = kWidth - w;
        if (r.top + h > kHeight)
            r.top = kHeight - h;
        r.right = r.left + w;
        r.bottom = r.top + h;
        break;
    }
    default: break;
    }
}

LPCWSTR CPreviewRegion::CursorOf(int mode)
{
    switch (mode)
    {
    case 0: case 1: return IDC_SIZENWSE;
    case 2: case 3: return IDC_SIZENESW;
    case 4: case 5: return IDC_SIZEWE;
    case 6: case 7: return IDC_SIZENS;
    case kModeMove: return IDC_SIZEALL;
    default: return NULL;
    }
}

void CPreviewRegion::OnMouseMove(UINT, CPoint pt)
{
    const bool captured = ::GetCapture() == m_hWnd;
    // Leaving the control ends a drag; the rectangle keeps its last position.
    if (pt.x < 0 || pt.y < 0 || pt.x > kWidth - 1 || pt.y > kHeight - 1)
    {
        if (captured)
            ::ReleaseCapture();
        m_nMode = kModeNone;
        return;
    }
    if (captured)
    {
        DragTo(pt);
        Invalidate(TRUE);
        return;
    }
    m_nMode = ModeAt(pt);
}

void CPreviewRegion::OnLButtonDown(UINT, CPoint pt)
{
    ::SetCapture(m_hWnd);
    // The drag uses the mode stored by the last mouse move. With kModeNone, DragTo changes
    // nothing.
    BeginDrag(pt);
}

void CPreviewRegion::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

BOOL CPreviewRegion::OnSetCursor(CWnd*, UINT, UINT)
{
    LPCWSTR cursor = CursorOf(m_nMode);
    if (!cursor)
        return (BOOL)Default();
    ::SetCursor(::LoadCursorW(NULL, cursor));
    return TRUE;
}

void CPreviewRegion::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQStatic::DrawCtrl(dc, pixels, cx, cy);
    const DWORD red = 0xFFFF0000; // the frame, in the canvas's ARGB
    const RECT& r = m_rcRegion;
    // Right and bottom are exclusive, so the frame's last column and row are one less. Each pixel
    // is checked against cx and cy because the canvas size is passed in separately from the
    // region.
    for (int x = r.left; x < r.right; ++x)
        for (int y : {(int)r.top, (int)r.bottom - 1})
            if (x >= 0 && x < cx && y >= 0 && y < cy)
                pixels[(size_t)y * cx + x] = red;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x : {(int)r.left, (int)r.right - 1})
            if (x >= 0 && x < cx && y >= 0 && y < cy)
                pixels[(size_t)y * cx + x] = red;
}
