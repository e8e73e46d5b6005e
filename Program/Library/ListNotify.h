// What the thumbnail views tell their owner about the mouse: WM_NOTIFY with
// LLN_MOUSE or LLN_MOUSEWHEEL, which the owner hands to its smooth-scroll decorator.
#pragma once

#include <windows.h>

#include "Program/Component/BaseListView.h"
#include "Program/Component/ListViewOps.h"

// The records of LLN_MOUSE and LLN_MOUSEWHEEL.
struct NMLIBLISTMOUSE
{
    NMHDR hdr;
    UINT nFlags;
    int x;
    int y;
    UINT nMessage;
};
struct NMLIBLISTWHEEL
{
    NMHDR hdr;
    UINT nFlags;
    int nDelta;
    int x;
    int y;
};

// Sends LLN_MOUSE (button or move message at the point) to owner; nothing without one.
void NotifyListMouse(HWND owner, HWND list, UINT flags, POINT pt, UINT message);
// Sends LLN_MOUSEWHEEL to owner; nothing without one.
void NotifyListWheel(HWND owner, HWND list, UINT flags, short delta, POINT pt);

// A thumbnail view that reports its owner's left-button drags and wheel turns:
// a press in the view, the moves while the button is held (with the mouse
// captured) and the release as LLN_MOUSE; every wheel turn as LLN_MOUSEWHEEL,
// before the list's own wheel handling.
class CMouseReportingListView : public CLibListView
{
public:
    explicit CMouseReportingListView(int viewId) : CLibListView(viewId), m_bMouseDown(FALSE) {}

protected:
    // The window the reports go to; NULL sends nothing.
    virtual HWND GetReportWindow() = 0;

    DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);

    BOOL m_bMouseDown;
};
