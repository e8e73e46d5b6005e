// The engine's message window: device changes, graph events, the recording and conversion
// timers (free space, first data, split by size) and the WM_FXR_ notifications.
#include "Reelcore/Engine/DVRecorder.h"

#include <shlwapi.h>
#include <string>
#include <wchar.h>

#include "Reelcore/GraphHelper/GraphHelper.h"

namespace {

// {65E8773D-8F56-11D0-A3B9-00A0C9223196}
const GUID kKsCategoryCapture = {0x65e8773d, 0x8f56, 0x11d0, {0xa3, 0xb9, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};

// PathFileExistsW is true for folders too, so a folder that bears a candidate's name also makes
// MakeSplitPath go on to the next number.
BOOL CALLBACK FileExists(LPCWSTR pszPath)
{
    return PathFileExistsW(pszPath);
}

// Size of an existing file opened without access rights (it stays writable by the recorder).
BOOL GetOpenFileSize(LPCWSTR pszPath, LONGLONG* pllSize)
{
    HANDLE hFile = CreateFileW(pszPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER size;
    BOOL bOk = GetFileSizeEx(hFile, &size);
    CloseHandle(hFile);
    // The caller's size is written only on success, so both checks of the recording timer test the
    // result before they use the number.
    if (bOk)
        *pllSize = size.QuadPart;
    return bOk;
}

}  // namespace

// The engine pointer travels as the create parameter of the window: WM_NCCREATE stores it in the
// window's user data, and later messages fetch it from there to reach the member function.
LRESULT CALLBACK DVRecorder::MessageWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        const CREATESTRUCTW* pcs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pcs->lpCreateParams));
    }
    DVRecorder* pEngine = reinterpret_cast<DVRecorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A message that arrives before WM_NCCREATE finds no engine yet and gets the default handling.
    if (pEngine == NULL)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return pEngine->__OnMessage(hwnd, msg, wParam, lParam);
}

// Messages handled here return 0. The rest, including device events other than arrival and removal
// and timers with another id, fall out of the switch to DefWindowProcW.
LRESULT DVRecorder::__OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DEVICECHANGE:
        LogMessage(L"WM_DEVICECHANGE received");
        if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) {
            __OnDeviceChange(wParam, lParam);
            return 0;
        }
        break;
    case WM_WDC_DATA_SENT:
        LogMessage(L"WM_WDC_DATA_SENT received.");
        // The recording timer tests this same flag, so its size check does not announce the data a
        // second time. No size was measured on this path, hence the 0 in the notification.
        m_bDataReadySent = TRUE;
        __Notify(WM_FXR_DATA_READY, 0, 0);
        return 0;
    case WM_GRAPHNOTIFY:
        __OnGraphNotify(lParam);
        return 0;
    case WM_TIMER:
        if (wParam == TIMER_EVENT_RECORDING) {
            __OnRecordingTimer();
            return 0;
        }
        if (wParam == TIMER_EVENT_CONVERTING) {
            __OnConvertingTimer();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Filters device broadcasts down to interfaces of the capture category and passes them on with the
// lower-case device path in wParam and the event code (arrival or removal) in lParam.
void DVRecorder::__OnDeviceChange(WPARAM wParam, LPARAM lParam)
{
    const DEV_BROADCAST_HDR* pHdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    // The size must reach at least to the start of the name. Only then do the class GUID read
    // below and the subtraction that gives the name's length stay within the broadcast.
    if (pHdr == NULL || pHdr->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        pHdr->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
        return;
    const DEV_BROADCAST_DEVICEINTERFACE_W* pIf = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(pHdr);
    if (!IsEqualGUID(pIf->dbcc_classguid, kKsCategoryCapture))
        return;

    // The name runs to its terminator, never past the broadcast's own size.
    size_t cchMax = (pHdr->dbch_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) / sizeof(WCHAR);
    // The name starts at byte 28, so a broadcast of 228 bytes leaves (228 - 28) / 2 = 100
    // characters at most, even when no terminator is found among them.
    std::wstring strPath(pIf->dbcc_name, wcsnlen(pIf->dbcc_name, cchMax));
    if (!strPath.empty())
        CharLowerBuffW(&strPath[0], static_cast<DWORD>(strPath.size()));

    if (wParam == DBT_DEVICEARRIVAL) {
        LogMessage(L"WM_DEVICECHANGE/DBT_DEVICEARRIVAL received and the device is an capture device");
        LogMessage(L"Path of the arrived device is %s", strPath.c_str());
    } else {
        LogMessage(L"WM_DEVICECHANGE/DBT_DEVICEREMOVECOMPLETE received and the device is an capture device");
        LogMessage(L"Path of the removed device is %s", strPath.c_str());
    }
    // The pointer refers to a local string. It holds because __Notify sends the message and waits;
    // a receiver that needs the path later must copy it.
    __Notify(WM_FXR_DEVICE_CHANGE, reinterpret_cast<WPARAM>(strPath.c_str()), static_cast<LPARAM>(wParam));
}

// lParam tells the graphs apart: CreateConverterGraph registers its window notification with the
// value 1, and 0 is handled as the main graph. Each branch empties its event queue, because one
// window message can stand for several events.
void DVRecorder::__OnGraphNotify(LPARAM lParam)
{
    if (lParam == 0) {
        LogMessage(L"Receive WM_GRAPHNOTIFY");
        if (m_pGraph == NULL || m_pMediaEvent == NULL)
            return;
        long lCode = 0;
        LONG_PTR lParam1 = 0, lParam2 = 0;
        // The zero timeout makes GetEvent fail at once on an empty queue, which ends the loop. The
        // interface is tested again on each pass because the notified window runs its own code in
        // between and may have had the engine release it.
        while (m_pMediaEvent != NULL && SUCCEEDED(m_pMediaEvent->GetEvent(&lCode, &lParam1, &lParam2, 0))) {
            m_pMediaEvent->FreeEventParams(lCode, lParam1, lParam2);
            LogMessage(L"DVRecorder::WM_CAPGRAPHNOTIFY the event code is 0x%x", lCode);
            // A display change is acted on only while recording. The recording ends first, through
            // the stop method that fits the substate; then the graph is stopped, since pins are
            // normally reconnected in a stopped graph. The graph is run again even if the
            // reconnection failed, and the result goes to the log.
            if (lCode == EC_DISPLAY_CHANGED && m_nState == FXR_STATE_RECORDING) {
                if (m_nSubState == FXR_SUBSTATE_SEAMLESS)
                    StopSeamlessRecord();
                else
                    StopRecord();
                ::StopGraph(m_pGraph);
                HRESULT hr = ReconnectVideoRenderer();
                LogMessage(L"ReconnectVideoRenderer return 0x%x", hr);
                __RunMainGraph();
                __Notify(WM_FXR_DISPLAY_CHANGED, static_cast<WPARAM>(lParam1), static_cast<LPARAM>(lParam2));
            }
        }
        return;
    }
    if (lParam == 1) {
        if (m_pConvertGraph == NULL || m_pConvertEvent == NULL)
            return;
        long lCode = 0;
        LONG_PTR lParam1 = 0, lParam2 = 0;
        while (m_pConvertEvent != NULL && SUCCEEDED(m_pConvertEvent->GetEvent(&lCode, &lParam1, &lParam2, 0))) {
            m_pConvertEvent->FreeEventParams(lCode, lParam1, lParam2);
            LogMessage(L"DVRecorder::WM_CAPGRAPHNOTIFY the event code is 0x%x", lCode);
            // A nonzero timer id is the mark of a running conversion, so a completion that comes
            // after StopConvert is passed over. The timer is stopped and the graph emptied before
            // the notification, so the receiver can call StartConvert from its handler.
            if (lCode == EC_COMPLETE && m_nConvertingTimer != 0) {
                StopConvertingTimer();
                ::StopGraph(m_pConvertGraph);
                ClearGraph(m_pConvertGraph);
                __Notify(WM_FXR_CONVERT_DONE, 0, 0);
            }
        }
    }
}

BOOL DVRecorder::__GetFreeBytes(LPCWSTR pszPath, ULONGLONG* pFreeBytes)
{
    *pFreeBytes = 0;
    // Without a path the result is FALSE and the byte count is 0; callers must treat that as
    // unknown, not as a full disk.
    if (pszPath == NULL || pszPath[0] == L'\0')
        return FALSE;

    // The volume that holds the file: its folder first (right for mounted folders and network
    // shares), then the root of its drive.
    WCHAR wszFolder[MAX_PATH];
    lstrcpynW(wszFolder, pszPath, MAX_PATH);
    WCHAR wszRoot[4] = L"";
    // A path without a drive letter, such as a network share, gives -1 here. The root then stays
    // empty and the folder query alone decides.
    int nDrive = PathGetDriveNumberW(pszPath);
    if (nDrive >= 0)
        wsprintfW(wszRoot, L"%c:\\", L'A' + nDrive);
    if (PathRemoveFileSpecW(wszFolder) && wszFolder[0] != L'\0') {
        if (m_pfnFreeSpace != NULL && m_pfnFreeSpace(wszFolder, pFreeBytes))
            return TRUE;
        ULARGE_INTEGER freeToCaller, total, totalFree;
        // The system is asked only when no m_pfnFreeSpace is set. A function that is set but
        // refuses the folder gets a second call with the root instead, so the two sources are not
        // mixed. The total free bytes are taken, not the share open to the caller.
        if (m_pfnFreeSpace == NULL && GetDiskFreeSpaceExW(wszFolder, &freeToCaller, &total, &totalFree)) {
            *pFreeBytes = totalFree.QuadPart;
            return TRUE;
        }
    }
    if (wszRoot[0] != L'\0') {
        if (m_pfnFreeSpace != NULL)
            return m_pfnFreeSpace(wszRoot, pFreeBytes);
        ULARGE_INTEGER freeToCaller, total, totalFree;
        if (GetDiskFreeSpaceExW(wszRoot, &freeToCaller, &total, &totalFree)) {
            *pFreeBytes = totalFree.QuadPart;
            return TRUE;
        }
    }
    return FALSE;
}

// Runs three checks on each tick: free space, first data, split. A notification may change the
// engine's state before it returns, so timer and state are tested again after each one that is
// followed by another check.
void DVRecorder::__OnRecordingTimer()
{
    // KillTimer does not take back a WM_TIMER that is already queued, so a late tick can still
    // arrive after the recording has ended.
    if (m_nRecordingTimer == 0 || m_nState != FXR_STATE_RECORDING)
        return;

    // 1. Free space of the recording's volume, once per recording.
    if (!m_bDiskLowSent) {
        ULONGLONG ullFree = 0;
        // The profile's name serves here even after a split, because split files are put in the
        // same folder. If the free space is unknown the flag stays clear and the next tick asks
        // again.
        if (!__GetFreeBytes(m_RecordProfile.wszOutputFileName, &ullFree)) {
            LogMessage(L"DVRecorder::WM_TIMER, event: TIMER_EVENT_RECORDING. Free space of [%s] unknown",
                       m_RecordProfile.wszOutputFileName);
        } else if (ullFree < static_cast<ULONGLONG>(m_llFreeSpaceBoundary)) {
            LogMessage(L"DVRecorder::WM_TIMER, event: TIMER_EVENT_RECORDING. Free space(%I64d) < Boundary Size(%I64d)",
                       static_cast<LONGLONG>(ullFree), m_llFreeSpaceBoundary);
            // Set before the message is sent, so that a tick that runs while the receiver is still
            // busy does not send the warning twice.
            m_bDiskLowSent = TRUE;
            __Notify(WM_FXR_DISK_LOW, static_cast<WPARAM>(ullFree & 0xFFFFFFFFu), 0);
            // The receiver may have stopped the recording.
            if (m_nRecordingTimer == 0 || m_nState != FXR_STATE_RECORDING)
                return;
        }
    }

    // 2. Data present, once per recording from the size check.
    if (!m_bDataReadySent) {
        LONGLONG llSize = 0;
        // The current file is measured, not the profile's. A file that cannot be opened yet simply
        // leaves the check to the next tick.
        if (GetOpenFileSize(m_wszCurOutputPath, &llSize) && llSize > ENC_DATA_READY_SIZE) {
            LogMessage(L"DVRecorder::WM_TIMER, event: TIMER_EVENT_RECORDING. File Size(%I64d) > ENC_DATA_READY_SIZE(%I64d)",
                       llSize, static_cast<LONGLONG>(ENC_DATA_READY_SIZE));
            m_bDataReadySent = TRUE;
            __Notify(WM_FXR_DATA_READY, static_cast<WPARAM>(llSize & 0xFFFFFFFF), 0);
            if (m_nRecordingTimer == 0 || m_nState != FXR_STATE_RECORDING)
                return;
        }
    }

    // 3. Split before the file reaches the split size.
    if (m_llSplitSize > 0) {
        LONGLONG llSize = 0;
        // The room left is compared with a margin because the file goes on growing between ticks.
        // With a split size of 100 MB and 95 MB written, 5 MB are left; a file already past the
        // split size gives a negative value and is split too.
        if (GetOpenFileSize(m_wszCurOutputPath, &llSize) && m_llSplitSize - llSize < FXR_SPLIT_MARGIN) {
            LONGLONG llSizeBefore = llSize;
            if (__SplitRecording())
                LogMessage(L"DVRecorder::WM_TIMER, event: TIMER_EVENT_RECORDING. Current FileSize(%I64d)+1MB > "
                           L"Split Size(%I64d), split and save new file to[%s]",
                           llSizeBefore, m_llSplitSize, m_wszCurOutputPath);
        }
    }
}

// Puts the first unused number between stem and extension: for D:\clip.avi it tries D:\clip0.avi,
// then D:\clip1.avi. Numbers restart from 0 on each call, so files already on disk are what moves
// the count on. On failure pszOut is left untouched. A caller may pass its own existence test;
// NULL means the file system.
BOOL DVRecorder::MakeSplitPath(LPCWSTR pszProfilePath, PFN_FXR_EXISTS pfnExists, WCHAR* pszOut, size_t cchOut)
{
    if (pszProfilePath == NULL || pszOut == NULL || cchOut == 0)
        return FALSE;
    if (pfnExists == NULL)
        pfnExists = FileExists;
    std::wstring strPath(pszProfilePath);
    LPCWSTR pszExt = PathFindExtensionW(pszProfilePath);  // points at the terminator without one
    // Without an extension the stem is the whole path and the extension is empty, so D:\clip
    // becomes D:\clip0.
    size_t cchStem = static_cast<size_t>(pszExt - pszProfilePath);
    std::wstring strStem = strPath.substr(0, cchStem), strExt = strPath.substr(cchStem);
    for (unsigned n = 0; n < 100000; n++) {
        std::wstring strCandidate = strStem + std::to_wstring(n) + strExt;
        // The extra one is the terminator: a candidate of 10 characters needs a buffer of 11.
        // Higher numbers are never shorter, so there is no point in trying on.
        if (strCandidate.size() + 1 > cchOut)
            return FALSE;
        if (!pfnExists(strCandidate.c_str())) {
            wcscpy(pszOut, strCandidate.c_str());
            return TRUE;
        }
    }
    return FALSE;
}

// Moves a running recording to a new file. In the direct substate the main graph is stopped and
// its writer renamed; otherwise m_pTapewell gets a profile with the new name while delivery is
// blocked. pszStep stays NULL on success, and on failure names the step for the log. FALSE means
// either that no name was found and the recording goes on, or that a step failed and the recording
// was ended.
BOOL DVRecorder::__SplitRecording()
{
    WCHAR wszNewPath[MAX_PATH];
    if (!MakeSplitPath(m_RecordProfile.wszOutputFileName, NULL, wszNewPath, MAX_PATH)) {
        LogMessage(L"No split file name fits beside [%s]; the recording goes on in the current file",
                   m_RecordProfile.wszOutputFileName);
        return FALSE;
    }

    HRESULT hr = S_OK;
    LPCWSTR pszStep = NULL;
    if (m_nSubState == FXR_SUBSTATE_DIRECT) {
        CComPtr<IFileSinkFilter> pSink;
        // The writer gets its new name while the graph is stopped, so the order is stop, find,
        // rename, run. The first failure ends the chain and keeps its own hr and step name.
        if (FAILED(hr = ::StopGraph(m_pGraph))) {
            pszStep = L"StopGraph";
        } else if (FAILED(hr = FindFilterInterface(m_pGraph, FN_WMASF_WRITER, IID_IFileSinkFilter,
                                                   reinterpret_cast<void**>(&pSink)))) {
            pszStep = L"FindFilterInterface for FN_WMASF_WRITER with IID_IFileSinkFilter";
        } else if (FAILED(hr = pSink->SetFileName(wszNewPath, NULL))) {
            pszStep = L"SetFileName";
        } else if (FAILED(hr = __RunMainGraph())) {
            pszStep = L"RunGraph";
        }
    } else if (m_pTapewell == NULL) {
        hr = E_FAIL;
        pszStep = L"SetDeliveryPolicy TPWD_BLOCK";
    } else {
        // The dump filter keeps writing what it writes now (a camera with a second pin records
        // AVI whatever the engine profile says); only the file changes.
        RecordProfile profile;
        ZeroMemory(&profile, sizeof(profile));
        // If the present profile cannot be read, one is built from the engine's. The variant bytes
        // are copied only for the video types listed below; for other types they stay zero.
        if (FAILED(m_pTapewell->GetProfile(&profile))) {
            profile.VideoType = m_RecordProfile.VideoType;
            profile.AudioType = m_RecordProfile.AudioType;
            profile.nOutputWidth = m_RecordProfile.nOutputWidth;
            profile.nOutputHeight = m_RecordProfile.nOutputHeight;
            if (m_RecordProfile.VideoType == RP_VIDEO_WMV || IsMpegVideoType(m_RecordProfile.VideoType) ||
                m_RecordProfile.VideoType == RP_VIDEO_DVAVI)
                memcpy(profile.variantBytes, m_RecordProfile.variantBytes, sizeof(profile.variantBytes));
        }
        // The name is written after GetProfile, so it replaces whatever name the profile brought
        // along.
        lstrcpynW(profile.wszOutputFileName, wszNewPath, MAX_PATH);
        // A time-lapse recording must return to interval sending; plain sending would change its
        // pace after the split.
        DWORD dwResume = m_nSubState == FXR_SUBSTATE_TIMELAPSE ? TPWD_INTERVAL_SEND : TPWD_SEND;
        // Delivery is blocked before the profile changes and resumes only once SetProfile has
        // succeeded, so the switch does not happen in the middle of the stream.
        if (FAILED(hr = m_pTapewell->SetDeliveryPolicy(TPWD_BLOCK))) {
            pszStep = L"SetDeliveryPolicy TPWD_BLOCK";
        } else if (FAILED(hr = m_pTapewell->SetProfile(&profile))) {
            pszStep = L"SetProfile";
        } else if (FAILED(hr = m_pTapewell->SetDeliveryPolicy(dwResume))) {
            pszStep = dwResume == TPWD_SEND ? L"SetDeliveryPolicy TPWD_SEND" : L"SetDeliveryPolicy TPWD_INTERVAL_SEND";
        }
    }

    if (pszStep != NULL) {
        LogFailure(pszStep, hr);
        // The recording cannot go on: end it cleanly so that the file written so far is
        // closed and the engine state says what happens.
        if (m_nSubState == FXR_SUBSTATE_DIRECT)
            StopRecord();
        else
            StopSeamlessRecord();
        return FALSE;
    }

    // Updated only after success and before the notification, whose wParam points at it. From here
    // on the timer measures the new file. The name in m_RecordProfile is left alone, as the next
    // split builds its candidates from it.
    lstrcpynW(m_wszCurOutputPath, wszNewPath, MAX_PATH);
    __Notify(WM_FXR_FILE_SPLIT, reinterpret_cast<WPARAM>(m_wszCurOutputPath), 0);
    return TRUE;
}

// Reports progress and low disk space of a conversion. Its end is not detected here but by
// EC_COMPLETE in __OnGraphNotify.
void DVRecorder::__OnConvertingTimer()
{
    if (m_nConvertingTimer == 0 || m_pConvertGraph == NULL)
        return;
    CComPtr<IMediaSeeking> pSeeking;
    HRESULT hr = FindFilterInterface(m_pConvertGraph, FN_WMASF_WRITER, IID_IMediaSeeking,
                                     reinterpret_cast<void**>(&pSeeking));
    // A missing seeking interface costs only the progress report; the free space check below still
    // runs.
    if (FAILED(hr))
        LogFailure(L"FindFilterInterface for FN_WMASF_WRITER with IID_IMediaSeeking", hr);
    if (SUCCEEDED(hr)) {
        LONGLONG llDuration = 0, llPosition = 0;
        HRESULT hrDuration = pSeeking->GetDuration(&llDuration);
        HRESULT hrPosition = pSeeking->GetCurrentPosition(&llPosition);
        if (FAILED(hrDuration) || FAILED(hrPosition))
            LogMessage(L"TIMER_EVENT_CONVERTING. GetDuration 0x%x, GetCurrentPosition 0x%x", hrDuration, hrPosition);
        LogMessage(L"TIMER_EVENT_CONVERTING. llDuration(%I64d), llCurPosition(%I64d)", llDuration, llPosition);
        // A duration of 0, also left by a failed GetDuration, would divide by zero, so no progress
        // is sent. Otherwise the value is a percentage: position 150000000 of 600000000 gives 25.
        if (llDuration != 0) {
            __Notify(WM_FXR_CONVERT_PROGRESS, static_cast<WPARAM>(llPosition * 100 / llDuration), 0);
            // The receiver may have called StopConvert from the progress message, which sets the
            // timer id to 0.
            if (m_nConvertingTimer == 0)
                return;
        }
    }
    if (!m_bConvertDiskLowSent) {
        ULONGLONG ullFree = 0;
        if (__GetFreeBytes(m_wszConvertOutputPath, &ullFree) &&
            ullFree < static_cast<ULONGLONG>(m_llFreeSpaceBoundary)) {
            m_bConvertDiskLowSent = TRUE;
            __Notify(WM_FXR_CONVERT_DISK_LOW, static_cast<WPARAM>(ullFree & 0xFFFFFFFFu), 0);
        }
    }
}

// Sends rather than posts: the call returns after the receiver has handled the message. Pointers
// to the engine's strings therefore stay valid meanwhile, and callers must expect changed engine
// state afterwards.
LRESULT DVRecorder::__Notify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_hNotifyWnd == NULL)
        return 0;
    return SendMessageW(m_hNotifyWnd, msg, wParam, lParam);
}

// Clears the marks that limit the notices to one per recording. A split does not come through
// here, so a new file in the same recording does not repeat them.
void DVRecorder::StartRecordingTimer()
{
    m_bDiskLowSent = FALSE;
    m_bDataReadySent = FALSE;
    if (m_hMessageWnd != NULL)
        m_nRecordingTimer = SetTimer(m_hMessageWnd, TIMER_EVENT_RECORDING, FXR_TIMER_PERIOD_MS, NULL);
}

// The id becomes 0 even without a window, because that value is what late ticks and the checks
// after notifications look at. A second call has no further effect.
void DVRecorder::StopRecordingTimer()
{
    if (m_nRecordingTimer != 0 && m_hMessageWnd != NULL)
        KillTimer(m_hMessageWnd, TIMER_EVENT_RECORDING);
    m_nRecordingTimer = 0;
}

// Besides driving the ticks, the nonzero timer id makes StartConvert refuse a second conversion
// and lets __OnGraphNotify accept EC_COMPLETE.
void DVRecorder::StartConvertingTimer()
{
    m_bConvertDiskLowSent = FALSE;
    if (m_hMessageWnd != NULL)
        m_nConvertingTimer = SetTimer(m_hMessageWnd, TIMER_EVENT_CONVERTING, FXR_TIMER_PERIOD_MS, NULL);
}

void DVRecorder::StopConvertingTimer()
{
    if (m_nConvertingTimer != 0 && m_hMessageWnd != NULL)
        KillTimer(m_hMessageWnd, TIMER_EVENT_CONVERTING);
    m_nConvertingTimer = 0;
}

STDMETHODIMP DVRecorder::SetFreeSpaceBoundary(LONGLONG bytes)
{
    // The timers compare this value as unsigned. A boundary of -1 would turn into
    // 18446744073709551615 and make every volume look full.
    if (bytes < 0)
        return E_INVALIDARG;
    m_llFreeSpaceBoundary = bytes;
    return S_OK;
}

STDMETHODIMP DVRecorder::SetSplitSize(LONGLONG bytes)
{
    // Zero turns splitting off; a positive size must be at least FXR_MIN_SPLIT_SIZE. The timer
    // reads the member on each tick, so a change also affects a running recording.
    if (bytes < 0 || (bytes > 0 && bytes < FXR_MIN_SPLIT_SIZE))
        return E_INVALIDARG;
    m_llSplitSize = bytes;
    return S_OK;
}
