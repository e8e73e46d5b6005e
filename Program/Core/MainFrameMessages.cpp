// The main frame's message routing, timers, WM_COPYDATA, power and session
// events, and the exit command.
#include <ole2.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/CountDown.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Core/CopyDataRecords.h"
#include "Program/Core/FacettaApp.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Definition/DefFunction.h"
#include "Reelcore/Include/IReelcore.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{
// A device change is being handled (process-wide, UI thread only).
BOOL g_bHandlingDeviceChange = FALSE;

// OnAppExit deletes the disk reserve file when the save folder's drive has less free space than
// this.
const ULONGLONG kReserveReleaseBound = 10485760ULL; // 10 MB

} // namespace

// Without an argument the resource text is shown as it stands, percent signs included. With one,
// the text serves as the format string, so it must hold a single string placeholder. The return
// value is the button chosen.
int CMainFrame::__ShowMessageBox(UINT textId, LPCWSTR arg, UINT type)
{
    CString text;
    text.LoadString(textId);
    if (arg)
    {
        CString formatted;
        formatted.Format(text, arg);
        text = formatted;
    }
    return ::MessageBoxW(m_hWnd, text, GetAppTitle(), type);
}

// Offers each message to the list, sharing and general routers in that order; the first to return
// TRUE ends the routing, and what none of them takes goes to CWnd.
LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // The base class does not see the close request, so the window survives when OnAppExit refuses
    // to quit, as it does during a recording.
    if (msg == WM_CLOSE)
    {
        OnAppExit();
        return 0;
    }
    if (msg == WM_DISPLAYCHANGE)
    {
        DUMP_MSG(L"[App]: Resolution chagne!!\n");
        // The dialog is only marked here. OnFreeHandDraw rebuilds it the next time drawing is
        // opened.
        if (m_pFreeHandDlg)
            m_bDisplayChanged = TRUE;
    }
    LRESULT result = 0;
    if (__RouteListMessage(msg, wp, lp, &result))
        return result;
    if (__RouteSharingMessage(msg, wp, lp, &result))
        return result;
    if (__RouteMessage(msg, wp, lp, &result))
        return result;
    return CWnd::WindowProc(msg, wp, lp);
}

// TRUE means the message is finished and WindowProc returns the zero result; FALSE passes it on to
// the base class.
BOOL CMainFrame::__RouteMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    *result = 0;
    switch (msg)
    {
    case WM_TRAY_NOTIFY:
        __OnTrayNotify(lp);
        return TRUE;
    case WM_SNAPSHOT_FINISHED:
        // During a burst the buttons stay off and the frame stays busy between shots. The timer
        // lowers the count before it captures, so the last shot arrives here with zero left.
        if (m_nBurstShotsLeft <= 0)
        {
            EnableCaptureButtons();
            m_bBusy = FALSE;
        }
        return TRUE;
    case WM_IM_MODE_DEVICE_LIST:
        if (IsIMMode(m_eCurMode) && m_pSettingSheet && m_pIMModeInstance)
            m_pSettingSheet->SetIMMode(m_pIMModeInstance->GetVideoEffect(), m_hWnd, TRUE);
        return TRUE;
    case WM_IM_MODE_DEVICE_LOST:
    {
        DisableCaptureButtonsKeepSettings();
        // The arrival case below enables this same set of buttons again, so the two lists must
        // stay equal.
        const UINT off[] = {303, 1020, 135, 301, 302, 1010, 1035, 1036};
        __EnableButtons(off, sizeof(off) / sizeof(off[0]), FALSE);
        return TRUE;
    }
    case WM_IM_MODE_DEVICE_ARRIVAL:
    {
        // An index of -1 means no device is selected, so there is nothing to enable.
        if (!m_pIMModeInstance || m_pIMModeInstance->GetSelectedDeviceIndex() == -1)
            return TRUE;
        // Sent rather than posted, so the setting sheet has been refreshed before the buttons come
        // on.
        SendMessage(WM_IM_MODE_DEVICE_LIST);
        EnableCaptureButtons();
        const UINT on[] = {303, 1020, 135, 301, 302, 1010, 1035, 1036};
        __EnableButtons(on, sizeof(on) / sizeof(on[0]), TRUE);
        return TRUE;
    }
    case WM_IM_MODE_DEVICE_SELECT:
        if (m_pIMModeInstance)
            m_pIMModeInstance->SelectCaptureDevice();
        return TRUE;
    case WM_OUTPUT_FRAME:
        OnOutputFrameForDrawing(wp, lp);
        return TRUE;
    case WM_FREEHAND_DLG_NOTIFY:
        // The clear request goes to whichever side holds the drawing: the IM mode instance, or the
        // recording wrapper in standalone mode.
        if (IsIMMode(m_eCurMode))
        {
            if (m_pIMModeInstance)
                m_pIMModeInstance->ClearDrawing();
        }
        else if (m_pFxRecWrapper)
            m_pFxRecWrapper->ClearFreeHand();
        return TRUE;
    case WM_BRING_TO_FRONT:
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
        ::SetForegroundWindow(m_hWnd);
        return TRUE;
    case WM_REAPPLY_MODE:
    {
        const SIZE size = __CaptureSize();
        // The capture width alone picks the mode: 320 gives the 320x240 mode, while 640 and 800
        // both give the 640x480 one.
        int target = size.cx < 640 ? MODE_STANDALONE_320x240 : MODE_STANDALONE_640x480;
        if (target == MODE_STANDALONE_320x240)
            SetRegion320x240(TRUE);
        else
            SetRegion640x480(TRUE);
        if (SwitchMode(target, NULL) == 1 && m_pStandAloneModeInstance)
        {
            if (SUCCEEDED(m_pStandAloneModeInstance->StartPreview()))
            {
                if (m_pSettingSheet)
                {
                    m_pSettingSheet->SetStandaloneMode(m_pFxRecWrapper, FALSE, 0);
                    // Filling the sheet can itself change the resolution. The message is then
                    // posted again, and the next round picks the mode from the new size.
                    if (m_pSettingSheet->IsResolutionChanged())
                        PostMessage(WM_REAPPLY_MODE);
                }
            }
            else
            {
                m_bSuspendImages[0] = m_bSuspendImages[1] = m_bSuspendImages[2] = FALSE;
                StartThumbnailTimer();
            }
        }
        return TRUE;
    }
    case WM_UI_DEVICE_CHANGE:
        __HandleDeviceChange();
        return TRUE;
    case WM_FXR_DEVICE_CHANGE:
        DUMP_MSG(L"[App]Get Fxrec Device Change\n");
        // A pass in progress may let further messages in. Those only raise the pending flag, so
        // passes do not nest and the device path in use is left alone.
        if (!g_bHandlingDeviceChange)
        {
            // The path is copied now because the posted message is handled later, when the
            // sender's buffer may be gone.
            m_strChangedDevicePath = wp ? CString((LPCWSTR)wp) : CString();
            DUMP_MSG(L"[App]Post Device Change\n");
            PostMessage(WM_UI_DEVICE_CHANGE);
        }
        else
        {
            DUMP_MSG(L"[App]Set Device Change\n");
            m_bDeviceChangePending = TRUE;
        }
        return TRUE;
    case WM_FXR_DISK_LOW:
        PostMessage(WM_STOP_RECORD_DISK_LOW);
        return TRUE;
    case WM_FXR_DISPLAY_CHANGED:
        DUMP_MSG(L"WM_FXR_DISPLAY_CHANGED\n");
        __StopRecord(TRUE, TRUE, FALSE);
        return TRUE;
    case WM_FXR_WRAPPER_CAPTURE_DEVICE_ARRIVAL:
        if (m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->OnDeviceArrival(wp, lp);
        return TRUE;
    case WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED:
    {
        DUMP_MSG(L"Receive WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED\n");
        CString name = lp ? CString((LPCWSTR)lp) : CString();
        // When the occupied device is the one the wrapper has in use, the message box shows its
        // display name instead of the device name, if there is one.
        if (m_pFxRecWrapper && name.CompareNoCase(m_pFxRecWrapper->GetDeviceName()) == 0 &&
            !m_pFxRecWrapper->GetDeviceDisplayName().IsEmpty())
            name = m_pFxRecWrapper->GetDeviceDisplayName();
        __ShowMessageBox(740, name);
        if (m_pSettingSheet)
            m_pSettingSheet->EnableEnhancePage(FALSE);
        DisableCaptureButtonsKeepSettings();
        // The empty name drops the stored device choice, after the capture buttons have been
        // turned off.
        SetCaptureDevice(CString());
        return TRUE;
    }
    case WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED:
        DUMP_MSG(L"Receive WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED\n");
        __ShowMessageBox(740, lp ? (LPCWSTR)lp : L"");
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->SaveCurrentDevice();
        return TRUE;
    case WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST:
        DUMP_MSG(L"[UI]Device lost received\n");
        // A loss reported during a mode switch is ignored, since the mode instance is then being
        // changed.
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance && !m_bSwitching)
        {
            m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
            // The buttons and the sheet are reset only when the mode instance confirms the loss by
            // returning TRUE.
            if (m_pStandAloneModeInstance->OnDeviceLost())
            {
                ResetRecordButtons();
                DisableCaptureButtonsKeepSettings();
                if (CQButton* b = GetButton(1023))
                    b->SetCheck(0);
                if (m_pSettingSheet)
                {
                    m_pSettingSheet->SetStandaloneMode(m_pFxRecWrapper, TRUE, TRUE);
                    if (!m_pSettingSheet->IsCaptureDeviceSelected())
                        m_pSettingSheet->EnableEnhancePage(FALSE);
                    const UINT settings[] = {139};
                    // Button 139 stays usable as long as the sheet still has some capture device
                    // to offer.
                    __EnableButtons(settings, 1, m_pSettingSheet->HasCaptureDevice());
                }
                StopThumbnailTimer();
            }
        }
        return TRUE;
    case WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST_BUSY:
        __StopRecord(FALSE, FALSE, TRUE);
        DisableCaptureButtonsKeepSettings();
        return TRUE;
    case WM_FXR_WRAPPER_MOTION_DETECTED:
        if (m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->StartMotionRecord();
        return TRUE;
    case WM_FXR_WRAPPER_MOTION_STOPPED:
        if (m_pStandAloneModeInstance)
        {
            std::vector<CString> files;
            m_pStandAloneModeInstance->StopMotionRecord(files);
            // A motion recording that yielded no file leaves the library untouched.
            if (!files.empty())
                AddFilesToLibrary(files);
        }
        return TRUE;
    // These are taken without any action, which keeps them from the base class.
    case WM_LIST_SCROLL_CHANGED_1:
    case WM_LIST_SCROLL_CHANGED_2:
    case WM_LIST_MOUSE_LEFT:
    case WM_SKIN_SCROLLBAR:
        return TRUE;
    default:
        return FALSE;
    }
}

// The tray icon passes the mouse message in its LPARAM. A double click restores the window, a
// right button release opens the menu, and the rest is ignored.
void CMainFrame::__OnTrayNotify(LPARAM mouse)
{
    if (mouse == WM_LBUTTONDBLCLK)
    {
        RestoreWindow();
        return;
    }
    if (mouse != WM_RBUTTONUP)
        return;
    ::SetForegroundWindow(m_hWnd);
    // The frame was brought to the foreground first because a tray menu otherwise stays open when
    // the user clicks elsewhere.
    POINT pt;
    ::GetCursorPos(&pt);
    HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kTrayMenuId));
    if (!menu)
        return;
    // The loaded resource is a menu bar and its first submenu is the popup. Destroying the bar
    // frees the popup too, so it needs no call of its own.
    HMENU popup = ::GetSubMenu(menu, 0);
    if (popup)
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, NULL);
    ::DestroyMenu(menu);
}

// One round of device handling for the current mode. The flag tells the repeated round from the
// first: it changes the log text and the last argument given to the setting sheet.
void CMainFrame::__RunDeviceChangePass(BOOL again)
{
    if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
    {
        m_pStandAloneModeInstance->OnDeviceChange(m_strChangedDevicePath);
        DUMP_MSG(again ? L"[App]Finish Re handle device change\n" : L"[App]Finish handle device change\n");
        if (m_pSettingSheet)
            m_pSettingSheet->SetStandaloneMode(m_pFxRecWrapper, FALSE, again ? FALSE : TRUE);
        DUMP_MSG(again ? L"[App]Finish Reinit FxRec\n" : L"[App]Finish init FxRec\n");
    }
    else if (IsIMMode(m_eCurMode) && m_pIMModeInstance)
        m_pIMModeInstance->HandleDeviceChange();
}

// Runs one pass, and a second if another change came in meanwhile. The process-wide flag is up
// during each pass, which makes WM_FXR_DEVICE_CHANGE record a change instead of posting it.
void CMainFrame::__HandleDeviceChange()
{
    DUMP_MSG(L"[UI]Device change received\n");
    if (m_bSwitching || g_bHandlingDeviceChange)
        return;
    g_bHandlingDeviceChange = TRUE;
    __RunDeviceChangePass(FALSE);
    g_bHandlingDeviceChange = FALSE;
    if (m_bDeviceChangePending)
    {
        // The standalone mode clears the flag when the camera arrives; the
        // pass runs once more at most.
        m_bDeviceChangePending = FALSE;
        g_bHandlingDeviceChange = TRUE;
        __RunDeviceChangePass(TRUE);
        g_bHandlingDeviceChange = FALSE;
    }
}

// Starts the preview on a device that has arrived and turns the capture controls on. If the
// preview does not start, only the setting sheet and button 139 are adjusted.
LRESULT CMainFrame::OnAcceptArrivalDevice(WPARAM, LPARAM)
{
    DUMP_MSG(L"[App]OnAcceptArrivalDevice\n");
    DUMP_MSG(L"[App]m_bEnterConnectMode: %d", m_bEnterConnectMode);
    // The flag is set while the session is locked or disconnected. OnFastUserSwitch starts the
    // preview itself when the user returns.
    if (m_bEnterConnectMode)
        return 0;
    DUMP_MSG(L"[App]Accept Device Preivew\n");
    if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance &&
        SUCCEEDED(m_pStandAloneModeInstance->StartPreview()))
    {
        if (m_pSettingSheet)
            m_pSettingSheet->EnableEnhancePage(TRUE);
        ResetRecordButtons();
        EnableCaptureButtons();
        StartThumbnailTimer();
        return 0;
    }
    if (!m_pSettingSheet)
        return 0;
    // Without a selected device the whole sheet is disabled. With one, button 139 and the enhance
    // page come on only if button 351 is already enabled.
    if (!m_pSettingSheet->IsCaptureDeviceSelected())
        m_pSettingSheet->DisableAllPages();
    else if (CQButton* record = GetButton(351))
        if (record->IsWindowEnabled())
        {
            const UINT settings[] = {139};
            __EnableButtons(settings, 1, TRUE);
            m_pSettingSheet->EnableEnhancePage(TRUE);
        }
    return 0;
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    // Ticks are dropped during a mode switch, including the one that waits to post the pending
    // mode. That one takes effect on its first tick after the switch has ended.
    if (m_bSwitching)
        return;
    switch (id)
    {
    case TIMER_ID_EFFECT_DURATION:
        __OnEffectDurationTimer();
        return;
    case TIMER_ID_BURST:
        // With three shots left, three ticks each lower the count and capture; the fourth finds
        // zero, stops the timer and restores the arrow cursor.
        if (m_nBurstShotsLeft <= 0)
        {
            KillTimer(TIMER_ID_BURST);
            m_nBurstTimer = 0;
            ::SetCursor(::LoadCursorW(NULL, IDC_ARROW));
        }
        else
        {
            --m_nBurstShotsLeft;
            CaptureSnapshot();
        }
        return;
    case TIMER_ID_SNAPSHOT_TIMEOUT:
        // Frees the buttons if a snapshot does not report back in time. The break, unlike the
        // returns around it, lets the mode instance see this timer as well.
        if (m_nBurstShotsLeft <= 0)
        {
            EnableCaptureButtons();
            m_bBusy = FALSE;
        }
        break;
    case TIMER_ID_WAIT_UI_SWITCH_ABORT:
        DUMP_MSG(L"TIMER_ID_WAIT_UI_SWITCH_ABORT\n");
        // The posted message carries the mode in LPARAM, in the same form as the requests from
        // OnCopyData.
        PostMessage(WM_CHANGE_MODE, 0, (LPARAM)m_nPendingMode);
        return;
    case TIMER_ID_THUMBNAIL_PREVIEW:
        if (IsIMMode(m_eCurMode))
        {
            if (m_pIMModeInstance)
                m_pIMModeInstance->ReadSnapshotImage();
        }
        else
            __GrabPreviewPicture();
        return;
    case TIMER_ID_TIMED_RECORD:
        if (!m_pStandAloneModeInstance)
            KillTimer(TIMER_ID_TIMED_RECORD);
        else if (m_pStandAloneModeInstance->GetTimerRecordHandler()->OnStopTimer())
            __StopRecord(TRUE, TRUE, FALSE);
        return;
    case TIMER_ID_BROWSER_REFRESH:
        __OnSlideShowTimer();
        return;
    case TIMER_ID_COUNTDOWN:
        if (m_pCountDown)
            m_pCountDown->OnTimer();
        return;
    case TIMER_ID_IM_FREEHAND:
        if (m_pIMModeInstance)
            m_pIMModeInstance->ReadOutputFrame();
        return;
    default:
        break;
    }
    // Timer ids without a case of their own belong to the active mode's instance.
    if (IsIMMode(m_eCurMode))
    {
        if (m_pIMModeInstance)
            m_pIMModeInstance->OnTimer(id);
    }
    else if (m_pStandAloneModeInstance)
        m_pStandAloneModeInstance->OnTimer(id);
}

// Clears the way for the mode change its caller is about to post. If an abort was already
// requested, the older waiting change is withdrawn; if a switch is merely running, it is asked to
// abort; otherwise nothing happens.
void CMainFrame::__AbortForCopyData()
{
    if (m_bSwitchAbort)
    {
        // The filter limits this to one queued mode change; other messages stay in the queue.
        MSG queued;
        ::PeekMessageW(&queued, m_hWnd, WM_CHANGE_MODE, WM_CHANGE_MODE, PM_REMOVE);
        if (m_nWaitTimer)
        {
            DUMP_MSG(L"kill waiting mode:%d\n", m_nPendingMode);
            KillTimer(TIMER_ID_WAIT_UI_SWITCH_ABORT);
            m_nWaitTimer = 0;
            // The pending mode is reset along with its timer, so the withdrawn request leaves no
            // trace for a later tick.
            m_nPendingMode = MODE_NONE;
        }
    }
    else if (m_bSwitching)
        m_bSwitchAbort = TRUE;
}

// TRUE tells the sender its request was accepted. Mode changes are posted, not carried out here,
// because the sender of WM_COPYDATA is blocked until this returns.
BOOL CMainFrame::OnCopyData(CWnd* from, COPYDATASTRUCT* data)
{
    if (!data)
        return FALSE;
    const DWORD code = (DWORD)data->dwData;
    // The extractor's answer leads to effects being added and windows being shown, which needs a
    // frame that is fully set up and not closing.
    if ((m_bIsQuitting || m_bIsDuringInitialize) &&
        (code == COPYDATA_EXTRACTOR_OP_SUCCESS || code == COPYDATA_EXTRACTOR_OP_FAIL))
    {
        DUMP_MSG(L"Drop copydata by <IsQuitting=%d / m_bIsDuringInitialize=%d>\n", m_bIsQuitting,
                 m_bIsDuringInitialize);
        return FALSE;
    }
    // A reference to the shared name, so assignments below last beyond this call. The first
    // accepted instance sets it, and notices from another name are then refused: with A
    // remembered, B is turned away until A's QUITMSG empties it.
    CString& remembered = RememberedInstanceName();
    switch (code)
    {
    case WCS_REPLY_DEVICE_INFO:
    {
        CString moniker, preferred;
        if (!ReadCopyDataDeviceInfo(data, &moniker))
            return FALSE;
        GetCaptureDeviceMonikerName(preferred);
        // The backup is restored only for the preferred device; the monikers are compared without
        // regard to case.
        if (m_pSettingSheet && !preferred.IsEmpty() && moniker.CompareNoCase(preferred) == 0)
            m_pSettingSheet->RestoreBackupProperties();
        return FALSE;
    }
    case CHANGETOIMMODE:
    {
        CopyDataNotice notice;
        // Both checks come before any state is touched, so a malformed notice or a path that is no
        // rendezvous file changes nothing.
        if (!ReadCopyDataNotice(data, &notice) || !IsRendezvousFile(notice.rendezvousPath))
        {
            DUMP_MSG(L"Reject OnCopyData::CHANGETOIMMODE\n");
            return FALSE;
        }
        if (m_bBusy)
        {
            DUMP_MSG(L"Reject OnCopyData::CHANGETOIMMODE\n");
            return FALSE;
        }
        // An empty name takes the sender's, which makes the comparison below succeed for it.
        if (remembered.IsEmpty())
            remembered = notice.instanceName;
        DUMP_MSG(L"InstanceName:%s\n", notice.instanceName.GetString());
        if (remembered != notice.instanceName)
        {
            DUMP_MSG(L"Reject OnCopyData::CHANGETOIMMODE\n");
            return FALSE;
        }
        m_strIMInfoPath = notice.rendezvousPath;
        DUMP_MSG(L"OnReceivingSourceFilterMsg iniPath:%s\n", m_strIMInfoPath.GetString());
        __AbortForCopyData();
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
        {
            m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
            // The preview stops before the change is posted, so the standalone side is no longer
            // previewing when the IM mode takes over.
            m_pStandAloneModeInstance->StopPreview();
        }
        PostMessage(WM_CHANGE_MODE, 0, MODE_IM_2ROW);
        return TRUE;
    }
    case COPYDATA_EXTRACTOR_OP_SUCCESS:
    case COPYDATA_EXTRACTOR_OP_FAIL:
    {
        // Only the answer of the extractor the frame started counts.
        CString folder;
        // Without an install in progress the answer is ignored. Otherwise the installer checks the
        // sending window and the data, and fills in the folder.
        CEffectPackageInstall::Answer answer =
            m_pPackageInstall ? m_pPackageInstall->TakeAnswer(from ? from->GetSafeHwnd() : NULL, data, folder)
                              : CEffectPackageInstall::ANSWER_IGNORED;
        if (answer == CEffectPackageInstall::ANSWER_IGNORED)
        {
            DUMP_MSG(L"Reject OnCopyData from a window that is not the extractor\n");
            return FALSE;
        }
        if (answer == CEffectPackageInstall::ANSWER_SUCCESS)
        {
            m_strExtractedPackage = folder;
            DUMP_MSG(L"OnCopyData COPYDATA_EXTRACTOR_OP_SUCCESS :%s\n", folder.GetString());
            ::SetForegroundWindow(m_hWnd);
            AddExtractedEffects(folder, m_pDecoder, this);
        }
        else
        {
            DUMP_MSG(L"OnCopyData COPYDATA_EXTRACTOR_OP_FAIL\n");
            ::SetForegroundWindow(m_hWnd);
            __ShowMessageBox(737);
        }
        // From here on success and failure are treated alike: the mask window and the frame come
        // back, and the standalone preview is put in its place again.
        if (CFacettaApp* app = GetFacettaApp())
            app->ShowMaskWindow(IsIMMode(m_eCurMode) ? SW_HIDE : SW_SHOW);
        ShowWindow(SW_RESTORE);
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
        {
            ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
        }
        return TRUE;
    }
    case QUITMSG:
    {
        // Outside IM mode there is nothing to leave, so the remembered name is kept as it is.
        if (!IsIMMode(m_eCurMode))
            return FALSE;
        CopyDataNotice notice;
        if (!ReadCopyDataNotice(data, &notice))
        {
            DUMP_MSG(L"Reject OnCopyData::QUITMSG\n");
            return FALSE;
        }
        if (remembered.IsEmpty())
            remembered = notice.instanceName;
        DUMP_MSG(L"InstanceName:%s\n", notice.instanceName.GetString());
        if (remembered != notice.instanceName)
        {
            DUMP_MSG(L"Reject OnCopyData::QUITMSG\n");
            return FALSE;
        }
        DUMP_MSG(L"CMainFrame::OnCopyData::QUITMSG\n");
        __AbortForCopyData();
        // Emptied so that the next instance to ask for IM mode can be remembered, whatever its
        // name.
        remembered.Empty();
        PostMessage(WM_CHANGE_MODE, 0, MODE_STANDALONE_320x240);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL CMainFrame::IsBusyRecording() const
{
    // Armed motion detection counts as recording even while no file is being written, so it also
    // blocks exit and session end.
    return m_bRecording ||
           (m_pFxRecWrapper && (m_pFxRecWrapper->IsRecording() || m_pFxRecWrapper->IsMotionDetectionOn()));
}

// Stops the work of the current mode and keeps what __OnResume needs to bring it back: the device
// name, the earlier state and any files finished by the stop.
void CMainFrame::__OnSuspend()
{
    DUMP_MSG(L"CMainFrame::OnPowerBroadcast : PBT_APMQUERYSUSPEND or PBT_APMSUSPEND\n");
    CRecordedFileInfo* info = new CRecordedFileInfo();
    info->m_nKind = m_eCurMode;
    // Read before anything is stopped, since the resume selects the device by this name.
    CString device = m_pSettingSheet ? m_pSettingSheet->GetCaptureDeviceName() : CString();
    if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
    {
        m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
        int state = 0;
        if (m_pFxRecWrapper)
            m_pFxRecWrapper->GetCurrentState(&state);
        if (IsBusyRecording())
        {
            // The files closed here are kept in the saved record and reach the library on resume.
            // The flags and buttons are reset only if the stop succeeded.
            if (SUCCEEDED(m_pStandAloneModeInstance->StopRecord(info->m_files)))
            {
                m_pStandAloneModeInstance->StopPreview();
                m_bRecording = FALSE;
                m_bBusy = FALSE;
                ResetRecordButtons();
            }
        }
        else if (state == 1)
        {
            DUMP_MSG(L"CMainFrame::OnPowerBroadcast(PBT_APMSUSPEND) : Before m_pStandAloneModeInstance->StopPreview()\n");
            HRESULT hr = m_pStandAloneModeInstance->StopPreview();
            DUMP_MSG(L"CMainFrame::OnPowerBroadcast(PBT_APMSUSPEND) : StopPreview return : %x\n", hr);
        }
        if (CQButton* b = GetButton(1023))
            b->SetCheck(0);
        // This is the state read before the stops above, not the one they lead to.
        info->m_nState = state;
    }
    else
        info->m_nState = 1;
    info->m_strDeviceName = device;
    // A record left from an earlier suspend is replaced, so at most one exists.
    delete m_pResumeInfo;
    m_pResumeInfo = info;
    StopCurrentMode();
}

void CMainFrame::__OnResume()
{
    DUMP_MSG(L"CMainFrame::OnPowerBroadcast : Resume, m_eCurMode is %d, \n", m_eCurMode);
    // With this preference set, waking up ends the program: the saved record is discarded, files
    // included, and nothing is restarted.
    if (ReadPrefFlag(L"IsQuitafterResume", FALSE))
    {
        delete m_pResumeInfo;
        m_pResumeInfo = NULL;
        OnAppExit();
        return;
    }
    // A resume without a suspend before it (a critical suspend, or a second
    // resume event) finds no saved state: nothing to restore.
    if (m_pResumeInfo && !IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
    {
        int state = 0;
        if (m_pFxRecWrapper)
            m_pFxRecWrapper->GetCurrentState(&state);
        // Restoring is done only from state 0; in any other state the wrapper is already at work
        // and is left as it is.
        if (state != 0)
            DUMP_MSG(L"\nCMainFrame::OnPowerBroadcast(PBT_APMRESUMESUSPEND) : m_pFxRecWrapper->GetCurrentState return %d\n",
                     state);
        else
        {
            if (m_pResumeInfo->HasDeviceName() && m_pFxRecWrapper)
            {
                DUMP_MSG(L"[App]Resume Reset\n");
                // The wrapper is initialized again before a device is chosen. If the saved name
                // can no longer be selected, the first device in the list is tried.
                m_pFxRecWrapper->Reinitialize(TRUE);
                HRESULT hr = m_pFxRecWrapper->SelectDeviceByName(m_pResumeInfo->m_strDeviceName);
                DUMP_MSG(L"[App]Resume Select Video device: %s, %X\n", m_pResumeInfo->m_strDeviceName.GetString(), hr);
                if (FAILED(hr))
                {
                    hr = m_pFxRecWrapper->SelectDevice(0);
                    DUMP_MSG(L"[App]Resume Select Default Video device: %X\n", hr);
                }
                if (m_pSettingSheet)
                    m_pSettingSheet->SetStandaloneMode(m_pFxRecWrapper, FALSE, TRUE);
                if (SUCCEEDED(hr))
                {
                    __ShowMessageBox(738);
                    DUMP_MSG(L"[App]Resume to Preview\n");
                    // WM_REAPPLY_MODE starts the preview itself after switching to the right size,
                    // so it is not started here as well.
                    if (m_pSettingSheet && m_pSettingSheet->IsResolutionChanged())
                        PostMessage(WM_REAPPLY_MODE);
                    else
                    {
                        HRESULT p = m_pStandAloneModeInstance->StartPreview();
                        DUMP_MSG(L"[App]Resume to Preview result: %X\n", p);
                    }
                }
                else
                {
                    if (m_pSettingSheet)
                        m_pSettingSheet->EnableEnhancePage(FALSE);
                    DisableCaptureButtonsKeepSettings();
                    const UINT settings[] = {139};
                    if (m_pSettingSheet && m_pSettingSheet->HasCaptureDevice())
                        __EnableButtons(settings, 1, TRUE);
                }
            }
            // Recordings closed by the suspend are added even if no device name was saved.
            if (m_pResumeInfo->HasFiles())
                AddFilesToLibrary(m_pResumeInfo->m_files);
        }
    }
    // Deleted on this path whatever happened above, so a second resume event does not restore or
    // add files twice.
    delete m_pResumeInfo;
    m_pResumeInfo = NULL;
}

LRESULT CMainFrame::OnPowerBroadcast(WPARAM event, LPARAM)
{
    DUMP_MSG(L"CMainFrame::OnPowerBroadcast : wParam %x\n", (UINT)event);
    // Lets through 0, 2, 4, 6, 7 and 8: the suspend query, its refusal, the suspend and three
    // kinds of resume. The standby events and values above 8 are acknowledged without action.
    if (event > 8 || event == 1 || event == 3 || event == 5)
        return TRUE;
    if (event == PBT_APMQUERYSUSPENDFAILED)
    {
        // The suspend was refused after the query stopped everything: the
        // state saved for it comes back as after a resume.
        __OnResume();
        return TRUE;
    }
    if (event == PBT_APMQUERYSUSPEND || event == PBT_APMSUSPEND)
    {
        // The query does the saving. The later suspend event saves only where the version code is
        // 8, so elsewhere it does not overwrite the record with the already stopped state.
        if (event == PBT_APMQUERYSUSPEND || GetOSVersionCode() == 8)
            __OnSuspend();
        if (ReadPrefFlag(L"IsQuitafterResume", FALSE))
            Minimize();
        return TRUE;
    }
    __OnResume();
    return TRUE;
}

// Stops work when the session is locked or disconnected and starts the standalone preview again
// when it returns.
LRESULT CMainFrame::OnFastUserSwitch(WPARAM event, LPARAM)
{
    DUMP_MSG(L"CMainFrame::OnFastUserSwitch : wParam %x\n", (UINT)event);
    if (event == WTS_CONSOLE_CONNECT || event == WTS_SESSION_UNLOCK)
    {
        DUMP_MSG(L"CMainFrame::OnFastUserSwitch : WTS_CONSOLE_CONNECT\n");
        m_bEnterConnectMode = FALSE;
        if (event == WTS_SESSION_UNLOCK)
        {
            Minimize();
            RestoreWindow();
        }
        if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance)
        {
            int state = 0;
            if (m_pFxRecWrapper)
                m_pFxRecWrapper->GetCurrentState(&state);
            // The preview is started only from state 0, so one that is already running is not
            // started twice.
            if (state == 0)
            {
                DUMP_MSG(L"[App] Connect Mode: StartPreview\n");
                if (SUCCEEDED(m_pStandAloneModeInstance->StartPreview()))
                    EnableCaptureButtons();
            }
        }
        m_nModeAtDisconnect = MODE_NONE;
    }
    else if (event == WTS_CONSOLE_DISCONNECT || event == WTS_SESSION_LOCK)
    {
        DUMP_MSG(L"CMainFrame::OnFastUserSwitch : WTS_CONSOLE_DISCONNECT\n");
        // Raised before the stops below, so a device arriving from now on does not start a preview
        // in a session nobody sees.
        m_bEnterConnectMode = TRUE;
        if (IsIMMode(m_eCurMode))
            StopCurrentMode();
        else if (m_pStandAloneModeInstance)
        {
            __StopRecord(TRUE, TRUE, FALSE);
            m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
            int state = 0;
            if (m_pFxRecWrapper)
                m_pFxRecWrapper->GetCurrentState(&state);
            if (state == 1)
            {
                HRESULT hr = m_pStandAloneModeInstance->StopPreview();
                DUMP_MSG(L"CMainFrame::OnFastUserSwitch(WTS_CONSOLE_DISCONNECT) : StopPreview return : %x\n", hr);
            }
            StopCurrentMode();
        }
        m_nModeAtDisconnect = m_eCurMode;
    }
    return 0;
}

// FALSE objects to the session's end while a recording runs; OnQueryEndSessionMsg returns it to
// Windows unchanged.
BOOL CMainFrame::OnQueryEndSession()
{
    if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance && IsBusyRecording())
    {
        DUMP_MSG(L"CMainFrame::OnQueryEndSession - recording, return FALSE\n");
        __ShowMessageBox(268);
        return FALSE;
    }
    DUMP_MSG(L"CMainFrame::OnQueryEndSession return TRUE\n");
    return TRUE;
}

// Windows may end the session despite the objection, so a recording still running is stopped here.
// A FALSE argument means the end was called off and the recording goes on.
void CMainFrame::OnEndSession(BOOL ending)
{
    if (ending && !IsIMMode(m_eCurMode) && m_pStandAloneModeInstance && IsBusyRecording())
        __StopRecord(FALSE, FALSE, TRUE);
}

LRESULT CMainFrame::OnQueryEndSessionMsg(WPARAM, LPARAM)
{
    return OnQueryEndSession();
}

LRESULT CMainFrame::OnEndSessionMsg(WPARAM ending, LPARAM)
{
    OnEndSession((BOOL)ending);
    return 0;
}

void CMainFrame::OnSettingChange(UINT flags, LPCWSTR section)
{
    DUMP_MSG(L"CMainFrame::OnSettingChange - uFlags:%d, lpszSection:%s\n", flags, section ? section : L"");
    // The broadcast sent by this call comes back as another setting change, but with the nonzero
    // action code as its flags, so it does not repeat itself.
    if (flags == 0)
        ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, NULL, SPIF_SENDCHANGE);
}

LRESULT CMainFrame::OnSettingChangeMsg(WPARAM flags, LPARAM section)
{
    OnSettingChange((UINT)flags, (LPCWSTR)section);
    return 0;
}

void CMainFrame::OnExitCommand()
{
    OnAppExit();
}

void CMainFrame::OnResetCommand()
{
    StopCurrentMode();
}

void CMainFrame::OnMinimizeCommand()
{
    Minimize();
}

void CMainFrame::OnRestoreCommand()
{
    RestoreWindow();
}

// The common way out for the close box, the exit command and a resume with the quit preference. It
// can still refuse while recording; past that point it saves the position, frees the reserve and
// ends the message loop.
void CMainFrame::OnAppExit()
{
    if (m_bIsQuitting)
        return;
    if (IsIMMode(m_eCurMode))
    {
        StopCurrentMode();
        if (m_pIMModeInstance)
            m_pIMModeInstance->Stop();
    }
    else
    {
        // Returning here leaves the quitting flag down, so the user can stop the recording and
        // exit again.
        if (IsBusyRecording())
        {
            __ShowMessageBox(268);
            return;
        }
        StopCurrentMode();
        if (m_pStandAloneModeInstance)
            m_pStandAloneModeInstance->ShowPreview(m_eCurMode);
    }
    // A minimized window reports a position off the screen, so the last stored corner is kept.
    // Each kind of mode has its own.
    if (IsWindow() && !::IsIconic(m_hWnd))
    {
        RECT rc;
        GetWindowRect(&rc);
        POINT corner = {rc.left, rc.top};
        if (IsIMMode(m_eCurMode))
            SetIMTopLeft(&corner);
        else
            SetStandaloneTopLeft(&corner);
    }
    if (GetFixedDriveFreeSpace(GetSaveFolder()) < kReserveReleaseBound)
    {
        // A read-only file cannot be deleted, hence the normal attributes first.
        const CString& reserve = GetDiskMemoryFilePath();
        ::SetFileAttributesW(reserve, FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(reserve);
        // Waits until the file is really gone, at most 49 times 100 ms, or 4.9 seconds, so a file
        // that stays does not hold up the exit for good.
        for (int i = 0; i < 49 && ::GetFileAttributesW(reserve) != INVALID_FILE_ATTRIBUTES; ++i)
            ::Sleep(100);
    }
    // Set only once nothing can refuse any more. Further exit requests then return at once, and
    // late extractor answers are dropped.
    m_bIsQuitting = TRUE;
    if (CFacettaApp* app = GetFacettaApp())
        app->ShowMaskWindow(SW_HIDE);
    ::PostQuitMessage(0);
}
