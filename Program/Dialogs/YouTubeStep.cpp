/*
 * Base of the wizard pages, with helpers for reading, colouring and messages. A derived page
 * points m_pEdits at its edit ids so that Backspace can be kept for typing, and overrides OnLink
 * to receive clicks on its statics by control id.
 */
#include "Program/Dialogs/YouTubeStep.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"

BEGIN_MESSAGE_MAP(CYouTubeStep, CSkinPropertyPage)
    ON_MESSAGE(WM_SKINSTATIC_CLICKED, OnLinkClicked)
END_MESSAGE_MAP()

CYouTubeStep::CYouTubeStep(UINT id, LPCWSTR skin, CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CSkinPropertyPage(id, rootLayout, skin, sheet), m_pSheet(sheet), m_nDialogId(id), m_pEdits(NULL), m_nEdits(0)
{
}

BOOL CYouTubeStep::IsEditWithFocus() const
{
    HWND focus = ::GetFocus();
    for (int i = 0; i < m_nEdits; ++i)
    {
        HWND edit = ::GetDlgItem(m_hWnd, m_pEdits[i]);
        // The focus may sit on a window inside the edit control, so children count as well.
        if (edit && (focus == edit || ::IsChild(edit, focus)))
            return TRUE;
    }
    return FALSE;
}

BOOL CYouTubeStep::PreTranslateMessage(MSG* pMsg)
{
    // Backspace typed into an edit stays there instead of going back a step.
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_BACK && IsEditWithFocus())
        return FALSE;
    return CSkinPropertyPage::PreTranslateMessage(pMsg);
}

LRESULT CYouTubeStep::OnLinkClicked(WPARAM, LPARAM lp)
{
    HWND from = (HWND)lp;
    // Only direct children of this page are passed on, since OnLink tells links apart by control
    // id alone.
    if (from && ::GetParent(from) == m_hWnd)
        OnLink((UINT)::GetDlgCtrlID(from));
    return 0;
}

CString CYouTubeStep::ItemText(UINT id) const
{
    CString text;
    // A missing control reads as empty text.
    if (HWND h = ::GetDlgItem(m_hWnd, id))
        CWnd::FromHandle(h)->GetWindowText(text);
    return text;
}

void CYouTubeStep::Message(UINT textId, UINT captionId)
{
    CString text, caption;
    text.LoadString(textId);
    // Caption id 0, the default, stands for the application's title.
    if (captionId)
        caption.LoadString(captionId);
    else
        caption = GetAppTitle();
    ::MessageBoxW(m_hWnd, text, caption, MB_OK);
}

void CYouTubeStep::ColourStatics(const UINT* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (CQStatic* s = Ctrl<CQStatic>(ids[i]))
            s->SetTextColor(*GetStaticTextColor());
}

void CYouTubeStep::BoldStatic(UINT id)
{
    if (CQStatic* s = Ctrl<CQStatic>(id))
        s->SetFont(GetBoldFont());
}
