// A scroll bar drawn from two skin bitmaps, a track and a thumb, that
// stands in for the native bar of a thumbnail list. It reports presses,
// drags, wheel turns and its timer to a callback.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxWnd.h"

// The timer of the kinetic scroll, run on the bar's window.
#define STRIKE_KINETIC_TIMER 199999

class IScrollbarCallback
{
public:
    virtual ~IScrollbarCallback() {}
    virtual void OnBarMouse(UINT flags, POINT* point, UINT message, BOOL onThumb) = 0;
    virtual void OnTimerTick() {}
    virtual void OnWheel(UINT, short, POINT) {}
};

class CListCtrlStrikeScrollbar : public CWnd
{
public:
    static const wchar_t kRuntimeClassName[];

    CListCtrlStrikeScrollbar(CWnd* parent, IScrollbarCallback* callback);
    ~CListCtrlStrikeScrollbar() override;

    // orientation 1: vertical, other: horizontal. position: the bar's place in
    // the parent; background: the parent's background, under the track.
    // Track and background are drawn at once and may go after the call; the
    // thumb is only borrowed: its owner keeps it until this bar is destroyed
    // (the main frame holds each list's thumb until a later bar replaces it).
    BOOL Create(HBITMAP track, HBITMAP thumb, int orientation, const POINT* position, HBITMAP background, UINT id,
                BOOL passive, RECT* outTrack, RECT* outThumb);
    using CWnd::Create;
    // Clamps the centre along the axis so the thumb stays on the track, writes
    // the clamped value back, stores it and repaints at once.
    void SetThumbCentre(POINT* centre);
    void ShowThumb(BOOL show);

    POINT GetThumbCentre() const { return m_ptThumbCentre; }
    BOOL IsThumbShown() const { return m_bThumbShown; }
    BOOL IsPressed() const { return m_bPressed; }
    int GetOrientation() const { return m_nOrientation; }
    const RECT& GetTrackRect() const { return m_rcTrack; }
    const RECT& GetThumbRect() const { return m_rcThumb; }
    // Paints the bar into dc (its client area at the origin).
    void PaintTo(HDC dc);

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    void OnTimer(UINT_PTR id);

private:
    CWnd* m_pParent;
    RECT m_rcTrack, m_rcThumb;
    int m_nOrientation;
    HDC m_hBackDC;
    HBITMAP m_hBackBitmap, m_hBackOld;
    HBITMAP m_hThumbBitmap; // borrowed from the caller of Create, never freed here
    IScrollbarCallback* m_pCallback;
    POINT m_ptThumbCentre;
    BOOL m_bPressed;
    BOOL m_bThumbShown;
    BOOL m_bOnThumb;
    int m_nGrabOffset;
    BOOL m_bPassive;

    bool __Vertical() const { return m_nOrientation == 1; }
    int __Along(POINT p) const { return __Vertical() ? p.y : p.x; }
    int __TrackLength() const;
    int __ThumbLength() const;
    void __FreeBack();
};
