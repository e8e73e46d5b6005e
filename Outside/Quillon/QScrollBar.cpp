/*
 * Implements a scroll bar for either direction on top of CQCtrl's painting and hover handling.
 * __ThumbRect turns range, position and page into the thumb's place, and drawing, hit testing and
 * dragging share it so that they agree. Position changes pass through __MoveTo, which clamps them,
 * repaints, and tells the owner or parent when the user made the move. A drag lasts from button
 * down on the thumb to button up, with the mouse captured.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

CQScrollBar::CQScrollBar()
    : m_bHorizontal(FALSE), m_nMin(0), m_nMax(100), m_nPos(0), m_nStep(1), m_fRange(100), m_fPage(10),
      m_nThumbWidth(0), m_nThumbHeight(0), m_nThumbStates(1), m_rcThumbSlice{0, 0, 0, 0}, m_bDragging(FALSE),
      m_nDragOffset(0)
{
}

BEGIN_MESSAGE_MAP(CQScrollBar, CQCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CQScrollBar::Create(CWnd* parent, LPCWSTR text, DWORD style, int, UINT id, BOOL horizontal)
{
    m_bHorizontal = horizontal;
    // The bar starts 12 pixels thick and 100 long; no position is taken here, so the caller places
    // it afterwards.
    RECT rc = {0, 0, horizontal ? 100 : 12, horizontal ? 12 : 100};
    return CreateEx(0, NULL, text ? text : L"", style | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

void CQScrollBar::Customize(HBITMAP track, HBITMAP thumb, int thumbStates)
{
    // A NULL picture keeps the one already in use. Passing the current margins leaves them as they
    // are.
    if (track)
        SetPicture(track, 1, &m_rcSlice);
    if (thumb)
    {
        LoadStrip(thumb, m_thumb, m_nThumbWidth, m_nThumbHeight);
        m_nThumbStates = thumbStates > 0 ? thumbStates : 1;
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQScrollBar::SetParentBK(HBITMAP background)
{
    // The offset is the bar's position in its parent, so call this once the bar is in place.
    // Before the window exists the offset is 0,0.
    RECT rc = {0, 0, 0, 0};
    if (m_hWnd)
    {
        ::GetWindowRect(m_hWnd, &rc);
        ::MapWindowPoints(NULL, ::GetParent(m_hWnd), (POINT*)&rc, 2);
    }
    POINT offset = {rc.left, rc.top};
    SetParentBackground(background, offset);
}

void CQScrollBar::SetThumbDrawingParam(UINT left, UINT top, UINT right, UINT bottom)
{
    m_rcThumbSlice = {(LONG)left, (LONG)top, (LONG)right, (LONG)bottom};
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQScrollBar::SetRange(int minimum, int maximum)
{
    if (maximum < minimum)
        std::swap(minimum, maximum);
    m_nMin = minimum;
    m_nMax = maximum;
    // The old position is brought into the new range without notifying anyone.
    __MoveTo(m_nPos, FALSE);
}

void CQScrollBar::SetPos(int pos)
{
    __MoveTo(pos, FALSE);
}

void CQScrollBar::SetThumbLength(float range, float page)
{
    // __ThumbRect divides by the range, so it is kept above zero. A page of 0 leads to the
    // smallest thumb.
    m_fRange = range > 0 ? range : 1;
    m_fPage = page > 0 ? page : 0;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQScrollBar::__MoveTo(int pos, BOOL byUser)
{
    int p = pos < m_nMin ? m_nMin : pos > m_nMax ? m_nMax : pos;
    BOOL changed = p != m_nPos;
    m_nPos = p;
    if (m_hWnd && changed)
        Invalidate(FALSE);
    // Moves made by SetPos and SetRange stay silent, so an owner can set the position while
    // handling this message without being called again.
    if (byUser && changed && m_hWnd)
    {
        HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
        if (!owner)
            owner = ::GetParent(m_hWnd);
        if (owner)
            ::SendMessageW(owner, WM_SKINSCROLLBAR_CHANGED, (WPARAM)m_nPos, (LPARAM)m_hWnd);
    }
}

RECT CQScrollBar::__ThumbRect(int cx, int cy) const
{
    int len = m_bHorizontal ? cx : cy;
    int minThumb = 16;
    // The thumb takes the page's share of the track: page 10 of range 100 on a track of 200 gives
    // 20.
    int thumb = m_fPage >= m_fRange ? len : (int)(len * (m_fPage / m_fRange));
    // A thumb picture without stretch margins keeps its own size, whatever the page is.
    if (!m_thumb.empty() && m_rcThumbSlice.top + m_rcThumbSlice.bottom == 0 && m_rcThumbSlice.left + m_rcThumbSlice.right == 0)
        thumb = m_bHorizontal ? m_nThumbWidth / m_nThumbStates : m_nThumbHeight; // a fixed-size thumb picture
    // The thumb is held to at least 16 pixels to remain easy to grab, or to the whole track if
    // that is shorter.
    if (thumb < minThumb)
        thumb = minThumb < len ? minThumb : len;
    int span = len - thumb;
    // With a track of 200 and a thumb of 20, the span is 180, and position 50 in 0 to 100 lands at
    // 90. The 64-bit product avoids overflow with large ranges.
    int at = m_nMax > m_nMin ? (int)((LONGLONG)(m_nPos - m_nMin) * span / (m_nMax - m_nMin)) : 0;
    RECT r;
    if (m_bHorizontal)
        r = {at, 0, at + thumb, cy};
    else
        r = {0, at, cx, at + thumb};
    return r;
}

void CQScrollBar::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQCtrl::DrawCtrl(dc, pixels, cx, cy);
    RECT all = {0, 0, cx, cy};
    if (!m_picture.empty())
        DrawSkinState(pixels, cx, cy, 0, all);
    else
    {
        RECT groove = m_bHorizontal ? RECT{0, cy / 2 - 2, cx, cy / 2 + 2} : RECT{cx / 2 - 2, 0, cx / 2 + 2, cy};
        QuillonFillRect(pixels, cx, cy, groove, RGB(70, 76, 88));
    }
    RECT t = __ThumbRect(cx, cy);
    // Dragging outranks hover, because the pointer may leave the bar during a drag.
    int state = m_bDragging ? 2 : m_bHover ? 1 : 0;
    if (!m_thumb.empty())
        DrawPictureState(pixels, cx, cy, m_thumb, m_nThumbWidth, m_nThumbHeight, m_nThumbStates,
                         state < m_nThumbStates ? state : 0, t, &m_rcThumbSlice);
    else
    {
        ::InflateRect(&t, m_bHorizontal ? 0 : -2, m_bHorizontal ? -2 : 0);
        QuillonFillRect(pixels, cx, cy, t, state ? RGB(200, 210, 225) : RGB(150, 160, 178));
    }
}

void CQScrollBar::OnLButtonDown(UINT, CPoint pt)
{
    if (!CWnd::IsWindowEnabled())
        return;
    RECT rc;
    GetClientRect(&rc);
    RECT t = __ThumbRect(rc.right, rc.bottom);
    int at = m_bHorizontal ? pt.x : pt.y;
    int start = m_bHorizontal ? t.left : t.top, end = m_bHorizontal ? t.right : t.bottom;
    if (at >= start && at < end)
    {
        m_bDragging = TRUE;
        // Remembering where the thumb was gripped stops it from jumping: a thumb at 90 pressed at
        // 95 keeps an offset of 5.
        m_nDragOffset = at - start;
        ::SetCapture(m_hWnd);
        Invalidate(FALSE);
        return;
    }
    // A click on the track pages towards the click.
    int page = (int)((m_nMax - m_nMin) * (m_fRange > 0 ? m_fPage / m_fRange : 0.1f));
    if (page < m_nStep)
        page = m_nStep;
    __MoveTo(m_nPos + (at < start ? -page : page), TRUE);
}

void CQScrollBar::OnMouseMove(UINT flags, CPoint pt)
{
    // The base class keeps the hover state and leave tracking going, during a drag as well.
    CQCtrl::OnMouseMove(flags, pt);
    if (!m_bDragging)
        return;
    RECT rc;
    GetClientRect(&rc);
    RECT t = __ThumbRect(rc.right, rc.bottom);
    int len = m_bHorizontal ? rc.right : rc.bottom;
    int thumb = m_bHorizontal ? t.right - t.left : t.bottom - t.top;
    int span = len - thumb;
    int at = (m_bHorizontal ? pt.x : pt.y) - m_nDragOffset;
    // This reverses __ThumbRect, with half the span added for rounding: at 90 of span 180 gives
    // position 50. If the thumb fills the track there is no room to move, and the minimum is used.
    // __MoveTo clamps pointers dragged past the ends.
    int pos = span > 0 ? m_nMin + (int)(((LONGLONG)at * (m_nMax - m_nMin) + span / 2) / span) : m_nMin;
    __MoveTo(pos, TRUE);
}

void CQScrollBar::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    ::ReleaseCapture();
    Invalidate(FALSE);
}

BOOL CQScrollBar::OnMouseWheel(UINT, short delta, CPoint)
{
    // One wheel notch is WHEEL_DELTA, and turning it away from the user is positive, which lowers
    // the position. Two notches with step 1 move it by -2.
    __MoveTo(m_nPos - (delta / WHEEL_DELTA) * m_nStep, TRUE);
    return TRUE;
}
