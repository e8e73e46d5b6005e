/*
 * Turns strokes on the list, strokes on the bar and wheel turns into list scrolling, and keeps the
 * thumb in step. HandleMouse and OnBarMouse either scroll directly through __ScrollBy or start a
 * fling through __KineticStart, whose timer runs on the bar window and is answered in OnTimerTick.
 * m_bFromBar records which side drives the movement and decides whether the thumb is pushed back
 * to the bar. The thumb's centre is stored here and recomputed from the list's scroll position
 * after a scroll.
 */
#include "Program/Component/SmoothScrollDecorator.h"

#include <math.h>

float CListScrollEasing::Value(float t, float total) const
{
    float span = fabsf(total);
    // A fling of no distance has nothing to ease.
    if (span <= 0.0f)
        return 0.0f;
    // c is 2^-8 and k is 8, so the division makes the curve end exactly on the span. For a total
    // of 300, t = 150 gives 300 x (1 - 2^-4) / (1 - c), about 282: most of the way is covered in
    // the first half.
    return span * (1.0f - powf(2.0f, -k * t / span)) / (1.0f - c);
}

float CListScrollEasing::Step(float t, float total)
{
    // The ticks of one fling must pass the same total, and lastValue must be 0 at its start;
    // __StopKinetic resets it.
    float v = Value(t, total);
    float d = v - lastValue;
    lastValue = v;
    return d;
}

CListSmoothScrollDecorator::CListSmoothScrollDecorator(CWnd* listWindow, IListViewOps* inner)
    : CListViewDecorator(inner), m_pListWindow(listWindow), m_pScrollBar(nullptr), m_nOrientation(-1), m_ptAnchor(),
      m_ptLast(), m_dwAnchorTime(0), m_fVelocity(0.0f), m_nDistance(0), m_bForward(TRUE), m_nTimerId(0), m_nStep(1),
      m_ptThumbCentre(), m_rcTrack(), m_rcThumb(), m_bFromBar(FALSE), m_pEasing(new CListScrollEasing),
      m_pfnClock(&::GetTickCount)
{
}

CListSmoothScrollDecorator::~CListSmoothScrollDecorator()
{
    __DestroyBar();
    delete m_pEasing;
    m_pEasing = nullptr;
}

void CListSmoothScrollDecorator::__DestroyBar()
{
    if (!m_pScrollBar)
        return;
    // The timer belongs to the bar's window, so it is killed while that window still exists.
    if (m_nTimerId && m_pScrollBar->IsWindow())
        m_pScrollBar->KillTimer(m_nTimerId);
    m_nTimerId = 0;
    if (m_pScrollBar->IsWindow())
        m_pScrollBar->DestroyWindow();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

BOOL CListSmoothScrollDecorator::HasDecorator(int kind)
{
    return kind == LIST_DECORATOR_SMOOTH_SCROLL ? TRUE : CListViewDecorator::HasDecorator(kind);
}

int CListSmoothScrollDecorator::__Bar() const
{
    return m_pReal && m_pReal->GetScrollBarKind() == 0 ? SB_HORZ : SB_VERT;
}

int CListSmoothScrollDecorator::__TrackLength() const
{
    return __Vertical() ? m_rcTrack.bottom - m_rcTrack.top : m_rcTrack.right - m_rcTrack.left;
}

int CListSmoothScrollDecorator::__ThumbLength() const
{
    return __Vertical() ? m_rcThumb.bottom - m_rcThumb.top : m_rcThumb.right - m_rcThumb.left;
}

void CListSmoothScrollDecorator::__TrackThumb()
{
    if (!m_pScrollBar)
        return;
    SCROLLINFO si = {};
    if (!GetScrollInfo(__Bar(), &si))
        return;
    // With a track of 200, a thumb of 40, a maximum of 1000, a page of 200 and a position of 400,
    // the travel is 160 and the centre lands at 20 + 160 x 400 / 800 = 100. The product is taken
    // in 64 bits because it can exceed an int on long lists.
    int travel = __Travel();
    long long range = (long long)si.nMax - (long long)si.nPage;
    int along = __ThumbLength() / 2;
    // A list whose content fits its page has nowhere to move the thumb to.
    if (range > 0 && travel > 0)
        along += (int)((long long)travel * si.nPos / range);
    __SetAlong(m_ptThumbCentre, along);
    // During a stroke on the bar just the stored centre is updated; the bar is not told to move
    // its own thumb.
    if (!m_bFromBar)
        m_pScrollBar->SetThumbCentre(&m_ptThumbCentre);
}

void CListSmoothScrollDecorator::__ScrollBy(int pixels)
{
    if (!pixels)
        return;
    SIZE s = __Vertical() ? SIZE{0, pixels} : SIZE{pixels, 0};
    Scroll(&s);
    __TrackThumb();
}

int CListSmoothScrollDecorator::__BarToList(int offset)
{
    int travel = __Travel();
    if (travel <= 0)
        return 0;
    SCROLLINFO si = {};
    if (!GetScrollInfo(__Bar(), &si))
        return 0;
    // With a travel of 160, a maximum of 1000 and a page of 200, a thumb offset of 16 becomes 16 x
    // 800 / 160 = 80 list pixels.
    double v = (double)offset * ((double)si.nMax - (double)si.nPage) / (double)travel + 0.5;
    // The limits keep the conversion to int defined when a short travel meets a huge range.
    if (v > 1e9)
        v = 1e9;
    if (v < -1e9)
        v = -1e9;
    return (int)v;
}

void CListSmoothScrollDecorator::HandleMouse(UINT, const POINT* point, UINT message)
{
    m_bFromBar = FALSE;
    if (!point)
        return;
    switch (message)
    {
    case WM_LBUTTONDOWN:
        // A press catches a running fling.
        __StopKinetic();
        m_ptAnchor = m_ptLast = *point;
        m_dwAnchorTime = m_pfnClock();
        break;
    case WM_MOUSEMOVE:
    {
        DWORD now = m_pfnClock();
        int p = __Along(*point), last = __Along(m_ptLast), anchor = __Along(m_ptAnchor);
        // Movement across the scroll direction alone changes nothing, not even the last point.
        if (p == last)
            return;
        __ScrollBy(last - p);
        // When the pointer turns back, the stroke is measured afresh from here, so the release
        // speed reflects the final direction. With the anchor at 100 and the last point at 80, a
        // move to 85 makes 85 the new anchor.
        if ((last < anchor && p > last) || (last > anchor && p < last))
        {
            m_ptAnchor = *point;
            m_dwAnchorTime = now;
        }
        m_ptLast = *point;
        break;
    }
    case WM_LBUTTONUP:
    {
        DWORD now = m_pfnClock();
        int p = __Along(*point), anchor = __Along(m_ptAnchor);
        if (p == anchor)
            return;
        // A stroke shorter than the clock can tell is taken as one clock step.
        DWORD elapsed = now - m_dwAnchorTime;
        // The unsigned difference stays right when the tick count wraps. A value above 0x7FFFFFFF
        // would mean time ran backwards and is replaced like a zero.
        if (elapsed == 0 || elapsed > 0x7FFFFFFF)
            elapsed = kMinStrokeMs;
        // Pixels per millisecond, positive when the pointer moved towards the start. A stroke from
        // 200 to 140 in 100 ms gives 0.6, and over kFlingSpan a distance of 180.
        m_fVelocity = (float)(anchor - p) / (float)elapsed;
        float distance = m_fVelocity * (float)kFlingSpan;
        if (distance > 1e9f)
            distance = 1e9f;
        if (distance < -1e9f)
            distance = -1e9f;
        __KineticStart(m_ptAnchor, (int)distance);
        break;
    }
    default:
        break;
    }
}

int CListSmoothScrollDecorator::ClampFling(POINT from, int distance)
{
    SCROLLINFO si = {};
    if (!GetScrollInfo(__Bar(), &si))
        return distance;
    // The starting point is taken in content coordinates: point plus scroll position. From 50 at
    // position 900 with a maximum of 1000, a distance of 200 is cut to 50. Without scroll
    // information the distance is returned as it came.
    long long current = (long long)__Along(from) + si.nPos;
    if (current + distance < si.nMin)
        distance = (int)(si.nMin - current);
    else if (current + distance > si.nMax)
        distance = (int)(si.nMax - current);
    return distance;
}

void CListSmoothScrollDecorator::__KineticStart(POINT from, int distance)
{
    m_bForward = distance > 0;
    distance = ClampFling(from, distance);
    // The animation lasts 300 ms whatever the distance, so a long fling does not reach the end of
    // its curve. For 1000 pixels the curve covers 813 in that time; the other 187 are scrolled at
    // once, before the animation.
    int covered = (int)m_pEasing->Value((float)kFlingSpan, (float)distance);
    int rest = abs(distance) - covered;
    if (rest > 0)
        __ScrollBy(m_bForward ? rest : -rest);
    // Ends a fling still running and resets the step and the curve, so the new one starts from
    // zero. A distance of 0 therefore just stops the old fling.
    __StopKinetic();
    m_nDistance = distance;
    if (!distance)
        return;
    if (m_pScrollBar && m_pScrollBar->IsWindow())
        m_nTimerId = m_pScrollBar->SetTimer(STRIKE_KINETIC_TIMER, kTickMs);
    else
    {
        // Without a bar there is no timer to animate with: the rest at once.
        int span = covered < abs(distance) ? covered : abs(distance);
        __ScrollBy(m_bForward ? span : -span);
    }
}

void CListSmoothScrollDecorator::__StopKinetic()
{
    if (m_nTimerId && m_pScrollBar && m_pScrollBar->IsWindow())
        m_pScrollBar->KillTimer(m_nTimerId);
    m_nTimerId = 0;
    m_nStep = 1;
    m_pEasing->lastValue = 0.0f;
}

void CListSmoothScrollDecorator::OnTimerTick()
{
    // Steps 1 to 30 sample the curve at 10 to 300 ms; the tick after the last one ends the fling.
    if (m_nStep > kFlingTicks)
    {
        __StopKinetic();
        return;
    }
    float d = m_pEasing->Step((float)(m_nStep * kTickMs), (float)m_nDistance);
    int n;
    // The slow tail yields fractions of a pixel, which are raised to one so the list keeps moving.
    // Other steps are rounded: the first tick of a 180 pixel fling covers about 47.9 and scrolls
    // 48.
    if (d > 0.0f && d < 1.0f)
        n = 1;
    else
    {
        n = (int)(d + 0.5f);
        if (n <= 0)
        {
            __StopKinetic();
            return;
        }
    }
    __ScrollBy(m_bForward ? n : -n);
    ++m_nStep;
}

void CListSmoothScrollDecorator::ScrollToItem(int item)
{
    EnsureVisible(item, TRUE);
    if (m_pScrollBar && m_pScrollBar->IsThumbShown())
    {
        // Clearing the flag for this call makes __TrackThumb move the bar's thumb even if the last
        // stroke came from the bar; the old value is put back afterwards.
        BOOL fromBar = m_bFromBar;
        m_bFromBar = FALSE;
        __TrackThumb();
        m_bFromBar = fromBar;
    }
}

void CListSmoothScrollDecorator::ResetScroll(int item)
{
    EnsureVisible(0, TRUE);
    if (!m_pScrollBar)
        return;
    m_ptThumbCentre = POINT{0, 0};
    m_pScrollBar->SetThumbCentre(&m_ptThumbCentre);
    int count = GetItemCount();
    RECT last = {};
    // Measured after scrolling to the first item, so the last item's far edge shows whether the
    // content ends before the track does. An empty list, or one whose item rectangle cannot be
    // read, counts as fitting and hides the thumb.
    BOOL fits = count <= 0 || !GetItemRect(count - 1, &last, LVIR_BOUNDS) ||
                (__Vertical() ? last.bottom < m_rcTrack.bottom : last.right < m_rcTrack.right);
    if (fits)
    {
        m_pScrollBar->ShowThumb(FALSE);
        return;
    }
    m_pScrollBar->ShowThumb(TRUE);
    if (item > 0)
    {
        EnsureVisible(item, TRUE);
        BOOL fromBar = m_bFromBar;
        m_bFromBar = FALSE;
        __TrackThumb();
        m_bFromBar = fromBar;
    }
}

void CListSmoothScrollDecorator::AttachScrollBar(HBITMAP track, HBITMAP thumb, const POINT* position, int orientation,
                                                 HBITMAP background, UINT id, BOOL passive)
{
    HWND list = GetSafeHwnd();
    if (list)
    {
        LONG_PTR style = ::GetWindowLongPtrW(list, GWL_STYLE);
        style = orientation == 1 ? (style & ~(LONG_PTR)LVS_ALIGNLEFT) : (style | LVS_ALIGNLEFT);
        ::SetWindowLongPtrW(list, GWL_STYLE, style);
    }
    SetScrollBarKind(orientation == 1 ? 1 : 0);
    m_nOrientation = orientation;

    // Both calls work on the old bar and its timer, so they come before the new bar is made;
    // attaching again replaces the bar.
    __StopKinetic();
    __DestroyBar();
    m_ptAnchor = m_ptLast = m_ptThumbCentre = POINT{0, 0};
    m_fVelocity = 0.0f;
    m_bFromBar = FALSE;
    m_bForward = TRUE;
    m_nStep = 1;

    CWnd* parent = m_pListWindow ? m_pListWindow : CWnd::FromHandle(list);
    m_pScrollBar = new CListCtrlStrikeScrollbar(parent, this);
    if (!m_pScrollBar->Create(track, thumb, orientation, position, background, id, passive, &m_rcTrack, &m_rcThumb))
    {
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        // Empty rectangles give a travel of 0, for which __BarToList returns 0.
        m_rcTrack = m_rcThumb = RECT{};
    }
}

void CListSmoothScrollDecorator::ForwardMouseWheel(UINT flags, short delta, POINT point) { OnWheel(flags, delta, point); }

void CListSmoothScrollDecorator::OnBarMouse(UINT, POINT* point, UINT message, BOOL onThumb)
{
    m_bFromBar = TRUE;
    if (!point)
        return;
    // Distance from the stored centre to the pointer. Each scroll recomputes that centre, so
    // successive moves of a drag are scrolled as increments. A release beside the thumb flings the
    // list towards the pointer instead.
    int offset = __Along(*point) - __Along(m_ptThumbCentre);
    switch (message)
    {
    case WM_MOUSEMOVE:
        if (onThumb && offset)
            __ScrollBy(__BarToList(offset));
        break;
    case WM_LBUTTONUP:
        if (onThumb)
        {
            if (offset)
                __ScrollBy(__BarToList(offset));
        }
        else
            __KineticStart(m_ptThumbCentre, __BarToList(offset));
        break;
    default:
        break;
    }
}

void CListSmoothScrollDecorator::OnWheel(UINT, short delta, POINT)
{
    SCROLLINFO si = {};
    if (!GetScrollInfo(__Bar(), &si))
        return;
    // One notch scrolls half a page; the sign of delta sets the direction and its size is ignored.
    // The thumb moves in proportion: with a track of 200, a page of 100 and a maximum of 1000,
    // half is 50 and the thumb step is 10.
    int half = (int)(si.nPage / 2);
    // An empty list (no range) moves neither the list nor the thumb.
    int thumbStep = si.nMax > 0 ? (int)((double)__TrackLength() * half / si.nMax + 0.5) : 0;
    int along = __Along(m_ptThumbCentre);
    if (delta < 0)
    {
        if (half)
        {
            SIZE s = __Vertical() ? SIZE{0, half} : SIZE{half, 0};
            Scroll(&s);
        }
        along += thumbStep;
    }
    else
    {
        if (half)
        {
            SIZE s = __Vertical() ? SIZE{0, -half} : SIZE{-half, 0};
            Scroll(&s);
        }
        along -= thumbStep;
    }
    __SetAlong(m_ptThumbCentre, along);
    if (m_pScrollBar)
        m_pScrollBar->SetThumbCentre(&m_ptThumbCentre);
}
