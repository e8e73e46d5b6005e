// The smooth-scroll decorator: mouse drags pan the list (the content follows
// the pointer), a release flings it on with an eased-out animation, and a
// skinned strike scroll bar follows the list's position.
#pragma once

#include <windows.h>

#include "Program/Component/ListDecorator.h"
#include "Program/Component/StrikeScrollBar.h"

// The ease-out curve of a fling: Value(t, T) = |T| (1 - 2^(-k t / |T|)) / (1 - c),
// rising from 0 at t = 0 to |T| at t = |T|.
struct CListScrollEasing
{
    float k = 8.0f;
    float c = 0.00390625f;
    float lastValue = 0.0f;

    float Value(float t, float total) const;
    // Value(t, total) - lastValue; the new value is kept in lastValue.
    float Step(float t, float total);
};

class CListSmoothScrollDecorator : public CListViewDecorator, public IScrollbarCallback
{
public:
    static const int kFlingTicks = 30;   // ticks of a fling
    static const int kTickMs = 10;       // timer period
    static const int kFlingSpan = 300;   // ms of velocity turned into distance, and of the animation
    // A stroke released within the clock's resolution is taken as this long.
    static const int kMinStrokeMs = 16;

    typedef DWORD(WINAPI* PFN_CLOCK)();

    CListSmoothScrollDecorator(CWnd* listWindow, IListViewOps* inner);
    ~CListSmoothScrollDecorator() override;

    BOOL HasDecorator(int kind) override;
    void HandleMouse(UINT flags, const POINT* point, UINT message) override;
    void ScrollToItem(int item) override;
    void ResetScroll(int item) override;
    void AttachScrollBar(HBITMAP track, HBITMAP thumb, const POINT* position, int orientation, HBITMAP background,
                         UINT id, BOOL passive) override;
    void ForwardMouseWheel(UINT flags, short delta, POINT point) override;

    // IScrollbarCallback
    void OnBarMouse(UINT flags, POINT* point, UINT message, BOOL onThumb) override;
    void OnTimerTick() override;
    void OnWheel(UINT flags, short delta, POINT point) override;

    // The millisecond clock of the strokes (GetTickCount unless replaced).
    void SetClock(PFN_CLOCK clock) { m_pfnClock = clock ? clock : &::GetTickCount; }

    CListCtrlStrikeScrollbar* GetScrollBar() const { return m_pScrollBar; }
    int GetOrientation() const { return m_nOrientation; }
    float GetVelocity() const { return m_fVelocity; }
    int GetDistance() const { return m_nDistance; }
    BOOL IsForward() const { return m_bForward; }
    BOOL IsFlinging() const { return m_nTimerId != 0; }
    int GetStep() const { return m_nStep; }
    POINT GetThumbCentre() const { return m_ptThumbCentre; }
    const CListScrollEasing& GetEasing() const { return *m_pEasing; }

    // The distance a fling started now would travel (clamped to the range), without scrolling.
    int ClampFling(POINT from, int distance);

private:
    CWnd* m_pListWindow;
    CListCtrlStrikeScrollbar* m_pScrollBar;
    int m_nOrientation;
    POINT m_ptAnchor;
    POINT m_ptLast;
    DWORD m_dwAnchorTime;
    float m_fVelocity;
    int m_nDistance;
    BOOL m_bForward;
    UINT_PTR m_nTimerId;
    int m_nStep;
    POINT m_ptThumbCentre;
    RECT m_rcTrack, m_rcThumb;
    BOOL m_bFromBar;
    CListScrollEasing* m_pEasing;
    PFN_CLOCK m_pfnClock;

    bool __Vertical() const { return m_nOrientation == 1; }
    int __Along(POINT p) const { return __Vertical() ? p.y : p.x; }
    void __SetAlong(POINT& p, int v) const { (__Vertical() ? p.y : p.x) = v; }
    int __Bar() const;
    void __ScrollBy(int pixels);         // along the orientation, then the thumb follows
    void __TrackThumb();
    void __KineticStart(POINT from, int distance);
    void __StopKinetic();
    int __TrackLength() const;
    int __ThumbLength() const;
    int __Travel() const { return __TrackLength() - __ThumbLength(); }
    // (offset) x (maximum - page) / travel, rounded; 0 when the bar has no travel.
    int __BarToList(int offset);
    void __DestroyBar();
};
