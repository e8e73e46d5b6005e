// The main frame's painting, moving, showing and hiding, and hot keys.
#include "Program/Common/DumpMsg.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Core/FacettaApp.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/StandaloneMode.h"

namespace
{
BOOL IsShowCommand(int cmd)
{
    return cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE;
}

void ShowMask(int cmd)
{
    if (CFacettaApp* app = GetFacettaApp())
        app->ShowMaskWindow(cmd);
}
} // namespace

void CMainFrame::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_bSwitchAbort)
        __EndAbort();
    int moved = 0;
    if (m_pLayout)
    {
        CRect view(m_rcFrame);
        CDC* cdc = CDC::FromHandle(dc);
        m_pLayout->SDPaintView(cdc, &view, m_nViewIndex, NULL, &moved, 0);
    }
    if (m_bSwitchAbort)
        __EndAbort();
    ::EndPaint(m_hWnd, &ps);
    if (moved)
    {
        if (m_pQuillon)
        {
            CRect view(m_rcFrame);
            m_pQuillon->MoveCtrl(view, m_nViewIndex, TRUE);
        }
        // The region follows the view index.
        ::SetWindowRgn(m_hWnd, NULL, FALSE);
        switch (m_nViewIndex)
        {
        case 0: SetRegionIM2Row(TRUE); break;
        case 1: SetRegionIM2RowEx(TRUE); break;
        case 2: SetRegionIM3Row(TRUE); break;
        case 3: SetRegionIM3RowEx(TRUE); break;
        case 4: SetRegion320x240(TRUE); break;
        default: SetRegion640x480(TRUE); break;
        }
        if (m_bSwitchAbort)
            __EndAbort();
        // The next paint finds the layout unchanged.
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
        return;
    }
    if (m_bFirstPaintPending)
    {
        m_bFirstPaintPending = FALSE;
        if (m_bIMRelayout)
            PostMessage(WM_IM_RELAYOUT_DONE);
        else
        {
            m_nUIStep = 1;
            PostMessage(WM_UI_INDEPENDENT_UPDATE);
        }
    }
}

LRESULT CMainFrame::OnNcHitTest(CPoint pt)
{
    RECT wr;
    GetWindowRect(&wr);
    if (pt.x > wr.left && pt.x < wr.right && pt.y > wr.top && pt.y < wr.top + m_nCaptionBand)
        return HTCAPTION;
    return HTCLIENT;
}

void CMainFrame::ShowFrame(int cmd)
{
    BOOL standalone = !IsIMMode(m_eCurMode);
    ShowMask(standalone && IsShowCommand(cmd) ? SW_RESTORE : SW_HIDE);
    ShowWindow(cmd);
    if (IsShowCommand(cmd) && standalone && m_pStandAloneModeInstance)
    {
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
    }
}

void CMainFrame::RestoreWindow()
{
    BOOL standalone = !IsIMMode(m_eCurMode);
    ShowMask(standalone ? SW_RESTORE : SW_HIDE);
    ShowWindow(SW_RESTORE);
    if (standalone && m_pStandAloneModeInstance)
    {
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
    }
    ::SetForegroundWindow(m_hWnd);
    ::BringWindowToTop(m_hWnd);
    if (m_pTrayIcon)
        m_pTrayIcon->Remove();
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
}

void CMainFrame::Minimize()
{
    if (IsIMMode(m_eCurMode))
    {
        if (!m_pTrayIcon || !m_pTrayIcon->Add())
            return;
        ShowMask(SW_HIDE);
        ShowWindow(SW_HIDE);
        return;
    }
    ShowMask(SW_HIDE);
    ShowWindow(SW_MINIMIZE);
}

BOOL CMainFrame::OnHotKey(UINT key, BOOL, BOOL alt)
{
    if (!IsWindow() || !IsWindowEnabled() || !IsWindowVisible() || m_bSwitching || m_bInHotKey)
        return FALSE;
    auto usable = [this](UINT id) {
        CQButton* b = GetButton(id);
        return b && b->IsWindowEnabled() && b->IsWindowVisible();
    };
    m_bInHotKey = TRUE;
    BOOL taken = TRUE;
    switch (key)
    {
    case VK_F4:
        if (alt)
            OnAppExit();
        else if (!IsIMMode(m_eCurMode) && usable(355))
            __StopRecord(TRUE, TRUE, FALSE);
        break;
    case VK_F5:
        if (usable(303))
            StopCurrentMode();
        break;
    case VK_DELETE:
    case VK_F2:
    case VK_F3:
        // Their commands come with the capture and browser commands.
        break;
    default:
        taken = FALSE;
        break;
    }
    m_bInHotKey = FALSE;
    return taken;
}
