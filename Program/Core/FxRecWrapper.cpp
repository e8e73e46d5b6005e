/*
 * Stands between the owner window and the Reelcore engine, which it creates through COM and drives
 * for preview, recording, stills, motion detection and effects. CreateWithEngine applies the
 * stored preferences through Setup and then selects a camera; StartPreview moves on to another
 * camera when the current one fails. Enumeration, selection, preview and device changes share
 * m_nCurrentDevice and m_triedDevices, whose indices hold only for the latest device list. Device
 * events are sent to the owner window, while motion and finished stills are posted. This include
 * comes before the interface headers so that their GUIDs are defined here and not just declared.
 */
#include <initguid.h>

#include "Program/Core/FxRecWrapper.h"

#include <algorithm>
#include <cmath>

#include "Program/Common/BitmapDraw.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Helper/IniSection.h"
#include "Reelcore/Include/IReelcore.h"
#include "Reelcore/Include/ReelcoreProxies.h"
#include "Veilcast/IWebCamEffectCallback.h"

namespace
{
// SetRecordFile asks about the volume only through this pair, so SetDriveQueries can replace both
// answers for the whole process.
RecordDriveQueries g_driveQueries = {IsNtfsVolume, GetFixedDriveFreeSpace};

const LONGLONG kFreeSpaceBoundary = 0x6400000; // 100 MB
const LONGLONG kFatSplitSize = 0x100000000LL;   // 4 GiB
const int kNameChars = 260;

// The renderer the engine accepts for a stored value; out of range falls back
// to the system's own choice so that one bad value cannot stop the preview.
int RendererChoice()
{
    DWORD system = GetOSVersionCode() == 8 ? 3 : 2;
    DWORD stored = system;
    // A non-zero result counts as a failed read, and the system's choice is used.
    if (GetPrefDword(&stored, L"PreferedVideoRenderer", system))
        return (int)system;
    // The value is unsigned, so a stored -1 reads as 4294967295 and is rejected here as well; 0 to
    // 3 pass.
    if (stored > 3)
    {
        DUMP_MSG(L"CFxRecWrapper: PreferedVideoRenderer %u out of range, using %u\n", stored, system);
        return (int)system;
    }
    return (int)stored;
}

UINT StoredWidth(LPCWSTR name)
{
    CString text;
    GetPrefString(text, name, L"");
    UINT w = 0, h = 0;
    // "1280 x 720" gives 1280, and "1280x720" does too, since a blank in the format also matches
    // nothing. Empty or malformed text gives 0.
    if (text.IsEmpty() || swscanf(text, L"%u x %u", &w, &h) != 2)
        return 0;
    return w;
}

float StoredFrameRate()
{
    DWORD fps = 30;
    GetPrefDword(&fps, L"VideoSourceFrameRate", 30);
    return (float)fps;
}
} // namespace

// ---- still sink ----

HRESULT CStillCaptureSink::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    // The reference count is not raised here: the sink belongs to CFxRecWrapper, which deletes it
    // in its destructor.
    if (riid == IID_IUnknown || riid == IID_IWebCamEffectCallback)
    {
        *out = static_cast<IWebCamEffectCallback*>(this);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

HRESULT CStillCaptureSink::OnStillSaved(HRESULT hr, LPCWSTR path)
{
    if (FAILED(hr))
        return E_FAIL;
    // The message is posted and read after this method has returned, so the path is kept in a
    // member; the address of a local string would be dead by then.
    m_strPath = path ? path : L"";
    ::PostMessageW(m_hOwner, WM_STILL_IMAGE_SAVED, 0, (LPARAM)&m_strPath);
    return S_OK;
}

HRESULT CStillCaptureSink::OnLowFrameRate(const float*) { return E_FAIL; }

// ---- creation and engine life ----

CFxRecWrapper::CFxRecWrapper(HWND owner)
    : m_pCameraProperty(NULL), m_hOwner(owner), m_bRecording(FALSE), m_nFreeHandTool(0), m_bFreeHandDraw(FALSE),
      m_pStillSink(NULL), m_dwSinkCookie(0), m_nCurrentDevice(-1), m_bExposureAdjusted(FALSE),
      m_bMotionDetection(FALSE), m_bStillCaps(FALSE), m_bAvatarRunning(FALSE), m_nMotionInterval(-1),
      m_byMotionSensitivity(0), m_bEngineReady(FALSE), m_hrEngine(REGDB_E_CLASSNOTREG)
{
    m_fMotionRect[0] = m_fMotionRect[1] = m_fMotionRect[2] = m_fMotionRect[3] = 0.0f;
}

// Returns an object even when the engine is missing or its set-up fails. m_hrEngine then holds the
// error and m_bEngineReady stays FALSE.
CFxRecWrapper* CFxRecWrapper::CreateWithEngine(HWND owner)
{
    CFxRecWrapper* w = new CFxRecWrapper(owner);
    IReelcore* engine = NULL;
    w->m_hrEngine = ::CoCreateInstance(CLSID_Reelcore, NULL, CLSCTX_INPROC_SERVER, IID_IReelcore, (void**)&engine);
    if (FAILED(w->m_hrEngine) || !engine)
    {
        DUMP_MSG(L"CFxRecWrapper: no engine (%x)\n", w->m_hrEngine);
        // A success code without a pointer is turned into an error, so that m_hrEngine cannot
        // report success without an engine.
        if (SUCCEEDED(w->m_hrEngine))
            w->m_hrEngine = E_NOINTERFACE;
        return w;
    }
    // Attach takes over the reference that CoCreateInstance gave, without adding another.
    w->m_pIReelcore.Attach(engine);
    // The results of these queries are not needed: an interface the engine lacks leaves its
    // pointer null, and the methods that depend on it test for that.
    engine->QueryInterface(IID_IWebCamPropertyProxy, (void**)&w->m_pWebCamPropertyProxy);
    engine->QueryInterface(IID_IWebCamEffectSettingProxy, (void**)&w->m_pEffectSetting);
    engine->QueryInterface(IID_IZVMotionDetect, (void**)&w->m_pMotionDetect);
    engine->QueryInterface(IID_ITimeStampMakerProxy, (void**)&w->m_pTimeStamp);
    engine->QueryInterface(IID_IFreeHandDrawerProxy, (void**)&w->m_pFreeHand);
    engine->QueryInterface(IID_IStillStreamConfigProxy, (void**)&w->m_pStillConfig);
    w->m_hrEngine = w->Setup();
    if (FAILED(w->m_hrEngine))
    {
        DUMP_MSG(L"CFxRecWrapper: engine set-up failed (%x)\n", w->m_hrEngine);
        return w;
    }
    engine->SetVideoWindow(owner);
    engine->SetSilentWavPath(GetSilentWavPath());
    engine->SetNotifyWindow(owner);
    w->m_pCameraProperty = w->m_pWebCamPropertyProxy ? static_cast<ICameraPropertyFacade*>(w) : NULL;
    w->m_bEngineReady = TRUE;
    int count = 0;
    w->GetDeviceCount(&count);
    // Without a camera -1 is passed, which SelectDevice accepts as "none". Otherwise the engine's
    // current device is kept, or device 0 is taken if it names none.
    w->SelectDevice(count < 1 ? -1 : (w->m_nCurrentDevice == -1 ? 0 : w->m_nCurrentDevice));
    return w;
}

CFxRecWrapper::~CFxRecWrapper()
{
    // The engine must drop the sink before it is deleted, or it could call into freed memory.
    if (m_dwSinkCookie && m_pEffectSetting)
        UnregisterSink();
    delete m_pStillSink;
    m_pStillSink = NULL;
    m_pFreeHand.Release();
    m_pTimeStamp.Release();
    m_pWebCamPropertyProxy.Release();
    m_pEffectSetting.Release();
    m_pMotionDetect.Release();
    m_pStillConfig.Release();
    if (m_pIReelcore)
    {
        // The owner window is taken away first, so that the shutdown sends it no more notices. The
        // engine's own pointer is released last because these calls still need it.
        m_pIReelcore->SetNotifyWindow(NULL);
        m_pIReelcore->Uninit();
    }
    m_triedDevices.clear();
    m_pIReelcore.Release();
}

// Runs at creation, in Reinitialize and when a device change finds an empty list, so the
// preferences are applied anew after each Uninit. Only a failing Init or renderer choice makes it
// fail.
HRESULT CFxRecWrapper::Setup()
{
    if (!m_pIReelcore)
        return E_FAIL;
    HRESULT hr = m_pIReelcore->Init();
    if (FAILED(hr))
        return hr;
    BOOL mjpeg = FALSE;
    GetPrefFlag(&mjpeg, L"IsSupportMJPEG", FALSE);
    if (m_pWebCamPropertyProxy)
    {
        m_pWebCamPropertyProxy->SetSupportMJPEG(mjpeg);
        m_pWebCamPropertyProxy->SetAllowHighResolution(mjpeg);
    }
    UINT cx = 0, cy = 0;
    // Zero is the success result here: the small frame size is passed on only when one was
    // obtained.
    if (!GetCustomizeAvatarSize(&cx, &cy) && m_pEffectSetting)
    {
        DUMP_MSG(L"SetSpeedupAvatarSmallFrameSize %d x %d\n", cx, cy);
        m_pEffectSetting->SetSpeedupAvatarSmallFrameSize((int)cx, (int)cy);
        m_pEffectSetting->EnableSpeedupAvatar(TRUE);
    }
    m_pIReelcore->SetPreferredFrameRate(StoredFrameRate());
    hr = m_pIReelcore->SetPreferredVideoRenderer(RendererChoice());
    if (FAILED(hr))
        return hr;
    m_pIReelcore->SetFreeSpaceBoundary(kFreeSpaceBoundary);
    if (m_pWebCamPropertyProxy)
        m_pWebCamPropertyProxy->SetIMMode(FALSE);
    // Results of both enumerations are left out of the return value, so a computer without a
    // camera or microphone still gets a working engine.
    EnumDevices();
    m_pIReelcore->EnumAudioDevice();
    return hr;
}

void CFxRecWrapper::__StopGraphs()
{
    if (!m_pIReelcore)
        return;
    m_pIReelcore->StopSeamlessRecord();
    m_pIReelcore->StopSeamlessPreview();
}

// SendMessage returns only after the owner has handled the message. Callers rely on this when they
// pass the text of a local string in lp.
void CFxRecWrapper::__Send(UINT msg, WPARAM wp, LPARAM lp) const
{
    if (m_hOwner)
        ::SendMessageW(m_hOwner, msg, wp, lp);
}

HRESULT CFxRecWrapper::Reinitialize(BOOL skipReselect)
{
    if (!m_pIReelcore)
        return E_FAIL;
    __StopGraphs();
    m_pIReelcore->Uninit();
    HRESULT hr = Setup();
    m_bEngineReady = SUCCEEDED(hr);
    if (FAILED(hr) || skipReselect)
        return hr;
    // Setup has enumerated the devices again, so this is the engine's current device as
    // EnumDevices found it, not necessarily the index from before the call.
    return SelectDevice(m_nCurrentDevice);
}

// ---- devices ----

HRESULT CFxRecWrapper::GetDeviceCount(int* count) const
{
    // Past this check the count is set to 0 before the engine is asked, so callers may ignore the
    // result and still read a usable number.
    if (!count)
        return E_INVALIDARG;
    *count = 0;
    return m_pWebCamPropertyProxy ? m_pWebCamPropertyProxy->GetDeviceCount(count) : E_FAIL;
}

// The query is a pointer to a member function, which lets the name and the moniker name share one
// buffer and one error path. On failure the text is left empty.
HRESULT CFxRecWrapper::__GetDeviceText(HRESULT (STDMETHODCALLTYPE ISetWebCameraProperty::*query)(int, WCHAR*),
                                       int index, CString& out) const
{
    out.Empty();
    if (!m_pWebCamPropertyProxy)
        return E_FAIL;
    WCHAR buffer[kNameChars] = {0};
    // The raw pointer p is needed because the smart pointer's own arrow cannot be combined with a
    // pointer to member.
    HRESULT hr = (m_pWebCamPropertyProxy.p->*query)(index, buffer);
    if (SUCCEEDED(hr))
        out = buffer;
    return hr;
}

HRESULT CFxRecWrapper::GetDeviceName(int index, CString& name) const
{
    return __GetDeviceText(&ISetWebCameraProperty::GetDeviceName, index, name);
}

HRESULT CFxRecWrapper::GetDeviceMonikerName(int index, CString& name) const
{
    return __GetDeviceText(&ISetWebCameraProperty::GetDeviceMonikerName, index, name);
}

HRESULT CFxRecWrapper::EnumDevices()
{
    if (!m_pWebCamPropertyProxy)
        return E_FAIL;
    HRESULT hr = m_pWebCamPropertyProxy->EnumVideoDevice();
    int count = 0;
    GetDeviceCount(&count);
    // Reset first, so that an empty list or a failed query ends as "no device" and not with an
    // index from the old list.
    m_nCurrentDevice = -1;
    if (count > 0 && FAILED(m_pWebCamPropertyProxy->GetCurrentDevice(&m_nCurrentDevice)))
        m_nCurrentDevice = -1;
    // The remembered indices belong to the previous list and could now mean other cameras.
    m_triedDevices.clear();
    CIniSection& table = GetDevicePidIni();
    for (int i = 0; i < count; ++i)
    {
        WCHAR name[kNameChars] = {0}, path[kNameChars] = {0};
        if (FAILED(m_pWebCamPropertyProxy->GetDeviceNameAndPath(i, name, path)))
            continue;
        // The id is cut from the device path and put in upper case for the lookup. The first
        // camera with an entry in the table supplies both names, and the search ends there.
        CString key = ExtractCameraId(CString(path));
        key.MakeUpper();
        const CString& value = table.GetValue(key);
        if (!key.IsEmpty() && !value.IsEmpty())
        {
            m_strDeviceName = name;
            m_strDisplayName = value;
            break;
        }
    }
    return hr;
}

HRESULT CFxRecWrapper::SelectVideoDevice(int index)
{
    if (!m_pWebCamPropertyProxy)
        return E_FAIL;
    m_pWebCamPropertyProxy->StopIPC();
    int count = 0;
    GetDeviceCount(&count);
    // Recorded before the engine answers, so after a failed selection the index still names the
    // device that was tried; StartPreview uses it to mark the failure.
    m_nCurrentDevice = index;
    if (count > 0 && index >= 0)
    {
        HRESULT hr = m_pWebCamPropertyProxy->SelectVideoDevice(index);
        DUMP_MSG(L"CFxRecWrapper::SelectVideoDevice() : after m_pWebCamPropertyProxy->SelectVideoDevice(%d) return %x\n",
                 index, hr);
        return hr;
    }
    // S_FALSE marks the deliberate choice of no device, which SelectDevice reports as success. Any
    // other index that cannot be used is an error.
    return index == -1 ? S_FALSE : E_FAIL;
}

HRESULT CFxRecWrapper::SelectDevice(int index)
{
    HRESULT hr = SelectVideoDevice(index);
    if (hr != S_OK)
        return hr == S_FALSE ? S_OK : E_FAIL;
    if (!m_pIReelcore)
        return E_FAIL;
    // The lists of video and still formats are read anew after each selection, since they depend
    // on the camera.
    m_pIReelcore->EnumVideoCap();
    m_bStillCaps = SUCCEEDED(m_pIReelcore->EnumStillCap());
    // A camera without still formats cannot use a stored still size, so the preference is emptied.
    if (!m_bStillCaps)
        SetPrefString(CString(), L"DeviceStillResolution");
    return S_OK;
}

// Takes the first device whose name matches exactly, including case. A null name matches nothing
// and gives E_FAIL.
HRESULT CFxRecWrapper::SelectDeviceByName(LPCWSTR name)
{
    int count = 0;
    GetDeviceCount(&count);
    for (int i = 0; i < count; ++i)
    {
        CString listed;
        if (SUCCEEDED(GetDeviceName(i, listed)) && name && listed == name)
            return SelectDevice(i);
    }
    return E_FAIL;
}

// Device 0 is the fallback both when no name is stored and when the stored camera is absent or
// cannot be selected.
HRESULT CFxRecWrapper::SelectSavedDevice()
{
    CString saved;
    GetPrefString(saved, L"CaptureDevice", L"");
    if (!saved.IsEmpty() && SUCCEEDED(SelectDeviceByName(saved)))
        return S_OK;
    return SelectDevice(0);
}

// With three devices and device 0 already marked as failed, it tries 1 and then 2. On success the
// preview of the device found is already running, so the caller need not start it.
HRESULT CFxRecWrapper::SelectNextFreeDevice()
{
    if (!m_pIReelcore)
        return E_FAIL;
    int count = 0;
    GetDeviceCount(&count);
    if ((int)m_triedDevices.size() >= count)
    {
        // Every device failed: the next attempt tries them all again.
        m_triedDevices.clear();
        return E_FAIL;
    }
    for (int i = 0; i < count; ++i)
    {
        if (std::find(m_triedDevices.begin(), m_triedDevices.end(), i) != m_triedDevices.end())
            continue;
        // Selecting a device does not show whether it is free; only a preview that really starts
        // does.
        if (SUCCEEDED(SelectDevice(i)) && SUCCEEDED(m_pIReelcore->StartSeamlessPreview(0)))
            return S_OK;
        __StopGraphs();
    }
    m_triedDevices.clear();
    m_nCurrentDevice = -1;
    return E_FAIL;
}

// Needs both the preference and still formats on the current camera. It also changes the engine:
// high resolution is allowed exactly when the still pin is not used.
BOOL CFxRecWrapper::UseStillPin()
{
    BOOL still = FALSE;
    GetPrefFlag(&still, L"IsSupportStillPin", FALSE);
    BOOL use = still && m_bStillCaps;
    if (m_pWebCamPropertyProxy)
        m_pWebCamPropertyProxy->SetAllowHighResolution(!use);
    return use;
}

HRESULT CFxRecWrapper::StartPreview(DWORD flags, BOOL stillPin)
{
    if (!m_pIReelcore)
        return E_FAIL;
    // Above a stored width of 640 the engine gets -1 in place of the stored rate: "1280 x 720"
    // passes -1, "640 x 480" passes the preference, 30 by default.
    m_pIReelcore->SetPreferredFrameRate(StoredWidth(L"DeviceResolution") > 640 ? -1.0f : StoredFrameRate());
    if (UseStillPin() && m_pStillConfig)
        m_pStillConfig->EnableStillPin(stillPin);
    HRESULT hr = m_pIReelcore->StartSeamlessPreview(flags);
    DUMP_MSG(L"CFxRecWrapper::StartPreview() : StartSeamlessPreview return %x\n", hr);
    if (SUCCEEDED(hr))
    {
        m_triedDevices.clear();
        return hr;
    }
    __StopGraphs();
    // Kept aside because m_nCurrentDevice is cleared below, while the index is still needed for
    // the list and for the name in the message.
    int failed = m_nCurrentDevice;
    // An index is entered only once: SelectNextFreeDevice compares the size of this list with the
    // device count, and a duplicate would make it give up too early.
    if (failed >= 0 && std::find(m_triedDevices.begin(), m_triedDevices.end(), failed) == m_triedDevices.end())
        m_triedDevices.push_back(failed);
    m_nCurrentDevice = -1;
    int count = 0;
    GetDeviceCount(&count);
    // With no camera at all there is nothing to switch to, so the first error is returned and no
    // message is sent.
    if (count < 1)
        return hr;
    CString name;
    GetDeviceName(failed, name);
    HRESULT next = SelectNextFreeDevice();
    if (FAILED(next))
    {
        __Send(WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED, 0, (LPARAM)name.GetString());
        return next;
    }
    __Send(WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED, 0, (LPARAM)name.GetString());
    // The preview now runs on another camera. That counts as success, and the message just sent
    // told the owner which camera was given up.
    return S_OK;
}

HRESULT CFxRecWrapper::StopPreview()
{
    if (!m_pIReelcore)
        return E_FAIL;
    m_pIReelcore->StopSeamlessRecord();
    return m_pIReelcore->StopSeamlessPreview();
}

HRESULT CFxRecWrapper::GetCurrentState(int* state) const
{
    if (!state)
        return E_INVALIDARG;
    *state = 0;
    return m_pIReelcore ? m_pIReelcore->GetCurrentState(state) : E_FAIL;
}

// ---- recording ----

void CFxRecWrapper::SetDriveQueries(const RecordDriveQueries& queries) { g_driveQueries = queries; }
RecordDriveQueries CFxRecWrapper::GetDriveQueries() { return g_driveQueries; }

HRESULT CFxRecWrapper::SetRecordFile(RecordProfile* profile)
{
    if (!m_pIReelcore || !profile)
        return E_FAIL;
    LPCWSTR path = profile->wszOutputFileName;
    // On NTFS the split size is 0; on any other volume it is 4 GiB.
    m_pIReelcore->SetSplitSize(g_driveQueries.isNtfs(path) ? 0 : kFatSplitSize);
    // Exactly 100 MB still passes. A full disk has its own error code, so the caller can tell it
    // from other failures, and the profile is then not set.
    if (g_driveQueries.fixedFreeSpace(path) < (ULONGLONG)kFreeSpaceBoundary)
        return STG_E_MEDIUMFULL;
    return m_pIReelcore->SetProfile(profile);
}

HRESULT CFxRecWrapper::StartRecord(DWORD recFlags)
{
    if (!m_pIReelcore || FAILED(m_pIReelcore->StartSeamlessRecord(recFlags)))
        return E_FAIL;
    // Set only after the engine has started. OnMotionCallback and OnDeviceChange read this flag to
    // know that a recording is involved.
    m_bRecording = TRUE;
    return S_OK;
}

HRESULT CFxRecWrapper::StartTimeLapseRecord(DWORD recFlags)
{
    if (!m_pIReelcore || FAILED(m_pIReelcore->StartTimeLapseRecord(recFlags)))
        return E_FAIL;
    m_bRecording = TRUE;
    return S_OK;
}

HRESULT CFxRecWrapper::SetTimeLapseInterval(int seconds)
{
    if (!m_pIReelcore)
        return E_FAIL;
    // The interval is counted in units of 100 ns, ten million to the second. Widening before the
    // multiplication matters: 300 seconds give 3,000,000,000, too much for an int.
    return m_pIReelcore->SetTimeLapseInterval((LONGLONG)(unsigned)seconds * 10000000LL);
}

HRESULT CFxRecWrapper::SetVideoCap(int* index)
{
    if (!m_pIReelcore || !index)
        return E_FAIL;
    // Preview and recording are stopped before the format changes, and this method does not start
    // them again.
    __StopGraphs();
    return m_pIReelcore->SetVideoCap(*index);
}

HRESULT CFxRecWrapper::GetVideoCap(int* index)
{
    if (!m_pIReelcore || !index)
        return E_FAIL;
    HRESULT hr = m_pIReelcore->GetVideoCap(index);
    // With -1 as the answer, the device is selected again, which rebuilds the list of formats, and
    // the question is put once more.
    if (*index == -1)
    {
        SelectDevice(m_nCurrentDevice);
        hr = m_pIReelcore->GetVideoCap(index);
    }
    return hr;
}

HRESULT CFxRecWrapper::GetStillCap(int* index)
{
    if (!m_pIReelcore || !index)
        return E_FAIL;
    HRESULT hr = m_pIReelcore->GetStillCap(index);
    if (*index == -1)
        hr = m_pIReelcore->GetStillCap(index);
    return hr;
}

HRESULT CFxRecWrapper::SetStillCap(int* index)
{
    if (!m_pIReelcore || !index)
        return E_FAIL;
    __StopGraphs();
    return m_pIReelcore->SetStillCap(*index);
}

HRESULT CFxRecWrapper::SelectAudioDevice(int index)
{
    if (!m_pIReelcore)
        return E_FAIL;
    __StopGraphs();
    return m_pIReelcore->SelectAudioDevice(index);
}

HRESULT CFxRecWrapper::SetVideoPosition(int x, int y, int w, int h)
{
    if (!m_pIReelcore)
        return E_FAIL;
    int cap = -1;
    m_pIReelcore->GetVideoCap(&cap);
    int size[2] = {0, 0};
    // Without a known format, a valid frame size or a window area there is no aspect ratio to
    // keep, so the destination is given as -1 by -1.
    if (cap == -1 || FAILED(m_pIReelcore->GetVideoCapInfo(cap, 1, size)) || size[0] <= 0 || size[1] <= 0 ||
        w <= 0 || h <= 0)
        m_pIReelcore->SetDestinationPosition(0, 0, -1, -1);
    else
    {
        const float unit[4] = {0.0f, 1.0f, 0.0f, 1.0f}; // left, right, top, bottom
        float fit[4];
        // The division is done in float: 640 / 480 has to give 1.333, where integers would give 1.
        FitRectToAspect(fit, (float)size[0] / (float)size[1], (float)w, (float)h, unit);
        // Rounded: truncating 0.99999 x 480 would leave the window's last row unpainted.
        const int left = (int)lroundf(fit[0] * w), top = (int)lroundf(fit[2] * h);
        m_pIReelcore->SetDestinationPosition(left, top, (int)lroundf(fit[1] * w) - left,
                                             (int)lroundf(fit[3] * h) - top);
    }
    return m_pIReelcore->SetVideoPosition(x, y, w, h);
}

// ---- snapshots ----

HRESULT CFxRecWrapper::SaveSnapshot(LPCWSTR path, int flash)
{
    return m_pEffectSetting ? m_pEffectSetting->SaveSnapshotEx(path, flash) : E_FAIL;
}

// Success only means that the still was requested. The saved path arrives later, through the
// sink's OnStillSaved and its message to the owner.
HRESULT CFxRecWrapper::TakeStill(LPCWSTR path)
{
    if (!m_pEffectSetting || !m_pStillConfig)
        return E_FAIL;
    if (!m_pStillSink)
        m_pStillSink = new CStillCaptureSink(m_hOwner);
    // A cookie of 0 means "not registered", so the sink is registered once for many stills, and
    // again after UnregisterSink.
    if (!m_dwSinkCookie)
        m_pEffectSetting->RegisterCallback(m_pStillSink, &m_dwSinkCookie);
    return m_pStillConfig->TakeStill(path);
}

HRESULT CFxRecWrapper::UnregisterSink()
{
    if (!m_dwSinkCookie)
        return S_FALSE;
    HRESULT hr = m_pEffectSetting ? m_pEffectSetting->UnregisterCallback(m_dwSinkCookie) : E_FAIL;
    // Cleared even if the engine refuses, so the same cookie is never used twice.
    m_dwSinkCookie = 0;
    return hr;
}

// ---- motion detection ----

HRESULT CFxRecWrapper::SetMotionDetection(const float rect[4], BYTE sensitivity, int intervalMs)
{
    // The values are only stored here; EnableMotionDetection hands them to the engine, so this
    // call has to come first.
    if (!m_pMotionDetect || !rect)
        return E_FAIL;
    for (int i = 0; i < 4; ++i)
        m_fMotionRect[i] = rect[i];
    BYTE mirrored = 0;
    if (m_pWebCamPropertyProxy && SUCCEEDED(m_pWebCamPropertyProxy->GetMirrorImage(&mirrored)) && mirrored)
    {
        // In a mirrored picture the left and right edges change places: 0.1 to 0.4 becomes 0.6 to
        // 0.9. Both lines read the caller's rect, because the first has already overwritten the
        // stored left edge.
        m_fMotionRect[0] = 1.0f - rect[2];
        m_fMotionRect[2] = 1.0f - rect[0];
    }
    m_byMotionSensitivity = sensitivity;
    m_nMotionInterval = intervalMs;
    return S_OK;
}

HRESULT CFxRecWrapper::EnableMotionDetection(BOOL on)
{
    if (!m_pMotionDetect || !m_pIReelcore)
        return E_FAIL;
    m_pMotionDetect->EnableMotionDetect(on);
    // The preview is restarted after the switch and before the parameters are set.
    m_pIReelcore->StopSeamlessPreview();
    m_pIReelcore->StartSeamlessPreview(0);
    HRESULT hr = S_OK;
    if (on == 1)
        hr = m_pMotionDetect->SetMotionDetectParameters(OnMotionCallback, this, m_byMotionSensitivity,
                                                        m_nMotionInterval, m_fMotionRect[0], m_fMotionRect[2],
                                                        m_fMotionRect[1], m_fMotionRect[3], NULL);
    m_bMotionDetection = on;
    return hr;
}

// Static, as the engine needs a plain function; the object comes back through context. It posts
// instead of sending, so the engine is not held up while the owner reacts.
DWORD CALLBACK CFxRecWrapper::OnMotionCallback(BOOL motion, DWORD, DWORD, void* context, DWORD)
{
    CFxRecWrapper* self = static_cast<CFxRecWrapper*>(context);
    if (!self)
        return 1;
    if (motion)
        ::PostMessageW(self->m_hOwner, WM_FXR_WRAPPER_MOTION_DETECTED, 0, 0);
    else if (self->m_bRecording)
        ::PostMessageW(self->m_hOwner, WM_FXR_WRAPPER_MOTION_STOPPED, 0, 0);
    return 1;
}

// ---- device events ----

int CFxRecWrapper::OnDeviceChange(WPARAM wParam, LPCWSTR devicePath)
{
    int state = 0;
    if (!m_pWebCamPropertyProxy || FAILED(GetCurrentState(&state)))
        return 0;
    // A recording or motion detection counts as busy whatever the engine reports, so the device
    // list is then handled with the running camera in mind.
    if (m_bRecording || m_bMotionDetection)
        state = 2;
    if (state < 0 || state > 2)
        return 0;
    if (state != 0)
    {
        WCHAR name[kNameChars] = {0}, path[kNameChars] = {0};
        // Name and path are read before the list is rebuilt, because afterwards the same index may
        // stand for another camera.
        m_pWebCamPropertyProxy->GetDeviceNameAndPath(m_nCurrentDevice, name, path);
        const int current = m_nCurrentDevice;
        EnumDevices();
        int count = 0;
        GetDeviceCount(&count);
        BOOL listed = FALSE;
        for (int i = 0; i < count && !listed; ++i)
        {
            WCHAR n[kNameChars] = {0}, p[kNameChars] = {0};
            // Two cameras of one model can share a name, so the path has to match too; case is
            // ignored in both.
            if (SUCCEEDED(m_pWebCamPropertyProxy->GetDeviceNameAndPath(i, n, p)) && ::lstrcmpiW(n, name) == 0 &&
                ::lstrcmpiW(p, path) == 0)
            {
                listed = TRUE;
                // The index follows the camera: if device 0 is unplugged while device 1 runs, the
                // running camera becomes device 0.
                m_nCurrentDevice = i;
            }
        }
        if (listed)
            m_pIReelcore->EnumAudioDevice();
        else
        {
            m_nCurrentDevice = current;
            OnDeviceLost(0, 0);
        }
        return 1;
    }
    int before = 0;
    GetDeviceCount(&before);
    // From an empty list the engine is shut down and set up again; otherwise a new enumeration is
    // enough.
    if (before < 1)
    {
        __StopGraphs();
        m_pIReelcore->Uninit();
        m_bEngineReady = SUCCEEDED(Setup());
    }
    else
        EnumDevices();
    int after = 0;
    GetDeviceCount(&after);
    // Only a longer list counts as an arrival. The owner gets the index whose path matches, or -1
    // if the new device is not in the list by that path.
    if (after > before && devicePath)
    {
        int index = -1;
        for (int i = 0; i < after && index < 0; ++i)
        {
            WCHAR n[kNameChars] = {0}, p[kNameChars] = {0};
            if (SUCCEEDED(m_pWebCamPropertyProxy->GetDeviceNameAndPath(i, n, p)) && ::lstrcmpiW(p, devicePath) == 0)
                index = i;
        }
        __Send(WM_FXR_WRAPPER_CAPTURE_DEVICE_ARRIVAL, wParam, (LPARAM)index);
    }
    return 1;
}

int CFxRecWrapper::OnDeviceLost(WPARAM wParam, LPARAM)
{
    if (!m_pIReelcore)
        return 0;
    int state = 0;
    if (SUCCEEDED(m_pIReelcore->GetCurrentState(&state)) && state == 1)
        __StopGraphs();
    // The owner handles this message before the stop further down, so it hears of the loss while
    // the busy state still stands.
    if (m_bRecording || m_bMotionDetection)
        __Send(WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST_BUSY, 0, 0);
    m_pIReelcore->EnumAudioDevice();
    __StopGraphs();
    m_pIReelcore->SetVideoCap(-1);
    if (m_pWebCamPropertyProxy)
        m_pWebCamPropertyProxy->StopIPC();
    int count = 0;
    GetDeviceCount(&count);
    // Cleared before the last message, so that the owner finds no current device when it handles
    // the loss.
    m_nCurrentDevice = -1;
    __Send(WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST, wParam, 0);
    return 1;
}

// ---- effects and drawing ----

HRESULT CFxRecWrapper::StartAvatar(const BYTE params[520])
{
    if (!m_pEffectSetting)
        return E_FAIL;
    HRESULT hr = m_pEffectSetting->StartAvatar(params);
    if (SUCCEEDED(hr))
        m_bAvatarRunning = TRUE;
    // Also after a failed start: the next stop gives the exposure back.
    if (!m_bExposureAdjusted && m_pWebCamPropertyProxy)
    {
        m_pWebCamPropertyProxy->AdjustExposure();
        // The flag keeps a second start from adjusting the exposure again before StopAvatar has
        // restored it.
        m_bExposureAdjusted = TRUE;
    }
    return hr;
}

HRESULT CFxRecWrapper::StopAvatar()
{
    if (!m_pEffectSetting)
        return E_FAIL;
    if (m_bExposureAdjusted && m_pWebCamPropertyProxy)
    {
        m_pWebCamPropertyProxy->RestoreExposure();
        m_bExposureAdjusted = FALSE;
    }
    m_bAvatarRunning = FALSE;
    return m_pEffectSetting->StopAvatar();
}

HRESULT CFxRecWrapper::SetTrackerFlag(int value)
{
    if (!m_pEffectSetting)
        return E_FAIL;
    // The exposure flag stands in for "an avatar start was tried", since StartAvatar sets it even
    // when the engine refused.
    if (value != 2 && m_bExposureAdjusted)
        StopAvatar();
    m_pEffectSetting->SetEffectsDisabled(value);
    return S_OK;
}

HRESULT CFxRecWrapper::ClearFreeHand() { return m_pFreeHand ? m_pFreeHand->ClearCanvas() : E_FAIL; }

HRESULT CFxRecWrapper::EnableFreeHandDraw(BOOL on)
{
    if (!m_pEffectSetting)
        return E_FAIL;
    m_pEffectSetting->EnableFreeHandDraw(on ? TRUE : FALSE);
    return S_OK;
}

HRESULT CFxRecWrapper::FreeHandDown(float x, float y)
{
    // Drawing needs both the flag and the drawer interface; the tool number then picks pen (0),
    // stamp (1) or eraser (2).
    if (!m_bFreeHandDraw || !m_pFreeHand)
        return E_FAIL;
    switch (m_nFreeHandTool)
    {
    case 0:
        return m_pFreeHand->PenDown(x, y);
    case 1:
    {
        // One stamp per press, in the pen colour.
        Gdiplus::ARGB colour = 0xFF000000;
        // The colour starts as opaque black, which remains in use if the pen colour cannot be
        // read.
        m_pFreeHand->GetPenColor(&colour);
        return m_pFreeHand->DrawStamp(x, y, &colour);
    }
    case 2:
        return m_pFreeHand->EraserDown(x, y);
    default:
        return E_FAIL;
    }
}

HRESULT CFxRecWrapper::FreeHandMove(float x, float y)
{
    // The stamp is finished with the press, so only pen and eraser have a stroke to continue.
    if (!m_bFreeHandDraw || !m_pFreeHand || (m_nFreeHandTool != 0 && m_nFreeHandTool != 2))
        return E_FAIL;
    return m_pFreeHand->MoveTo(x, y);
}

HRESULT CFxRecWrapper::FreeHandUp(float x, float y)
{
    if (!m_bFreeHandDraw || !m_pFreeHand)
        return E_FAIL;
    if (m_nFreeHandTool == 0)
        return m_pFreeHand->PenUp(x, y);
    if (m_nFreeHandTool == 2)
        return m_pFreeHand->EraserUp(x, y);
    return E_FAIL;
}

// Setup switches this mode off each time it runs, so it has to be set again after Reinitialize, or
// after a device change that set the engine up anew.
HRESULT CFxRecWrapper::SetIMMode(BOOL imMode)
{
    return m_pWebCamPropertyProxy ? m_pWebCamPropertyProxy->SetIMMode(imMode) : E_FAIL;
}

HRESULT CFxRecWrapper::SetStandAloneApp(LPCWSTR windowClass, LPCWSTR title)
{
    return m_pWebCamPropertyProxy ? m_pWebCamPropertyProxy->SetStandAloneApp(windowClass, title) : E_FAIL;
}
