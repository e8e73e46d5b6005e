/*
 * Runs the terms page of the upload wizard, which holds the user until the agree box is ticked.
 * OnInitDialog builds the terms text, and ApplyState turns the box into a wizard state, at the
 * start and again after each click. OnNext checks the box for itself before it sets the ready
 * state for the upload page.
 */
#include "Program/Dialogs/YouTubeStep3.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"
#include "Program/Resource.h"


BEGIN_MESSAGE_MAP(CYouTubeStep3, CYouTubeStep)
    ON_BN_CLICKED(IDC_YOUTUBE_STEP3_AGREE, OnAgree)
END_MESSAGE_MAP()

CYouTubeStep3::CYouTubeStep3(CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CYouTubeStep(403, L"skin_YouTubeStep3.xml", sheet, rootLayout)
{
}

BOOL CYouTubeStep3::OnInitDialog()
{
    CYouTubeStep::OnInitDialog();
    // The control's own text is read first because the joined text replaces it: "A", "B" and "C"
    // become three paragraphs with blank lines between. Running this twice on one window would
    // append the rights and terms again.
    CString own = ItemText(IDS_YOUTUBE_STEP3_TEXT), rights, terms, text;
    rights.LoadString(444);
    terms.LoadString(446);
    text.Format(L"%s\n\n%s\n\n%s", own.GetString(), rights.GetString(), terms.GetString());
    if (HWND s = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP3_TEXT))
        CWnd::FromHandle(s)->SetWindowTextW(text);
    for (UINT id : {IDS_YOUTUBE_STEP3_RIGHTS_LINK, IDS_YOUTUBE_STEP3_TERMS_LINK})
        if (CQStatic* link = Ctrl<CQStatic>(id))
        {
            link->SetTextColor(0xDB3D15);
            link->ShowHanderCursor(TRUE);
        }
    const UINT statics[] = {IDS_YOUTUBE_STEP3_TEXT, IDS_YOUTUBE_STEP3_AGREE_NOTE, IDS_YOUTUBE_STEP3_TITLE};
    ColourStatics(statics, ARRAYSIZE(statics));
    BoldStatic(IDS_YOUTUBE_STEP3_TITLE);
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    // Comes after the default state so that the agree box has the last word.
    ApplyState();
    return TRUE;
}

void CYouTubeStep3::ApplyState()
{
    CQButton* box = Ctrl<CQButton>(IDC_YOUTUBE_STEP3_AGREE);
    m_pSheet->SetWizardState(box && box->GetCheck() ? YOUTUBE_STATE_TERMS_CONFIRMED : YOUTUBE_STATE_TERMS_OPEN);
}

void CYouTubeStep3::OnAgree()
{
    ApplyState();
}

void CYouTubeStep3::OnLink(UINT id)
{
    if (id == IDS_YOUTUBE_STEP3_RIGHTS_LINK)
        CYouTubeSheetDlg::OpenSitePage(m_hWnd, L"YouTubeRightsURL");
    else if (id == IDS_YOUTUBE_STEP3_TERMS_LINK)
        CYouTubeSheetDlg::OpenSitePage(m_hWnd, L"YouTubeTermsURL");
}

BOOL CYouTubeStep3::OnNext()
{
    CQButton* box = Ctrl<CQButton>(IDC_YOUTUBE_STEP3_AGREE);
    // A missing box counts as not agreed.
    if (!box || !box->GetCheck())
        return FALSE;
    m_pSheet->SetWizardState(YOUTUBE_STATE_READY);
    return TRUE;
}

BOOL CYouTubeStep3::OnBack()
{
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    return TRUE;
}
