// The main frame's free-hand drawing: the dialog, the target of the current
// mode, the IM canvas frames.
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/FreeHand/FreeHandDrawDlg.h"
#include "Program/FreeHand/IMFreeHandTarget.h"
#include "Program/FreeHand/StandaloneFreeHandTarget.h"

// Gets the dialog, binds it to a target for the current mode, then opens, enables and shows it.
// When window creation fails the dialog object stays, so the next call tries again with it.
void CMainFrame::OnFreeHandDraw()
{
    // WindowProc sets the flag when the display changes while a dialog exists. Such a dialog is
    // dropped here and built anew below.
    if (m_bDisplayChanged && m_pFreeHandDlg)
    {
        DestroyFreeHandDialog();
        m_bDisplayChanged = FALSE;
    }
    if (!m_pFreeHandDlg)
        m_pFreeHandDlg = new CFreeHandDrawDlg(this, m_pLayout);
    CFreeHandDrawDlg* dlg = m_pFreeHandDlg;
    if (!IsIMMode(m_eCurMode))
    {
        if (!dlg->CreateDialogWindow(this))
            return;
        // A target is bound for this mode unless the dialog still holds one of it.
        if (dlg->GetLayoutState() != FREEHAND_LAYOUT_STANDALONE ||
            !dynamic_cast<CStandaloneFreeHandTarget*>(dlg->GetDrawTarget()))
            dlg->SetDrawTarget(new CStandaloneFreeHandTarget(m_pFxRecWrapper));
        CRect preview;
        if (m_pLayout)
            m_pLayout->GetRectTag(m_eCurMode == MODE_STANDALONE_320x240 ? L"PREVIEW_WINDOW_320x240"
                                                                        : L"PREVIEW_WINDOW_640x480",
                                  preview);
        // The dialog starts 20 pixels left of and 20 below the preview's top right corner: a
        // corner at screen point (440, 110) gives (420, 130).
        POINT corner = {preview.right, preview.top};
        ::ClientToScreen(m_hWnd, &corner);
        POINT position = {corner.x - 20, corner.y + 20};
        // The width becomes a scale against 320: this default gives 1.0, a capture width of 640
        // gives 2.0.
        SIZE capture = {320, 240};
        if (m_pSettingSheet)
            m_pSettingSheet->GetResolution(&capture);
        RECT canvas = m_pStandAloneModeInstance ? m_pStandAloneModeInstance->m_rcPreview : (RECT)preview;
        dlg->OpenStandalone((float)capture.cx / 320.0f, canvas, position);
    }
    else
    {
        // A target made for another IM mode instance counts as none, so the drawing is not sent to
        // an instance that has been replaced.
        CIMFreeHandTarget* target = dynamic_cast<CIMFreeHandTarget*>(dlg->GetDrawTarget());
        if (!target || target->GetMode() != m_pIMModeInstance)
            target = NULL;
        if (!dlg->CreateDialogWindow(this))
            return;
        if (dlg->GetLayoutState() != FREEHAND_LAYOUT_IM || !target)
        {
            target = new CIMFreeHandTarget(m_pIMModeInstance);
            dlg->SetDrawTarget(target);
        }
        // The camera publishes frames of the canvas's size.
        target->SetOutputFrameFormat(CFreeHandDrawDlg::kCanvasWidth, CFreeHandDrawDlg::kCanvasHeight);
        dlg->OpenIM();
    }
    dlg->EnableTarget();
    dlg->ShowDialog(SW_SHOW);
}

void CMainFrame::ReleaseFreeHandTarget()
{
    if (!m_pFreeHandDlg)
        return;
    if (m_pFreeHandDlg->GetSafeHwnd())
        m_pFreeHandDlg->HideAndSave();
    // The drawing stops showing while its mode still exists to be told.
    if (IFreeHandTarget* target = m_pFreeHandDlg->GetDrawTarget())
        target->Enable(FALSE);
    m_pFreeHandDlg->SetDrawTarget(NULL);
}

void CMainFrame::DestroyFreeHandDialog()
{
    if (!m_pFreeHandDlg)
        return;
    // The window goes before the object that wraps it; the pointer is then cleared so
    // OnFreeHandDraw builds a new dialog.
    if (m_pFreeHandDlg->GetSafeHwnd())
        m_pFreeHandDlg->DestroyWindow();
    delete m_pFreeHandDlg;
    m_pFreeHandDlg = NULL;
}

void CMainFrame::OnOutputFrameForDrawing(WPARAM pixels, LPARAM format)
{
    // The format is three DWORDs: width, height and bytes per row. At four bytes a pixel, a width
    // of 320 would need rows of 1280 bytes, without padding.
    const DWORD* size = (const DWORD*)format;
    if (!IsIMMode(m_eCurMode) || !m_pFreeHandDlg || !pixels || !size)
        return;
    // The camera sends 32-bit rows, bottom row first; only canvas-sized frames are taken.
    if (size[0] != (DWORD)CFreeHandDrawDlg::kCanvasWidth || size[1] != (DWORD)CFreeHandDrawDlg::kCanvasHeight ||
        size[2] != (DWORD)CFreeHandDrawDlg::kCanvasWidth * 4)
        return;
    m_pFreeHandDlg->UpdateCanvasFrame((const DWORD*)pixels, TRUE);
}
