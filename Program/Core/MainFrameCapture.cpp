// The main frame's capture commands: snapshots, bursts and the count-down,
// recordings and their end, the record menu, the time stamp, and the
// messages that a recording or a still picture produces.
#include <shlwapi.h>

#include "Outside/Quillon/Quillon.h"
#include "Outside/Tessary/Tessary.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/SharedLocks.h"
#include "Program/Common/TextMeasure.h"
#include "Program/Component/CountDown.h"
#include "Program/Core/Cursors.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Library/FileItem.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{
const ULONGLONG kSnapshotFreeBytes = 104857600ULL; // 100 MiB
} // namespace

// The pointers are set to NULL after the delete, so a second call does no harm. With the armed
// flag down, __CountDownFirst lets commands run at once.
void CMainFrame::__FreeCaptureObjects()
{
    delete m_pCountDown;
    m_pCountDown = NULL;
    delete m_pCountDownOverlay;
    m_pCountDownOverlay = NULL;
    m_bCountDownArmed = FALSE;
}

// A null or empty path is dropped here, before a CString is built from it.
void CMainFrame::AddFileToLibrary(LPCWSTR path)
{
    if (path && *path)
        AddFilesToLibrary(std::vector<CString>(1, CString(path)));
}

// ---------------------------------------------------------------- checks and count-down

BOOL CMainFrame::__CountDownFirst(BOOL allowed, void (CMainFrame::*buttons)(), void (CMainFrame::*command)())
{
    // TRUE tells the caller to return at once: the count-down has started and will call the same
    // command again. On that second pass m_bCountDownFinished is TRUE, so this test fails, the
    // flag is cleared and the command does its work. The next click counts down afresh.
    if (allowed && m_bCountDownArmed && m_pCountDown && !m_bCountDownFinished)
    {
        (this->*buttons)();
        // The callback keeps a bare pointer to the frame, so the frame must outlive a running
        // count-down.
        m_pCountDown->Start([this, command] {
            m_bCountDownFinished = TRUE;
            (this->*command)();
        });
        return TRUE;
    }
    m_bCountDownFinished = FALSE;
    return FALSE;
}

// ---------------------------------------------------------------- snapshots

void CMainFrame::OnSnapshot()
{
    if (m_bBurstMode && !CheckResolutionForAction(3))
        return;
    const BOOL standalone = !IsIMMode(m_eCurMode);
    // Read before __CountDownFirst, which clears the flag; afterwards nothing would tell that the
    // buttons were taken by a count-down.
    const BOOL afterCountDown = m_bCountDownFinished;
    if (__CountDownFirst(standalone, &CMainFrame::DisableCaptureButtons, &CMainFrame::OnSnapshot))
        return;
    BOOL requested = FALSE;
    SetWaitCursor();
    CString folder;
    if (m_pSettingSheet)
        m_pSettingSheet->GetCaptureFolder(folder, FALSE);
    // The folder is looked up first because the free space is that of its drive. Below 100 MiB no
    // picture is taken, and burst and single shots have separate messages.
    const BOOL room = GetFixedDriveFreeSpace(folder) >= kSnapshotFreeBytes;
    if (m_bBurstMode && standalone)
    {
        if (!room)
            __ShowMessageBox(1258);
        else
        {
            // The first picture is taken right here, so the counter holds those still to come: a
            // burst of 5 leaves 4. Without a setting sheet it is 1 - 1 = 0.
            m_nBurstShotsLeft = (m_pSettingSheet ? m_pSettingSheet->GetBurstCount() : 1) - 1;
            requested = CaptureSnapshot();
            // The timer starts after the first picture has been requested successfully. If that
            // fails, the counter goes back to 0, so the frame does not look as if a burst were
            // running.
            if (requested)
                m_nBurstTimer = SetTimer(TIMER_ID_BURST, m_pSettingSheet ? m_pSettingSheet->GetShutterInterval() : 500);
            else
                m_nBurstShotsLeft = 0;
        }
    }
    else if (!room)
        __ShowMessageBox(1257);
    else
        requested = CaptureSnapshot();
    // The count-down took the buttons; without a picture on its way nothing gives them back.
    if (afterCountDown && !requested)
        EnableCaptureButtons();
    SetArrowCursor();
}

// Returns TRUE when a picture was taken or is on its way, and FALSE when none will come.
// OnSnapshot uses the answer to start the burst timer and to give back the buttons after a
// count-down.
BOOL CMainFrame::CaptureSnapshot()
{
    if (!m_pSettingSheet || m_bSwitching)
        return FALSE;
    CString folder;
    m_pSettingSheet->GetCaptureFolder(folder, TRUE);
    if (folder.IsEmpty() || !m_pSettingSheet->IsCaptureDeviceSelected())
        return FALSE;
    const BOOL im = IsIMMode(m_eCurMode);
    // Just the instance of the current mode is needed; the other one may be missing.
    if (im ? !m_pIMModeInstance : !m_pStandAloneModeInstance)
        return FALSE;
    if (im)
        m_pIMModeInstance->PlaySnapshotSound();
    else
        m_pStandAloneModeInstance->PlaySnapshotSound();
    const CaptureNameCounter counter = GetPictureNameCounter();
    CString name;
    MakeUniqueFileName(name, folder, L".jpg", GetFileNamePrefix(2), counter.nDate, counter.nNumber);
    CString path(folder);
    AppendPath(path, name);
    DUMP_MSG(L"SnapShotPath:%s\n", path.GetString());
    DisableCaptureButtons();
    if (!im)
    {
        m_bBusy = TRUE;
        HRESULT hr;
        {
            // The inner block makes the CSingleLock let go before ReleaseCaptureLock is called.
            // Without the braces its destructor would run after that call.
            CSingleLock lock(AcquireCaptureLock(), TRUE);
            hr = m_pStandAloneModeInstance->Snapshot(path);
        }
        ReleaseCaptureLock();
        // With 0 the file goes into the library at once. With 1 the request still counts as
        // successful, but nothing is added here. Any other result is a failure.
        if (hr == 0)
            AddFileToLibrary(path);
        else if (hr != 1)
            return FALSE;
        return TRUE;
    }
    WcsPayloadSnapshot request = {};
    // The copy is cut to WCS_PATH_CHARS including the terminating null, so a longer path would
    // arrive shortened.
    lstrcpynW(request.path, path, WCS_PATH_CHARS);
    request.flash = 1;
    // In this mode success means that the request was accepted; the library is not touched here.
    return SUCCEEDED(m_pIMModeInstance->Snapshot(&request));
}

LRESULT CMainFrame::OnStillImageSaved(WPARAM, LPARAM path)
{
    // lParam carries a pointer to the sender's CString, which is read here and not freed. With a
    // null or empty path nothing is added, yet the sink is still unregistered.
    const CString* saved = reinterpret_cast<const CString*>(path);
    if (saved && !saved->IsEmpty())
        AddFileToLibrary(*saved);
    if (m_pFxRecWrapper)
        m_pFxRecWrapper->UnregisterSink();
    return 0;
}

// ---------------------------------------------------------------- recordings

void CMainFrame::StartRecord()
{
    // Recording is a standalone command only.
    if (IsIMMode(m_eCurMode) || !m_pStandAloneModeInstance)
        return;
    if (!CheckResolutionForAction(2))
        return;
    // Set before the count-down, so the frame counts as busy while it runs; the early return below
    // leaves it set on purpose for the second pass.
    m_bBusy = TRUE;
    // A recording by the timer handler starts without a count-down, so the comparison decides
    // whether one is allowed.
    const BOOL timerHandler =
        m_pStandAloneModeInstance->GetCurrentRecordHandler() == m_pStandAloneModeInstance->GetTimerRecordHandler();
    const BOOL afterCountDown = m_bCountDownFinished;
    if (__CountDownFirst(!timerHandler, &CMainFrame::SetRecordingButtons, &CMainFrame::StartRecord))
        return;
    if (!m_bSwitching && m_pSettingSheet && m_pSettingSheet->IsCaptureDeviceSelected())
    {
        HRESULT hr = m_pStandAloneModeInstance->StartRecord();
        DUMP_MSG(L"StartRecord:%x \n", hr);
        if (SUCCEEDED(hr))
        {
            m_bRecording = TRUE;
            ::Sleep(100);
            SetRecordingButtons();
            if (CQButton* stop = GetButton(355))
                stop->EnableWindow(TRUE);
            // Button 1026 is enabled for a recording that the timer handler does not run.
            if (!timerHandler)
            {
                const UINT freeHand[] = {1026};
                __EnableButtons(freeHand, 1, TRUE);
            }
            return;
        }
    }
    // Reached when the frame is switching, no capture device is selected or the start failed: the
    // busy mark set above has to go again.
    m_bBusy = FALSE;
    // The count-down put the buttons in the recording state: they come back.
    if (afterCountDown)
        ResetRecordButtons();
}

void CMainFrame::OnStopRecord()
{
    __StopRecord(TRUE, TRUE, FALSE);
}

// Ends a recording and decides what becomes of its files. The three flags keep the preview, add
// the files to the library and delete the last file. The recorder must be stopped before the files
// are used, since StopRecord is what fills the list.
void CMainFrame::__StopRecord(BOOL keepPreview, BOOL addToLibrary, BOOL deleteFile)
{
    DUMP_MSG(L"CMainFrame::__StopRecord : Before m_pStandAloneModeInstance->StopRecord()\n");
    // Nothing runs: the buttons stay as they are (a display change or a lock
    // while idle must not enable the capture buttons of a frame without camera).
    if (!m_pStandAloneModeInstance || !IsBusyRecording())
        return;
    // Asked before StopRecord, because the answer is needed afterwards and stopping may change it.
    const BOOL motion = m_pStandAloneModeInstance->IsMotionDetectionRun();
    std::vector<CString> files;
    // On failure the flags and buttons keep their recording state.
    if (FAILED(m_pStandAloneModeInstance->StopRecord(files)))
        return;
    if (!keepPreview)
        m_pStandAloneModeInstance->StopPreview();
    m_bRecording = FALSE;
    m_bBusy = FALSE;
    ResetRecordButtons();
    if (files.empty())
        return;
    // Files from motion detection go into the library whatever addToLibrary and deleteFile say.
    if (motion)
    {
        AddFilesToLibrary(files);
        return;
    }
    if (addToLibrary)
        AddFilesToLibrary(files);
    // The last file of the list is the one removed, and just when it exists; earlier parts of a
    // split recording stay.
    if (deleteFile && ::GetFileAttributesW(files.back()) != INVALID_FILE_ATTRIBUTES)
        ::DeleteFileW(files.back());
}

LRESULT CMainFrame::OnFileSplit(WPARAM path, LPARAM)
{
    // wParam points to the new part's path. It goes to the record handler in use, and is ignored
    // outside the standalone mode or when null.
    if (!IsIMMode(m_eCurMode) && m_pStandAloneModeInstance && path)
        if (CRecordHandler* handler = m_pStandAloneModeInstance->GetCurrentRecordHandler())
            handler->AddRecordedFile(reinterpret_cast<LPCWSTR>(path));
    return 0;
}

LRESULT CMainFrame::OnStopRecordDiskLow(WPARAM, LPARAM)
{
    // Stopping comes first: the message box waits for the user, and until then a running recording
    // would go on filling the disk.
    __StopRecord(TRUE, TRUE, FALSE);
    __ShowMessageBox(1261);
    return 0;
}

// ---------------------------------------------------------------- record menu

CRect CMainFrame::__RecordButtonRect(BOOL screen) const
{
    CRect rc;
    if (m_pLayout)
        m_pLayout->GetRectTag(m_eCurMode == MODE_STANDALONE_320x240 ? L"IDR_320x240_BUTTON_CAPTURE"
                                                                    : L"IDR_640x480_BUTTON_CAPTURE",
                              rc);
    if (screen)
    {
        // The layout gives client coordinates. With the client area's origin at (100, 50) on the
        // screen, a button from (10, 400) to (74, 464) becomes (110, 450) to (174, 514).
        POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
        ::MapWindowPoints(m_hWnd, NULL, corners, 2);
        rc.SetRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    }
    return rc;
}

void CMainFrame::OnRecordMenu()
{
    if (!CheckResolutionForAction(2))
        return;
    ::SetForegroundWindow(m_hWnd);
    // Screen coordinates, as TrackPopupMenu expects them; the menu opens at the button's lower
    // left corner. The frame was brought to the foreground first so that a click elsewhere closes
    // the menu.
    const CRect rc = __RecordButtonRect(TRUE);
    HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(1005));
    if (!menu)
        return;
    if (HMENU popup = ::GetSubMenu(menu, 0))
    {
        // The same bitmap serves the checked and the unchecked state, so the icon shows either
        // way.
        for (UINT i = 0; i < 2; ++i)
        {
            ::SetMenuItemBitmaps(popup, i, MF_BYPOSITION, m_hDropDownIcons[i], m_hDropDownIcons[i]);
            ::CheckMenuItem(popup, i, MF_BYPOSITION | MF_UNCHECKED);
        }
        ::TrackPopupMenu(popup, 0, rc.left, rc.bottom, 0, m_hWnd, NULL);
    }
    ::DestroyMenu(menu);
}

void CMainFrame::OnRecordNormal()
{
    __SelectRecordKind(0);
}

void CMainFrame::OnRecordTimer()
{
    __SelectRecordKind(1);
}

// Choosing a kind also starts the recording. The handler has to be selected first, because
// StartRecord looks at the current one to decide about the count-down. Kind 0 is the normal
// recording, 1 the timed one.
void CMainFrame::__SelectRecordKind(int kind)
{
    if (m_pStandAloneModeInstance)
        m_pStandAloneModeInstance->SelectRecordHandler(kind);
    if (CQButton* button = GetButton(351))
    {
        // Client coordinates this time, since the button is placed inside the frame.
        const CRect rc = __RecordButtonRect(FALSE);
        HBITMAP image = NULL;
        if (m_pLayout)
            m_pLayout->LoadImageTag(kind == 0 ? L"IDP_BUTTON_CAPTURE" : L"IDP_BUTTON_TIMER_RECORD", image);
        if (image)
        {
            button->ChangeResolution(rc.TopLeft(), image, rc.Width(), rc.Height());
            ::DeleteObject(image);
        }
        CString text;
        text.LoadString(kind == 0 ? 253 : 913);
        button->SetWindowTextW(text);
        button->SetTooltip(kind == 0 ? 351u : 913u);
    }
    StartRecord();
}

// ---------------------------------------------------------------- time stamp

void CMainFrame::OnTimeStamp()
{
    ITimeStampMakerProxy* stamp = m_pFxRecWrapper ? m_pFxRecWrapper->GetTimeStampMaker() : NULL;
    if (!stamp || !m_pSettingSheet)
        return;
    // The command is a toggle: an enabled stamp is switched off with its settings untouched, and
    // the settings are read afresh when it is switched on.
    if (stamp->IsEnabled())
    {
        stamp->Enable(FALSE);
        return;
    }
    TimeStampFormat format = {};
    format.dateFirst = 1;
    format.locale = LOCALE_SYSTEM_DEFAULT;
    const CString& date = *m_pSettingSheet->GetStampDateFormat();
    const CString& time = *m_pSettingSheet->GetStampTimeFormat();
    // The structure starts zeroed, so a missing part stays empty. The separator is set when both
    // parts exist; a time alone gets none. Each format is cut to 31 characters and a terminating
    // null.
    if (!date.IsEmpty())
        lstrcpynW(format.dateFormat, date, 32);
    if (!time.IsEmpty())
    {
        lstrcpynW(format.timeFormat, time, 32);
        if (!date.IsEmpty())
            lstrcpynW(format.separator, L" - ", 8);
    }
    stamp->SetFormat(&format);

    TimeStampFont font = {};
    // The current font is read first, so the fields not set below keep their values.
    stamp->GetFont(&font);
    lstrcpynW(font.faceName, m_pSettingSheet->GetStampFontName()->GetString(), 256);
    // The size follows the picture: 12 at a scale of 2 gives 24.
    font.size = (Gdiplus::REAL)(m_pSettingSheet->GetStampFontSize() * m_pSettingSheet->GetResolutionScale());
    SIZE picture = {320, 240};
    m_pSettingSheet->GetResolution(&picture);
    SIZE text = {0, 0};
    MeasureTextGdiplus(&text, L"ForGetTextHeight", font.faceName, (int)font.size, picture.cx, picture.cy, NULL);
    // The sample text is measured for its height, which becomes a fraction of the picture's
    // height: 24 in a picture of 480 gives 0.05. A picture height of zero gives 0 instead of a
    // division by zero.
    const float h = picture.cy > 0 ? (float)text.cy / (float)picture.cy : 0.0f;
    const COLORREF c = *m_pSettingSheet->GetStampColor();
    // A COLORREF keeps red in its lowest byte, while this value wants it above green and blue,
    // with full opacity on top. Pure red, 0x000000FF, becomes 0xFFFF0000.
    font.colour = 0xFF000000u | ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
    float position[2] = {0.0f, 0.05f};
    BOOL placed = TRUE;
    // Placements 0 and 1 keep the vertical position at 0.05. Placements 2 and 3 put the text's
    // lower edge at the picture's bottom: 1.0 - 0.05 = 0.95 for the height above.
    switch (m_pSettingSheet->GetStampPlacement())
    {
    case 0:
        font.alignment = 0;
        break;
    case 1:
        font.alignment = 2;
        break;
    case 2:
        position[1] = 1.0f - h;
        font.alignment = 0;
        break;
    case 3:
        position[1] = 1.0f - h;
        font.alignment = 2;
        break;
    // An unknown placement leaves both the stamp's position and the alignment read by GetFont as
    // they were.
    default:
        placed = FALSE;
        break;
    }
    if (placed)
        stamp->SetPosition(position);
    // Enabling comes last, so the stamp does not appear with the old format, position or font.
    stamp->SetFont(&font);
    stamp->Enable(TRUE);
}
