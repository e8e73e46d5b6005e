/*
 * Keeps the layer under its owner by rewriting the target position of each z-order change, and
 * hides it when a message reaches it while the owner is minimised.
 */
#include "Program/Core/MaskWindow.h"

BEGIN_MESSAGE_MAP(CMaskWindow, CQStatic)
    ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
END_MESSAGE_MAP()

LRESULT CMaskWindow::OnWindowPosChanging(WPARAM, LPARAM lp)
{
    WINDOWPOS* pos = (WINDOWPOS*)lp;
    if (pos)
    {
        // Always directly below the frame.
        HWND owner = m_pOwner ? m_pOwner->GetSafeHwnd() : NULL;
        // With SWP_NOZORDER set the system ignores hwndInsertAfter, so only real z-order changes
        // need redirecting.
        if (!(pos->flags & SWP_NOZORDER))
            pos->hwndInsertAfter = owner ? owner : HWND_TOP;
    }
    return Default();
}

LRESULT CMaskWindow::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (m_pOwner && m_pOwner->IsWindow() && ::IsIconic(m_pOwner->GetSafeHwnd()) && IsWindowVisible())
        ::ShowWindow(m_hWnd, SW_HIDE);
    return CQStatic::WindowProc(msg, wp, lp);
}
