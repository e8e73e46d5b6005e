/*
 * Hosts the browser view as a child control, stripping its frame on request and keeping chosen
 * input away from the browser.
 */
#include "Program/Component/HtmlCtrl.h"

BEGIN_MESSAGE_MAP(CHtmlCtrl, CHtmlView)
    ON_MESSAGE(WM_MOUSEACTIVATE, OnMouseActivate)
END_MESSAGE_MAP()

CHtmlCtrl::CHtmlCtrl()
{
    // The browser's own border falls outside the window.
    m_nBorder = 2;
}

BOOL CHtmlCtrl::Create(const RECT* rect, CWnd* parent, BOOL plain)
{
    if (!rect)
        return FALSE;
    if (!CHtmlView::Create(NULL, NULL, WS_CHILD, *rect, parent, HTMLCTRL_ID))
        return FALSE;
    if (plain)
    {
        ModifyStyleEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME, 0,
                      SWP_FRAMECHANGED);
        ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    }
    // Stops the browser from accepting files or links dropped on it.
    if (m_pBrowser)
        m_pBrowser->put_RegisterAsDropTarget(VARIANT_FALSE);
    return TRUE;
}

BOOL CHtmlCtrl::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    switch (msg->message)
    {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_GETDLGCODE:
    case WM_CONTEXTMENU:
    case WM_SETCURSOR:
    case WM_ENTERMENULOOP:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
        // FALSE leaves the message to normal dispatch, without the view's own key and menu
        // translation.
        return FALSE;
    default:
        return CHtmlView::PreTranslateMessage(msg);
    }
}

LRESULT CHtmlCtrl::OnMouseActivate(WPARAM, LPARAM lp)
{
    // The high word holds the mouse message; this answer discards the click as well as the
    // activation.
    if (HIWORD(lp) == WM_RBUTTONDOWN)
        return MA_NOACTIVATEANDEAT;
    return Default();
}
