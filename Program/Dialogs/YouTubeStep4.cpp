/*
 * Runs the upload page: it builds the request from the sheet's fields, sends it on a worker thread
 * and shows progress and result. RunNextAction leads through OnUpload to StartUpload, which
 * creates the proxy window, the job and the thread. The observer part passes progress to
 * SetProgress and the end of the run to __OnComplete, which frees those three objects again.
 * m_pThread doubles as the sign that an upload is running, and m_bCancel carries a stop request to
 * the observer.
 */
#include "Program/Dialogs/YouTubeStep4.h"

#include <shellapi.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Dialogs/YouTubeSheetDlg.h"
#include "Program/Resource.h"
#include "Program/Component/HyperLink.h"
#include "Program/Sharing/SharingText.h"


// m_bUploadAction starts TRUE so that the first RunNextAction uploads. The observer only stores
// the page pointer here, so it can be given this during construction.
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
        RequestCancel();
        m_pThread->Wait();
        delete m_pThread;
    }
    // Freed after the thread has ended, because the thread was given the job and the proxy's
    // observer.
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
    for (UINT id : {IDS_YOUTUBE_STEP4_HIDDEN1, IDS_YOUTUBE_STEP4_HIDDEN2, IDS_YOUTUBE_STEP4_HIDDEN3,
                    IDS_YOUTUBE_STEP4_HIDDEN4, IDS_YOUTUBE_STEP4_HIDDEN5, IDS_YOUTUBE_STEP4_HIDDEN6,
                    IDS_YOUTUBE_STEP4_PERCENT, IDS_YOUTUBE_STEP4_DONE_MARK, IDS_YOUTUBE_STEP4_UPLOADING})
        __Show(id, FALSE);
    __Show(IDS_YOUTUBE_STEP4_RESULT, TRUE);
    if (CQStatic* link = Ctrl<CQStatic>(IDS_YOUTUBE_STEP4_RESULT_LINK))
    {
        link->SetTextColor(0x7F7F7F);
        link->ShowWindow(SW_SHOW);
        link->EnableWindow(FALSE);
    }
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(IDC_YOUTUBE_STEP4_PROGRESS))
    {
        // The range matches the whole percent values that SetProgress passes on.
        bar->SetRange(0, 100, FALSE);
        bar->EnableWindow(FALSE);
        bar->EnableIndexThumb(FALSE);
        bar->EnableMagnifyThumb(FALSE);
        bar->EnableMarkInOutThumb(FALSE);
        bar->EnableMove(FALSE);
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

void CYouTubeStep4::RequestCancel()
{
    // The flag answers the observer's IsCancelled, while the job is also told directly. Without a
    // job only the flag is set, and OnUpload clears it before the next run.
    m_bCancel = TRUE;
    if (m_pJob)
        m_pJob->Cancel();
}

void CYouTubeStep4::RunNextAction()
{
    if (m_bUploadAction)
        OnUpload();
}

void CYouTubeStep4::OnUpload()
{
    m_bCancel = FALSE;
    // Has to come before StartUpload: if the thread cannot start, __OnComplete runs inside that
    // call and sets the finished state, which must not be overwritten.
    m_pSheet->SetWizardState(YOUTUBE_STATE_UPLOADING);
    __Show(IDS_YOUTUBE_STEP4_PERCENT, TRUE);
    __Show(IDS_YOUTUBE_STEP4_DONE_MARK, FALSE);
    __Show(IDS_YOUTUBE_STEP4_UPLOADING, TRUE);
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetIndexThumbPos(0, TRUE);
        bar->EnableWindow(TRUE);
    }
    StartUpload();
    // From here on RunNextAction does nothing, whether the upload succeeded or not.
    m_bUploadAction = FALSE;
}

void CYouTubeStep4::StartUpload()
{
    CYouTubeSheetDlg* s = m_pSheet;
    CString tags = s->m_strTags;
    tags.Trim();
    // Spaces separate the tags on the details page and commas in the request: "cat dog" becomes
    // "cat,dog".
    tags.Replace(L" ", L",");
    LPCWSTR privacy = s->m_strPrivacy.Compare(L"private") == 0 ? L"private" : L"public";
    s->m_service.SetVideoInfo(s->m_strTitle, s->m_strDescription, tags, s->m_strCategory, privacy);
    m_pProxy = new CUploadProgressProxyWindow(&m_observer);
    m_pProxy->Create();
    // Clears two bits and keeps the rest. The observer here overrides neither of the notices that
    // they forward.
    m_pProxy->SetFlags(m_pProxy->GetFlags() &
                       ~(CUploadProgressProxyWindow::kForwardSendingRequest |
                         CUploadProgressProxyWindow::kForwardRequestSent));
    // The request is a member of the page, so fields and files from an earlier run are removed
    // first.
    m_request.ClearFields();
    m_request.ClearFiles();
    m_request.SetUrl(s->m_service.GetUploadUrl());
    for (const auto& field : s->m_service.GetFieldCopy())
        m_request.AddField(field.first, field.second);
    m_request.AddFile(L"field_uploadfile", s->m_strVideoPath, L"application/octet-stream");
    m_pJob = new CUploadJob(m_pProxy->GetObserver(), &m_request, &m_response);
    m_pThread = new CUploadThread(m_pJob, m_pProxy->GetObserver());
    if (!m_pThread->Start())
    {
        // The thread never ran, so it is removed here and __OnComplete skips its wait. The proxy
        // and the job are still freed there.
        delete m_pThread;
        m_pThread = NULL;
        __OnComplete(HResultFromLastError());
    }
}

void CYouTubeStep4::CObserverPart::OnProgress(LPCWSTR, DWORD, DWORD, DWORD, DWORD allSent, DWORD allTotal, DWORD,
                                              DWORD)
{
    // An empty file is all sent from the start.
    m_pOwner->SetProgress(allTotal ? (double)allSent / (double)allTotal : 1.0);
}

void CYouTubeStep4::SetProgress(double fraction)
{
    // The cast cuts off the fraction, so 0.999 shows as 99% and 100% appears only when everything
    // is sent.
    int percent = (int)(fraction * 100.0);
    CString text;
    text.Format(L"%d%%", percent);
    if (HWND p = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP4_PERCENT))
        CWnd::FromHandle(p)->SetWindowTextW(text);
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetIndexThumbPos(percent, TRUE);
        bar->SetSelPos(0, 0, percent);
    }
}

void CYouTubeStep4::__OnComplete(HRESULT hr)
{
    if (m_pThread)
    {
        // The worker must be gone before the proxy and the job are deleted, as it was given
        // pointers to both.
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
    // Both the transfer and the server's answer must be good: a completed transfer answered with
    // 404 counts as failed.
    m_bSucceeded = hr >= 0 && (m_response.dwHttpStatus == 200 || m_response.dwHttpStatus == 201);
    if (m_pJob)
    {
        // The reply is saved for failed uploads too, and before the job that holds it is deleted.
        WriteStringToFile(m_pJob->GetReplyBody(), m_pSheet->m_szReplyFile);
        delete m_pJob;
        m_pJob = NULL;
    }
    __Show(IDS_YOUTUBE_STEP4_PERCENT, FALSE);
    __Show(IDS_YOUTUBE_STEP4_UPLOADING, FALSE);
    __Show(IDS_YOUTUBE_STEP4_DONE_MARK, m_bSucceeded);
    if (CQSelectSlider* bar = Ctrl<CQSelectSlider>(IDC_YOUTUBE_STEP4_PROGRESS))
    {
        bar->SetIndexThumbPos(100, TRUE);
        bar->SetSelPos(0, 0, 100);
    }
    m_pSheet->SetWizardState(YOUTUBE_STATE_FINISHED);
    CString text;
    text.LoadString(m_bSucceeded ? 447 : 612);
    if (HWND r = ::GetDlgItem(m_hWnd, IDS_YOUTUBE_STEP4_RESULT))
        CWnd::FromHandle(r)->SetWindowTextW(text);
    if (m_bSucceeded)
        if (CQStatic* link = Ctrl<CQStatic>(IDS_YOUTUBE_STEP4_RESULT_LINK))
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
    // The link does nothing until an upload has succeeded.
    if (id != IDS_YOUTUBE_STEP4_RESULT_LINK || !m_bSucceeded)
        return;
    CString address;
    address.LoadString(448);
    if (CHyperLink::IsOpenableURL(address))
        ::ShellExecuteW(m_hWnd, L"Open", address, NULL, NULL, SW_SHOWNORMAL);
}
