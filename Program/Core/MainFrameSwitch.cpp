// Mode switching and the posted UI update steps of the main frame.
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Component/IMLayoutBuilder.h"
#include "Program/Component/LayoutDirector.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/StandaloneLayoutBuilder.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Library/EffectDecoder.h"
#include "Program/Update/UpdateChecker.h"

namespace
{
// The most messages one PumpMessages dispatches.
const int kPumpMessagesBound = 256;

// The caller owns the returned builder and deletes it once CLayoutDirector::BuildLayout has run. A
// mode without a case of its own, MODE_NONE included, falls to the 320x240 standalone layout, so
// the result can be used without a check.
CLayoutBuilder* MakeBuilder(int mode, CMainFrame* frame, CTessary* layout)
{
    switch (mode)
    {
    case MODE_IM_2ROW:
        return new CIMLayout2Row(frame, layout);
    case MODE_IM_3ROW:
        return new CIMLayout3Row(frame, layout);
    case MODE_IM_2ROW_SCROLL:
        return new CIMLayout2RowScroll(frame, layout);
    case MODE_IM_3ROW_SCROLL:
        return new CIMLayout3RowScroll(frame, layout);
    case MODE_STANDALONE_640x480:
        return new CStandaloneLayout640x480(frame, layout);
    default:
        return new CStandaloneLayout320x240(frame, layout);
    }
}
} // namespace

// Run after each layout build, because the builder may have resized the window. OnPaint compares
// m_rcFrame with the rectangle of its cached picture, so a new size here also makes the next paint
// compose the view again.
void CMainFrame::__RefreshFrameLayout()
{
    // The layout rectangle follows the window the builder sized.
    if (IsWindow())
        GetClientRect(&m_rcFrame);
    if (m_pLayout)
    {
        // The layout gets the rectangle both as a CRect and as four floats. All are local copies,
        // so nothing RefreshLayout writes through the pointers reaches m_rcFrame.
        CRect view(m_rcFrame);
        float x = (float)view.left, y = (float)view.top, w = (float)view.Width(), h = (float)view.Height();
        m_pLayout->RefreshLayout(&view, &x, &y, &w, &h, TRUE);
        if (m_pQuillon)
            m_pQuillon->MoveCtrl(view, m_nViewIndex, FALSE);
    }
}

// Both flags have to drop: while either is set, OnChangeMode parks new requests on its timer. This
// does not release LockWindowUpdate, so a caller that may hold the lock releases it first.
void CMainFrame::__EndAbort()
{
    m_bSwitching = FALSE;
    EnableCategoryButtons();
    m_bSwitchAbort = FALSE;
}

// Runs the first stage of a switch and returns 1 for nothing to do, 2 for a layout built and 3 for
// an abort. After a 2 the switch is still under way: WM_UI_DEPENDENT_UPDATE refreshes the
// controls, the first paint after it posts WM_UI_INDEPENDENT_UPDATE, and the last of those steps
// clears m_bSwitching. infoPath is used for IM modes alone.
int CMainFrame::SwitchMode(int mode, LPCWSTR infoPath)
{
    if (m_bSwitchAbort)
    {
        __EndAbort();
        return 3;
    }
    DUMP_MSG(L"Start Switch to mode :%d\n", mode);
    StopCurrentMode();
    // Effects are already stopped when this returns 1. An IM mode asked for again is not caught
    // here and gets its layout rebuilt.
    if (mode == m_eCurMode && !IsIMMode(mode))
        return 1;
    ReleaseFreeHandTarget();
    // From here OnHotKey refuses keys and OnChangeMode queues requests, until the last UI step or
    // an abort clears the flag.
    m_bSwitching = TRUE;
    DisableCategoryButtons();
    // A window hidden in the tray comes back before drawing is locked, since RestoreWindow
    // repaints at once.
    if (m_pTrayIcon && m_pTrayIcon->IsAdded())
        RestoreWindow();
    SuspendListImages();
    // m_eCurMode still names the mode being left, so this stops the old preview before its layout
    // is replaced.
    if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
        m_pStandAloneModeInstance->StopPreview();
    ::LockWindowUpdate(m_hWnd);

    CLayoutDirector director(this);
    int result = 0;
    if (IsIMMode(mode))
    {
        m_eCurMode = mode;
        CLayoutBuilder* builder = MakeBuilder(mode, this, m_pLayout);
        result = director.BuildLayout(builder, infoPath);
        delete builder;
        if (result == LAYOUT_BUILD_INIT_FAILED)
        {
            // No virtual camera to steer: the program runs standalone.
            ::LockWindowUpdate(NULL);
            // The nested call starts from a clean state: MODE_NONE gets it past the same-mode test
            // and makes it put the setting sheet into standalone mode. It goes no deeper, because
            // the standalone branch does not call SwitchMode.
            m_bSwitching = FALSE;
            delete m_pIMModeInstance;
            m_pIMModeInstance = NULL;
            m_eCurMode = MODE_NONE;
            return SwitchMode(MODE_STANDALONE_320x240, NULL);
        }
    }
    else
    {
        // Going from one standalone size to the other skips this, as the sheet is in standalone
        // mode by then.
        if ((IsIMMode(m_eCurMode) || m_eCurMode == MODE_NONE) && m_pSettingSheet)
            m_pSettingSheet->SetStandaloneMode(m_pFxRecWrapper, TRUE, 0);
        // The IM mode object goes with the IM layout: its channels close here.
        delete m_pIMModeInstance;
        m_pIMModeInstance = NULL;
        UpdateTimeStampButton();
        UpdateCountDownButton();
        SIZE size = __CaptureSize();
        // A width under 320 has no layout, so 160x120 becomes 320x240. The size is read back from
        // the sheet, so that the layout follows what the sheet really holds.
        if (m_pSettingSheet && size.cx < 320)
        {
            SIZE fallback = {320, 240};
            m_pSettingSheet->SetResolution(fallback);
            size = __CaptureSize();
        }
        // The capture size decides the layout, not the mode asked for. A request for one
        // standalone mode can therefore end in the other.
        m_eCurMode = CStandalone_Mode::GetPreviewLayoutMode(size.cx, size.cy);
        CLayoutBuilder* builder = MakeBuilder(m_eCurMode, this, m_pLayout);
        result = director.BuildLayout(builder, NULL);
        delete builder;
        if (result == LAYOUT_BUILD_ABORTED)
        {
            ::LockWindowUpdate(NULL);
            return 3;
        }
    }
    __RefreshFrameLayout();
    // An abort can be raised while the layout is being built. The window lock goes first, then the
    // flags.
    if (m_bSwitchAbort)
    {
        ::LockWindowUpdate(NULL);
        __EndAbort();
        return 3;
    }
    // Posted, so it runs after this call has returned to the message loop. Drawing stays locked
    // until OnUIDependentUpdate releases it.
    PostMessage(WM_UI_DEPENDENT_UPDATE);
    return 2;
}

// Ends effects, avatar and free-hand drawing of the mode in m_eCurMode but leaves the mode itself
// in place; F5 uses it for just that. Without a selected capture device it does nothing.
void CMainFrame::StopCurrentMode()
{
    if (!m_pSettingSheet || !m_pSettingSheet->IsCaptureDeviceSelected())
        return;
    if (IsIMMode(m_eCurMode))
    {
        StopSlideShow();
        if (m_pIMModeInstance)
        {
            m_pIMModeInstance->ClearAllEffects(-1);
            m_pIMModeInstance->StopAvatar();
            m_pIMModeInstance->EnableFileSharing(FALSE);
            m_pIMModeInstance->ClearDrawing();
            m_pIMModeInstance->EnableFreeHand(FALSE);
        }
    }
    else
    {
        if (m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->RemoveEffect(-1);
        if (m_pFxRecWrapper)
        {
            m_pFxRecWrapper->StopAvatar();
            m_pFxRecWrapper->ClearFreeHand();
            m_pFxRecWrapper->EnableFreeHandDraw(FALSE);
        }
    }
    // SwitchMode calls this before it raises m_bSwitching, so a normal switch stops the duration
    // timer as well.
    if (!m_bSwitching)
        KillTimer(TIMER_ID_EFFECT_DURATION);
}

// Undone in stages: UI steps 1 and 4 clear the first two flags, OnIMRelayoutDone clears all three,
// and each of them restarts the thumbnail timer.
void CMainFrame::SuspendListImages()
{
    m_bSuspendImages[0] = m_bSuspendImages[1] = m_bSuspendImages[2] = TRUE;
    __DropListImages();
    StopThumbnailTimer();
}

// Can be called again at no cost: a running timer is kept and its id returned. A changed rate
// therefore takes effect after StopThumbnailTimer. Returns 0 when the preference turns previews
// off.
UINT CMainFrame::StartThumbnailTimer()
{
    if (m_nThumbnailTimer)
        return (UINT)m_nThumbnailTimer;
    DWORD rate = 10;
    GetPrefDword(&rate, L"InstantPreviewRate", 10);
    if (rate == 0)
        return 0;
    // The rate is in pictures per second: 10 gives 100 ms, 15 gives 66 ms by integer division. The
    // zero test above also guards this division.
    m_nThumbnailTimer = SetTimer(TIMER_ID_THUMBNAIL_PREVIEW, 1000 / rate);
    return (UINT)m_nThumbnailTimer;
}

void CMainFrame::StopThumbnailTimer()
{
    if (m_nThumbnailTimer)
    {
        KillTimer(TIMER_ID_THUMBNAIL_PREVIEW);
        m_nThumbnailTimer = 0;
    }
}

SIZE CMainFrame::__CaptureSize() const
{
    SIZE size = {320, 240};
    if (m_pSettingSheet)
        m_pSettingSheet->GetResolution(&size);
    return size;
}

// Tells OnChangeMode whether a standalone request would change anything. It must pick the layout
// by the same rule as SwitchMode, including the 320x240 fallback, but it leaves the setting sheet
// untouched.
BOOL CMainFrame::__IsStandaloneLayoutCurrent() const
{
    if (m_eCurMode != MODE_STANDALONE_320x240 && m_eCurMode != MODE_STANDALONE_640x480)
        return FALSE;
    if (!m_pStandAloneModeInstance)
        return FALSE;
    SIZE size = __CaptureSize();
    if (size.cx < 320)
        size = {320, 240};
    return CStandalone_Mode::GetPreviewLayoutMode(size.cx, size.cy) == m_eCurMode;
}

// The mode travels in LPARAM. A request either waits, finds the wanted layout in place, or goes to
// SwitchMode.
LRESULT CMainFrame::OnChangeMode(WPARAM, LPARAM target)
{
    DUMP_MSG(L"WM_CHANGE_MODE\n");
    if (CQButton* b = GetButton(1023))
        b->SetCheck(0);
    if (m_pSettingSheet)
        m_pSettingSheet->EnableAllPages();
    int mode = (int)target;
    if (m_bSwitchAbort || m_bSwitching)
    {
        // A switch runs: the request waits for it on timer 4.
        DUMP_MSG(L"WM_CHANGE_MODE waiting for mode:%d\n", mode);
        // One request waits at a time and the newest wins: a second one replaces m_nPendingMode
        // and starts the 100 ms afresh.
        if (m_nWaitTimer)
        {
            KillTimer(TIMER_ID_WAIT_UI_SWITCH_ABORT);
            DUMP_MSG(L"kill waiting mode:%d\n", m_nPendingMode);
        }
        m_nPendingMode = mode;
        m_nWaitTimer = SetTimer(TIMER_ID_WAIT_UI_SWITCH_ABORT, 100);
        return 0;
    }
    // The request now being served supersedes any waiting one, so the timer must not fire for it
    // later.
    if (m_nWaitTimer)
    {
        KillTimer(TIMER_ID_WAIT_UI_SWITCH_ABORT);
        m_nWaitTimer = 0;
    }
    m_nPendingMode = MODE_NONE;
    if (IsIMMode(mode))
    {
        DUMP_MSG(L"IM Mode : %s\n", m_strIMInfoPath.GetString());
        SwitchMode(mode, m_strIMInfoPath);
    }
    else
    {
        DUMP_MSG(L"Standalone Mode\n");
        // Standalone already, in the layout the capture size picks: there is nothing to switch,
        // and re-initialising the engine would leave the preview stopped (or bring it back at
        // the camera's own size).
        if (__IsStandaloneLayoutCurrent())
            return 0;
        // The engine is reinitialised and its saved device chosen before SwitchMode builds the
        // layout.
        if (m_pFxRecWrapper)
        {
            m_pFxRecWrapper->Reinitialize(TRUE);
            m_pFxRecWrapper->SelectSavedDevice();
        }
        SwitchMode(mode, NULL);
    }
    return 0;
}

// Second stage of a switch, reached once the layout stands. It ends the drawing lock, refreshes
// the buttons and lists that depend on the mode, and sets up the stepwise rest.
LRESULT CMainFrame::OnUIDependentUpdate(WPARAM, LPARAM)
{
    DUMP_MSG(L"WM_UI_DEPENDENT_UPDATE \n");
    if (m_bSwitchAbort)
    {
        ::LockWindowUpdate(NULL);
        __EndAbort();
        return 0;
    }
    const UINT on[] = {303, 1020, 135, 301, 302};
    __EnableButtons(on, sizeof(on) / sizeof(on[0]), TRUE);
    ::LockWindowUpdate(NULL);
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
    DisableCaptureButtonsKeepSettings();
    __InitVantrel(TRUE);
    __InitAvatars(TRUE);
    __CreateShareList();
    // WS_CLIPSIBLINGS keeps overlapping child windows from painting over one another. It is OR-ed
    // in, so each child keeps its other styles.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SetWindowLongPtrW(child, GWL_STYLE, ::GetWindowLongPtrW(child, GWL_STYLE) | WS_CLIPSIBLINGS);
    // Both values must be set before the redraw below: RDW_UPDATENOW runs OnPaint inside the call,
    // and OnPaint posts the first independent step when it finds the flag.
    m_nUIStep = 1;
    m_bFirstPaintPending = TRUE;
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DUMP_MSG(L"Finish UI dependant switching to mode=%d\n", m_eCurMode);
    return 0;
}

// Third stage, one step per message. Steps 1 to 4 post the next one, so the message loop turns in
// between; an abort breaks the chain by not posting.
LRESULT CMainFrame::OnUIIndependentUpdate(WPARAM, LPARAM)
{
    DUMP_MSG(L"WM_UI_INDEPENDENT_UPDATE step:%d\n", m_nUIStep);
    if (m_bSwitchAbort)
    {
        __EndAbort();
        return 0;
    }
    switch (m_nUIStep)
    {
    case 1:
        m_bSuspendImages[0] = m_bSuspendImages[1] = FALSE;
        StartThumbnailTimer();
        __ResetEffectListCtrl();
        break;
    case 2:
        // The preview starts with a device selected and neither resume data nor a mode remembered
        // from a disconnect pending.
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance && m_pSettingSheet &&
            m_pSettingSheet->IsCaptureDeviceSelected() && !m_pResumeInfo && m_nModeAtDisconnect == MODE_NONE)
        {
            DUMP_MSG(L"WM_UI_INDEPENDENT_UPDATE call StartPreview\n");
            // The preview window stays hidden while the engine starts, and ShowPreview brings it
            // up after the pump.
            if (HWND preview = m_pStandAloneModeInstance->GetPreviewWindow())
                ::ShowWindow(preview, SW_HIDE);
            m_pStandAloneModeInstance->StartPreview();
            PumpMessages(m_hWnd);
            // The pump may have run the exit command, which leaves the preview as it is.
            if (!m_bIsQuitting && m_pStandAloneModeInstance)
                m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
        }
        break;
    case 3:
        if (!IsIMMode(m_eCurMode))
        {
            if (CListViewDecorator* media = GetListDecorator(MAIN_LIST_MEDIA))
                media->RemoveAllItems(FALSE);
            SendMessage(WM_START_LIBRARY_SCAN);
        }
        break;
    case 4:
        if (IsIMMode(m_eCurMode))
        {
            __RefillShareStrip();
            m_bSuspendImages[0] = m_bSuspendImages[1] = FALSE;
            StartThumbnailTimer();
        }
        break;
    // Step 5 lands here and closes the switch: new requests and hot keys are accepted again before
    // AllUIUpdateFinish runs.
    default:
        m_bSwitching = FALSE;
        EnableCategoryButtons();
        m_bSwitchAbort = FALSE;
        m_nUIStep = -1;
        AllUIUpdateFinish();
        return 0;
    }
    ++m_nUIStep;
    PostMessage(WM_UI_INDEPENDENT_UPDATE);
    return 0;
}

// In standalone mode the capture buttons need a selected device; in an IM mode they are enabled
// regardless.
void CMainFrame::AllUIUpdateFinish()
{
    DUMP_MSG(L"All UI update finish\n");
    __ReapplyEffectLists();
    if (IsIMMode(m_eCurMode))
    {
        EnableCaptureButtons();
        if (m_pIMModeInstance)
            m_pIMModeInstance->SetSnapshotFormat(80, 60);
    }
    else if (m_pStandAloneModeInstance && m_pStandAloneModeInstance->HasSelectedDevice())
        EnableCaptureButtons();
    RestoreWindow();
    // The first switch of the run starts the one update check.
    if (m_bIsDuringInitialize && !m_pUpdateChecker)
    {
        m_pUpdateChecker = new CUpdateChecker(m_hWnd);
        m_pUpdateChecker->Start();
    }
    m_bIsDuringInitialize = FALSE;
}

void CMainFrame::PumpMessages(HWND window)
{
    // Posted and input messages only, and a bounded number of them: the engine's video window
    // below the frame repaints for as long as the preview runs, so the queue never runs dry.
    const UINT kinds = PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_INPUT | PM_QS_SENDMESSAGE;
    MSG msg;
    // The bound is tested before PeekMessageW, so message 257 stays in the queue. The other way
    // round it would be taken out and lost.
    for (int i = 0; i < kPumpMessagesBound && ::PeekMessageW(&msg, window, 0, 0, kinds); ++i)
    {
        // A quit request comes out of the queue whatever the window filter: it belongs to the
        // program's own loop, so it goes back and the pump ends.
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage((int)msg.wParam);
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// A lighter path than SwitchMode for changing between IM layouts: m_pIMModeInstance is kept and
// m_bSwitching is not raised. m_bIMRelayout makes the next paint post WM_IM_RELAYOUT_DONE in place
// of the UI steps.
void CMainFrame::RelayoutIM(int mode)
{
    if (!IsIMMode(mode))
        return;
    m_bIMRelayout = TRUE;
    const UINT sizes[] = {1035, 1036};
    // The two size buttons stay disabled until OnIMRelayoutDone, so a second click cannot start
    // another layout change in the middle of this one.
    __EnableButtons(sizes, 2, FALSE);
    SuspendListImages();
    ::LockWindowUpdate(m_hWnd);
    CLayoutDirector director(this);
    CLayoutBuilder* builder = MakeBuilder(mode, this, m_pLayout);
    m_eCurMode = mode;
    director.BuildLayout(builder, NULL);
    delete builder;
    __RefreshFrameLayout();
    ::LockWindowUpdate(NULL);
    m_nUIStep = 1;
    m_bFirstPaintPending = TRUE;
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Finishes RelayoutIM after the new layout's first paint: snapshot size, icons, lists, tab and
// selection are brought into line with it.
LRESULT CMainFrame::OnIMRelayoutDone(WPARAM, LPARAM)
{
    // The normal-size button shows while the lists are small.
    CQButton* normalButton = GetButton(1035);
    const BOOL small = normalButton && normalButton->IsWindowVisible();
    if (m_pIMModeInstance)
        m_pIMModeInstance->SetSnapshotFormat(small ? 62 : 80, small ? 46 : 60);
    if (m_pDecoder && m_pDecoder->Get())
        m_pDecoder->SetIconCategory(small ? L"SmallIM_Icon" : L"NormalIcon");
    __ResetEffectListCtrl();
    // The re-laid-out strip shows the shared files again, as the lists above it their effects.
    __RefillShareStrip();
    m_bSuspendImages[0] = m_bSuspendImages[1] = m_bSuspendImages[2] = FALSE;
    StartThumbnailTimer();
    CQButton* shareTab = GetButton(1010);
    // With a slide show running and its tab open, the stop control has to stand where the start
    // control would.
    if (m_nSlideShowTimer && shareTab && shareTab->GetCheck())
    {
        if (CWnd* start = GetControl(1180))
            start->ShowWindow(SW_HIDE);
        if (CWnd* stop = GetControl(1181))
            stop->ShowWindow(SW_SHOW);
    }
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SetWindowLongPtrW(child, GWL_STYLE, ::GetWindowLongPtrW(child, GWL_STYLE) | WS_CLIPSIBLINGS);
    // Still inside the re-layout: the tab does not ask for another one.
    __ApplySelectedTab();
    // Cleared after the tab has been applied, and before the size buttons can be pressed again.
    m_bIMRelayout = FALSE;
    const UINT sizes[] = {1035, 1036};
    __EnableButtons(sizes, 2, TRUE);
    __SelectItem(m_nAppliedList, m_nAppliedItem);
    return 0;
}
