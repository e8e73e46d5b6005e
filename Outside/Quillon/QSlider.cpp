/*
 * Provides two sliders on top of CQCtrl: CQSlider holds a single position, and CQSelectSlider
 * holds an index plus a list of in and out ranges. Each has one function from value to x and one
 * back, shared by drawing and mouse handling. The mouse is captured for a drag, and the parent
 * hears of it through WM_HSCROLL. Setters change the value silently, so the parent is notified
 * just for input from the user.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

namespace {
// A round thumb drawn in code when the skin gives none.
void DrawDefaultThumb(DWORD* px, int cx, int cy, const RECT& r, COLORREF c)
{
    QuillonFillRect(px, cx, cy, r, c);
}
} // namespace

CQSlider::CQSlider()
    : m_nMin(0), m_nMax(100), m_nPos(0), m_bDragging(FALSE), m_nThumbWidth(0), m_nThumbHeight(0), m_nThumbStates(1)
{
}

BEGIN_MESSAGE_MAP(CQSlider, CQCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

BOOL CQSlider::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateEx(0, NULL, L"", style | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

void CQSlider::SetRange(int minimum, int maximum, BOOL redraw)
{
    if (maximum < minimum)
        std::swap(minimum, maximum);
    m_nMin = minimum;
    m_nMax = maximum;
    // SetPos pulls the old position into the new range. The parent is not told, even if the value
    // changes.
    SetPos(m_nPos);
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

void CQSlider::SetPos(int pos)
{
    m_nPos = pos < m_nMin ? m_nMin : pos > m_nMax ? m_nMax : pos;
    if (m_hWnd)
        Invalidate(FALSE);
}

BOOL CQSlider::EnableWindow(BOOL enable)
{
    BOOL r = CWnd::EnableWindow(enable);
    Invalidate(FALSE);
    return r;
}

void CQSlider::SetThumb(HBITMAP thumb, int nStates)
{
    LoadStrip(thumb, m_thumb, m_nThumbWidth, m_nThumbHeight);
    // The count divides the strip width in __ThumbRect and __PosAt, so it must be at least 1.
    m_nThumbStates = nStates > 0 ? nStates : 1;
}

RECT CQSlider::__ThumbRect(int cx, int cy) const
{
    // Without a picture the thumb is 12 wide and leaves 2 pixels free above and below. __PosAt has
    // to use the same width, or the thumb would drift away from the pointer.
    int tw = m_thumb.empty() ? 12 : m_nThumbWidth / m_nThumbStates;
    int th = m_thumb.empty() ? cy - 4 : m_nThumbHeight;
    int span = cx - tw;
    // The left edge travels over the width less the thumb. With cx 212 and a thumb of 12, the span
    // is 200, and position 25 in 0 to 100 gives x 50.
    int x = m_nMax > m_nMin ? (int)((LONGLONG)(m_nPos - m_nMin) * span / (m_nMax - m_nMin)) : 0;
    RECT r = {x, (cy - th) / 2, x + tw, (cy - th) / 2 + th};
    return r;
}

int CQSlider::__PosAt(int x, int cx) const
{
    int tw = m_thumb.empty() ? 12 : m_nThumbWidth / m_nThumbStates;
    int span = cx - tw;
    // A control no wider than its thumb has no travel, and this also avoids dividing by zero
    // below.
    if (span <= 0)
        return m_nMin;
    // Half the thumb is taken off so that its centre goes to the pointer. In the example of cx
    // 212, x 56 gives 50 * 100 + 100 over 200, which is 25.
    int v = m_nMin + (int)(((LONGLONG)(x - tw / 2) * (m_nMax - m_nMin) + span / 2) / span);
    // The pointer can lie in the outer half thumb, or outside the window while captured, so the
    // result is clamped.
    return v < m_nMin ? m_nMin : v > m_nMax ? m_nMax : v;
}

void CQSlider::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQCtrl::DrawCtrl(dc, pixels, cx, cy);
    BOOL enabled = CWnd::IsWindowEnabled();
    RECT thumb = __ThumbRect(cx, cy);
    // The track is as high as its picture, or 6 pixels without one, and is centred vertically.
    int trackH = m_nPicHeight ? m_nPicHeight : 6;
    RECT track = {0, (cy - trackH) / 2, cx, (cy - trackH) / 2 + trackH};
    if (!m_picture.empty())
    {
        // State 0 is the empty track, state 1 (when given) the filled part.
        DrawSkinState(pixels, cx, cy, 0, track);
        if (m_nSkinStates > 1)
        {
            RECT fill = track;
            // The filled part ends under the middle of the thumb: a thumb from 50 to 62 gives a
            // right edge of 56.
            fill.right = (thumb.left + thumb.right) / 2;
            // A disabled slider draws frame 0 over itself, so its filled part looks like the empty
            // track.
            DrawSkinState(pixels, cx, cy, enabled ? 1 : 0, fill);
        }
    }
    else
        QuillonFillRect(pixels, cx, cy, track, RGB(90, 96, 110));
    // The same order of states is used for the thumb strip: disabled, then dragging, then hover. A
    // strip without the wanted frame shows frame 0.
    int state = !enabled ? 3 : m_bDragging ? 2 : m_bHover ? 1 : 0;
    if (!m_thumb.empty())
        DrawPictureState(pixels, cx, cy, m_thumb, m_nThumbWidth, m_nThumbHeight, m_nThumbStates,
                         state < m_nThumbStates ? state : 0, thumb, NULL);
    else
        DrawDefaultThumb(pixels, cx, cy, thumb, enabled ? RGB(220, 225, 235) : RGB(110, 110, 110));
}

// Reports to the parent as a trackbar would, with the code in the low word and the position in the
// high word. That word holds 16 bits, so larger or negative positions do not arrive whole in the
// message.
void CQSlider::__Notify(UINT code)
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(code, m_nPos), (LPARAM)m_hWnd);
}

void CQSlider::OnLButtonDown(UINT, CPoint pt)
{
    if (!CWnd::IsWindowEnabled())
        return;
    ::SetFocus(m_hWnd);
    RECT rc;
    GetClientRect(&rc);
    // A press anywhere starts a drag and brings the thumb to the pointer. The flag is set before
    // SetPos so that the repaint shows the pressed state.
    m_bDragging = TRUE;
    ::SetCapture(m_hWnd);
    SetPos(__PosAt(pt.x, rc.right));
    __Notify(TB_THUMBTRACK);
}

void CQSlider::OnMouseMove(UINT flags, CPoint pt)
{
    CQCtrl::OnMouseMove(flags, pt);
    if (!m_bDragging)
        return;
    RECT rc;
    GetClientRect(&rc);
    int p = __PosAt(pt.x, rc.right);
    // Several pixels can map to one position, so the parent hears just of real changes.
    if (p != m_nPos)
    {
        SetPos(p);
        __Notify(TB_THUMBTRACK);
    }
}

void CQSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    m_bDragging = FALSE;
    ::ReleaseCapture();
    Invalidate(FALSE);
    // The parent first gets the final position and then the end of the interaction. The drag flag
    // is already clear, so drawing done in response shows the released state.
    __Notify(TB_THUMBPOSITION);
    __Notify(TB_ENDTRACK);
}

void CQSlider::OnKeyDown(UINT ch, UINT, UINT)
{
    // A key press moves by a twentieth of the range: 5 for 0 to 100, and 1 for ranges below 40.
    int step = (m_nMax - m_nMin) / 20;
    if (step < 1)
        step = 1;
    int p = m_nPos;
    if (ch == VK_LEFT || ch == VK_DOWN) p -= step;
    else if (ch == VK_RIGHT || ch == VK_UP) p += step;
    else if (ch == VK_HOME) p = m_nMin;
    else if (ch == VK_END) p = m_nMax;
    else
    {
        Default();
        return;
    }
    // The step may overshoot, and SetPos clamps it. The parent is notified even if the position
    // was already at the end.
    SetPos(p);
    __Notify(TB_ENDTRACK);
}

UINT CQSlider::OnGetDlgCode()
{
    // In a dialog the arrow keys would otherwise move the focus to another control before
    // OnKeyDown saw them.
    return DLGC_WANTARROWS;
}

// ---- select slider ----

CQSelectSlider::CQSelectSlider()
    : m_llLow(0), m_llHigh(100), m_llIndex(0), m_bIndexThumb(TRUE), m_bMagnify(FALSE), m_bMarkInOut(FALSE),
      m_bMove(TRUE), m_bMarkLine(FALSE), m_nDrag(0), m_nThumbWidth(0), m_nThumbHeight(0), m_nThumbStates(1)
{
}

BEGIN_MESSAGE_MAP(CQSelectSlider, CQCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

BOOL CQSelectSlider::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateEx(0, NULL, L"", style | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

void CQSelectSlider::SetRange(LONGLONG low, LONGLONG high, int redraw)
{
    if (high < low)
        std::swap(low, high);
    m_llLow = low;
    m_llHigh = high;
    // The index follows the new limits without a message to the parent.
    if (m_llIndex < low) m_llIndex = low;
    if (m_llIndex > high) m_llIndex = high;
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

void CQSelectSlider::SetSelNum(int count)
{
    if (count < 0)
        count = 0;
    // Existing ranges keep their values when the list grows. New ones start with no length at the
    // low limit.
    m_sel.resize((size_t)count, Sel{m_llLow, m_llLow});
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQSelectSlider::SetSelPos(int index, LONGLONG in, LONGLONG out)
{
    if (index < 0 || index >= (int)m_sel.size())
        return;
    // The ends are ordered first and clamped after, so in never exceeds out, even for a range that
    // lies wholly outside the limits.
    if (out < in)
        std::swap(in, out);
    m_sel[index].in = in < m_llLow ? m_llLow : in > m_llHigh ? m_llHigh : in;
    m_sel[index].out = out < m_llLow ? m_llLow : out > m_llHigh ? m_llHigh : out;
    if (m_hWnd)
        Invalidate(FALSE);
}

BOOL CQSelectSlider::GetSelPos(int index, LONGLONG& in, LONGLONG& out) const
{
    // On FALSE the caller's in and out are left unchanged.
    if (index < 0 || index >= (int)m_sel.size())
        return FALSE;
    in = m_sel[index].in;
    out = m_sel[index].out;
    return TRUE;
}

void CQSelectSlider::SetIndexThumbPos(LONGLONG pos, int redraw)
{
    m_llIndex = pos < m_llLow ? m_llLow : pos > m_llHigh ? m_llHigh : pos;
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

void CQSelectSlider::EnableIndexThumb(BOOL enable) { m_bIndexThumb = enable; if (m_hWnd) Invalidate(FALSE); }
// Magnifying applies just while the index thumb is being dragged.
void CQSelectSlider::EnableMagnifyThumb(BOOL enable) { m_bMagnify = enable; if (m_hWnd) Invalidate(FALSE); }
// Besides drawing the marks, this lets the mouse drag the two ends of the first range.
void CQSelectSlider::EnableMarkInOutThumb(BOOL enable) { m_bMarkInOut = enable; if (m_hWnd) Invalidate(FALSE); }
// The flag is tested when the button goes down and does not affect drawing, so no repaint is
// needed.
void CQSelectSlider::EnableMove(BOOL enable) { m_bMove = enable; }
void CQSelectSlider::DrawMarkInOutLine(BOOL draw) { m_bMarkLine = draw; if (m_hWnd) Invalidate(FALSE); }

void CQSelectSlider::SetThumb(HBITMAP thumb, int nStates)
{
    LoadStrip(thumb, m_thumb, m_nThumbWidth, m_nThumbHeight);
    m_nThumbStates = nStates > 0 ? nStates : 1;
}

int CQSelectSlider::__X(LONGLONG v, int cx) const
{
    int margin = 6;
    // An empty range would divide by zero, so its values sit at the left margin.
    if (m_llHigh <= m_llLow)
        return margin;
    // Six pixels stay free on each side. With cx 212 there are 200 to use, and value 25 in 0 to
    // 100 gives x 56.
    return margin + (int)((double)(v - m_llLow) * (cx - 2 * margin) / (double)(m_llHigh - m_llLow));
}

LONGLONG CQSelectSlider::__ValueAt(int x, int cx) const
{
    int margin = 6;
    if (cx <= 2 * margin)
        return m_llLow;
    // This reverses __X: x 56 of 212 gives 0.25, hence 25. Limiting k to 0 to 1 keeps the value in
    // range when the pointer leaves the control, and adding 0.5 rounds to the nearest value.
    double k = (double)(x - margin) / (cx - 2 * margin);
    if (k < 0) k = 0;
    if (k > 1) k = 1;
    return m_llLow + (LONGLONG)(k * (double)(m_llHigh - m_llLow) + 0.5);
}

void CQSelectSlider::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQCtrl::DrawCtrl(dc, pixels, cx, cy);
    int th = m_nPicHeight ? m_nPicHeight : 6;
    // The inset of 6 has to match the margin in __X and __ValueAt, or the ranges would not line up
    // with the track.
    RECT track = {6, (cy - th) / 2, cx - 6, (cy - th) / 2 + th};
    if (!m_picture.empty())
        DrawSkinState(pixels, cx, cy, 0, track);
    else
        QuillonFillRect(pixels, cx, cy, track, RGB(90, 96, 110));
    // Ranges are drawn in list order, so a later one covers an earlier one where they overlap.
    for (const Sel& s : m_sel)
    {
        RECT r = {__X(s.in, cx), track.top, __X(s.out, cx), track.bottom};
        if (!m_picture.empty() && m_nSkinStates > 1)
            DrawSkinState(pixels, cx, cy, 1, r);
        else
            QuillonFillRect(pixels, cx, cy, r, RGB(70, 150, 230));
        if (m_bMarkLine || m_bMarkInOut)
        {
            RECT a = {r.left - 1, 2, r.left + 1, cy - 2}, b = {r.right - 1, 2, r.right + 1, cy - 2};
            QuillonFillRect(pixels, cx, cy, a, RGB(255, 200, 60));
            QuillonFillRect(pixels, cx, cy, b, RGB(255, 200, 60));
        }
    }
    if (m_bIndexThumb)
    {
        int x = __X(m_llIndex, cx);
        int tw = m_thumb.empty() ? 10 : m_nThumbWidth / m_nThumbStates;
        int tht = m_thumb.empty() ? cy - 2 : m_nThumbHeight;
        if (m_bMagnify && m_nDrag == 1)
        {
            // While dragged, the thumb grows by half in width and a quarter in height, up to the
            // control's height. In a control 24 high, the default 10 by 22 becomes 15 by 24.
            tw += tw / 2;
            tht = tht + tht / 4 > cy ? cy : tht + tht / 4;
        }
        // The thumb is centred on x, unlike CQSlider, where x is the left edge.
        RECT r = {x - tw / 2, (cy - tht) / 2, x - tw / 2 + tw, (cy - tht) / 2 + tht};
        BOOL enabled = CWnd::IsWindowEnabled();
        int state = !enabled ? 3 : m_nDrag == 1 ? 2 : m_bHover ? 1 : 0;
        if (!m_thumb.empty())
            DrawPictureState(pixels, cx, cy, m_thumb, m_nThumbWidth, m_nThumbHeight, m_nThumbStates,
                             state < m_nThumbStates ? state : 0, r, NULL);
        else
            QuillonFillRect(pixels, cx, cy, r, enabled ? RGB(230, 234, 240) : RGB(110, 110, 110));
    }
}

void CQSelectSlider::OnLButtonDown(UINT, CPoint pt)
{
    if (!CWnd::IsWindowEnabled() || !m_bMove)
        return;
    RECT rc;
    GetClientRect(&rc);
    // m_nDrag says what is held: 0 nothing, 1 the index thumb, 2 the in end and 3 the out end of
    // the first range.
    m_nDrag = 0;
    if (m_bMarkInOut && !m_sel.empty())
    {
        // The marks are tried before the index thumb and can be caught from 4 pixels away. If both
        // ends are that close, the in end wins.
        if (abs(pt.x - __X(m_sel[0].in, rc.right)) <= 4)
            m_nDrag = 2;
        else if (abs(pt.x - __X(m_sel[0].out, rc.right)) <= 4)
            m_nDrag = 3;
    }
    // A press that misses the marks takes the index thumb from wherever it is.
    if (!m_nDrag && m_bIndexThumb)
        m_nDrag = 1;
    if (!m_nDrag)
        return;
    ::SetCapture(m_hWnd);
    // Reusing the move handler applies the press at once, so a click without movement still sets
    // the value and informs the parent.
    OnMouseMove(MK_LBUTTON, pt);
}

void CQSelectSlider::OnMouseMove(UINT flags, CPoint pt)
{
    CQCtrl::OnMouseMove(flags, pt);
    if (!m_nDrag)
        return;
    RECT rc;
    GetClientRect(&rc);
    LONGLONG v = __ValueAt(pt.x, rc.right);
    // The ends may meet but not cross: with in at 40 and out at 60, dragging in to 75 stops at 60.
    if (m_nDrag == 1)
        m_llIndex = v;
    else if (m_nDrag == 2)
        m_sel[0].in = v < m_sel[0].out ? v : m_sel[0].out;
    else
        m_sel[0].out = v > m_sel[0].in ? v : m_sel[0].in;
    Invalidate(FALSE);
    // The high word carries m_nDrag, not a position, so the parent learns which part moved and
    // must ask the control for the value.
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, m_nDrag), (LPARAM)m_hWnd);
}

void CQSelectSlider::OnLButtonUp(UINT, CPoint)
{
    if (!m_nDrag)
        return;
    // The code is saved for the message, since m_nDrag is reset before the parent is told.
    int what = m_nDrag;
    m_nDrag = 0;
    ::ReleaseCapture();
    Invalidate(FALSE);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, what), (LPARAM)m_hWnd);
}
