// The main frame's commands that open other windows and documents, and the
// small services the other parts of the program ask of the frame.
#include <windows.h>
#include <shellapi.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/LanguageSwitch.h"
#include "Program/Common/PathAux.h"
#include "Program/Component/CountDown.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Dialogs/AboutDlg.h"
#include "Program/Dialogs/UpgradeDlg.h"
#include "Program/FileSharing/ShareList.h"
#include "Program/Library/FileItem.h"
#include "Program/Update/UpdateChecker.h"
#include "Reelcore/Include/ReelcoreProxies.h"

namespace
{
// The maker's pages that command 140 opens.
const WCHAR kHomePage[] = L"http://www.norvane.com/";
const WCHAR kStorePage[] = L"http://www.norvane.com/store/";

// Default target of g_pfnShellOpen. ShellExecuteExW returns nonzero on success, and the owner
// window is the parent for message boxes the shell may show while opening the file.
BOOL ShellOpen(HWND owner, LPCWSTR file)
{
    SHELLEXECUTEINFOW info = {sizeof(info)};
    info.hwnd = owner;
    info.lpVerb = L"Open";
    info.lpFile = file;
    info.lpParameters = L"";
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info);
}

// The readme, tutorial, store and help commands open their targets through this pointer, so
// SetShellOpen redirects them together. Passing NULL there puts ShellOpen back, so the pointer is
// never NULL when a command calls it.
CMainFrame::PFN_SHELL_OPEN g_pfnShellOpen = &ShellOpen;

// The count-down's pictures go to the engine's effect setting as the wrapper holds it at
// each picture (a re-created engine gives another one).
class CEngineOverlay : public ICountDownOverlay
{
public:
    explicit CEngineOverlay(CFxRecWrapper* wrapper) : m_pWrapper(wrapper) {}
    void EnableOverlayImage(BOOL enable) override
    {
        // The target is fetched at each call and never kept, so no stale pointer is used after the
        // engine is re-created. Without an engine, enabling is dropped silently and
        // SetOverlayImage reports E_FAIL.
        if (IWebCamEffectSettingProxy* s = __Target())
            s->EnableOverlayImage(enable ? 1 : 0);
    }
    HRESULT SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown) override
    {
        IWebCamEffectSettingProxy* s = __Target();
        return s ? s->SetOverlayImage(width, height, bits, topDown) : E_FAIL;
    }

private:
    IWebCamEffectSettingProxy* __Target() const { return m_pWrapper ? m_pWrapper->GetEffectSetting() : NULL; }
    CFxRecWrapper* m_pWrapper; // the frame's, outlives the count-down
};

// TRUE for folders as well as files, which OnTutorial relies on to test its target folder.
BOOL FileExists(LPCWSTR path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Busy while a modal window of a command is open in a standalone mode; clear at the end in every mode.
class CBusyScope
{
public:
    // The destructor clears the flag and does not restore an earlier value, so these scopes must
    // not nest: the inner one would end the busy state of the outer one.
    explicit CBusyScope(CMainFrame* frame) : m_pFrame(frame)
    {
        if (!IsIMMode(frame->m_eCurMode))
            frame->m_bBusy = TRUE;
    }
    ~CBusyScope() { m_pFrame->m_bBusy = FALSE; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    CMainFrame* m_pFrame;
};
} // namespace

void CMainFrame::SetShellOpen(PFN_SHELL_OPEN open)
{
    g_pfnShellOpen = open ? open : &ShellOpen;
}

// The dialog was built with a pointer to the update checker, so it is deleted before the checker
// is disposed of. Each pointer and handle is set to NULL afterwards, which makes a second call
// harmless.
void CMainFrame::__FreeCommandObjects()
{
    // The count-down goes with the capture objects.
    delete m_pUpgradeDlg;
    m_pUpgradeDlg = NULL;
    // A check that still runs ends on its own: the exit does not wait for the network.
    if (m_pUpdateChecker)
    {
        m_pUpdateChecker->Dispose();
        m_pUpdateChecker = NULL;
    }
    if (m_hPaintCache)
    {
        ::DeleteObject(m_hPaintCache);
        m_hPaintCache = NULL;
    }
}

// Returns TRUE when the action may go on. Actions 0 to 3 pick the message, and any other number is
// refused without one. A still-pin resolution refuses all four; a size beyond the recording bound
// refuses only 0 and 1. For example, action 2 at a still-pin size shows message 1275 with the
// bound as text, such as "640x480". With no setting sheet nothing in the range is refused.
BOOL CMainFrame::CheckResolutionForAction(int action, BOOL quiet)
{
    static const UINT kMessages[4] = {1274, 1277, 1275, 1276};
    if (action < 0 || action > 3)
        return FALSE;
    UINT cx = 640, cy = 480;
    if (m_pSettingSheet)
        m_pSettingSheet->GetRecordBound(&cx, &cy);
    CString size;
    size.Format(L"%dx%d", (int)cx, (int)cy);
    BOOL refused = m_pSettingSheet && m_pSettingSheet->IsStillPinResolution();
    if (!refused && action <= 1)
        refused = m_pSettingSheet && m_pSettingSheet->IsBeyondRecordingBound();
    if (refused && !quiet)
        __ShowMessageBox(kMessages[action], size);
    return !refused;
}

// Effects are locked only in a standalone mode, while recording, and only if the current record
// handler is the timer one. Callers show message 1265 themselves when this returns FALSE.
BOOL CMainFrame::IsEffectChangeAllowed() const
{
    if (IsIMMode(m_eCurMode) || !m_bRecording)
        return TRUE;
    CStandalone_Mode* mode = m_pStandAloneModeInstance;
    return !mode || mode->GetCurrentRecordHandler() != mode->GetTimerRecordHandler();
}

// Row 0 is refused, as are rows whose item is not a CFileItem. For an item of type 8 the path of
// its first slide is sent in place of its own path.
void CMainFrame::ShowShareItem(int index)
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    LPARAM data = 0;
    if (index == 0 || !view || !view->GetItemParam(index, &data) || !data)
        return;
    CFileItem* item = dynamic_cast<CFileItem*>((CLibItem*)data);
    if (!item)
        return;
    CString path;
    if (item->GetType() == 8)
        item->GetFirstSlidePath(path);
    else
        path = item->GetPath();
    if (m_pIMModeInstance)
        m_pIMModeInstance->SendFileSharingImage(&path);
    view->SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
    if (CListViewDecorator* chain = GetListDecorator(MAIN_LIST_FILESHARE))
        chain->ScrollToItem(index);
    if (m_pShareSlider)
    {
        int n = m_pShareList ? m_pShareList->GetCount() : view->GetItemCount() - 1;
        m_pShareSlider->SetRange(0, n > 0 ? n - 1 : 0, TRUE);
        m_pShareSlider->SetIndexThumbPos(index, TRUE);
        m_pShareSlider->SetSelPos(0, 0, index);
    }
    m_nAppliedList = MAIN_LIST_FILESHARE;
    m_nAppliedItem = index;
    m_nShownShareIndex = index;
}

// 0 stops the preview and paints the logo, 1 starts the preview, and other values do nothing. The
// redraw is forced at once, so the window is repainted before the call returns.
void CMainFrame::EnablePreview(int start)
{
    if (IsIMMode(m_eCurMode) || !m_pStandAloneModeInstance)
        return;
    if (start == 0)
    {
        m_pStandAloneModeInstance->StopPreview();
        m_pStandAloneModeInstance->PaintLogo();
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    else if (start == 1)
        m_pStandAloneModeInstance->StartPreview();
}

void CMainFrame::ApplySettings()
{
    if (!m_pSettingSheet || !m_pSettingSheet->IsCaptureDeviceSelected())
        return;
    // The three answers are read once, before the redraw and the branches below act on them. A
    // device change wins over a size change, because its handler reapplies the mode as well. If
    // neither is pending, the preview is simply restarted.
    BOOL deviceChange = m_pSettingSheet->IsDeviceChangePending();
    BOOL stillPin = m_pSettingSheet->IsStillPinResolution();
    BOOL sizeChanged = m_pSettingSheet->IsResolutionChanged();
    const BOOL standalone = !IsIMMode(m_eCurMode);
    if (deviceChange || (standalone && (stillPin || sizeChanged)))
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EnableCaptureButtons();
    if (!standalone)
        return;
    if (deviceChange)
        __OnSelectOtherCaptureDevice();
    else if (sizeChanged)
    {
        SuspendListImages();
        if (m_pFxRecWrapper)
            m_pFxRecWrapper->StopPreview();
        // Posted, not sent: the mode is reapplied only after this call has returned to the message
        // loop, with list images suspended and the preview stopped.
        PostMessage(WM_REAPPLY_MODE);
    }
    else if (m_pStandAloneModeInstance)
    {
        m_pStandAloneModeInstance->StartPreview();
        ITimeStampMakerProxy* stamp = m_pFxRecWrapper ? m_pFxRecWrapper->GetTimeStampMaker() : NULL;
        if (stamp && stamp->IsEnabled())
        {
            // Off and on again on the restarted preview.
            SendMessage(WM_COMMAND, 1023, 0);
            SendMessage(WM_COMMAND, 1023, 0);
        }
    }
    UpdateTimeStampButton();
    UpdateCountDownButton();
}

// A failure, or a missing standalone instance, leaves the current mode as it is. On success the
// time-stamp button is unchecked before the mode is reapplied.
void CMainFrame::__OnSelectOtherCaptureDevice()
{
    HRESULT r = m_pStandAloneModeInstance ? m_pStandAloneModeInstance->OnSelectOtherCaptureDevice() : E_FAIL;
    DUMP_MSG(L"CMainFrame::__OnSelectOtherCaptureDevice() : m_pStandAloneModeInstance->OnSelectOtherCaptureDevice() "
             L"return %x\n",
             (unsigned)r);
    if (FAILED(r))
        return;
    if (CQButton* stamp = GetButton(1023))
        stamp->SetCheck(0);
    SuspendListImages();
    PostMessage(WM_REAPPLY_MODE);
}

void CMainFrame::OnFullScreen()
{
    // The free-hand dialog hides and saves itself where its own part builds it.
    if (m_pStandAloneModeInstance)
        m_pStandAloneModeInstance->ShowFullscreenPreview();
}

// Only arms or disarms; nothing starts counting here. The overlay and the count-down are created
// at the first arming and kept when disarmed, so later toggles just flip the flag.
void CMainFrame::ToggleCountDown()
{
    if (m_bCountDownArmed)
    {
        m_bCountDownArmed = FALSE;
        return;
    }
    if (!m_pCountDown)
    {
        m_pCountDownOverlay = new CEngineOverlay(m_pFxRecWrapper);
        m_pCountDown = new CCountDown(this, m_pCountDownOverlay);
    }
    m_bCountDownArmed = TRUE;
}

void CMainFrame::OnSlideShowStopButton()
{
    if (CWnd* start = GetControl(1180))
        start->ShowWindow(SW_SHOW);
    if (CWnd* stop = GetControl(1181))
        stop->ShowWindow(SW_HIDE);
    if (m_nSlideShowTimer)
    {
        KillTimer(m_nSlideShowTimer);
        m_nSlideShowTimer = 0;
    }
}

void CMainFrame::OnReadme()
{
    // GetExeFolder is joined without a separator here and below, so its result must end in a
    // backslash, whereas GetWorkFolder gets one added in OnTutorial.
    CString path = GetExeFolder() + L"Language";
    AppendPath(path, GetReadmeFilePath());
    if (FileExists(path))
        g_pfnShellOpen(m_hWnd, path);
}

void CMainFrame::OnTutorial()
{
    CString folder = GetWorkFolder() + L"\\Tutorial\\";
    if (!FileExists(folder))
        CreateFolderPath(folder);
    CString source = GetTutorialProgramPath();
    CString target = folder + L"vistelle-tutorial.exe";
    if (!FileExists(source))
    {
        DUMP_MSG(L"Src %s doesn't exist\n", source.GetString());
        return;
    }
    FILETIME c1 = {}, a1 = {}, w1 = {}, c2 = {}, a2 = {}, w2 = {};
    GetFileTimes(source, &c1, &a1, &w1);
    GetFileTimes(target, &c2, &a2, &w2);
    BOOL copied = TRUE;
    // CopyFileW keeps the last-write time, so after one copy both times match and the next run
    // skips it. A source with another write time, older or newer, is copied over the target.
    if (::CompareFileTime(&w1, &w2) != 0)
        copied = ::CopyFileW(source, target, FALSE);
    if (copied)
    {
        CString tutorialFile = GetTutorialFilePath();
        if (FileExists(tutorialFile))
            ::CopyFileW(tutorialFile, folder + L"data.txt", FALSE);
    }
    // Reached after a failed copy too: the data file is then left alone and whatever program
    // stands in the folder is opened.
    g_pfnShellOpen(m_hWnd, target);
}

void CMainFrame::OnOffers()
{
    CBusyScope busy(this);
    if (!m_pUpdateChecker || !m_pUpdateChecker->IsCheckDone())
        return;
    // Created at first use by this method or by OnUpdateCheckDone, whichever comes first, then
    // reused until __FreeCommandObjects deletes it.
    if (!m_pUpgradeDlg)
        m_pUpgradeDlg = new CUpgradeDlg(m_pUpdateChecker, m_pAppLayout, this);
    m_pUpgradeDlg->DoModal();
}

void CMainFrame::OnStorePage()
{
    g_pfnShellOpen(m_hWnd, m_bStorePage ? kStorePage : kHomePage);
}

void CMainFrame::OnHelp()
{
    g_pfnShellOpen(m_hWnd, GetHelpFilePath());
}

void CMainFrame::OnSettings()
{
    if (m_bSwitching || !m_pSettingSheet || !m_pSettingSheet->HasCaptureDevice())
        return;
    INT_PTR result;
    {
        CBusyScope busy(this);
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
        {
            // The preview rectangle is in the frame's client coordinates. Mapping it as two points
            // to the NULL window turns both corners into screen coordinates for the anchor.
            RECT anchor = m_pStandAloneModeInstance->m_rcPreview;
            ::MapWindowPoints(m_hWnd, NULL, (POINT*)&anchor, 2);
            m_pSettingSheet->m_rcAnchor = anchor;
        }
        result = m_pSettingSheet->DoModal();
    }
    // The busy scope has ended by now, so the settings are applied with the flag clear. Any result
    // but IDOK changes nothing.
    if (result != IDOK)
        return;
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ApplySettings();
    SetSnapshotButtonMode(m_pSettingSheet->GetBurstCount() > 1 ? FALSE : TRUE);
}

void CMainFrame::OnAbout()
{
    BOOL offers = FALSE;
    {
        // The inner block ends the busy state before OnOffers opens a scope of its own. The early
        // return inside it runs the destructor too.
        CBusyScope busy(this);
        if (!m_pUpdateChecker || !m_pUpdateChecker->IsCheckDone())
            return;
        CAboutDlg about(m_pUpdateChecker, m_pLayout, m_pUpgradeDlg && m_pUpgradeDlg->HasOffers());
        offers = about.DoModal() == 217;
    }
    if (offers)
        OnOffers();
}

BOOL SetWaitCursor()
{
    ::SetCursor(::LoadCursorW(NULL, IDC_WAIT));
    return TRUE;
}

BOOL SetArrowCursor()
{
    ::SetCursor(::LoadCursorW(NULL, IDC_ARROW));
    return TRUE;
}

void ShowConvertFailMessage()
{
    CString text;
    text.LoadString(1480);
    ::MessageBoxW(NULL, text, GetAppTitle(), MB_OK);
}

CString GetTutorialProgramPath()
{
    return GetExeFolder() + L"Language\\vistelle-tutorial.exe";
}

BOOL IsAvatarPluginPresent()
{
    return FileExists(GetExeFolder() + L"ZVAvatar.dll");
}
