/*
 * Runs a recording from start to stop for the manual and the timed handler. Begin checks the
 * engine state, blocks system shutdown and calls the handler's Start, which normally goes through
 * PrepareRecord to choose a file name and hand the profile to the engine. End passes the collected
 * names to the caller, calls Stop and lifts the block. The name list must match what is really
 * recorded, so failed starts take their name out again. Begin and End each hold the capture lock
 * throughout.
 */
#include "Program/Core/RecordHandler.h"

#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Common/SharedLocks.h"
#include "Program/Core/Cursors.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Dialogs/MonitoringDlg.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Library/FileItem.h"
#include "Program/Setting/ProfileCatalog.h"
#include "Tapewell/RecordProfile.h"

namespace
{
// The longest time one system timer waits (USER_TIMER_MAXIMUM).
const ULONGLONG kLongestTimer = 0x7FFFFFFF;


typedef BOOL(WINAPI* PFN_BLOCK_CREATE)(HWND, LPCWSTR);
typedef BOOL(WINAPI* PFN_BLOCK_DESTROY)(HWND);

// The shutdown-block functions exist only from Windows Vista on; looking them up at run time lets
// the program load without them, and callers must check for NULL.
FARPROC User32Proc(const char* name)
{
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? ::GetProcAddress(user32, name) : NULL;
}

// The capture lock for the time of one start or end of a recording.
class CCaptureLockScope
{
public:
    CCaptureLockScope() : m_lock(AcquireCaptureLock(), TRUE) {}
    // Unlocking by hand has to come first: m_lock's own destructor runs only after this body, when
    // ReleaseCaptureLock has already been called.
    ~CCaptureLockScope()
    {
        m_lock.Unlock();
        ReleaseCaptureLock();
    }
    CCaptureLockScope(const CCaptureLockScope&) = delete;
    CCaptureLockScope& operator=(const CCaptureLockScope&) = delete;

private:
    CSingleLock m_lock;
};
} // namespace

// ---------------------------------------------------------------- base

CRecordHandler::CRecordHandler(CFxRecWrapper* wrapper, CMainFrame* frame, CSettingSheetDlg* settings)
    : m_pCatalog(new CProfileCatalog()), m_pWrapper(wrapper), m_pSettings(settings), m_pFrame(frame)
{
}

CRecordHandler::~CRecordHandler()
{
    delete m_pCatalog;
    m_pCatalog = NULL;
}

HWND CRecordHandler::__FrameWindow() const
{
    return m_pFrame ? m_pFrame->GetSafeHwnd() : NULL;
}

void CRecordHandler::__BlockShutdown()
{
    PFN_BLOCK_CREATE create = (PFN_BLOCK_CREATE)User32Proc("ShutdownBlockReasonCreate");
    if (!create || !__FrameWindow())
        return;
    CString reason;
    reason.LoadString(743);
    create(__FrameWindow(), reason);
}

void CRecordHandler::__UnblockShutdown()
{
    PFN_BLOCK_DESTROY destroy = (PFN_BLOCK_DESTROY)User32Proc("ShutdownBlockReasonDestroy");
    if (destroy && __FrameWindow())
        destroy(__FrameWindow());
}

HRESULT CRecordHandler::Begin()
{
    CCaptureLockScope lock;
    int state = 0;
    HRESULT hr = m_pWrapper ? m_pWrapper->GetCurrentState(&state) : E_FAIL;
    if (FAILED(hr))
        return hr;
    // Only a previewing engine starts a recording; anything else is no start.
    if (state != 1)
        return E_UNEXPECTED;
    // On success the block outlives this call and stays until __StopAndUnblock.
    __BlockShutdown();
    SetWaitCursor();
    DWORD flags = RECORD_FLAGS_WITH_AUDIO;
    BOOL withAudio = TRUE;
    GetCaptureWithAudio(&withAudio);
    // Stays -1 when there is no engine or no device is reported; the recording then runs without
    // sound, even if the user asked for it.
    int audio = -1;
    if (m_pWrapper->GetEngine())
        m_pWrapper->GetEngine()->GetCurrentAudioDevice(&audio);
    if (audio == -1)
        DUMP_MSG(L"[App]No Audio Select\n");
    if (!withAudio || audio == -1)
        flags = RECORD_FLAGS_NO_AUDIO;
    // For the timed handler this includes its modal dialog, so lock and shutdown block are held
    // while the user decides.
    hr = Start(flags);
    // A recording that did not start blocks no shutdown.
    if (FAILED(hr))
        __UnblockShutdown();
    SetArrowCursor();
    return hr;
}

// Builds the output profile from the settings, picks an unused file name and registers both with
// the engine. The name is in m_files on success only; every failure leaves the list as it was.
BOOL CRecordHandler::PrepareRecord()
{
    CString folder;
    if (m_pSettings)
        m_pSettings->GetCaptureFolder(folder, TRUE);
    if (folder.IsEmpty())
        return FALSE;
    SIZE size = {320, 240};
    if (m_pSettings)
        m_pSettings->GetResolution(&size);
    RecordProfile profile;
    // Fields not set below stay 0, such as the bitrates of an AVI.
    memset(&profile, 0, sizeof(profile));
    lstrcpynW(profile.wszOutputFileName, folder, MAX_PATH);
    profile.nOutputWidth = size.cx;
    profile.nOutputHeight = size.cy;
    LPCWSTR ext = L".avi";
    // Both sides must exceed the limit: 1280 x 720 becomes AVI with PCM sound, while 640 x 480 and
    // 800 x 480 become WMV.
    if (size.cx > 640 && size.cy > 480)
    {
        profile.VideoType = RP_VIDEO_AVI;
        profile.AudioType = RP_AUDIO_AVI_PCM;
    }
    else
    {
        // The quality setting is used as an index into the catalog, so it is checked against both
        // ends before the lookup.
        const int quality = m_pSettings ? m_pSettings->GetCaptureQuality() : 0;
        PROFILE_ENTRY* entry = NULL;
        if (!m_pCatalog || !m_pCatalog->IsLoaded() || quality < 0 || (UINT)quality >= m_pCatalog->GetCount() ||
            FAILED(m_pCatalog->GetEntry((UINT)quality, &entry)) || !entry)
            return FALSE;
        profile.VideoType = RP_VIDEO_WMV;
        profile.AudioType = RP_AUDIO_WMA;
        // A catalog entry without details is accepted; its rates then stay 0.
        if (const PROFILE_DETAILS* d = entry->pDetails)
        {
            if (d->wVideoCount > 0 && d->pVideo)
            {
                profile.dwVBitrate = d->pVideo[0].dwBitrate;
                profile.dwVFrameRate = d->pVideo[0].dwFrameRate;
                profile.dwVQualityLevel = d->pVideo[0].dwQuality;
            }
            if (d->pAudio)
            {
                profile.dwABitrate = d->pAudio->dwBitrate;
                profile.dwASampleRate = d->pAudio->dwWord7;
                profile.dwAChannels = d->pAudio->dwWord8;
            }
        }
        ext = L".wmv";
    }
    const CaptureNameCounter counter = GetVideoNameCounter();
    CString name;
    MakeUniqueFileName(name, folder, ext, GetFileNamePrefix(1), counter.nDate, counter.nNumber);
    CString path(folder);
    AppendPath(path, name);
    // Replaces the bare folder entered above with the full path.
    lstrcpynW(profile.wszOutputFileName, path, MAX_PATH);
    m_files.push_back(path);
    HRESULT hr = m_pWrapper ? m_pWrapper->SetRecordFile(&profile) : E_FAIL;
    // A full disk gets its own message, then takes the common failure path below, since
    // STG_E_MEDIUMFULL is a failure code.
    if (hr == STG_E_MEDIUMFULL)
    {
        CString text;
        text.LoadString(1261);
        ::MessageBoxW(__FrameWindow(), text, GetAppTitle(), MB_OK);
    }
    if (FAILED(hr))
    {
        // Nothing will be written under that name.
        __DropLastPrepared();
        return FALSE;
    }
    return TRUE;
}

// Removes only the newest name, so it may be called only after a PrepareRecord that added one.
void CRecordHandler::__DropLastPrepared()
{
    if (!m_files.empty())
        m_files.pop_back();
}

// With no names collected there is nothing to stop: S_FALSE is returned and the caller's list is
// left alone.
HRESULT CRecordHandler::End(std::vector<CString>& files)
{
    CCaptureLockScope lock;
    if (m_files.empty())
        return S_FALSE;
    // The names are handed over before stopping, so the caller has them even when Stop fails and
    // its error is returned.
    files = m_files;
    m_files.clear();
    return __StopAndUnblock();
}

// The shutdown block is lifted whatever Stop returns, or a failed stop would keep holding up the
// system.
HRESULT CRecordHandler::__StopAndUnblock()
{
    SetWaitCursor();
    HRESULT hr = Stop();
    SetArrowCursor();
    __UnblockShutdown();
    return hr;
}

HRESULT CRecordHandler::Stop()
{
    if (!m_pWrapper)
        return E_FAIL;
    m_pWrapper->m_bRecording = FALSE;
    return m_pWrapper->GetEngine() ? m_pWrapper->GetEngine()->StopSeamlessRecord() : E_FAIL;
}

void CRecordHandler::AddRecordedFile(LPCWSTR path)
{
    if (path && *path)
        m_files.push_back(path);
}

// ---------------------------------------------------------------- manual

HRESULT CManualRecordHandler::Start(DWORD recFlags)
{
    if (!PrepareRecord())
        return E_FAIL;
    // The name was added by PrepareRecord just above, so a failed start has to take it back.
    if (!m_pWrapper || !m_pWrapper->GetEngine() || FAILED(m_pWrapper->GetEngine()->StartSeamlessRecord(recFlags)))
    {
        __DropLastPrepared();
        return E_FAIL;
    }
    m_pWrapper->m_bRecording = TRUE;
    return S_OK;
}

// ---------------------------------------------------------------- timer

CTimerRecordHandler::CTimerRecordHandler(CFxRecWrapper* wrapper, CMainFrame* frame, CSettingSheetDlg* settings,
                                         CTessary* appLayout)
    : CRecordHandler(wrapper, frame, settings), m_nTimerId(0), m_pMonitoringDlg(NULL), m_ullStopDelayLeft(0)
{
    m_pMonitoringDlg = new CMonitoringDlg(frame, appLayout, wrapper);
}

CTimerRecordHandler::~CTimerRecordHandler()
{
    delete m_pMonitoringDlg;
    m_pMonitoringDlg = NULL;
}

int CTimerRecordHandler::GetRecordType() const
{
    return m_pMonitoringDlg ? m_pMonitoringDlg->m_nRecordType : 0;
}

BOOL CTimerRecordHandler::IsMotionDetectionType() const
{
    return GetRecordType() == 2;
}

// Motion detection chooses no file name in advance and succeeds here without touching m_files.
BOOL CTimerRecordHandler::PrepareRecord()
{
    if (IsMotionDetectionType())
        return TRUE;
    return CRecordHandler::PrepareRecord();
}

// Waits for as much of the remaining delay as one system timer can hold and keeps the rest. For 30
// days, 2592000000 ms, the first wait is 2147483647 and 444516353 remain.
void CTimerRecordHandler::__ArmStopTimer()
{
    const ULONGLONG wait = m_ullStopDelayLeft < kLongestTimer ? m_ullStopDelayLeft : kLongestTimer;
    m_ullStopDelayLeft -= wait;
    m_nTimerId = __FrameWindow() ? ::SetTimer(__FrameWindow(), TIMER_ID_TIMED_RECORD, (UINT)wait, NULL) : 0;
}

HRESULT CTimerRecordHandler::Start(DWORD recFlags)
{
    if (!m_pMonitoringDlg || m_pMonitoringDlg->DoModal() != CMonitoringDlg::kResultStart)
        return E_FAIL;
    // Comes after the dialog, so cancelling leaves the frame's current mode running.
    if (m_pFrame)
        m_pFrame->StopCurrentMode();
    if (!m_pWrapper)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    switch (GetRecordType())
    {
    case 0:
        if (!PrepareRecord())
            return E_FAIL;
        hr = m_pWrapper->StartRecord(recFlags);
        break;
    case 1:
        if (!PrepareRecord())
            return E_FAIL;
        m_pWrapper->SetTimeLapseInterval((int)m_pMonitoringDlg->m_nInterval);
        hr = m_pWrapper->StartTimeLapseRecord(recFlags);
        break;
    case 2:
        hr = m_pWrapper->EnableMotionDetection(TRUE);
        break;
    default:
        return E_FAIL;
    }
    if (FAILED(hr))
    {
        // Motion detection added no name, so dropping one here could remove a file that belongs to
        // something else.
        if (!IsMotionDetectionType())
            __DropLastPrepared();
        return hr;
    }
    // The countdown begins only once the recording has started, and the dialog's delay serves as
    // the time until it stops.
    m_ullStopDelayLeft = (ULONGLONG)m_pMonitoringDlg->GetStartDelay();
    __ArmStopTimer();
    return hr;
}

// Returns TRUE when the whole delay has passed and the recording is due to end. FALSE means only
// one part is over and the next is armed; in the 30-day case the first tick gives FALSE and the
// second TRUE.
BOOL CTimerRecordHandler::OnStopTimer()
{
    if (m_ullStopDelayLeft == 0)
        return TRUE;
    if (m_nTimerId && __FrameWindow())
        ::KillTimer(__FrameWindow(), m_nTimerId);
    __ArmStopTimer();
    return FALSE;
}

// Ends the timer first, then stops the engine in the way that matches Start. The type is read from
// the dialog object again, so it must not change while a recording runs.
HRESULT CTimerRecordHandler::Stop()
{
    if (m_nTimerId)
    {
        if (__FrameWindow())
            ::KillTimer(__FrameWindow(), m_nTimerId);
        m_nTimerId = 0;
    }
    // Clears any part of the delay still to come, so nothing is left over for a later recording.
    m_ullStopDelayLeft = 0;
    if (!m_pWrapper)
        return E_FAIL;
    IReelcore* engine = m_pWrapper->GetEngine();
    switch (GetRecordType())
    {
    case 0:
        m_pWrapper->m_bRecording = FALSE;
        return engine ? engine->StopSeamlessRecord() : E_FAIL;
    case 1:
        m_pWrapper->m_bRecording = FALSE;
        return engine ? engine->StopTimeLapseRecord() : E_FAIL;
    case 2:
        return m_pWrapper->EnableMotionDetection(FALSE);
    default:
        return E_FAIL;
    }
}

HRESULT CTimerRecordHandler::End(std::vector<CString>& files)
{
    // The base End would see the empty name list, return S_FALSE and never call Stop, so motion
    // detection takes its own path below and leaves the caller's list untouched.
    if (!IsMotionDetectionType())
        return CRecordHandler::End(files);
    CCaptureLockScope lock;
    return __StopAndUnblock();
}

void CTimerRecordHandler::CloseMonitoringDlg()
{
    HWND dlg = m_pMonitoringDlg ? m_pMonitoringDlg->GetSafeHwnd() : NULL;
    // Only a dialog that is on screen is ended; otherwise the call does nothing.
    if (dlg && ::IsWindow(dlg) && ::IsWindowVisible(dlg))
        m_pMonitoringDlg->EndDialog(CMonitoringDlg::kResultCancel);
}
