/*
 * Implements an outer DirectShow filter with a video and an audio input pin that feeds a private
 * inner graph, where the recording is encoded and written. SetDeliveryPolicy starts and ends
 * recordings: it tears down the old chain, builds and runs the new one, and falls back to
 * TPWD_BLOCK on failure. Stop, Pause and Run move the inner graph together with the outer filter,
 * and m_tpwdState shows TPWD_BUSY during such a change. HasRoomFor and OnTransferred serve the
 * delivery of samples and share interlocked counters and flags. m_csControl is taken before the
 * receive locks, video before audio; m_csFilter guards the profile and the clock.
 */
#include "Tapewell/Tapewell.h"

#include <new>
#include <string.h>
#include <evcode.h>
#include <uuids.h>

#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/DumpInputPin.h"
#include "Tapewell/InnerGraph.h"
#include "Tapewell/Profile/AsfWriterConfig.h"
#include "Tapewell/Profile/ProfileRules.h"
#include "Tapewell/TapewellLog.h"

namespace {

// In units of 100 ns, so 3 seconds between time-lapse frames until SetInterval changes it.
const LONGLONG DEFAULT_INTERVAL = 30000000;
const DWORD DEFAULT_KEY_FRAME_SPACING = 10;

BOOL __ReadDword(HKEY hKey, LPCWSTR pszName, DWORD* pdwValue)
{
    DWORD dwValue = 0;
    DWORD cb = sizeof(dwValue);
    DWORD dwType = 0;
    // A value larger than four bytes fails the query and another type is refused. The caller's
    // variable is written only on success, so a default held there survives.
    if (RegQueryValueExW(hKey, pszName, NULL, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) != ERROR_SUCCESS
        || dwType != REG_DWORD)
        return FALSE;
    *pdwValue = dwValue;
    return TRUE;
}

// The host program's file name without folder and extension.
void __HostName(WCHAR* pszName, DWORD cch)
{
    WCHAR szPath[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, szPath, MAX_PATH);
    // A path that was cut to the buffer size may come back without its terminator, and the loop
    // below depends on one.
    szPath[MAX_PATH - 1] = 0;
    const WCHAR* pszFile = szPath;
    for (const WCHAR* p = szPath; *p; p++) {
        if (*p == L'\\' || *p == L'/' || *p == L':')
            pszFile = p + 1;
    }
    lstrcpynW(pszName, pszFile, static_cast<int>(cch));
    // Only the last dot counts, so C:\Apps\My.Host.exe ends as My.Host. A name without a dot stays
    // whole.
    WCHAR* pszDot = NULL;
    for (WCHAR* p = pszName; *p; p++) {
        if (*p == L'.')
            pszDot = p;
    }
    if (pszDot != NULL)
        *pszDot = 0;
}

// Stops the graph, then every filter in it that still runs: a graph whose start failed half
// way may have filters paused while it counts itself stopped.
void __StopEveryFilter(IGraphBuilder* pGraph)
{
    if (pGraph == NULL)
        return;
    StopGraph(pGraph);
    CComPtr<IEnumFilters> pEnum;
    if (FAILED(pGraph->EnumFilters(&pEnum)) || pEnum == NULL)
        return;
    // The fixed limit ends the walk even if the enumerator keeps returning filters. If the graph
    // changes meanwhile, Next stops answering S_OK and the loop ends early.
    for (int i = 0; i < 100; i++) {
        CComPtr<IBaseFilter> pFilter;
        if (pEnum->Next(1, &pFilter, NULL) != S_OK || pFilter == NULL)
            break;
        FILTER_STATE state = State_Stopped;
        // A filter that cannot tell its state is stopped too, since it may still be running.
        if (FAILED(pFilter->GetState(0, &state)) || state != State_Stopped)
            pFilter->Stop();
    }
}

}  // namespace

CUnknown* WINAPI CTapewell::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    HRESULT hr = S_OK;
    CTapewell* pFilter = new (std::nothrow) CTapewell(pUnk, &hr);
    if (pFilter == NULL) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return NULL;
    }
    // The constructor can report failure only through hr, so a half-built object arrives here and
    // the destructor has to cope with members that are still NULL.
    if (FAILED(hr)) {
        delete pFilter;
        if (phr)
            *phr = hr;
        return NULL;
    }
    return pFilter;
}

CTapewell::CTapewell(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(L"Tapewell", pUnk, &m_csFilter, CLSID_Tapewell, phr),
      m_pVideoPin(NULL),
      m_pAudioPin(NULL),
      m_hNotifyWnd(NULL),
      m_pGraphBuilder(NULL),
      m_pCaptureBuilder(NULL),
      m_pMediaEvent(NULL),
      m_pClock(NULL),
      m_pWMVDummyVSrc(NULL),
      m_pWMVDummyASrc(NULL),
      m_dwRotCookie(0),
      m_bInRot(FALSE),
      m_dwExposeGraph(1),
      m_bDelaySendingVideo(0),
      m_bVideoDelivered(FALSE),
      m_bAudioDelivered(FALSE),
      m_lNotified(FALSE),
      m_tpwdState(TPWD_IDLE),
      m_dwPolicy(TPWD_BLOCK),
      m_bChainBuilt(FALSE),
      m_bResumable(FALSE),
      m_dwRecFlags(0),
      m_dwEffectiveFlags(0),
      m_dwDefaultKeyFrameSpacing(DEFAULT_KEY_FRAME_SPACING),
      m_dwRegMaxKeyFrameSpacing(-1),
      m_llInterval(DEFAULT_INTERVAL),
      m_hrLastDeliveryError(S_OK),
      m_bDiskFullReported(FALSE),
      m_cbLargestSample(0)
{
    m_lDelivered[0] = m_lDelivered[1] = 0;
    m_lAccepted[0] = m_lAccepted[1] = 0;
    ZeroMemory(&m_Profile, sizeof(m_Profile));
    __SetDefaultProfile();
    __ReadRegistryKeys();
    SetGraphHelperLog(TapewellLogLine);

    // Each step runs only if the one before succeeded, so a failure leaves the later pointers
    // NULL, which the destructor accepts.
    HRESULT hr = S_OK;
    m_pVideoPin = new (std::nothrow) DumpInputPin(this, &m_csFilter, &m_csVideoReceive, &hr, 0);
    if (m_pVideoPin == NULL)
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        m_pAudioPin = new (std::nothrow) DumpInputPin(this, &m_csFilter, &m_csAudioReceive, &hr, 1);
        if (m_pAudioPin == NULL)
            hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        // The filter holds its own reference to each dummy source. It is taken even when the
        // source's constructor set a failing hr, so that the NonDelegatingRelease in the
        // destructor is balanced.
        m_pWMVDummyVSrc = new (std::nothrow) CZVWMVDummySrc(&hr, 0);
        if (m_pWMVDummyVSrc == NULL)
            hr = E_OUTOFMEMORY;
        else
            m_pWMVDummyVSrc->NonDelegatingAddRef();
    }
    if (SUCCEEDED(hr)) {
        m_pWMVDummyASrc = new (std::nothrow) CZVWMVDummySrc(&hr, 1);
        if (m_pWMVDummyASrc == NULL)
            hr = E_OUTOFMEMORY;
        else
            m_pWMVDummyASrc->NonDelegatingAddRef();
    }
    // Pins and dummy sources are linked in both directions, which is possible only once all four
    // objects exist.
    if (SUCCEEDED(hr)) {
        m_pVideoPin->SetDummySource(m_pWMVDummyVSrc);
        m_pAudioPin->SetDummySource(m_pWMVDummyASrc);
        m_pWMVDummyVSrc->OutputPin()->SetFeeder(m_pVideoPin);
        m_pWMVDummyASrc->OutputPin()->SetFeeder(m_pAudioPin);
    }
    // Written only on failure, so that success here does not hide an error the base class has
    // already put there.
    if (FAILED(hr) && phr != NULL)
        *phr = hr;
}

CTapewell::~CTapewell()
{
    if (m_pGraphBuilder != NULL) {
        // The filters are stopped before the pins give up their buffers and before the graph is
        // emptied. The graph leaves the running object table while this filter still holds its
        // reference to it.
        __StopEveryFilter(m_pGraphBuilder);
        __ReleasePinBuffers();
        ClearGraph(m_pGraphBuilder);
        if (m_bInRot)
            RemoveGraphFromRot(m_dwRotCookie);
        if (m_pMediaEvent)
            m_pMediaEvent->Release();
        m_pMediaEvent = NULL;
        m_pGraphBuilder->Release();
        m_pGraphBuilder = NULL;
    }
    if (m_pCaptureBuilder)
        m_pCaptureBuilder->Release();
    m_pCaptureBuilder = NULL;
    if (m_pClock)
        m_pClock->Release();
    m_pClock = NULL;
    if (m_pWMVDummyVSrc) {
        const ULONG c = m_pWMVDummyVSrc->NonDelegatingRelease();
        TapewellLog(L"Tapewell::Desturctor, after m_pWMVDummyVSrc->Release, count  = %d", static_cast<int>(c));
    }
    if (m_pWMVDummyASrc) {
        const ULONG c = m_pWMVDummyASrc->NonDelegatingRelease();
        TapewellLog(L"Tapewell::Desturctor, after m_pWMVDummyASrc->Release, count  = %d", static_cast<int>(c));
    }
    // The pins go last: __ReleasePinBuffers above still uses them, and the dummy sources were
    // given them as feeders.
    delete m_pVideoPin;
    delete m_pAudioPin;
}

void CTapewell::__SetDefaultProfile()
{
    lstrcpynW(m_Profile.wszOutputFileName, L"C:\\test.wmv", 260);
    m_Profile.VideoType = RP_VIDEO_WMV;
    m_Profile.AudioType = RP_AUDIO_WMA;
    m_Profile.nOutputWidth = 640;
    m_Profile.nOutputHeight = 480;
    m_Profile.dwVBitrate = 694000;
    m_Profile.dwVFrameRate = 30;
    m_Profile.dwVQualityLevel = 0;
    m_Profile.dwABitrate = 192240;
    m_Profile.dwASampleRate = 44100;
    m_Profile.dwAChannels = 2;
    m_Profile.szCustomProfilePath[0] = 0;
}

void CTapewell::__ReadRegistryKeys()
{
    HKEY hKey = NULL;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TAPEWELL_REG_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    DWORD dwValue = 0;
    if (__ReadDword(hKey, L"ExposeGraph", &dwValue))
        m_dwExposeGraph = dwValue;
    RegCloseKey(hKey);

    // The remaining values are read per host program, from a subkey named after its executable. A
    // value that is not there leaves the constructor's default, which is -1 for the key frame
    // spacing.
    WCHAR szHost[MAX_PATH] = L"";
    __HostName(szHost, MAX_PATH);
    // lstrcpyW and lstrcatW take no size. The host name needs at most MAX_PATH characters with its
    // terminator, so the key path and the backslash must fit in the other 64.
    WCHAR szRegPath[MAX_PATH + 64];
    lstrcpyW(szRegPath, TAPEWELL_REG_KEY);
    lstrcatW(szRegPath, L"\\");
    lstrcatW(szRegPath, szHost);
    TapewellLog(L"[ReadRegistryKeys] szRegPath = %s", szRegPath);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, szRegPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    if (__ReadDword(hKey, L"MaxKeyFrameSpacing", &dwValue)) {
        m_dwRegMaxKeyFrameSpacing = static_cast<int>(dwValue);
        TapewellLog(L"[ReadRegistryKeys] m_dwRegMaxKeyFrameSpacing = %d", m_dwRegMaxKeyFrameSpacing);
    }
    if (__ReadDword(hKey, L"DelaySendingVideo", &dwValue)) {
        m_bDelaySendingVideo = dwValue;
        TapewellLog(L"[ReadRegistryKeys] m_bDelaySendingVideo = %d", static_cast<int>(m_bDelaySendingVideo));
    }
    RegCloseKey(hKey);
}

STDMETHODIMP CTapewell::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_ITapewell))
        return GetInterface(static_cast<ITapewell*>(this), ppv);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (IsEqualIID(riid, IID_IPersistStream))
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CTapewell::GetPinCount()
{
    return 2;
}

CBasePin* CTapewell::GetPin(int n)
{
    if (n == 0)
        return m_pVideoPin;
    if (n == 1)
        return m_pAudioPin;
    return NULL;
}

// ---- ITapewell ----

STDMETHODIMP CTapewell::GetDumpState(DWORD* pdwState)
{
    if (pdwState == NULL)
        return E_POINTER;
    *pdwState = m_tpwdState;
    return S_OK;
}

STDMETHODIMP CTapewell::GetDeliveryPolicy(DWORD* pdwPolicy)
{
    if (pdwPolicy == NULL)
        return E_POINTER;
    *pdwPolicy = m_dwPolicy;
    return S_OK;
}

STDMETHODIMP CTapewell::SetRecFlags(DWORD dwRecFlags)
{
    // A recording needs at least one stream, so switching both off is refused and the old flags
    // stay.
    if ((dwRecFlags & TPWD_RECFLAG_NO_AUDIO) && (dwRecFlags & TPWD_RECFLAG_NO_VIDEO))
        return E_INVALIDARG;
    CAutoLock control(&m_csControl);
    m_dwRecFlags = dwRecFlags;
    // The stored flags count for the next start of delivery; a writer already in the inner graph
    // is configured again at once. m_dwEffectiveFlags, which describes the chain as built, does
    // not change here.
    if (m_pGraphBuilder != NULL) {
        CComPtr<IBaseFilter> pWriter;
        if (SUCCEEDED(FindFilterInterface(m_pGraphBuilder, WM_ASF_WRITER_NAME, IID_IBaseFilter,
                                          reinterpret_cast<void**>(&pWriter)))) {
            // The profile is copied under m_csFilter so that the writer is configured without
            // holding that lock.
            RecordProfile profile;
            {
                CAutoLock lock(&m_csFilter);
                profile = m_Profile;
            }
            ConfigWMVEncorder(m_pGraphBuilder, &profile, m_dwRecFlags, m_dwRegMaxKeyFrameSpacing, TapewellLogLine);
        }
    }
    return S_OK;
}

STDMETHODIMP CTapewell::GetRecFlags(DWORD* pdwRecFlags)
{
    if (pdwRecFlags == NULL)
        return E_POINTER;
    *pdwRecFlags = m_dwRecFlags;
    return S_OK;
}

STDMETHODIMP CTapewell::SetProfile(const RecordProfile* pProfile)
{
    if (pProfile == NULL)
        return E_INVALIDARG;
    // Only stores the profile. A chain already built was made from its own copy, so the change
    // shows at the next start or when SetRecFlags configures the writer.
    CAutoLock lock(&m_csFilter);
    CopyRecordProfile(&m_Profile, pProfile, TapewellLogLine, L"Tapewell::SetProfile");
    return S_OK;
}

STDMETHODIMP CTapewell::GetProfile(RecordProfile* pProfile)
{
    if (pProfile == NULL)
        return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    CopyRecordProfile(pProfile, &m_Profile, NULL, NULL);
    return S_OK;
}

STDMETHODIMP CTapewell::SetInterval(LONGLONG llInterval100ns)
{
    m_llInterval = llInterval100ns;
    return S_OK;
}

STDMETHODIMP CTapewell::GetInterval(LONGLONG* pllInterval100ns)
{
    if (pllInterval100ns == NULL)
        return E_POINTER;
    *pllInterval100ns = m_llInterval;
    return S_OK;
}

STDMETHODIMP CTapewell::SetNotifyWindow(HWND hwnd)
{
    m_hNotifyWnd = hwnd;
    return S_OK;
}

HRESULT CTapewell::PostNotify(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // One local copy makes the test and the post use the same window, even if SetNotifyWindow
    // changes it in between. Posting does not wait for the window to handle the message.
    HWND hwnd = m_hNotifyWnd;
    if (hwnd == NULL || !PostMessageW(hwnd, uMsg, wParam, lParam))
        return E_FAIL;
    return S_OK;
}

// ---- inner graph ----

HRESULT CTapewell::CheckGraphBuilder()
{
    // S_FALSE is a success code: callers that test with FAILED or SUCCEEDED treat an existing
    // graph like a new one.
    if (m_pGraphBuilder != NULL)
        return S_FALSE;
    TapewellLog(L"CheckGraphBuilder, m_pGraphBuilder == NULL, start to create graph builder.");
    IGraphBuilder* pGraph = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&pGraph));
    if (FAILED(hr))
        return hr;
    // The member takes over the reference from CoCreateInstance; the destructor releases it.
    m_pGraphBuilder = pGraph;
    pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pMediaEvent));
    if (m_dwExposeGraph) {
        // Registration in the running object table is optional. Its result only sets m_bInRot and
        // is then overwritten, so a failure here does not stop the recording.
        hr = AddGraphToRot(pGraph, &m_dwRotCookie);
        m_bInRot = SUCCEEDED(hr);
        TapewellLog(L"AddGraphToRot return 0x%x", hr);
    }
    hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                          IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(&m_pCaptureBuilder));
    if (FAILED(hr))
        return hr;
    return m_pCaptureBuilder->SetFiltergraph(pGraph);
}

HRESULT CTapewell::BuildInnerGraph(DWORD dwFlags)
{
    // The whole build works on this copy, so a SetProfile from another thread cannot change it
    // between the check and the building.
    RecordProfile profile;
    {
        CAutoLock lock(&m_csFilter);
        profile = m_Profile;
    }
    HRESULT hr = CheckRecordProfile(&profile, dwFlags);
    if (FAILED(hr)) {
        TapewellLog(L"%s Failed with code 0x%x", L"CheckRecordProfile", hr);
        return hr;
    }
    // The extra reference, taken under the lock, keeps the clock alive during the build even if
    // SetSyncSource replaces m_pClock meanwhile.
    IReferenceClock* pClock = NULL;
    {
        CAutoLock lock(&m_csFilter);
        pClock = m_pClock;
        if (pClock)
            pClock->AddRef();
    }
    InnerGraphContext ctx = {};
    ctx.pGraph = m_pGraphBuilder;
    ctx.pVideoSource = m_pWMVDummyVSrc;
    ctx.pAudioSource = m_pWMVDummyASrc;
    ctx.pProfile = &profile;
    ctx.nMaxKeyFrameSpacing = m_dwRegMaxKeyFrameSpacing;
    ctx.pClock = pClock;
    // The leading :: is needed: without it the name would mean this method itself and not the free
    // function that builds the chain.
    hr = ::BuildInnerGraph(ctx, dwFlags);
    if (pClock)
        pClock->Release();
    return hr;
}

void CTapewell::ResetTiming()
{
    m_Regulator.ResetTiming();
}

void CTapewell::__ReleasePinBuffers()
{
    m_pVideoPin->ReleaseBuffer();
    m_pAudioPin->ReleaseBuffer();
}

// The caller must first set m_tpwdState to something other than running. Each lock is let go at
// once, so the graph is not stopped with a receive lock held.
void CTapewell::__DrainReceives()
{
    // With the state no longer running, a Receive that has not yet passed its state check
    // drops its sample; one already past it finishes before the inner graph changes.
    { CAutoLock video(&m_csVideoReceive); }
    { CAutoLock audio(&m_csAudioReceive); }
}

void CTapewell::__TearDownInnerGraph(LPCWSTR pszWho)
{
    // The order matters: leaving the running state turns new samples away, the drain waits for
    // those under way, and only then is the graph stopped, the buffers released and the chain
    // removed.
    m_tpwdState = TPWD_BUSY;
    __DrainReceives();
    TapewellLog(L"%s before StopGraph", pszWho);
    StopGraph(m_pGraphBuilder);
    TapewellLog(L"%s before ReleaseBuffer", pszWho);
    __ReleasePinBuffers();
    ClearGraph2(m_pGraphBuilder, WM_ASF_WRITER_NAME);
    // With this FALSE, Pause and Run leave the inner graph alone until the next successful build.
    m_bChainBuilt = FALSE;
    m_bResumable = FALSE;
    m_tpwdState = TPWD_IDLE;
    TapewellLog(L"%s after ClearGraph2", pszWho);
}

HRESULT CTapewell::__StartDelivery(DWORD dwPolicy)
{
    m_tpwdState = TPWD_BUSY;
    // Time-lapse adds its no-audio flag to this copy only, so the flags set through SetRecFlags
    // come back for the next normal recording.
    DWORD dwFlags = m_dwRecFlags;
    if (dwPolicy == TPWD_INTERVAL_SEND)
        dwFlags |= TPWD_RECFLAG_NO_AUDIO;
    else if (m_Profile.VideoType != RP_VIDEO_WMV)
        ClearGraph(m_pGraphBuilder);

    HRESULT hr = m_DiskGuard.Start(m_Profile.wszOutputFileName);
    // Only a full disk ends the start here; on another failure of the disk guard the recording
    // goes on.
    if (hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL)) {
        TapewellLog(L"%s Failed with code 0x%x", L"Free space of the output folder", hr);
        return hr;
    }
    InterlockedExchange(&m_bDiskFullReported, FALSE);
    InterlockedExchange(&m_cbLargestSample, 0);
    // A failure here or in RunGraph returns as it is, and SetDeliveryPolicy does the cleaning up.
    hr = BuildInnerGraph(dwFlags);
    if (SUCCEEDED(hr)) {
        m_bChainBuilt = TRUE;
        m_dwEffectiveFlags = dwFlags;
        m_dwPolicy = dwPolicy;   // read by the pins from the first sample on
        ResetTiming();
        // Counters and notification flags go back before RunGraph, so nothing delivered by the new
        // chain is counted together with the last recording.
        m_lDelivered[0] = m_lDelivered[1] = 0;
        m_lAccepted[0] = m_lAccepted[1] = 0;
        InterlockedExchange(&m_bVideoDelivered, FALSE);
        InterlockedExchange(&m_bAudioDelivered, FALSE);
        InterlockedExchange(&m_lNotified, FALSE);
        hr = RunGraph(m_pGraphBuilder);
        if (dwPolicy == TPWD_INTERVAL_SEND)
            TapewellLog(L"dwPolicy == TPWD_INTERVAL_SEND, Tapewell::RunGraph returns 0x%x", hr);
        else
            TapewellLog(L"Tapewell::RunGraph returns 0x%x", hr);
    }
    return hr;
}

STDMETHODIMP CTapewell::SetDeliveryPolicy(DWORD dwPolicy)
{
    CAutoLock control(&m_csControl);
    HRESULT hr = CheckGraphBuilder();
    if (FAILED(hr))
        return hr;
    // Asking for the current policy does not restart a recording. A failed start sets TPWD_BLOCK
    // below, so the same request can be tried again and is not taken for no change.
    if (dwPolicy == m_dwPolicy)
        return S_OK;

    // The chain of the old policy goes, whatever state the inner graph is in.
    HRESULT hrEnded = S_OK;
    if (m_bChainBuilt) {
        if (m_tpwdState == TPWD_RUNNING)
            TapewellLog(L"Tapewell::SetDeliveryPolicy m_tpwdState == TPWD_RUNNING, stop graph first");
        __TearDownInnerGraph(L"Tapewell::SetDeliveryPolicy");
        // A recording that the disk cut short says so when it ends.
        if (m_bDiskFullReported)
            hrEnded = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }

    // The disk-full result of the ended recording is returned only on this path; a direct change
    // to another recording policy answers for the new start instead.
    if (dwPolicy != TPWD_SEND && dwPolicy != TPWD_INTERVAL_SEND) {
        m_dwPolicy = dwPolicy;
        return hrEnded;
    }

    hr = __StartDelivery(dwPolicy);
    if (FAILED(hr)) {
        TapewellLog(L"Tapewell::SetDeliveryPolicy start of delivery failed with code 0x%x", hr);
        m_hrLastDeliveryError = hr;
        // Nothing records now: the policy says so.
        m_dwPolicy = TPWD_BLOCK;
        // RunGraph may have failed with some filters already started, so each filter is stopped on
        // its own before buffers and chain go.
        __StopEveryFilter(m_pGraphBuilder);
        __ReleasePinBuffers();
        ClearGraph2(m_pGraphBuilder, WM_ASF_WRITER_NAME);
        m_bChainBuilt = FALSE;
        m_tpwdState = TPWD_IDLE;
        // A profile that makes no sense, a file that cannot be written and a full disk keep
        // their causes.
        if (hr == E_INVALIDARG || HRESULT_FACILITY(hr) == FACILITY_WIN32)
            return hr;
        // ERROR_DISK_FULL as an HRESULT is 0x80070070 and passes the test above, whereas a
        // DirectShow code such as 0x80040217 becomes E_FAIL. The exact code stays in
        // m_hrLastDeliveryError.
        return E_FAIL;
    }
    m_hrLastDeliveryError = S_OK;
    m_bResumable = FALSE;
    // Set last: until here the state was TPWD_BUSY, and the fields a new recording needs are ready
    // before it reads as running.
    m_tpwdState = TPWD_RUNNING;
    return S_OK;
}

// ---- pins ----

HRESULT CTapewell::CheckInnerMediaType(const AM_MEDIA_TYPE* pmt, int nPin)
{
    if (pmt == NULL)
        return E_POINTER;
    const int v = m_Profile.VideoType;
    const int a = m_Profile.AudioType;
    IGraphBuilder* pGraph = m_pGraphBuilder;
    // The check can refuse only when there is a writer pin to ask. Without a graph, a writer or a
    // matching pin, or with neither WMV nor WMA in the profile, the type is accepted here.
    if ((v != RP_VIDEO_WMV && a != RP_AUDIO_WMA) || pGraph == NULL)
        return S_OK;
    CComPtr<IBaseFilter> pWriter;
    if (FAILED(FindFilterInterface(pGraph, WM_ASF_WRITER_NAME, IID_IBaseFilter, reinterpret_cast<void**>(&pWriter))))
        return S_OK;
    CComPtr<IPin> pPin;
    HRESULT hr = FindMatchingPin(pWriter, nPin == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio, PINDIR_INPUT, &pPin, FALSE);
    if (FAILED(hr) || pPin == NULL)
        return S_OK;
    hr = pPin->QueryAccept(pmt);
    TapewellLog(L"CheckMediaType %d, hr = 0x%x", nPin, hr);
    // Only a failing answer refuses; S_FALSE leaves the decision to the connection itself.
    if (FAILED(hr))
        return hr;
    DumpMediaType(pmt);
    return S_OK;
}

BOOL CTapewell::HasRoomFor(long cbSample)
{
    // Keeps the largest sample size without a lock, since both streams may arrive together. If one
    // thread stores 5000 while another offers 3000, the second one's exchange fails, it reads 5000
    // and leaves that in place.
    for (;;) {
        const LONG cb = m_cbLargestSample;
        if (cbSample <= cb || InterlockedCompareExchange(&m_cbLargestSample, cbSample, cb) == cb)
            break;
    }
    // The guard gets this sample's size, the number of samples delivered on both pins and the
    // largest size so far.
    if (!m_DiskGuard.IsFull(cbSample, m_lDelivered[0] + m_lDelivered[1], m_cbLargestSample))
        return TRUE;
    // The exchange answers FALSE to one caller per recording, so the event goes out once even if
    // both streams find the disk full. The flag stays set for SetDeliveryPolicy to report when the
    // recording ends.
    if (InterlockedExchange(&m_bDiskFullReported, TRUE) == FALSE) {
        const HRESULT hr = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
        TapewellLog(L"The output folder is full: the recording stops here (0x%x)", hr);
        m_hrLastDeliveryError = hr;
        NotifyEvent(EC_STREAM_ERROR_STOPPED, hr, 0);
    }
    return FALSE;
}

void CTapewell::OnTransferred(int nPin, HRESULT hrDeliver, BOOL bHandedOver)
{
    // Counts each reported sample whatever the result; m_lAccepted counts only those answered with
    // S_OK.
    InterlockedIncrement(&m_lDelivered[nPin ? 1 : 0]);
    if (hrDeliver == S_OK)
        InterlockedIncrement(&m_lAccepted[nPin ? 1 : 0]);
    if (!bHandedOver || (m_bVideoDelivered && m_bAudioDelivered))
        return;
    // The flags of the chain as built are used, because m_dwRecFlags may have been changed during
    // the recording.
    const DWORD dwFlags = m_dwEffectiveFlags;
    if (nPin == 0) {
        InterlockedExchange(&m_bVideoDelivered, TRUE);
        // A stream that is not recorded will deliver nothing, so it is marked as delivered
        // together with the other one; otherwise the notification would never come.
        if ((dwFlags & TPWD_RECFLAG_NO_AUDIO) || m_dwPolicy == TPWD_INTERVAL_SEND)
            InterlockedExchange(&m_bAudioDelivered, TRUE);
    } else {
        InterlockedExchange(&m_bAudioDelivered, TRUE);
        if (dwFlags & TPWD_RECFLAG_NO_VIDEO)
            InterlockedExchange(&m_bVideoDelivered, TRUE);
    }
    // Both streaming threads can find the two flags set at the same moment; the exchange lets only
    // one of them post the message.
    if (m_bVideoDelivered && m_bAudioDelivered && InterlockedExchange(&m_lNotified, TRUE) == FALSE) {
        TapewellLog(L"%d Deliver : First Sample Delivered", nPin);
        PostNotify(WM_WDC_DATA_SENT, 0, 0);
    }
}

// ---- outer filter ----

STDMETHODIMP CTapewell::Stop()
{
    TapewellLog(L"Tapewell::Stop");
    CAutoLock control(&m_csControl);
    if (SUCCEEDED(CheckGraphBuilder())) {
        const DWORD dwPrevious = m_tpwdState;
        // The samples are drained and the inner graph is stopped before this method takes the
        // receive locks for itself.
        m_tpwdState = TPWD_BUSY;
        __DrainReceives();
        HRESULT hr = StopGraph(m_pGraphBuilder);
        __ReleasePinBuffers();
        // The chain stays built, so a later Run starts it again, but with the timing reset.
        m_bResumable = FALSE;
        // If the inner graph did not stop, the earlier state comes back, because the chain may
        // still be running.
        m_tpwdState = SUCCEEDED(hr) ? TPWD_STOPPED : dwPrevious;
        TapewellLog(L"Tapewell::Stop, after stop inner graph");
    }
    CAutoLock video(&m_csVideoReceive);
    CAutoLock audio(&m_csAudioReceive);
    TapewellLog(L"Tapewell::Stop, after lock");
    return CBaseFilter::Stop();
}

STDMETHODIMP CTapewell::Pause()
{
    TapewellLog(L"Tapewell::Pause");
    CAutoLock control(&m_csControl);
    if (SUCCEEDED(CheckGraphBuilder()) && m_bChainBuilt
        && (m_dwPolicy == TPWD_SEND || m_dwPolicy == TPWD_INTERVAL_SEND)) {
        // Needed for going back after a failure and for judging whether this pause interrupts a
        // recording. Running, paused, paused again and then run keeps the timing; stopped, paused
        // and then run starts it anew.
        const DWORD dwPrevious = m_tpwdState;
        m_tpwdState = TPWD_BUSY;
        HRESULT hr = PauseGraph(m_pGraphBuilder);
        // Paused in the middle of a recording: a later Run goes on with the same timing.
        m_bResumable = SUCCEEDED(hr) && (dwPrevious == TPWD_RUNNING || (dwPrevious == TPWD_PAUSED && m_bResumable));
        m_tpwdState = SUCCEEDED(hr) ? TPWD_PAUSED : dwPrevious;
        TapewellLog(L"Tapewell::Pause, after pause inner graph");
    }
    CAutoLock video(&m_csVideoReceive);
    CAutoLock audio(&m_csAudioReceive);
    TapewellLog(L"Tapewell::Pause, after lock");
    return CBaseFilter::Pause();
}

STDMETHODIMP CTapewell::Run(REFERENCE_TIME tStart)
{
    TapewellLog(L"Tapewell::Run");
    CAutoLock control(&m_csControl);
    {
        // Both receive locks are held from the timing reset until the new state is set, so a
        // sample cannot be timed half by the old fields and half by the new.
        CAutoLock video(&m_csVideoReceive);
        CAutoLock audio(&m_csAudioReceive);
        TapewellLog(L"Tapewell::Run, after lock");
        if (SUCCEEDED(CheckGraphBuilder()) && m_bChainBuilt
            && (m_dwPolicy == TPWD_SEND || m_dwPolicy == TPWD_INTERVAL_SEND)) {
            const DWORD dwPrevious = m_tpwdState;
            m_tpwdState = TPWD_BUSY;
            if (!m_bResumable)
                ResetTiming();
            HRESULT hr = RunGraph(m_pGraphBuilder);
            m_tpwdState = SUCCEEDED(hr) ? TPWD_RUNNING : dwPrevious;
            // The permission to go on with the old timing serves for one Run only; another Pause
            // has to grant it again.
            m_bResumable = FALSE;
        }
    }
    // Outside the receive locks: running the pins can report a pending end of stream.
    return CBaseFilter::Run(tStart);
}

STDMETHODIMP CTapewell::SetSyncSource(IReferenceClock* pClock)
{
    HRESULT hr = CBaseFilter::SetSyncSource(pClock);
    CAutoLock lock(&m_csFilter);
    // The new clock gets its reference before the old one is released, so setting the same clock
    // again cannot destroy it. NULL is allowed and leaves no clock. A chain already built is not
    // touched; the next build picks up the change.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return hr;
}

STDMETHODIMP CTapewell::GetClassID(CLSID* pClsID)
{
    if (pClsID == NULL)
        return E_POINTER;
    *pClsID = CLSID_Tapewell;
    return S_OK;
}

// ---- ISpecifyPropertyPages, IPersistStream ----

STDMETHODIMP CTapewell::GetPages(CAUUID* pPages)
{
    if (pPages == NULL)
        return E_POINTER;
    // The count stays zero until the memory is there, so a failed call does not announce a page
    // that does not exist. The caller frees the array with CoTaskMemFree.
    pPages->cElems = 0;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (pPages->pElems == NULL)
        return E_OUTOFMEMORY;
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_TapewellPropertyPage;
    return S_OK;
}

STDMETHODIMP CTapewell::IsDirty()
{
    // The filter keeps none of its settings in a stream: it reports nothing to save, Load and Save
    // leave the stream alone, and GetSizeMax answers 0.
    return S_FALSE;
}

STDMETHODIMP CTapewell::Load(IStream* pStm)
{
    (void)pStm;
    return S_OK;
}

STDMETHODIMP CTapewell::Save(IStream* pStm, BOOL fClearDirty)
{
    (void)pStm;
    (void)fClearDirty;
    return S_OK;
}

STDMETHODIMP CTapewell::GetSizeMax(ULARGE_INTEGER* pcbSize)
{
    if (pcbSize == NULL)
        return E_POINTER;
    pcbSize->QuadPart = 0;
    return S_OK;
}
