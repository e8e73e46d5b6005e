/*
 * Runs the details page of the upload wizard, from filling its controls to checking what was
 * entered. OnInitDialog prepares the controls and loads the categories through the sheet's
 * service. OnNext copies the entries into the sheet's fields, where step 4 picks them up for the
 * upload, and lets the wizard advance once they pass its checks. The combo holds category labels
 * alone, so OnNext has to turn the chosen label back into its key.
 */
#include "Program/Dialogs/YouTubeStep2.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"
#include "Program/Resource.h"

namespace {

const UINT kStep2Edits[] = {IDC_YOUTUBE_STEP2_TITLE_EDIT, IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT,
                            IDC_YOUTUBE_STEP2_TAGS_EDIT};

} // namespace


CYouTubeStep2::CYouTubeStep2(CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CYouTubeStep(402, L"skin_YouTubeStep2.xml", sheet, rootLayout), m_nCategoryCount(0)
{
    m_pEdits = kStep2Edits;
    // Must equal the length of kStep2Edits, since IsEditWithFocus walks this many entries to
    // decide whether Backspace belongs to an edit.
    m_nEdits = 3;
}

BOOL CYouTubeStep2::OnInitDialog()
{
    CYouTubeStep::OnInitDialog();
    if (CQButton* pub = Ctrl<CQButton>(IDC_YOUTUBE_STEP2_PUBLIC))
        pub->SetCheck(1);
    if (CQButton* priv = Ctrl<CQButton>(IDC_YOUTUBE_STEP2_PRIVATE))
        priv->SetCheck(0);
    const UINT statics[] = {IDS_YOUTUBE_STEP2_LABEL_TITLE, IDS_YOUTUBE_STEP2_LABEL_DESCRIPTION, IDS_YOUTUBE_STEP2_TAG,
                            IDS_YOUTUBE_STEP2_LABEL_CATEGORY, IDS_YOUTUBE_STEP2_LABEL_PRIVACY,
                            IDS_YOUTUBE_STEP2_NOTE1, IDS_YOUTUBE_STEP2_NOTE2, IDS_YOUTUBE_STEP2_TITLE};
    ColourStatics(statics, ARRAYSIZE(statics));
    BoldStatic(IDS_YOUTUBE_STEP2_TITLE);
    // The tags label takes two rows when its text needs them.
    if (HWND label = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP2_TAG))
    {
        RECT rc;
        ::GetClientRect(label, &rc);
        CString text = ItemText(IDS_YOUTUBE_STEP2_TAG);
        HDC dc = ::GetDC(label);
        // The label's own font has to be selected, or the text would be measured in the DC's
        // default font. DT_CALCRECT draws nothing and extends the height to fit, so 26 needed
        // against 13 available picks the two-row place.
        HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessageW(label, WM_GETFONT, 0, 0));
        RECT need = rc;
        ::DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK);
        ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        if (need.bottom - need.top > rc.bottom - rc.top && m_skinLayout.m_pLayout)
        {
            m_skinLayout.m_pLayout->UpdateCtrlPos(L"IDS_YOUTUBE_STEP2_TAG", L"IDR_YOUTUBE_STEP2_TAG_2ROW");
            CRect two;
            if (m_skinLayout.m_pLayout->GetRectTag(L"IDR_YOUTUBE_STEP2_TAG_2ROW", two) >= 0)
                ::MoveWindow(label, two.left, two.top, two.Width(), two.Height(), TRUE);
        }
    }
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    if (HWND d = ::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT))
        ::SendMessageW(d, EM_LIMITTEXT, 5000, 0);
    if (HWND tags = ::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP2_TAGS_EDIT))
    {
        CString preset;
        preset.LoadString(441);
        ::SetWindowTextW(tags, preset);
    }
    __FillCategories();
    return TRUE;
}

void CYouTubeStep2::__FillCategories()
{
    CQComboBox* combo = Ctrl<CQComboBox>(IDC_YOUTUBE_STEP2_CATEGORY_COMBO);
    // A failed fetch or an empty list leaves the combo as it was. With no categories OnNext finds
    // no match and refuses to advance.
    if (!combo || !m_pSheet->m_service.FetchCategories() || m_pSheet->m_service.GetCategories().empty())
        return;
    combo->SetScrollbarThumbDrawingParam(10, 30, 0, 50);
    combo->ResetContent();
    m_nCategoryCount = 0;
    for (const auto& c : m_pSheet->m_service.GetCategories())
    {
        combo->AddString(CString(c.second.c_str()));
        ++m_nCategoryCount;
    }
    combo->SetCurSel(0);
}

BOOL CYouTubeStep2::OnBack()
{
    m_pSheet->SetWizardState(YOUTUBE_STATE_FIRST);
    return TRUE;
}

BOOL CYouTubeStep2::OnNext()
{
    CYouTubeSheetDlg* s = m_pSheet;
    s->m_strTitle = ItemText(IDC_YOUTUBE_STEP2_TITLE_EDIT);
    s->m_strDescription = ItemText(IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT);
    s->m_strTags = ItemText(IDC_YOUTUBE_STEP2_TAGS_EDIT);
    CQButton* pub = Ctrl<CQButton>(IDC_YOUTUBE_STEP2_PUBLIC);
    // Private is the fallback: a missing or unticked public button gives "private".
    s->m_strPrivacy = pub && pub->GetCheck() ? L"public" : L"private";
    s->m_strCategory.Empty();
    if (CQComboBox* combo = Ctrl<CQComboBox>(IDC_YOUTUBE_STEP2_CATEGORY_COMBO))
    {
        int sel = combo->GetCurSel();
        CString label;
        if (sel >= 0)
            combo->GetLBText(sel, label);
        // The lookup goes by label, not by combo index, so the order of the combo's items does not
        // matter. If two categories share a label, the first one in the service's list wins.
        for (const auto& c : s->m_service.GetCategories())
            if (!label.IsEmpty() && label == CString(c.second.c_str()))
            {
                s->m_strCategory = CString(c.first.c_str());
                break;
            }
    }
    s->m_strTitle.Trim();
    s->m_strDescription.Trim();
    s->m_strTags.Trim();
    s->m_strCategory.Trim();
    // The sheet's fields are already overwritten at this point, even when the page then refuses to
    // advance. Text made only of blanks was trimmed to nothing and counts as missing.
    if (s->m_strTitle.IsEmpty() || s->m_strDescription.IsEmpty() || s->m_strTags.IsEmpty() ||
        s->m_strCategory.IsEmpty())
    {
        Message(434);
        return FALSE;
    }
    if (s->m_strTags.GetLength() < 2)
    {
        Message(435);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP2_TAGS_EDIT));
        return FALSE;
    }
    s->SetWizardState(YOUTUBE_STATE_DEFAULT);
    s->OnPageEvent(0, YOUTUBE_PAGE_EVENT_TERMS);
    return TRUE;
}
