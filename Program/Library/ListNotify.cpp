/*
 * Turns mouse input on a thumbnail list into WM_NOTIFY messages for another window. The view runs
 * the list's own button and move handling before it reports, but reports the wheel first.
 * m_bMouseDown links press, moves and release into one drag.
 */
#include "Program/Library/ListNotify.h"

void NotifyListMouse(HWND owner, HWND list, UINT flags, POINT pt, UINT message)
{
    if (!owner)
        return;
    NMLIBLISTMOUSE nm = {};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
    nm.hdr.code = LLN_MOUSE;
    nm.nFlags = flags;
    nm.x = pt.x;
    nm.y = pt.y;
    nm.nMessage = message;
    // Sent, not posted: nm lives on this stack frame and must outlast the owner's handling.
    SendMessageW(owner, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

void NotifyListWheel(HWND owner, HWND list, UINT flags, short delta, POINT pt)
{
    if (!owner)
        return;
    NMLIBLISTWHEEL nm = {};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
    nm.hdr.code = LLN_MOUSEWHEEL;
    nm.nFlags = flags;
    nm.nDelta = delta;
    nm.x = pt.x;
    nm.y = pt.y;
    SendMessageW(owner, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

BEGIN_MESSAGE_MAP(CMouseReportingListView, CLibListView)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

void CMouseReportingListView::OnLButtonDown(UINT flags, CPoint pt)
{
    CLibListCtrl::OnLButtonDown(flags, pt);
    m_bMouseDown = TRUE;
    NotifyListMouse(GetReportWindow(), GetSafeHwnd(), flags, pt, WM_LBUTTONDOWN);
}

void CMouseReportingListView::OnMouseMove(UINT flags, CPoint pt)
{
    CLibListCtrl::OnMouseMove(flags, pt);
    // Both tests are needed: the press must have begun in this view and the button must still be
    // down.
    if (m_bMouseDown && (flags & MK_LBUTTON))
    {
        ::SetCapture(GetSafeHwnd());
        NotifyListMouse(GetReportWindow(), GetSafeHwnd(), flags, pt, WM_MOUSEMOVE);
    }
}

void CMouseReportingListView::OnLButtonUp(UINT flags, CPoint pt)
{
    CLibListCtrl::OnLButtonUp(flags, pt);
    // A release whose press began elsewhere is not reported.
    if (!m_bMouseDown)
        return;
    m_bMouseDown = FALSE;
    NotifyListMouse(GetReportWindow(), GetSafeHwnd(), flags, pt, WM_LBUTTONUP);
    ::ReleaseCapture();
}

BOOL CMouseReportingListView::OnMouseWheel(UINT flags, short delta, CPoint pt)
{
    // The point of WM_MOUSEWHEEL is in screen coordinates, unlike those of the button messages,
    // and is passed on unconverted.
    NotifyListWheel(GetReportWindow(), GetSafeHwnd(), flags, delta, pt);
    return CLibListCtrl::OnMouseWheel(flags, delta, pt);
}
