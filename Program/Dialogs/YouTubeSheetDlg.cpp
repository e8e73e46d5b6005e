/*
 * Runs a four-page upload wizard and holds what the pages share: the service object, the video
 * path, the descriptive texts and the reply file. Pages report where they are through
 * SetWizardState, which alone adjusts the three buttons and the system menu's Close. Button clicks
 * go to the base sheet's Next and Back or to OnCancel, while the last page does the upload. As
 * long as that upload runs, the wizard cannot be left.
 */
#include "Program/Dialogs/YouTubeSheetDlg.h"

#include <shellapi.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ButtonTextColors.h"
#include "Program/Component/HyperLink.h"
#include "Program/Dialogs/YouTubeStep1.h"
#include "Program/Dialogs/YouTubeStep2.h"
#include "Program/Dialogs/YouTubeStep3.h"
#include "Program/Dialogs/YouTubeStep4.h"
#include "Program/Resource.h"

#define IDD_YOUTUBE_SHEET 39

BEGIN_MESSAGE_MAP(CYouTubeSheetDlg, CQBasePropertySheet)
    ON_BN_CLICKED(IDC_YOUTUBE_NEXT, OnNextButton)
    ON_BN_CLICKED(IDC_YOUTUBE_CANCEL, OnCancelButton)
    ON_BN_CLICKED(IDC_YOUTUBE_BACK, OnBackButton)
END_MESSAGE_MAP()

CYouTubeSheetDlg::CYouTubeSheetDlg(LPCWSTR videoPath, CTessary* rootLayout, CWnd* parent, const RECT* view)
    : CQBasePropertySheet(parent, IDD_YOUTUBE_SHEET, rootLayout, L"skin_YouTubeDlg.xml", 0, 24, 60, FALSE, view),
      m_pBack(NULL), m_pNext(NULL), m_pCancel(NULL), m_bFinished(FALSE), m_strVideoPath(videoPath ? videoPath : L""),
      m_bButtonsReady(FALSE)
{
    m_bWizard = TRUE;
    m_service.SetAppName("Vistelle");
    // The sheet owns the four pages: they are created here, added in the order they appear, and
    // deleted by the destructor.
    m_pStep1 = new CYouTubeStep1(this, rootLayout);
    m_pStep2 = new CYouTubeStep2(this, rootLayout);
    m_pStep3 = new CYouTubeStep3(this, rootLayout);
    m_pStep4 = new CYouTubeStep4(this, rootLayout);
    AddPage(m_pStep1, 0);
    AddPage(m_pStep2, 0);
    AddPage(m_pStep3, 0);
    AddPage(m_pStep4, 0);
    CString reply = GetWorkFolder();
    // The folder is created first so that the reply file can be written into it. The copy below is
    // cut to MAX_PATH - 1 characters plus the terminator.
    CreateFolderPath(reply + L"\\");
    AppendPath(reply, L"YouTube.html");
    lstrcpynW(m_szReplyFile, reply, MAX_PATH);
}

CYouTubeSheetDlg::~CYouTubeSheetDlg()
{
    delete m_pStep4;
    delete m_pStep3;
    delete m_pStep2;
    delete m_pStep1;
}

BOOL CYouTubeSheetDlg::OnInitDialog()
{
    CQBasePropertySheet::OnInitDialog();
    CenterOnParent(m_pParentWnd);
    __LookUpButtons();
    return TRUE;
}

void CYouTubeSheetDlg::__LookUpButtons()
{
    // The first call wins. If a page has already set a state, the later call from OnInitDialog
    // returns here and does not reset the buttons to the default.
    if (m_bButtonsReady)
        return;
    // Set before SetWizardState is called below, which would otherwise call back into this method
    // without end.
    m_bButtonsReady = TRUE;
    m_pBack = dynamic_cast<CQButton*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_YOUTUBE_BACK)));
    m_pNext = dynamic_cast<CQButton*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_YOUTUBE_NEXT)));
    m_pCancel = dynamic_cast<CQButton*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_YOUTUBE_CANCEL)));
    TEXT_COLOR colours = GetSkinButtonTextColors();
    for (CQButton* b : {m_pBack, m_pNext, m_pCancel})
        if (b)
            b->SetTextColor(colours);
    SetWizardState(YOUTUBE_STATE_DEFAULT);
}

namespace {

void SetButton(CQButton* button, UINT textId)
{
    if (!button)
        return;
    CString text;
    text.LoadString(textId);
    button->SetWindowTextW(text);
    // One string serves as both caption and tooltip.
    button->SetTooltip(textId);
}

void AllowPage(CSkinPropertyPage* page, BOOL allow)
{
    page->m_bAllowOK = page->m_bAllowCancel = page->m_bAllowNext = page->m_bAllowBack = allow;
}

} // namespace

void CYouTubeSheetDlg::SetWizardState(int state)
{
    if (!m_bButtonsReady && m_hWnd)
        __LookUpButtons();
    // With FALSE, GetSystemMenu returns this window's own copy of the menu, so graying Close
    // affects no other window.
    HMENU menu = m_hWnd ? ::GetSystemMenu(m_hWnd, FALSE) : NULL;
    switch (state)
    {
    // The only state that restores all three buttons. The others change just what they name, so a
    // page that hid or disabled something depends on this one being set afterwards.
    case YOUTUBE_STATE_DEFAULT:
        for (CQButton* b : {m_pBack, m_pNext, m_pCancel})
            if (b)
            {
                b->ShowWindow(SW_SHOW);
                b->EnableWindow(TRUE);
            }
        SetButton(m_pBack, 411);
        SetButton(m_pNext, 414);
        SetButton(m_pCancel, 151);
        break;
    case YOUTUBE_STATE_FIRST:
        if (m_pBack)
            m_pBack->ShowWindow(SW_HIDE);
        break;
    case YOUTUBE_STATE_TERMS_OPEN:
        if (m_pNext)
            m_pNext->EnableWindow(FALSE);
        break;
    case YOUTUBE_STATE_TERMS_CONFIRMED:
        if (m_pNext)
            m_pNext->EnableWindow(TRUE);
        break;
    case YOUTUBE_STATE_READY:
        SetButton(m_pNext, 604);
        // Next starts the upload here, so it is enabled only if the video file exists at this
        // moment.
        if (m_pNext)
            m_pNext->EnableWindow(GetFileAttributesW(m_strVideoPath) != INVALID_FILE_ATTRIBUTES);
        SetButton(m_pCancel, 603);
        if (m_pCancel)
            m_pCancel->EnableWindow(FALSE);
        break;
    case YOUTUBE_STATE_UPLOADING:
        if (m_pBack)
            m_pBack->EnableWindow(FALSE);
        if (m_pNext)
            m_pNext->EnableWindow(FALSE);
        // Cancel stays: it stops the upload at its next chunk (the wizard itself cannot be left).
        if (m_pCancel)
            m_pCancel->EnableWindow(TRUE);
        // All four ways off the page are refused, and Close is grayed to match.
        AllowPage(m_pStep4, FALSE);
        if (menu)
            ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
        break;
    case YOUTUBE_STATE_FINISHED:
        m_bFinished = TRUE;
        if (m_pCancel)
            m_pCancel->EnableWindow(TRUE);
        // Everything is refused first and then OK and Cancel are allowed again, which leaves Next
        // and Back blocked after the upload.
        AllowPage(m_pStep4, FALSE);
        m_pStep4->m_bAllowOK = m_pStep4->m_bAllowCancel = TRUE;
        if (menu)
            ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        break;
    default:
        break;
    }
}

void CYouTubeSheetDlg::OnFinish()
{
    // On the last page Next does not close the sheet; step 4 decides what the click means at that
    // point.
    m_pStep4->RunNextAction();
}

void CYouTubeSheetDlg::OnCancel()
{
    // Nothing leaves the wizard while an upload runs.
    if (m_pStep4->IsUploading())
        return;
    CQBasePropertySheet::OnCancel();
}

void CYouTubeSheetDlg::OnPageEvent(LPARAM lParam, int event)
{
    // Once the upload has finished there is no step to return to or confirm, so OK and Back are
    // passed on as Cancel.
    if (m_bFinished && (event == PAGE_EVENT_OK || event == PAGE_EVENT_BACK))
        event = PAGE_EVENT_CANCEL;
    // This event belongs to this wizard and is not handed to the base class. Step 3 may not have a
    // window yet, in which case there is nothing to refresh.
    if (event == YOUTUBE_PAGE_EVENT_TERMS)
    {
        if (m_pStep3->IsWindow())
            m_pStep3->ApplyState();
        return;
    }
    CQBasePropertySheet::OnPageEvent(lParam, event);
}

void CYouTubeSheetDlg::OnNextButton()
{
    Next();
}

void CYouTubeSheetDlg::OnCancelButton()
{
    // During an upload the button only asks step 4 to stop, and the wizard stays open. OnCancel
    // would do nothing at all then.
    if (m_pStep4->IsUploading())
    {
        m_pStep4->RequestCancel();
        return;
    }
    OnCancel();
}

void CYouTubeSheetDlg::OnBackButton()
{
    Back();
}

CString CYouTubeSheetDlg::GetSitePage(LPCWSTR name)
{
    struct Page
    {
        LPCWSTR name, address;
    };
    static const Page kPages[] = {
        {L"YouTubeSignUpURL", L"http://www.youtube.com/signup"},
        {L"YouTubeForgotUserURL", L"http://www.youtube.com/forgot_username"},
        {L"YouTubeForgotPasswordURL", L"http://www.youtube.com/forgot"},
        {L"YouTubeHelpURL", L"http://www.youtube.com/t/help_center"},
        {L"YouTubeTermsURL", L"http://www.youtube.com/t/terms"},
        {L"YouTubeRightsURL", L"http://www.youtube.com/t/howto_copyright"},
    };
    // The name is also the preference key, so a stored setting can replace the built-in address.
    // The comparison is case-sensitive, and an unknown name gives an empty string.
    for (const Page& p : kPages)
        if (lstrcmpW(p.name, name) == 0)
        {
            CString value;
            GetPrefString(value, p.name, p.address);
            return value;
        }
    return CString();
}

void CYouTubeSheetDlg::OpenSitePage(HWND owner, LPCWSTR name)
{
    CString address = GetSitePage(name);
    // The address may come from a setting, so it is tested before it reaches the shell.
    if (CHyperLink::IsOpenableURL(address))
        ::ShellExecuteW(owner, L"Open", address, NULL, NULL, SW_SHOWNORMAL);
}
