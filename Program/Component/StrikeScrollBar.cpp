/*
 * Draws a bar from two bitmaps and turns mouse input on it into callback calls. Create blends
 * background and track once into a memory bitmap; PaintTo copies that and lays the thumb over it
 * at the stored centre. A press, its moves and the release form one drag: OnLButtonDown sets the
 * state that OnMouseMove and OnLButtonUp test before they act. Both move the thumb through
 * SetThumbCentre, which clamps and repaints. Positions are client coordinates, and just the one
 * along the bar's axis places the thumb.
 */
#include "Program/Component/StrikeScrollBar.h"

#include "Program/Common/BitmapDraw.h"
#include "Program/Component/ListDrawAux.h"

const wchar_t CListCtrlStrikeScrollbar::kRuntimeClassName[] = L"CListCtrlStrikeScrollbar";

BEGIN_MESSAGE_MAP(CListCtrlStrikeScrollbar, CWnd)
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
END_MESSAGE_MAP()

CListCtrlStrikeScrollbar::CListCtrlStrikeScrollbar(CWnd* parent, IScrollbarCallback* callback)
    : m_pParent(parent), m_rcTrack(), m_rcThumb(), m_nOrientation(-1), m_hBackDC(NULL), m_hBackBitmap(NULL),
      m_hBackOld(NULL), m_hThumbBitmap(NULL), m_pCallback(callback), m_ptThumbCentre(), m_bPressed(FALSE),
      m_bThumbShown(FALSE), m_bOnThumb(FALSE), m_nGrabOffset(0), m_bPassive(FALSE)
{
}

CListCtrlStrikeScrollbar::~CListCtrlStrikeScrollbar()
{
    // Destroying the window runs OnDestroy, which frees the back already; the call after it covers
    // a bar without a window and does nothing a second time.
    if (IsWindow())
        DestroyWindow();
    __FreeBack();
}

void CListCtrlStrikeScrollbar::__FreeBack()
{
    if (m_hBackDC)
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the first bitmap goes
        // back in before anything is deleted.
        if (m_hBackOld)
            ::SelectObject(m_hBackDC, m_hBackOld);
        ::DeleteDC(m_hBackDC);
    }
    if (m_hBackBitmap)
        ::DeleteObject(m_hBackBitmap);
    m_hBackDC = NULL;
    m_hBackBitmap = NULL;
    m_hBackOld = NULL;
}

int CListCtrlStrikeScrollbar::__TrackLength() const
{
    return __Vertical() ? m_rcTrack.bottom - m_rcTrack.top : m_rcTrack.right - m_rcTrack.left;
}

int CListCtrlStrikeScrollbar::__ThumbLength() const
{
    return __Vertical() ? m_rcThumb.bottom - m_rcThumb.top : m_rcThumb.right - m_rcThumb.left;
}

BOOL CListCtrlStrikeScrollbar::Create(HBITMAP track, HBITMAP thumb, int orientation, const POINT* position,
                                      HBITMAP background, UINT id, BOOL passive, RECT* outTrack, RECT* outThumb)
{
    if (!m_pParent || !m_pParent->GetSafeHwnd())
        return FALSE;
    SIZE ts = ListBitmapSize(track), hs = ListBitmapSize(thumb);
    POINT at = position ? *position : POINT{0, 0};
    RECT rc = {at.x, at.y, at.x + ts.cx, at.y + ts.cy};
    // SS_NOTIFY matters: without it a static control answers hit tests as transparent, and mouse
    // messages would go to the window beneath.
    if (!CWnd::Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rc, m_pParent, id))
        return FALSE;
    m_hThumbBitmap = thumb;
    m_nOrientation = orientation;
    m_bPassive = passive;
    m_rcTrack = RECT{0, 0, ts.cx, ts.cy};
    m_rcThumb = RECT{0, 0, hs.cx, hs.cy};
    m_ptThumbCentre = POINT{hs.cx / 2, hs.cy / 2};
    if (outTrack)
        *outTrack = m_rcTrack;
    if (outThumb)
        *outThumb = m_rcThumb;

    __FreeBack();
    HDC screen = ::GetDC(NULL);
    m_hBackDC = ::CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    if (ts.cx > 0 && ts.cy > 0)
        m_hBackBitmap = ::CreateCompatibleBitmap(screen, ts.cx, ts.cy);
    if (m_hBackDC && m_hBackBitmap)
    {
        m_hBackOld = (HBITMAP)::SelectObject(m_hBackDC, m_hBackBitmap);
        if (background)
        {
            // The parent's pixels at the bar's own place go in first, so that they show through
            // the track; if blending fails, the track is copied opaque.
            BlitBitmap(m_hBackDC, 0, 0, ts.cx, ts.cy, background, at.x, at.y, SRCCOPY);
            if (!AlphaBlendWhole(m_hBackDC, 0, 0, ts.cx, ts.cy, track))
                BlitBitmap(m_hBackDC, 0, 0, ts.cx, ts.cy, track, 0, 0, SRCCOPY);
        }
        else if (track)
            BlitBitmap(m_hBackDC, 0, 0, ts.cx, ts.cy, track, 0, 0, SRCCOPY);
    }
    ::ReleaseDC(NULL, screen);
    MoveWindow(at.x, at.y, ts.cx, ts.cy, TRUE);
    UpdateWindow();
    return TRUE;
}

void CListCtrlStrikeScrollbar::SetThumbCentre(POINT* centre)
{
    if (!centre)
        return;
    // The centre stays half a thumb from each end. With a track of 200 and a thumb of 40, half is
    // 20 and high 180, so 195 becomes 180 and 5 becomes 20. The lower limit is tested last and
    // wins when the thumb is longer than the track.
    int half = __ThumbLength() / 2;
    int high = __TrackLength() - half;
    int v = __Along(*centre);
    if (v > high)
        v = high;
    if (v < half)
        v = half;
    (__Vertical() ? centre->y : centre->x) = v;
    m_ptThumbCentre = *centre;
    if (IsWindow())
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CListCtrlStrikeScrollbar::ShowThumb(BOOL show)
{
    m_bThumbShown = show;
    if (IsWindow())
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CListCtrlStrikeScrollbar::PaintTo(HDC dc)
{
    int cx = m_rcTrack.right, cy = m_rcTrack.bottom;
    if (!dc || cx <= 0 || cy <= 0)
        return;
    HDC mem = ::CreateCompatibleDC(dc);
    HBITMAP bmp = ::CreateCompatibleBitmap(dc, cx, cy);
    HGDIOBJ old = ::SelectObject(mem, bmp);
    if (m_hBackDC && m_hBackBitmap)
        ::BitBlt(mem, 0, 0, cx, cy, m_hBackDC, 0, 0, SRCCOPY);
    if (m_bThumbShown && m_hThumbBitmap)
    {
        int w = m_rcThumb.right, h = m_rcThumb.bottom;
        // Across the axis the thumb sits at 0, whatever the centre's other coordinate. A vertical
        // thumb 40 high with its centre at 100 starts at y 80.
        int x = __Vertical() ? 0 : m_ptThumbCentre.x - w / 2;
        int y = __Vertical() ? m_ptThumbCentre.y - h / 2 : 0;
        if (!AlphaBlendWhole(mem, x, y, w, h, m_hThumbBitmap))
            BlitBitmap(mem, x, y, w, h, m_hThumbBitmap, 0, 0, SRCCOPY);
    }
    ::BitBlt(dc, 0, 0, cx, cy, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
}

void CListCtrlStrikeScrollbar::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint validates the update area even when nothing is drawn; without it WM_PAINT would
    // keep coming.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // A paint whose update area was already painted draws nothing.
    if (!::IsRectEmpty(&ps.rcPaint))
        PaintTo(dc);
    ::EndPaint(m_hWnd, &ps);
}

void CListCtrlStrikeScrollbar::OnDestroy()
{
    __FreeBack();
    Default();
}

void CListCtrlStrikeScrollbar::OnLButtonDown(UINT flags, CPoint pt)
{
    if (m_bPassive)
        return;
    SetFocus();
    m_bPressed = TRUE;
    // Capture keeps the moves and the release coming while the pointer is outside the bar.
    SetCapture();
    int half = __ThumbLength() / 2;
    int v = __Along(pt), c = __Along(m_ptThumbCentre);
    m_bOnThumb = v >= c - half && v <= c + half;
    // The offset keeps the grabbed spot under the pointer during moves: with the centre at 100, a
    // press at 110 stores 10, and a move to 130 puts the centre at 120.
    if (m_bOnThumb)
        m_nGrabOffset = v - c;
    if (m_pCallback)
    {
        POINT p = pt;
        m_pCallback->OnBarMouse(flags, &p, WM_LBUTTONDOWN, m_bOnThumb);
    }
}

void CListCtrlStrikeScrollbar::OnMouseMove(UINT flags, CPoint pt)
{
    if (m_bPassive || !m_bPressed || !(flags & MK_LBUTTON))
        return;
    if (m_bOnThumb && __Along(pt) != __Along(m_ptThumbCentre))
    {
        POINT c = __Vertical() ? POINT{0, pt.y - m_nGrabOffset} : POINT{pt.x - m_nGrabOffset, 0};
        SetThumbCentre(&c);
    }
    if (m_pCallback)
    {
        POINT p = pt;
        m_pCallback->OnBarMouse(flags, &p, WM_MOUSEMOVE, m_bOnThumb);
    }
}

void CListCtrlStrikeScrollbar::OnLButtonUp(UINT flags, CPoint pt)
{
    if (m_bPassive || !m_bPressed)
        return;
    m_bPressed = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // SetThumbCentre clamps p in place, so the release reports the clamped point, whereas press
    // and move report the raw pointer position.
    POINT p = pt;
    if (__Along(p) != __Along(m_ptThumbCentre))
        SetThumbCentre(&p);
    if (m_pCallback)
        m_pCallback->OnBarMouse(flags, &p, WM_LBUTTONUP, m_bOnThumb);
}

BOOL CListCtrlStrikeScrollbar::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    if (!m_bPassive && m_pCallback)
        m_pCallback->OnWheel(flags, delta, pt);
    return TRUE;
}

void CListCtrlStrikeScrollbar::OnTimer(UINT_PTR id)
{
    if (id == STRIKE_KINETIC_TIMER)
    {
        if (m_pCallback)
            m_pCallback->OnTimerTick();
        return;
    }
    Default();
}
