/*
 * Implements a DirectShow source filter that passes on a camera's frames, or a logo picture while
 * no camera is in use. The constructor prepares what needs no camera: settings, callbacks, the
 * main pin and the logo. Pause on a stopped, connected filter activates the pins and calls
 * __StartCapture, which builds and runs an inner capture graph; Stop takes that apart or holds the
 * camera for a quick restart. m_csFilter guards the state changes, and m_csDevice is taken inside
 * it, so the two must not be locked in the opposite order.
 */
#include "Veilcast/WebCamSourceFilter.h"

#include "Veilcast/VgaLimit.h"

#include <new>
#include <shlwapi.h>
#include <string.h>
#include <strsafe.h>
#include <wchar.h>

#include "Veilcast/ImageFiles.h"
#include "Veilcast/MjpgOutputPin.h"
#include "Veilcast/RegDwordValue.h"
#include "Veilcast/RegulatorConverter.h"
#include "Veilcast/VideoOutputPin.h"
#include "Veilcast/FrameHandler.h"

const WCHAR kFilterName[] = L"Valdrex Web Camera Filter";
const WCHAR kLogoFileName[] = L"ZVLogo.jpg";
const WCHAR kNoCaptureDeviceText[] = L"There is no available captured device.";

namespace {

const WCHAR kSwitchesKey[] = L"SOFTWARE\\Norvane\\Common\\ZVWebCamSource\\";
const WCHAR kMainProgramFile[] = L"Facetta.exe";
const WCHAR kConfigurationFile[] = L"Configuration.xml";

// A registry switch of the filter, or fallback when it cannot be read.
DWORD ReadSwitch(LPCWSTR name, DWORD fallback)
{
    CRegDwordValue value(HKEY_LOCAL_MACHINE, kSwitchesKey, name);
    return value.Read() ? value.GetValue() : fallback;
}

}  // namespace

CUnknown* CALLBACK CWebCamSourceFilter::CreateInstance(LPUNKNOWN owner, HRESULT* phr)
{
    // A filter whose constructor failed is still returned, with the failure in *phr. The
    // DirectShow class factory then deletes it, so the destructor has to cope with a constructor
    // that stopped halfway. The nothrow form gives NULL when memory runs out instead of an
    // exception crossing the COM boundary.
    CWebCamSourceFilter* filter = new (std::nothrow) CWebCamSourceFilter(owner, phr);
    if (filter == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return filter;
}

// Pointers and handles start as NULL because the body can return early and the destructor still
// tests or deletes them. m_rtReferenceBase uses -1 for "no base taken yet", since 0 could be a
// real clock time.
CWebCamSourceFilter::CWebCamSourceFilter(LPUNKNOWN owner, HRESULT* phr)
    : CBaseFilter(kFilterName, owner, &m_csFilter, CLSID_ZVWebCamSource, phr),
      CPersistStream(owner, phr),
      m_timeStamp(NULL, phr),
      m_bTimeStampChanged(0),
      m_drawer(NULL, phr),
      m_bCanvasRedraw(1),
      m_gdiplusToken(0),
      m_bInitialized(FALSE),
      m_bDeviceListBuilt(FALSE),
      m_pLogo(NULL),
      m_bDeviceOpen(FALSE),
      m_pOutputPin(NULL),
      m_nSelectedDevice(0),
      m_bCapturing(FALSE),
      m_bIPCStop(FALSE),
      m_hIPCStopEvent(NULL),
      m_hGraphEventThread(NULL),
      m_bIMMode(TRUE),
      m_dwOptionFlag(1),
      m_rtReferenceBase(-1),
      m_rtLastDelivered(0),
      m_bSyncWithOuterRC(1),
      m_bSpeedupAvatar(0),
      m_nAvatarSmallWidth(480),
      m_nAvatarSmallHeight(360),
      m_bHoldDevice(FALSE),
      m_pInstanceName(NULL),
      m_nLeftShiftFrames(0),
      m_nSkipFrames(0),
      m_bDumpInfo(0),
      m_bDisplayTracking(0),
      m_dwOutputFrameInterval(100),
      m_bUseFixedFrameRateInIM(1),
      m_pMjpgPin(NULL),
      m_bAllowHighResolution(0),
      m_bSupportMJPEG(0),
      m_bMjpgPinInUse(0),
      m_procAmp(this),
      m_cameraControl(this),
      m_pPublisher(NULL),
      m_bOutputFrameEnabled(0)
{
    HRESULT localHr = S_OK;
    // The caller may pass no result pointer; the local takes its place so that later writes
    // through phr need no test.
    if (phr == NULL)
        phr = &localHr;
    m_pFrameHandlers[0] = m_pFrameHandlers[1] = NULL;
    m_szHostName[0] = m_szFilterFolder[0] = m_szMainProgramPath[0] = L'\0';
    m_szChannelInfoPath[0] = m_szInstanceSuffix[0] = m_szSuffixFile[0] = L'\0';

    Gdiplus::GdiplusStartupInput gdiplusInput;
    // GDI+ has to be running before __LoadLogo makes its first bitmap, and the destructor shuts it
    // down only after the logo and the pins are deleted.
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, NULL);
    m_pInstanceName = new (std::nothrow) CInstanceName(L"ZVWebCamera");

    CAutoLock lock(&m_csFilter);
    if (m_pInstanceName != NULL && !m_pInstanceName->IsReserved())
        m_pInstanceName->Acquire(NULL);
    // Catches a failure reported by the bases and members that were given phr in the initializer
    // list.
    if (FAILED(*phr))
        return;

    // A manual-reset event: once the destructor sets it, it stays set, so a thread that starts
    // waiting late still sees the stop.
    m_hIPCStopEvent = CreateEventW(NULL, TRUE, FALSE, NULL);

    // The host program, by its file name without extension.
    WCHAR hostPath[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, hostPath, MAX_PATH);
    GetFileTitleFromPath(hostPath, m_szHostName);
    size_t hostLength = wcslen(m_szHostName);
    if (_wcsnicmp(m_szHostName, L"msnmsgr", hostLength) == 0)
        m_outputFormat.SetColourFactor(180);

    GetModuleFolder(GetCodeModule(), m_szFilterFolder, MAX_PATH);
    // StringCchCatW adds no separator, so m_szFilterFolder has to end in a backslash, here and in
    // __LoadLogo. PathAppendW below adds one only where it is missing.
    StringCchCopyW(m_szMainProgramPath, MAX_PATH, m_szFilterFolder);
    StringCchCatW(m_szMainProgramPath, MAX_PATH, kMainProgramFile);
    __ReadAppName(m_szFilterFolder);

    // The filter travels as the context pointer, which __OnStillSaved casts back to
    // CWebCamSourceFilter.
    m_deviceGraph.SetStillSavedCallback(&CWebCamSourceFilter::__OnStillSaved, this);
    m_deviceGraph.SetSampleCallbacks(&CWebCamSourceFilter::__OnFrame24Callback,
                                     &CWebCamSourceFilter::__OnFrame32Callback,
                                     &CWebCamSourceFilter::__OnMjpgCallback, this);

    WCHAR configuration[MAX_PATH];
    StringCchCopyW(configuration, MAX_PATH, m_szFilterFolder);
    // The file is optional: without it m_settings keeps its constructed values, and those are what
    // Globals and Defaults return further down.
    if (PathAppendW(configuration, kConfigurationFile) && PathFileExistsW(configuration))
        m_settings.Load(configuration);
    m_deviceGraph.SetCameraSettings(&m_settings);

    HRESULT pinHr = S_OK;
    m_pOutputPin = new (std::nothrow) CVideoOutputPin(&pinHr, this, &m_pinHost, L"Video Output Pin");
    if (m_pOutputPin == NULL) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // On this path m_pOutputPin stays set, and the destructor deletes the failed pin.
    if (FAILED(pinHr)) {
        *phr = pinHr;
        return;
    }

    CFaceTracker::AddFolderToProcessPath(m_szFilterFolder);
    const GlobalParameters& globals = m_settings.Globals();
    int fps = static_cast<int>(globals.OutputFrameFPS);
    // Milliseconds per frame by whole-number division: 30 gives 33 and 15 gives 66. The test keeps
    // a rate of 0 from dividing by zero; 0 and negative rates give 100.
    m_dwOutputFrameInterval = fps > 0 ? 1000 / fps : 100;
    // Maps a setting of 180 to a scale of 1.0, so 90 becomes 0.5.
    m_outputFormat.SetColourScale(globals.RemapColorValue * (1.0f / 180.0f));
    const DeviceParameters& defaults = m_settings.Defaults();
    m_bSyncWithOuterRC = defaults.SyncWithOuterRC;
    m_nLeftShiftFrames = defaults.LeftShiftFrames;

    // Any non-zero registry value counts as on. When a value cannot be read, the first two
    // switches are off and the fixed frame rate is on.
    m_bDumpInfo = ReadSwitch(L"DumpInfo", 0) != 0 ? 1 : 0;
    m_bDisplayTracking = ReadSwitch(L"DisplayTracking", 0) != 0 ? 1 : 0;
    m_bUseFixedFrameRateInIM = ReadSwitch(L"UseFixedFrameRateInIM", 1) != 0 ? 1 : 0;

    // A logo that cannot be loaded fails the whole creation, because the pin's frames without a
    // camera are drawn from it.
    HRESULT logoHr = __LoadLogo();
    if (FAILED(logoHr))
        *phr = logoHr;
}

CWebCamSourceFilter::~CWebCamSourceFilter()
{
    // Threads that call back into the filter end first.
    m_rateMonitor.Stop();
    m_deviceGraph.EndStillSaves();

    // Threads that use the inner graph and the pins end before either goes away.
    m_bIPCStop = TRUE;
    // The flag is written before the event is set, so a thread woken by the event already finds
    // m_bIPCStop TRUE.
    if (m_hIPCStopEvent != NULL)
        SetEvent(m_hIPCStopEvent);
    if (m_hGraphEventThread != NULL) {
        WaitForSingleObject(m_hGraphEventThread, 5000);
        CloseHandle(m_hGraphEventThread);
        m_hGraphEventThread = NULL;
    }
    StopIPC();

    // Works in the reverse order of the set-up: stop the flow, take the graph apart, close the
    // camera, and only then destroy the graph itself. Without a camera there was no inner graph
    // and the block is skipped.
    if (m_bInitialized) {
        m_deviceGraph.Stop();
        m_deviceGraph.TearDown();
        m_deviceGraph.CloseDevice();
        m_bDeviceOpen = FALSE;
        m_deviceGraph.EnableStillPin(FALSE);
        m_deviceGraph.DestroyGraph();
        m_bDeviceListBuilt = FALSE;
        if (m_szChannelInfoPath[0] != L'\0' && CanonicalizeReadablePath(m_szChannelInfoPath))
            DeleteFileW(m_szChannelInfoPath);
        if (m_szSuffixFile[0] != L'\0')
            DeleteFileW(m_szSuffixFile);
    }
    {
        CAutoLock lock(&m_csEffect);
        m_faceTracker.TearDown();
    }
    delete m_pLogo;
    m_pLogo = NULL;

    __DeleteFrameHandlers();
    m_sampleClock.SetRunClock(NULL, 0);
    delete m_pMjpgPin;
    m_pMjpgPin = NULL;
    delete m_pOutputPin;
    m_pOutputPin = NULL;

    if (m_pInstanceName != NULL) {
        m_pInstanceName->Release();
        delete m_pInstanceName;
        m_pInstanceName = NULL;
    }
    m_pCallback.Release();
    // Frees the format block that a still format kept from an earlier call may hold.
    FreeMediaType(m_mtStill);
    if (m_hIPCStopEvent != NULL)
        CloseHandle(m_hIPCStopEvent);
    m_devices.Clear();
    if (m_gdiplusToken != 0)
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

STDMETHODIMP CWebCamSourceFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    // Each interface is cast explicitly because, with several bases, each one lies at its own
    // address inside the object, and the caller must get the pointer for the interface it asked
    // for. Video and camera control are answered by member objects instead of bases. What is not
    // listed goes to CBaseFilter.
    if (riid == IID_IPersistPropertyBag)
        return GetInterface(static_cast<IPersistPropertyBag*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_ISetWebCameraProperty)
        return GetInterface(static_cast<ISetWebCameraProperty*>(this), ppv);
    if (riid == IID_IAMVideoProcAmp)
        return GetInterface(static_cast<IAMVideoProcAmp*>(&m_procAmp), ppv);
    if (riid == IID_IAMCameraControl)
        return GetInterface(static_cast<IAMCameraControl*>(&m_cameraControl), ppv);
    if (riid == IID_IWebCamEffectSetting)
        return GetInterface(static_cast<IWebCamEffectSetting*>(this), ppv);
    if (riid == IID_IStillStreamConfig)
        return GetInterface(static_cast<IStillStreamConfig*>(this), ppv);
    if (riid == IID_ITimeStampMaker)
        return GetInterface(static_cast<ITimeStampMaker*>(this), ppv);
    if (riid == IID_IZVMotionDetect)
        return GetInterface(static_cast<IZVMotionDetect*>(this), ppv);
    if (riid == IID_IFreeHandDrawer)
        return GetInterface(static_cast<IFreeHandDrawer*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int CWebCamSourceFilter::GetPinCount()
{
    // The count has to agree with GetPin: the base class's pin enumerator asks GetPin for the
    // indexes from 0 to the count less one. The second pin appears only when MJPEG is both
    // supported and in use.
    return m_bSupportMJPEG && m_bMjpgPinInUse == 1 ? 2 : 1;
}

CBasePin* CWebCamSourceFilter::GetPin(int n)
{
    // The pointer is returned without an added reference, as CBaseFilter expects from GetPin.
    if (n == 0)
        return m_pOutputPin;
    if (n == 1 && m_bSupportMJPEG && m_bMjpgPinInUse)
        return m_pMjpgPin;
    return NULL;
}

STDMETHODIMP CWebCamSourceFilter::GetClassID(CLSID* clsid)
{
    if (clsid == NULL)
        return E_POINTER;
    *clsid = CLSID_ZVWebCamSource;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Paused)
        return S_OK;
    // With nothing connected there is nobody to take frames, so only the state changes and no
    // camera is started. The pin is NULL only if the constructor failed early.
    if (m_pOutputPin == NULL || !m_pOutputPin->IsConnected()) {
        m_State = State_Paused;
        return S_OK;
    }
    if (m_State == State_Stopped) {
        // CBaseFilter::Pause activates the connected pins, so they are ready before __StartCapture
        // lets the first camera frame through. If a pin refuses, the camera is not touched.
        HRESULT hr = CBaseFilter::Pause();
        if (FAILED(hr))
            return hr;
        hr = __StartCapture();
        // The first pause leaves the filter running.
        m_State = State_Running;
        return hr;
    }
    return CBaseFilter::Pause();
}

HRESULT CWebCamSourceFilter::__StartCapture()
{
    CAutoLock lock(&m_csDevice);
    // The base time is taken once per run: Stop sets it back to -1 when a camera is in use, and a
    // start in between keeps the earlier value.
    if (m_pClock != NULL && m_rtReferenceBase == -1) {
        REFERENCE_TIME now = 0;
        if (SUCCEEDED(m_pClock->GetTime(&now)))
            m_rtReferenceBase = now;
    }
    m_flash.Start(0);
    // Success without a camera lets the filter run anyway; the pin then supplies the logo frames
    // itself.
    if (!m_bInitialized)
        return S_OK;

    // In IM mode the main program is told which instance to attach to; a refusal fails the start.
    BOOL mainWindowFound = FALSE;
    if (m_bIMMode && !__NotifyIMMode(&mainWindowFound, m_szFilterFolder))
        return E_FAIL;

    int state = m_deviceGraph.State();
    // A held camera was left paused or running by Stop, so its graph is still built. Resuming it
    // skips the choice of format, the build and the fallback to other cameras below.
    if (state == CDeviceGraph::kPaused || state == CDeviceGraph::kRunning) {
        HRESULT hr = state == CDeviceGraph::kPaused ? m_deviceGraph.Run() : S_OK;
        m_sampleClock.NewBase();
        m_bCapturing = TRUE;
        return SUCCEEDED(hr) ? S_OK : hr;
    }

    const OutputFrameSize frame = m_outputFormat.Frame();
    int width = frame.width;
    int height = frame.height;
    // Only the local copies are capped, so the capture size shrinks while m_outputFormat keeps the
    // size promised to the connected pin.
    if (!m_bAllowHighResolution)
        CapToVga(&width, &height);
    // Room for four bytes per pixel, the larger of the 24-bit and 32-bit frame layouts: 640 x 480
    // needs 1,228,800 bytes.
    m_handOver.GrowFrameBuffer(width * height * 4);

    CaptureDeviceRecord* selected = m_devices.At(m_nSelectedDevice);
    if (selected != NULL && !__SelectedIsFastAccessCamera()) {
        WCHAR virtualCam[2][256];
        WCHAR webCam[2][256];
        // If the fast-access side is holding the very camera selected here, it is asked to let go
        // before the graph is built. Device paths are compared because two cameras of one model
        // can share a friendly name. The switched mark tells Stop that the camera may have to be
        // given back.
        if (m_fastAccess.IsRunning() && m_fastAccess.ReadAll(virtualCam, webCam)
            && _wcsicmp(webCam[1], selected->devicePath) == 0) {
            m_fastAccess.SetSwitched(TRUE);
            m_fastAccess.RequestRelease();
        }
    } else if (selected != NULL) {
        m_fastAccess.SetSwitched(FALSE);
    }

    m_deviceGraph.SelectCaptureFormat(width, height, m_outputFormat.OutputFrameDuration());
    // A still format chosen earlier is applied again to the camera in use.
    if (m_mtStill.majortype != GUID_NULL && m_deviceGraph.IsStillTriggerSupported())
        m_deviceGraph.SetStillStreamFormat(&m_mtStill);
    m_sampleClock.NewBase();
    // Set before the graph is built, so both failure exits below have to clear it again.
    m_bCapturing = TRUE;

    if (m_bIMMode && !mainWindowFound)
        __LaunchMainProgram();
    HRESULT hr = m_deviceGraph.BuildCaptureGraph(m_bIMMode);
    if (FAILED(hr)) {
        __CloseFailedDevice();
        int count = m_devices.Count();
        if (m_bIMMode) {
            // Tries the other cameras in list order, wrapping round at the end: with 3 devices and
            // index 1 selected it tries 2, then 0, and gives up. With a count of 0 or 1 the body
            // does not run, which also keeps the modulo from dividing by zero. On success
            // m_nSelectedDevice stays on the camera that worked.
            for (int tries = 0; FAILED(hr) && tries < count - 1; ++tries) {
                m_nSelectedDevice = (m_nSelectedDevice + 1) % count;
                hr = __OpenDevice(m_nSelectedDevice);
                if (SUCCEEDED(hr)) {
                    m_deviceGraph.SelectCaptureFormat(width, height, m_outputFormat.OutputFrameDuration());
                    hr = m_deviceGraph.BuildCaptureGraph(m_bIMMode);
                }
                // A device that opened but did not build is closed before the next one is tried.
                if (FAILED(hr))
                    __CloseFailedDevice();
            }
        } else {
            // Outside IM mode the chosen camera is not swapped for another, and the caller gets a
            // plain E_FAIL in place of the graph's own code.
            hr = E_FAIL;
        }
        if (FAILED(hr)) {
            m_bCapturing = FALSE;
            if (m_bIMMode)
                __NotifyQuit();
            return hr;
        }
    }
    // The clock is chosen once the graph is built and before it runs, so the first frames are
    // already timed by it.
    __ChooseDeviceClock();
    hr = m_deviceGraph.Run();
    if (FAILED(hr)) {
        m_bCapturing = FALSE;
        if (m_bIMMode)
            __NotifyQuit();
        return hr;
    }
    return hr;
}

// Clears up after a failed open or a failed build alike. The graph is taken apart before the
// device is closed, and the still pin is switched off so that it does not carry over to the next
// camera tried.
void CWebCamSourceFilter::__CloseFailedDevice()
{
    m_deviceGraph.TearDown();
    m_deviceGraph.CloseDevice();
    m_bDeviceOpen = FALSE;
    m_deviceGraph.EnableStillPin(FALSE);
}

BOOL CWebCamSourceFilter::__SelectedIsFastAccessCamera()
{
    CaptureDeviceRecord* selected = m_devices.At(m_nSelectedDevice);
    // With no device selected this is FALSE, so callers that test for "not the fast-access camera"
    // also pass when the list is empty.
    return selected != NULL && _wcsicmp(selected->friendlyName, kFastAccessVirtualCamera) == 0;
}

STDMETHODIMP CWebCamSourceFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    m_sampleClock.SetRunClock(NULL, 0);
    HRESULT hr = CBaseFilter::Stop();
    if (m_bInitialized) {
        // A camera fixed at a manual exposure gets its own setting back.
        m_deviceGraph.RestoreExposure();
        // There are three outcomes. A camera not held is stopped and its graph taken apart. A held
        // one with a non-zero option flag is paused, and with a zero flag it keeps running;
        // __StartCapture recognises both states and resumes without a rebuild. The graph is
        // stopped before m_csDevice is taken, and the lock covers only the clearing up.
        if (!m_bHoldDevice) {
            HRESULT graphHr = m_deviceGraph.Stop();
            CAutoLock deviceLock(&m_csDevice);
            m_deviceGraph.TearDown();
            m_handOver.FreeFrameBuffer();
            m_sampleClock.NewBase();
            hr = graphHr;
        } else if (m_dwOptionFlag != 0) {
            hr = m_deviceGraph.Pause();
        }
        m_bCapturing = FALSE;
        m_rtReferenceBase = -1;
        if (m_bIMMode)
            __NotifyQuit();
    }
    // The counterpart of the release request in __StartCapture. The fast-access side is asked to
    // take the camera back only if this filter made it let go, the restore option is 1 and ReadAll
    // no longer returns any entries. Clearing the mark keeps the request from being sent twice.
    if (!__SelectedIsFastAccessCamera() && m_fastAccess.IsSwitched() && m_fastAccess.RestoreOption() == 1) {
        WCHAR virtualCam[2][256];
        WCHAR webCam[2][256];
        if (!m_fastAccess.ReadAll(virtualCam, webCam)) {
            m_fastAccess.RequestTakeBack();
            m_fastAccess.SetSwitched(FALSE);
        }
    }
    return hr;
}

void CWebCamSourceFilter::__ChooseDeviceClock()
{
    // The outer graph's clock is used only outside IM mode, with the sync setting on and a clock
    // actually present; otherwise the inner graph runs on its own default.
    if (!m_bIMMode && m_bSyncWithOuterRC && m_pClock != NULL)
        m_deviceGraph.SetSyncSource(m_pClock);
    else
        m_deviceGraph.UseDefaultSyncSource();
}

STDMETHODIMP CWebCamSourceFilter::SetSyncSource(IReferenceClock* clock)
{
    HRESULT hr = CBaseFilter::SetSyncSource(clock);
    // Without a camera there is no inner graph to tell.
    if (FAILED(hr) || !m_bInitialized)
        return hr;
    // Follows the same rule as __ChooseDeviceClock so that a clock change reaches an inner graph
    // that already exists. The difference is a NULL clock, which is passed on here instead of
    // being replaced by the default.
    if (!m_bIMMode && m_bSyncWithOuterRC)
        return m_deviceGraph.SetSyncSource(clock);
    return m_deviceGraph.UseDefaultSyncSource();
}

HRESULT CWebCamSourceFilter::WriteToStream(IStream* stream)
{
    (void)stream;
    // Nothing is stored, yet success is returned so that an application can save a graph
    // containing this filter. ReadFromStream likewise reads nothing, which keeps the two in step.
    return S_OK;
}

HRESULT CWebCamSourceFilter::ReadFromStream(IStream* stream)
{
    (void)stream;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::InitNew()
{
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::Load(IPropertyBag* bag, IErrorLog* log)
{
    (void)bag, (void)log;
    // Accepts the bag without reading it, so a host that creates the filter through
    // IPersistPropertyBag can go on.
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll)
{
    (void)bag, (void)clearDirty, (void)saveAll;
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::GetPages(CAUUID* pages)
{
    if (pages == NULL)
        return E_POINTER;
    pages->cElems = 1;
    // The caller frees the array with CoTaskMemFree, so it has to come from the COM task allocator
    // and not from new.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (pages->pElems == NULL)
        return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_ZVWebCameraPropertyPage;
    return S_OK;
}

HRESULT CWebCamSourceFilter::__LoadLogo()
{
    WCHAR path[MAX_PATH];
    StringCchCopyW(path, MAX_PATH, m_szFilterFolder);
    StringCchCatW(path, MAX_PATH, kLogoFileName);
    if (!CanonicalizeReadablePath(path))
        return E_FAIL;

    Gdiplus::Bitmap* file = Gdiplus::Bitmap::FromFile(path);
    if (file == NULL)
        return E_OUTOFMEMORY;
    // FromFile returns an object even for a file it cannot decode; only the status tells.
    if (file->GetLastStatus() != Gdiplus::Ok) {
        delete file;
        return E_FAIL;
    }
    // The logo is made at the output size, read once for the whole load.
    const OutputFrameSize frame = m_outputFormat.Frame();
    Gdiplus::Image* thumbnail = file->GetThumbnailImage(frame.width, frame.height, NULL, NULL);

    // A BMP round trip through a temporary stream gives a plain decoded bitmap.
    IStorage* storage = NULL;
    IStream* stream = NULL;
    // With no name given, this makes a temporary file that is removed when the storage is
    // released. If it cannot be made, stream stays NULL and the load goes on to the white picture
    // below.
    StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE, 0, &storage);
    if (storage != NULL)
        storage->CreateStream(L"StreamImage", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    CLSID bmpEncoder;
    if (thumbnail != NULL && stream != NULL && GetEncoderClsid(L"image/bmp", &bmpEncoder) >= 0)
        thumbnail->Save(stream, &bmpEncoder, NULL);
    delete thumbnail;

    Gdiplus::Bitmap* decoded = NULL;
    if (stream != NULL) {
        LARGE_INTEGER zero = {};
        // Saving leaves the stream position at the end of the written picture, so it has to go
        // back to the start before decoding.
        stream->Seek(zero, STREAM_SEEK_SET, NULL);
        decoded = Gdiplus::Bitmap::FromStream(stream);
        if (decoded == NULL) {
            stream->Release();
            storage->Release();
            delete file;
            return E_OUTOFMEMORY;
        }
    }

    int width = frame.width;
    int height = frame.height;
    // Zero stands for "nothing decoded". GetPixelFormatSize(0) is 0, which leads to the white
    // picture, so the 32-bit and 24-bit branches can use decoded without testing it for NULL.
    Gdiplus::PixelFormat format = 0;
    if (decoded != NULL && decoded->GetLastStatus() == Gdiplus::Ok) {
        width = static_cast<int>(decoded->GetWidth());
        height = static_cast<int>(decoded->GetHeight());
        format = decoded->GetPixelFormat();
    }
    Gdiplus::Bitmap* empty = new Gdiplus::Bitmap(width, height, PixelFormat24bppRGB);
    Gdiplus::Bitmap* chosen = NULL;
    UINT bits = Gdiplus::GetPixelFormatSize(format);
    Gdiplus::Rect whole(0, 0, width, height);
    // chosen only borrows one of the two bitmaps; empty and decoded remain the owners and are
    // deleted at the end. A 32-bit picture is converted here, a 24-bit one is used as it is, and
    // any other depth is replaced by plain white.
    if (bits == 32 && empty != NULL) {
        CRegulatorConverter regulator;
        Gdiplus::BitmapData src;
        Gdiplus::BitmapData dst;
        BOOL converted = FALSE;
        if (regulator.HasRegulator()
            && decoded->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &src) == Gdiplus::Ok) {
            if (empty->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &dst) == Gdiplus::Ok) {
                converted = SUCCEEDED(regulator.Convert(static_cast<BYTE*>(src.Scan0), width, height, 4, src.Stride,
                                                        static_cast<BYTE*>(dst.Scan0), width, height, 3,
                                                        Rgb24Stride(width)));
                empty->UnlockBits(&dst);
            }
            decoded->UnlockBits(&src);
        }
        // Without the regulator the 24-bit clone below converts the pixels itself.
        chosen = converted ? empty : decoded;
    } else if (bits == 24) {
        chosen = decoded;
    } else if (empty != NULL) {
        Gdiplus::BitmapData dst;
        if (empty->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &dst) == Gdiplus::Ok) {
            // Filled row by row because GDI+ pads rows to a multiple of 4 bytes: a width of 5 has
            // 15 bytes of pixels in a stride of 16. The offset is signed because a stride may be
            // negative.
            for (int y = 0; y < height; ++y)
                memset(static_cast<BYTE*>(dst.Scan0) + static_cast<INT_PTR>(y) * dst.Stride, 0xFF,
                       static_cast<size_t>(width) * 3);
            empty->UnlockBits(&dst);
        }
        chosen = empty;
    }

    Gdiplus::Bitmap* logo = NULL;
    if (chosen != NULL)
        logo = chosen->Clone(whole, PixelFormat24bppRGB);
    if (logo != NULL && logo->GetLastStatus() != Gdiplus::Ok) {
        delete logo;
        logo = NULL;
    }
    // The old logo is deleted only once its replacement is known to be good. If the clone failed,
    // an earlier logo stays in use and the load still reports success.
    if (logo != NULL) {
        delete m_pLogo;
        m_pLogo = logo;
    }

    if (stream != NULL)
        stream->Release();
    if (storage != NULL)
        storage->Release();
    delete empty;
    delete decoded;
    delete file;
    return m_pLogo != NULL ? S_OK : E_FAIL;
}

void CWebCamSourceFilter::__OnStillSaved(void* context, HRESULT result, LPCWSTR path)
{
    auto* filter = static_cast<CWebCamSourceFilter*>(context);
    if (filter == NULL)
        return;
    // Called without the lock: the client may unregister from inside its callback.
    CComPtr<IWebCamEffectCallback> callback = filter->__AcquireCallback();
    // The local CComPtr holds its own reference, so the client's object survives this call even if
    // it unregisters within it. With no callback registered the result is dropped.
    if (callback != NULL)
        callback->OnStillSaved(result, path);
}
