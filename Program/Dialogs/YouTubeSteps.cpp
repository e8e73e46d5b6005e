/*
 * Implements the upload wizard's pages: sign-in, details, terms and the upload itself, on top of a
 * shared base page. The base keeps Backspace inside edits and routes clicks on links to each
 * page's OnLink. The pages share state through the sheet: sign-in logs its service in, the details
 * page fills its text fields, and the upload page builds the request from both. Each page also
 * tells the sheet which wizard state applies, on creation or when the user moves on or back. The
 * upload runs on a worker thread whose reports reach the page through a proxy window and an
 * observer.
 */
#include "Program/Dialogs/YouTubeSteps.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"
#include "Program/Resource.h"
#include "Program/Sharing/SharingText.h"
#include "Program/Component/HyperLink.h"

#include <shellapi.h>

namespace {

// Finds the control's existing C++ object through MFC's permanent handle map. The result is NULL
// when the control is missing, has no such object or is of another class, so callers test it
// before use.
template <class T> T* Ctrl(CWnd* page, UINT id)
{
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(::GetDlgItem(page->GetSafeHwnd(), id)));
}

// Returns an empty string when the control is missing. FromHandle is enough here, as reading text
// needs no skinned control object.
CString ItemText(CWnd* page, UINT id)
{
    CString text;
    if (HWND h = ::GetDlgItem(page->GetSafeHwnd(), id))
        CWnd::FromHandle(h)->GetWindowText(text);
    return text;
}

// A captionId of 0 means the application title is used as the caption.
void Message(CWnd* page, UINT textId, UINT captionId = 0)
{
    CString text, caption;
    text.LoadString(textId);
    if (captionId)
        caption.LoadString(captionId);
    else
        caption = GetAppTitle();
    ::MessageBoxW(page->GetSafeHwnd(), text, caption, MB_OK);
}

// Converts to the active Windows code page, for the service's narrow-character login.
std::string Ansi(const CString& text)
{
    return Utf16ToMultiByteString(text, CP_ACP);
}

// The pages keep bare pointers to these arrays, so they must outlive the pages. Their lengths are
// repeated by hand in the constructors.
const UINT kStep1Edits[] = {IDC_YOUTUBE_STEP1_USER_EDIT, IDC_YOUTUBE_STEP1_PASSWORD_EDIT};
const UINT kStep2Edits[] = {IDC_YOUTUBE_STEP2_TITLE_EDIT, IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT,
                            IDC_YOUTUBE_STEP2_TAGS_EDIT};

} // namespace

// ---------------------------------------------------------------- common

BEGIN_MESSAGE_MAP(CYouTubeStep, CSkinPropertyPage)
    ON_MESSAGE(WM_SKINSTATIC_CLICKED, OnLinkClicked)
END_MESSAGE_MAP()

CYouTubeStep::CYouTubeStep(UINT id, LPCWSTR skin, CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CSkinPropertyPage(id, rootLayout, skin, sheet), m_pSheet(sheet), m_nDialogId(id), m_pEdits(NULL), m_nEdits(0)
{
}

// Also accepts a focused child window of a listed edit. Pages that list no edits keep a count of
// 0, so the loop is skipped and the answer is FALSE.
BOOL CYouTubeStep::IsEditWithFocus() const
{
    HWND focus = ::GetFocus();
    for (int i = 0; i < m_nEdits; ++i)
    {
        HWND edit = ::GetDlgItem(m_hWnd, m_pEdits[i]);
        if (edit && (focus == edit || ::IsChild(edit, focus)))
            return TRUE;
    }
    return FALSE;
}

// Returning FALSE without asking the base class lets the key go on to the edit by normal dispatch.
// All other messages take the base class's path.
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
    // Only direct children of this page are accepted, and their control ID selects the action in
    // the page's OnLink override.
    if (from && ::GetParent(from) == m_hWnd)
        OnLink((UINT)::GetDlgCtrlID(from));
    return 0;
}

// IDs without a skinned static behind them are skipped. Links are left out of the pages' lists
// because they get a colour of their own.
void CYouTubeStep::ColourStatics(const UINT* ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (CQStatic* s = Ctrl<CQStatic>(this, ids[i]))
            s->SetTextColor(*GetStaticTextColor());
}

void CYouTubeStep::BoldStatic(UINT id)
{
    if (CQStatic* s = Ctrl<CQStatic>(this, id))
        s->SetFont(GetBoldFont());
}

// ---------------------------------------------------------------- step 1: sign-in

BEGIN_MESSAGE_MAP(CYouTubeStep1, CYouTubeStep)
    ON_BN_CLICKED(IDC_YOUTUBE_STEP1_SIGN_IN, OnSignIn)
    ON_BN_CLICKED(IDC_YOUTUBE_STEP1_SIGN_UP, OnSignUp)
END_MESSAGE_MAP()

CYouTubeStep1::CYouTubeStep1(CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CYouTubeStep(401, L"skin_YouTubeStep1.xml", sheet, rootLayout)
{
    m_pEdits = kStep1Edits;
    // Must match the number of entries in kStep1Edits.
    m_nEdits = 2;
}

BOOL CYouTubeStep1::OnInitDialog()
{
    CYouTubeStep::OnInitDialog();
    if (CQButton* signUp = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP1_SIGN_UP))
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
        // A client height of 24 and a point size of 9 give (24 - 9) / 2 - 3 = 4 pixels down. A
        // height of 12 gives -2, which is raised to 0 so that the text never moves up.
        int down = ((client.bottom - client.top) - _wtoi(points)) / 2 - 3;
        ::OffsetRect(&rc, 1, down > 0 ? down : 0);
        ::SendMessageW(edit, EM_SETRECT, 0, (LPARAM)&rc);
    }
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP1_PASSWORD_EDIT))
    {
        ::SendMessageW(edit, EM_SETPASSWORDCHAR, L'*', 0);
        ::SetWindowTextW(edit, password);
    }
    BOOL remember = FALSE;
    // The key must be spelled exactly as in OnNext, which writes it, or the stored choice is no
    // longer found.
    GetPrefFlag(&remember, L"IsRemeberYouTubeInfo", FALSE);
    if (CQButton* box = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP1_REMEMBER))
        box->SetCheck(remember ? 1 : 0);
    for (UINT id : {IDS_YOUTUBE_STEP1_FORGOT_USER, IDS_YOUTUBE_STEP1_FORGOT_PASSWORD, IDS_YOUTUBE_STEP1_HELP})
        if (CQStatic* link = Ctrl<CQStatic>(this, id))
        {
            link->SetTextColor(0xDB3D15);
            link->ShowHanderCursor(TRUE);
        }
    m_pSheet->SetWizardState(YOUTUBE_STATE_FIRST);
    return TRUE;
}

BOOL CYouTubeStep1::__SignIn()
{
    // At most 259 characters of each entry are used for the login.
    CString user = ItemText(this, IDC_YOUTUBE_STEP1_USER_EDIT).Left(259);
    CString password = ItemText(this, IDC_YOUTUBE_STEP1_PASSWORD_EDIT).Left(259);
    m_pSheet->m_service.SetAppName("Vistelle");
    // The converted strings are temporaries that live until the end of this call, so the service
    // gets valid pointers only for its duration.
    if (m_pSheet->m_service.ClientLogin(Ansi(user).c_str(), Ansi(password).c_str()))
        return TRUE;
    Message(this, 424, 423);
    return FALSE;
}

void CYouTubeStep1::OnSignIn()
{
    // The result is not kept: a failure shows its message, and OnNext signs in again in either
    // case.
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
    // Nothing is stored until the login has succeeded, so a mistyped password does not replace a
    // remembered one.
    if (!__SignIn())
        return FALSE;
    CQButton* box = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP1_REMEMBER);
    BOOL remember = box && box->GetCheck();
    SetPrefFlag(remember, L"IsRemeberYouTubeInfo");
    // With the box unticked, empty strings overwrite whatever was remembered before.
    SetYouTubeUserName(remember ? ItemText(this, IDC_YOUTUBE_STEP1_USER_EDIT) : CString());
    SetYouTubePassword(remember ? ItemText(this, IDC_YOUTUBE_STEP1_PASSWORD_EDIT) : CString());
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    return TRUE;
}

// ---------------------------------------------------------------- step 2: details

CYouTubeStep2::CYouTubeStep2(CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CYouTubeStep(402, L"skin_YouTubeStep2.xml", sheet, rootLayout), m_nCategoryCount(0)
{
    m_pEdits = kStep2Edits;
    // Goes with the three entries of kStep2Edits; a larger number would make IsEditWithFocus read
    // past the array.
    m_nEdits = 3;
}

BOOL CYouTubeStep2::OnInitDialog()
{
    CYouTubeStep::OnInitDialog();
    if (CQButton* pub = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP2_PUBLIC))
        pub->SetCheck(1);
    if (CQButton* priv = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP2_PRIVATE))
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
        CString text = ItemText(this, IDS_YOUTUBE_STEP2_TAG);
        HDC dc = ::GetDC(label);
        // Measuring needs the font that the label draws with. The old font is put back before the
        // DC is released, since a font should not stay selected in a DC that is given up.
        HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessageW(label, WM_GETFONT, 0, 0));
        RECT need = rc;
        ::DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK);
        ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        // The measured height grows with each wrapped line: a label 13 high whose text needs 26
        // moves to the two-row place, while one line that fits changes nothing. Without a layout
        // the label stays where it is.
        if (need.bottom - need.top > rc.bottom - rc.top && m_skinLayout.m_pLayout)
        {
            m_skinLayout.m_pLayout->UpdateCtrlPos(L"IDS_YOUTUBE_STEP2_TAG", L"IDR_YOUTUBE_STEP2_TAG_2ROW");
            CRect two;
            if (m_skinLayout.m_pLayout->GetRectTag(L"IDR_YOUTUBE_STEP2_TAG_2ROW", two) >= 0)
                ::MoveWindow(label, two.left, two.top, two.Width(), two.Height(), TRUE);
        }
    }
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    // The limit holds for what the user types or pastes; text set by the program is not cut by it.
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
    CQComboBox* combo = Ctrl<CQComboBox>(this, IDC_YOUTUBE_STEP2_CATEGORY_COMBO);
    // Leaves early before touching the combo, so a failed fetch does not clear what it shows.
    // OnNext needs a matching category and will not advance while the list is empty.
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
    // Step 1 sets this state in its OnInitDialog, which runs only when its window is created, so
    // going back has to set it again.
    m_pSheet->SetWizardState(YOUTUBE_STATE_FIRST);
    return TRUE;
}

BOOL CYouTubeStep2::OnNext()
{
    CYouTubeSheetDlg* s = m_pSheet;
    s->m_strTitle = ItemText(this, IDC_YOUTUBE_STEP2_TITLE_EDIT);
    s->m_strDescription = ItemText(this, IDC_YOUTUBE_STEP2_DESCRIPTION_EDIT);
    s->m_strTags = ItemText(this, IDC_YOUTUBE_STEP2_TAGS_EDIT);
    CQButton* pub = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP2_PUBLIC);
    // Only a ticked public button makes the video public; a missing one means private.
    s->m_strPrivacy = pub && pub->GetCheck() ? L"public" : L"private";
    s->m_strCategory.Empty();
    if (CQComboBox* combo = Ctrl<CQComboBox>(this, IDC_YOUTUBE_STEP2_CATEGORY_COMBO))
    {
        int sel = combo->GetCurSel();
        CString label;
        if (sel >= 0)
            combo->GetLBText(sel, label);
        // Translates the visible label into the category key that the upload sends. No selection
        // leaves the label empty and so the category too, and of two equal labels the first in the
        // list is taken.
        for (const auto& c : s->m_service.GetCategories())
            if (!label.IsEmpty() && label == CString(c.second.c_str()))
            {
                s->m_strCategory = CString(c.first.c_str());
                break;
            }
    }
    // Trimming comes before the checks so that blanks alone do not pass as an entry. The trimmed
    // values stay in the sheet even if a check fails.
    s->m_strTitle.Trim();
    s->m_strDescription.Trim();
    s->m_strTags.Trim();
    s->m_strCategory.Trim();
    if (s->m_strTitle.IsEmpty() || s->m_strDescription.IsEmpty() || s->m_strTags.IsEmpty() ||
        s->m_strCategory.IsEmpty())
    {
        Message(this, 434);
        return FALSE;
    }
    // An empty tag field was caught above, so this refuses a single character such as "a" and puts
    // the focus back on the edit.
    if (s->m_strTags.GetLength() < 2)
    {
        Message(this, 435);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_YOUTUBE_STEP2_TAGS_EDIT));
        return FALSE;
    }
    s->SetWizardState(YOUTUBE_STATE_DEFAULT);
    // Reached only after all checks have passed, with the sheet's fields already filled.
    s->OnPageEvent(0, YOUTUBE_PAGE_EVENT_TERMS);
    return TRUE;
}

// ---------------------------------------------------------------- step 3: terms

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
    // Reads the control's own text before the joined version replaces it. A second run on the same
    // window would take the joined text as its start and add the rights and terms once more.
    CString own = ItemText(this, IDS_YOUTUBE_STEP3_TEXT), rights, terms, text;
    rights.LoadString(444);
    terms.LoadString(446);
    text.Format(L"%s\n\n%s\n\n%s", own.GetString(), rights.GetString(), terms.GetString());
    if (HWND s = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP3_TEXT))
        CWnd::FromHandle(s)->SetWindowTextW(text);
    for (UINT id : {IDS_YOUTUBE_STEP3_RIGHTS_LINK, IDS_YOUTUBE_STEP3_TERMS_LINK})
        if (CQStatic* link = Ctrl<CQStatic>(this, id))
        {
            link->SetTextColor(0xDB3D15);
            link->ShowHanderCursor(TRUE);
        }
    const UINT statics[] = {IDS_YOUTUBE_STEP3_TEXT, IDS_YOUTUBE_STEP3_AGREE_NOTE, IDS_YOUTUBE_STEP3_TITLE};
    ColourStatics(statics, ARRAYSIZE(statics));
    BoldStatic(IDS_YOUTUBE_STEP3_TITLE);
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    // Follows the default state on purpose: the agree box decides the state that the page starts
    // with.
    ApplyState();
    return TRUE;
}

void CYouTubeStep3::ApplyState()
{
    // A box that cannot be found is treated as unticked, which keeps the terms state open.
    CQButton* box = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP3_AGREE);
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
    CQButton* box = Ctrl<CQButton>(this, IDC_YOUTUBE_STEP3_AGREE);
    // Tests the box directly instead of relying on the wizard state, so the page cannot be left
    // forwards without agreement.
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

// ---------------------------------------------------------------- step 4: upload

CYouTubeStep4::CYouTubeStep4(CYouTubeSheetDlg* sheet, CTessary* rootLayout)
    : CYouTubeStep(404, L"skin_YouTubeStep4.xml", sheet, rootLayout), m_observer(this), m_bUploadAction(TRUE),
      m_pJob(NULL), m_pThread(NULL), m_pProxy(NULL), m_bCancel(FALSE), m_bSucceeded(FALSE)
{
}

CYouTubeStep4::~CYouTubeStep4()
{
    // The wizard cannot close during an upload; should the page go anyway, the worker is waited for.
    if (m_pThread)
    {
        // The observer's IsCancelled reports this flag. The wait that follows keeps the job and
        // the proxy alive until the worker has ended.
        m_bCancel = TRUE;
        m_pThread->Wait();
        delete m_pThread;
    }
    // The job holds pointers to the page's request and response and to the proxy's observer, so it
    // goes after the thread and before the proxy.
    delete m_pJob;
    if (m_pProxy)
    {
        m_pProxy->DestroyWindow();
        delete m_pProxy;
    }
}

void CYouTubeStep4::__Show(UINT id, BOOL show)
{
    if (HWND h = ::GetDlgItem(m_hWnd, id))
        ::ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

BOOL CYouTubeStep4::OnInitDialog()
{
    CYouTubeStep::OnInitDialog();
    BoldStatic(IDS_YOUTUBE_STEP4_TITLE);
    const UINT statics[] = {IDS_YOUTUBE_STEP4_TITLE, IDS_YOUTUBE_STEP4_PERCENT, IDS_YOUTUBE_STEP4_UPLOADING,
                            IDS_YOUTUBE_STEP4_DONE_MARK, IDS_YOUTUBE_STEP4_RESULT};
    ColourStatics(statics, ARRAYSIZE(statics));
    if (HWND p = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP4_PERCENT))
        CWnd::FromHandle(p)->SetWindowTextW(L"");
    // The six numbered controls stay hidden, while the last three are switched by OnUpload and
    // __OnComplete.
    for (UINT id : {IDS_YOUTUBE_STEP4_HIDDEN1, IDS_YOUTUBE_STEP4_HIDDEN2, IDS_YOUTUBE_STEP4_HIDDEN3,
                    IDS_YOUTUBE_STEP4_HIDDEN4, IDS_YOUTUBE_STEP4_HIDDEN5, IDS_YOUTUBE_STEP4_HIDDEN6,
                    IDS_YOUTUBE_STEP4_PERCENT, IDS_YOUTUBE_STEP4_DONE_MARK, IDS_YOUTUBE_STEP4_UPLOADING})
        __Show(id, FALSE);
    __Show(IDS_YOUTUBE_STEP4_RESULT, TRUE);
    if (CQStatic* link = Ctrl<CQStatic>(this, IDS_YOUTUBE_STEP4_RESULT_LINK))
    {
        link->SetTextColor(0x7F7F7F);
        link->ShowWindow(SW_SHOW);
        // Shown but disabled until __OnComplete sees a successful upload.
        link->EnableWindow(FALSE);
    }
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(this, IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetRange(0, 100, FALSE);
        bar->EnableWindow(FALSE);
        bar->EnableIndexThumb(FALSE);
        bar->EnableMagnifyThumb(FALSE);
        bar->EnableMarkInOutThumb(FALSE);
        bar->EnableMove(FALSE);
        // One selection, starting at 0, serves as the filled part of the bar; SetProgress moves
        // its end.
        bar->SetSelNum(1);
        bar->SetSelPos(0, 0, 0);
    }
    return TRUE;
}

BOOL CYouTubeStep4::OnBack()
{
    m_pSheet->SetWizardState(YOUTUBE_STATE_DEFAULT);
    return TRUE;
}

void CYouTubeStep4::RunNextAction()
{
    // Runs the upload once: OnUpload clears the flag, so later calls do nothing.
    if (m_bUploadAction)
        OnUpload();
}

void CYouTubeStep4::OnUpload()
{
    // Reset before the worker starts, or a stop request left from earlier would end the new upload
    // as well.
    m_bCancel = FALSE;
    // Set ahead of StartUpload, which may fail at once and call __OnComplete. Setting it
    // afterwards would replace the finished state with the uploading one.
    m_pSheet->SetWizardState(YOUTUBE_STATE_UPLOADING);
    __Show(IDS_YOUTUBE_STEP4_PERCENT, TRUE);
    __Show(IDS_YOUTUBE_STEP4_DONE_MARK, FALSE);
    __Show(IDS_YOUTUBE_STEP4_UPLOADING, TRUE);
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(this, IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetIndexThumbPos(0, TRUE);
        bar->EnableWindow(TRUE);
    }
    StartUpload();
    m_bUploadAction = FALSE;
}

void CYouTubeStep4::StartUpload()
{
    CYouTubeSheetDlg* s = m_pSheet;
    CString tags = s->m_strTags;
    tags.Trim();
    // Turns the space-separated tags into a comma-separated list, so "sea sun" is sent as
    // "sea,sun".
    tags.Replace(L" ", L",");
    // The comparison is case-sensitive, and any text other than "private" is sent as "public". The
    // details page stores only these two values.
    LPCWSTR privacy = s->m_strPrivacy.Compare(L"private") == 0 ? L"private" : L"public";
    // The service gets the video's details before its upload URL and form fields are read for the
    // request below.
    s->m_service.SetVideoInfo(s->m_strTitle, s->m_strDescription, tags, s->m_strCategory, privacy);
    m_pProxy = new CUploadProgressProxyWindow(&m_observer);
    m_pProxy->Create();
    // The mask drops two kinds of notice and leaves the other flags as they were. CObserverPart
    // handles progress, cancelling and completion, not these two.
    m_pProxy->SetFlags(m_pProxy->GetFlags() &
                       ~(CUploadProgressProxyWindow::kForwardSendingRequest |
                         CUploadProgressProxyWindow::kForwardRequestSent));
    // m_request outlives a single run, so without clearing it old fields and files would be sent
    // again.
    m_request.ClearFields();
    m_request.ClearFiles();
    m_request.SetUrl(s->m_service.GetUploadUrl());
    for (const auto& field : s->m_service.GetFieldCopy())
        m_request.AddField(field.first, field.second);
    m_request.AddFile(L"field_uploadfile", s->m_strVideoPath, L"application/octet-stream");
    // The job works on the page's own request and response, which therefore must not be changed or
    // destroyed while the thread runs.
    m_pJob = new CUploadJob(m_pProxy->GetObserver(), &m_request, &m_response);
    m_pThread = new CUploadThread(m_pJob, m_pProxy->GetObserver());
    if (!m_pThread->Start())
    {
        // Clearing the pointer keeps __OnComplete from waiting on a thread that never started.
        // That call still frees the proxy and the job and shows the result.
        delete m_pThread;
        m_pThread = NULL;
        __OnComplete(HResultFromLastError());
    }
}

// Divides as double, since whole numbers would give 0 until the end: 50 of 200 bytes gives 0.25,
// shown as 25%.
void CYouTubeStep4::CObserverPart::OnProgress(LPCWSTR, DWORD, DWORD, DWORD, DWORD allSent, DWORD allTotal, DWORD,
                                              DWORD)
{
    // An empty file is all sent from the start.
    m_pOwner->SetProgress(allTotal ? (double)allSent / (double)allTotal : 1.0);
}

void CYouTubeStep4::SetProgress(double fraction)
{
    // Rounds down, so 0.999 gives 99 and the display does not reach 100% early.
    int percent = (int)(fraction * 100.0);
    CString text;
    text.Format(L"%d%%", percent);
    if (HWND p = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP4_PERCENT))
        CWnd::FromHandle(p)->SetWindowTextW(text);
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(this, IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetIndexThumbPos(percent, TRUE);
        bar->SetSelPos(0, 0, percent);
    }
}

void CYouTubeStep4::__OnComplete(HRESULT hr)
{
    if (m_pThread)
    {
        // Waits for the worker to end before the objects it was given are freed. Clearing
        // m_pThread also makes IsUploading return FALSE before the finished state is set.
        m_pThread->Wait();
        delete m_pThread;
        m_pThread = NULL;
    }
    if (m_pProxy)
    {
        m_pProxy->DestroyWindow();
        delete m_pProxy;
        m_pProxy = NULL;
    }
    // Success needs a non-failing hr and status 200 or 201. A transfer that ran through but was
    // answered with 404 is a failure.
    m_bSucceeded = hr >= 0 && (m_response.dwHttpStatus == 200 || m_response.dwHttpStatus == 201);
    if (m_pJob)
    {
        // The body belongs to the job, so it is written out first. This happens whatever the
        // result was.
        WriteStringToFile(m_pJob->GetReplyBody(), m_pSheet->m_szReplyFile);
        delete m_pJob;
        m_pJob = NULL;
    }
    __Show(IDS_YOUTUBE_STEP4_PERCENT, FALSE);
    __Show(IDS_YOUTUBE_STEP4_UPLOADING, FALSE);
    __Show(IDS_YOUTUBE_STEP4_DONE_MARK, m_bSucceeded);
    // The bar is filled on failure as well; the done mark and the result text tell the two apart.
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(this, IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetIndexThumbPos(100, TRUE);
        bar->SetSelPos(0, 0, 100);
    }
    m_pSheet->SetWizardState(YOUTUBE_STATE_FINISHED);
    CString text;
    text.LoadString(m_bSucceeded ? 447 : 612);
    if (HWND r = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP4_RESULT))
        CWnd::FromHandle(r)->SetWindowTextW(text);
    // After a failure the link keeps the grey, disabled look from OnInitDialog.
    if (m_bSucceeded)
        if (CQStatic* link = Ctrl<CQStatic>(this, IDS_YOUTUBE_STEP4_RESULT_LINK))
        {
            link->SetTextColor(0xDB3D15);
            link->ShowHanderCursor(TRUE);
            link->ShowWindow(SW_SHOW);
            link->EnableWindow(TRUE);
        }
    __Show(IDS_YOUTUBE_STEP4_RESULT, TRUE);
}

void CYouTubeStep4::OnLink(UINT id)
{
    // Checks the result again, apart from the link's enabled state, so the address opens only
    // after a successful upload.
    if (id != IDS_YOUTUBE_STEP4_RESULT_LINK || !m_bSucceeded)
        return;
    CString address;
    address.LoadString(448);
    // An address that does not pass the check is dropped silently instead of being handed to the
    // shell.
    if (CHyperLink::IsOpenableURL(address))
        ::ShellExecuteW(m_hWnd, L"Open", address, NULL, NULL, SW_SHOWNORMAL);
}
