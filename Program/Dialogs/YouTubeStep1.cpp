/*
 * The sign-in page. It fills in the remembered name and password, and both the Sign in button and
 * Next log in through the sheet's service. Only Next goes further: after a successful login it
 * stores or clears the remembered details and lets the wizard move on.
 */
#include "Program/Dialogs/YouTubeStep1.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"
#include "Program/Resource.h"
#include "Program/Sharing/SharingText.h"

namespace {

// The base class keeps a pointer to this array, so it must outlive the page; m_nEdits has to match
// its length.
const UINT kStep1Edits[] = {IDC_YOUTUBE_STEP1_USER_EDIT, IDC_YOUTUBE_STEP1_PASSWORD_EDIT};

std::string Ansi(const CString& text)
{
    return Utf16ToMultiByteString(text, CP_ACP);
}

} // namespace


BEGIN_MESSAGE_MAP(CYouTubeStep1, CYouTubeStep)
    ON_BN_CLICKED(IDC_YOUTUBE_STEP1_SIGN_IN, OnSignIn)
    ON_BN_CLICKED(IDC_YOUTUBE_STEP1_SIGN_UP, OnSignUp)
END_MESSAGE_MAP()

CYouTubeStep1::CYouTubeStep1(CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CYouTubeStep(401, L"skin_YouTubeStep1.xml", sheet, rootLayout)
{
    m_pEdits = kStep1Edits;
    m_nEdits = 2;
}

BOOL CYouTubeStep1::OnInitDialog()
{
    CYouTubeStep::OnInitDialog();
    if (CQButton* signUp = Ctrl<CQButton>(IDC_YOUTUBE_STEP1_SIGN_UP))
    {
        CString text;
        text.LoadString(422);
        signUp->SetWindowTextW(text);
    }
    BoldStatic(IDS_YOUTUBE_STEP1_TITLE);
    const UINT statics[] = {IDS_YOUTUBE_STEP1_TITLE, IDS_YOUTUBE_STEP1_USER, IDS_YOUTUBE_STEP1_PASSWORD,
                            IDS_YOUTUBE_STEP1_NOTE1, IDS_YOUTUBE_STEP1_NOTE2, IDS_YOUTUBE_STEP1_REMEMBER};
    ColourStatics(statics, ARRAYSIZE(statics));
    CString user, password;
    GetYouTubeUserName(user);
    GetYouTubePassword(password);
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP1_USER_EDIT))
    {
        ::SetWindowTextW(edit, user);
        // The text centred in the edit's height (string 130 is the UI font's point size).
        RECT rc;
        ::SendMessageW(edit, EM_GETRECT, 0, (LPARAM)&rc);
        RECT client;
        ::GetClientRect(edit, &client);
        CString points;
        points.LoadString(130);
        // Half the free height, less 3 pixels. With a client height of 24 and a point size of 9
        // this is 15 / 2 = 7, then 4. A result below zero is replaced by 0, so the text is never
        // moved up.
        int down = ((client.bottom - client.top) - _wtoi(points)) / 2 - 3;
        ::OffsetRect(&rc, 1, down > 0 ? down : 0);
        ::SendMessageW(edit, EM_SETRECT, 0, (LPARAM)&rc);
    }
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP1_PASSWORD_EDIT))
    {
        ::SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
        ::SetWindowTextW(edit, password);
    }
    if (CQStatic* note = Ctrl<CQStatic>(IDS_YOUTUBE_STEP1_REMEMBER))
        note->EnableVCenter(TRUE);
    BOOL remember = FALSE;
    GetPrefFlag(&remember, L"IsRemeberYouTubeInfo", FALSE);
    if (CQButton* box = Ctrl<CQButton>(IDC_YOUTUBE_STEP1_REMEMBER))
        box->SetCheck(remember ? 1 : 0);
    // These three statics act as links, and OnLink handles the same three ids.
    for (UINT id : {IDS_YOUTUBE_STEP1_FORGOT_USER, IDS_YOUTUBE_STEP1_FORGOT_PASSWORD, IDS_YOUTUBE_STEP1_HELP})
        if (CQStatic* link = Ctrl<CQStatic>(id))
        {
            link->SetTextColor(0xDB3D15);
            link->ShowHanderCursor(TRUE);
        }
    // Hides Back, as there is no earlier step. It comes after the base initialisation so that the
    // page is ready when the sheet changes its buttons.
    m_pSheet->SetWizardState(YOUTUBE_STATE_FIRST);
    return TRUE;
}

BOOL CYouTubeStep1::__SignIn()
{
    // Name and password are cut to 259 characters before they are converted to the ANSI code page
    // for the service.
    CString user = ItemText(IDC_YOUTUBE_STEP1_USER_EDIT).Left(259);
    CString password = ItemText(IDC_YOUTUBE_STEP1_PASSWORD_EDIT).Left(259);
    m_pSheet->m_service.SetAppName("Vistelle");
    if (m_pSheet->m_service.ClientLogin(Ansi(user).c_str(), Ansi(password).c_str()))
        return TRUE;
    // The failure is reported here, so callers need only look at the result.
    Message(424, 423);
    return FALSE;
}

void CYouTubeStep1::OnSignIn()
{
    // The result is not needed: the page stays either way, and a failure has already been shown.
    __SignIn();
}

void CYouTubeStep1::OnSignUp()
{
    CYouTubeSheetDlg::OpenSitePage(m_hWnd, L"YouTubeSignUpURL");
}

void CYouTubeStep1::OnLink(UINT id)
{
    if (id == IDS_YOUTUBE_STEP1_FORGOT_USER)
        CYouTubeSheetDlg::OpenSitePage(m_hWnd, L"YouTubeForgotUserURL");
    else if (id == IDS_YOUTUBE_STEP1_FORGOT_PASSWORD)
        CYouTubeSheetDlg::OpenSitePage(m_hWnd, L"YouTubeForgotPasswordURL");
    else if (id == IDS_YOUTUBE_STEP1_HELP)
        CYouTubeSheetDlg::OpenSitePage(m_hWnd, L"YouTubeHelpURL");
}

BOOL CYouTubeStep1::OnNext()
{
    // FALSE keeps the wizard on this page, and nothing is stored. The login is made again even if
    // the Sign in button has already succeeded.
    if (!__SignIn())
        return FALSE;
    CQButton* box = Ctrl<CQButton>(IDC_YOUTUBE_STEP1_REMEMBER);
    BOOL remember = box && box->GetCheck();
    SetPrefFlag(remember, L"IsRemeberYouTubeInfo");
    // With the box clear or missing, empty strings replace whatever name and password were stored
    // before.
    SetYouTubeUserName(remember ? ItemText(IDC_YOUTUBE_STEP1_USER_EDIT) : CString());
    SetYouTubePassword(remember ? ItemText(IDC_YOUTUBE_STEP1_PASSWORD_EDIT) : CString());
    // Brings back the Back button that OnInitDialog hid, ready for the second step.
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    return TRUE;
}
