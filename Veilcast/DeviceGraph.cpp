/*
 * Builds and runs a DirectShow graph that carries one camera's video to the frame renderer. The
 * calls go in order: CreateGraph, OpenCaptureDevice, BuildCaptureGraph, then Run, Pause or Stop;
 * TearDown removes what was built behind the camera and DestroyGraph the rest. Opening a camera
 * lists its capabilities; the build step uses that list to set the format and then leaves the
 * connecting to a connector, which is given this object. Flip, motion and still settings are kept
 * as members, so they can be set before a graph exists and are applied when one is built.
 */
#include "Veilcast/DeviceGraph.h"

#include <new>
#include <dshow.h>
#include <dvdmedia.h>
#include <strsafe.h>
#include <uuids.h>
#include <wchar.h>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Platform/DShow/MediaType.h"
#include "Veilcast/BitmapStride.h"
#include "Veilcast/CameraSettings.h"
#include "Veilcast/GraphConnector.h"
#include "Veilcast/GraphUtilities.h"
#include "Veilcast/VgaLimit.h"
#include "Outside/TrackFilter/TrackFilterIds.h"

namespace {

const WCHAR kMjpgRendererName[] = L"Norvane WebCamera Video NULL Renderer.\n";

template <typename T>
void SafeRelease(T*& p)
{
    if (p != NULL) {
        p->Release();
        p = NULL;
    }
}

// The bitmap header of a VideoInfo (88 bytes at least) or VideoInfo2 (112) block; NULL otherwise.
const BITMAPINFOHEADER* HeaderOf(const AM_MEDIA_TYPE* type, bool allowVideoInfo2)
{
    if (type == NULL || type->pbFormat == NULL)
        return NULL;
    // The block is read as the type its GUID names and only when cbFormat covers that whole
    // structure, since the header sits at a different offset in each.
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
    if (allowVideoInfo2 && type->formattype == FORMAT_VideoInfo2 && type->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat)->bmiHeader;
    return NULL;
}

// MAKEFOURCC puts the first character in the lowest byte, as biCompression does: 'YUY2' is
// 0x32595559.
const DWORD kFourccYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');
const DWORD kFourccMjpg = MAKEFOURCC('M', 'J', 'P', 'G');

// The kind of a capability for the resolution list (VideoInfo only), kKindUnsupported otherwise.
int ResolutionKind(const AM_MEDIA_TYPE* type)
{
    const BITMAPINFOHEADER* h = HeaderOf(type, false);
    if (h == NULL)
        return kKindUnsupported;
    if (type->subtype == MEDIASUBTYPE_YUY2 && h->biCompression == kFourccYuy2)
        return kKindYuy2;
    if (type->subtype == MEDIASUBTYPE_RGB24 && h->biCompression == BI_RGB)
        return kKindRgb24;
    if (type->subtype == MEDIASUBTYPE_RGB32 && h->biCompression == BI_RGB)
        return kKindRgb32;
    if (type->subtype == MEDIASUBTYPE_MJPG && h->biCompression == kFourccMjpg)
        return kKindMjpg;
    return kKindUnsupported;
}

// Judges by the subtype alone, so it also accepts types that ResolutionKind refuses, such as YUY2
// in a VideoInfo2 block.
int SubtypeKind(const GUID& subtype)
{
    if (subtype == MEDIASUBTYPE_RGB24)
        return kKindRgb24;
    if (subtype == MEDIASUBTYPE_RGB32)
        return kKindRgb32;
    if (subtype == MEDIASUBTYPE_YUY2)
        return kKindYuy2;
    if (subtype == MEDIASUBTYPE_MJPG)
        return kKindMjpg;
    return kKindUnsupported;
}

}  // namespace

CDeviceGraph::CDeviceGraph()
    : m_pSettings(NULL), m_pfnStillSaved(NULL), m_pStillSavedContext(NULL), m_bStillEnabled(0), m_nState(kStopped),
      m_bMotionEnabled(0), m_pfnVideoSample(NULL), m_pfnSecondSample(NULL), m_pfnMjpgSample(NULL), m_pSampleContext(NULL), m_dwRendererMode(0), m_pVideoCapsList(NULL), m_nVideoCapsCount(0), m_nVideoCapsSize(0),
      m_pResolutionList(NULL), m_nResolutionCount(0), m_nResolutionCapsSize(0), m_fExposureRatio(3.0f),
      m_fIrisRatio(3.0f), m_bHorizontalFlip(0), m_bVerticalFlip(0), m_bConnectWithVR(0), m_bPreferMjpg(0),
      m_pMjpgRenderer(NULL)
{
    InitializeCriticalSection(&m_csEvents);
    m_szFriendlyName[0] = m_szDevicePath[0] = L'\0';
    // Values used until SetMotionDetectParameters is called: no callback, and the rectangle 0, 0,
    // 1, 1 that a NULL rectangle also gives there.
    ZeroMemory(&m_motion, sizeof(m_motion));
    m_motion.sensitivity = 50;
    m_motion.interval = 1000;
    m_motion.rectangle[0] = 0.0f;
    m_motion.rectangle[1] = 0.0f;
    m_motion.rectangle[2] = 1.0f;
    m_motion.rectangle[3] = 1.0f;
}

CDeviceGraph::~CDeviceGraph()
{
    // Saves still waiting for a picture end before the graph and the grabber callback go.
    EndStillSaves();
    DestroyGraph();
    __ClearCapsLists();
    // TearDown leaves this second renderer alone, so its references are released here, once the
    // graph has been dealt with.
    if (m_pMjpgRenderer != NULL) {
        m_pMjpgRenderer->control.Release();
        m_pMjpgRenderer->filter.Release();
        delete m_pMjpgRenderer;
        m_pMjpgRenderer = NULL;
    }
    // Comes last because DestroyGraph still enters this section.
    DeleteCriticalSection(&m_csEvents);
}

void CDeviceGraph::__ClearCapsLists()
{
    delete[] m_pVideoCapsList;
    m_pVideoCapsList = NULL;
    // The zero counts matter as much as the freed arrays: BuildVideoCapsList and
    // BuildResolutionList take a non-zero count as a finished list and do not scan again.
    m_nVideoCapsCount = m_nVideoCapsSize = 0;
    delete[] m_pResolutionList;
    m_pResolutionList = NULL;
    m_nResolutionCount = m_nResolutionCapsSize = 0;
    __ClearStillCaps();
}

void CDeviceGraph::SetCameraSettings(const CCameraSettings* settings)
{
    // The pointer is kept, so the settings must stay valid while this object uses them. NULL
    // leaves the ratios as they are.
    m_pSettings = settings;
    if (settings != NULL) {
        const DeviceParameters& defaults = settings->Defaults();
        m_fExposureRatio = defaults.ExposureRatio;
        m_fIrisRatio = defaults.IrisRatio;
        m_bConnectWithVR = defaults.ConnectWithVR;
    }
}

void CDeviceGraph::SetStillSavedCallback(StillSavedCallback callback, void* context)
{
    m_pfnStillSaved = callback;
    m_pStillSavedContext = context;
}

void CDeviceGraph::SetSampleCallbacks(SampleCallback video, SampleCallback second, SampleCallback mjpg, void* context)
{
    // The trampolines read these members at each sample without a lock, so they are to be set
    // before the graph runs. One context serves all three callbacks.
    m_pfnVideoSample = video;
    m_pfnSecondSample = second;
    m_pfnMjpgSample = mjpg;
    m_pSampleContext = context;
}

HRESULT CDeviceGraph::CreateGraph()
{
    if (m_pGraph != NULL && m_pBuilder != NULL)
        return S_OK;
    m_pGraph.Release();
    m_pBuilder.Release();
    return CreateCaptureGraph(&m_pBuilder, &m_pGraph);
}

// Needs CreateGraph first. Adds the camera to the graph, finds its stream interfaces, lists its
// capabilities and picks a starting format. Call CloseDevice before opening another camera, since
// that is what takes the old filter out of the graph.
HRESULT CDeviceGraph::OpenCaptureDevice(LPCWSTR friendlyName, LPCWSTR devicePath, LPCWSTR monikerName)
{
    if (friendlyName == NULL || devicePath == NULL || monikerName == NULL)
        return E_POINTER;
    if (m_pGraph == NULL || m_pBuilder == NULL)
        return E_UNEXPECTED;
    // The names stay empty until the end, so they are filled only for a camera that was opened
    // with success.
    m_szFriendlyName[0] = m_szDevicePath[0] = L'\0';
    WCHAR pid[4] = { 0, 0, 0, 0 };
    ExtractProductId(devicePath, pid);

    m_pDevice.Release();
    HRESULT hr = BindFilterByDisplayName(monikerName, &m_pDevice);
    if (FAILED(hr))
        return hr;
    hr = m_pGraph->AddFilter(m_pDevice, friendlyName);
    if (FAILED(hr)) {
        m_pDevice.Release();
        return hr;
    }

    m_dwRendererMode = m_pSettings != NULL && m_pSettings->IsSpecialDevice(friendlyName) ? 1 : 0;

    m_pStreamConfig.Release();
    hr = m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, NULL, m_pDevice, IID_IAMStreamConfig,
                                   reinterpret_cast<void**>(&m_pStreamConfig));
    if (FAILED(hr))
        return hr;
    m_pStillConfig.Release();
    m_pStillPin.Release();
    // A still pin is optional. When it is missing the pointers are NULL, and BuildCaptureGraph
    // leaves the still branch out without an error.
    if (FAILED(m_pBuilder->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, m_pDevice, IID_IAMStreamConfig,
                                         reinterpret_cast<void**>(&m_pStillConfig))))
        m_pStillConfig = NULL;
    if (FAILED(m_pBuilder->FindPin(m_pDevice, PINDIR_OUTPUT, &PIN_CATEGORY_STILL, NULL, FALSE, 0, &m_pStillPin)))
        m_pStillPin = NULL;

    // Must come before the Build calls below, which would otherwise answer with the lists of the
    // camera opened before.
    __ClearCapsLists();
    int count = 0;
    int size = 0;
    hr = S_OK;
    if (SUCCEEDED(BuildVideoCapsList(&count, &size)) && count > 0 && size >= static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))) {
        AM_MEDIA_TYPE* type = NULL;
        VIDEO_STREAM_CONFIG_CAPS caps;
        hr = m_pStreamConfig->GetStreamCaps(m_pVideoCapsList[0], &type, reinterpret_cast<BYTE*>(&caps));
        if (SUCCEEDED(hr) && type != NULL) {
            // The first YUY2 or uncompressed RGB type listed becomes the starting format; a camera
            // offering only MJPG keeps the format it has.
            m_pStreamConfig->SetFormat(type);
            DeleteMediaType(type);
        }
    }
    BuildResolutionList(&count, &size);
    BuildStillCapsList(NULL, NULL);

    const DeviceParameters* params = m_pSettings != NULL ? m_pSettings->GetDeviceParameters(pid) : NULL;
    if (params != NULL) {
        m_fExposureRatio = params->ExposureRatio;
        m_fIrisRatio = params->IrisRatio;
        m_bConnectWithVR = params->ConnectWithVR;
    }
    if (SUCCEEDED(hr)) {
        StringCchCopyW(m_szFriendlyName, 256, friendlyName);
        StringCchCopyW(m_szDevicePath, 256, devicePath);
    }
    return hr;
}

void CDeviceGraph::CloseDevice()
{
    // The exposure change belonged to this camera; the next one starts unchanged.
    __ClearExposureState();
    // The filter has to leave the graph while m_pDevice still names it; the releases follow.
    if (m_pGraph != NULL && m_pDevice != NULL)
        m_pGraph->RemoveFilter(m_pDevice);
    m_pStreamConfig.Release();
    m_pStillPin.Release();
    m_pStillConfig.Release();
    m_pDevice.Release();
    m_szFriendlyName[0] = m_szDevicePath[0] = L'\0';
}

// The renderer calls a plain function pointer, so the object travels as context. Without a
// callback the answer is 0.
DWORD CDeviceGraph::__VideoTrampoline(void* context, void* record)
{
    CDeviceGraph* graph = static_cast<CDeviceGraph*>(context);
    if (graph == NULL || record == NULL || graph->m_pfnVideoSample == NULL)
        return 0;
    return graph->m_pfnVideoSample(graph->m_pSampleContext, record);
}

DWORD CDeviceGraph::__SecondTrampoline(void* context, void* record)
{
    CDeviceGraph* graph = static_cast<CDeviceGraph*>(context);
    if (graph == NULL || record == NULL || graph->m_pfnSecondSample == NULL)
        return 0;
    return graph->m_pfnSecondSample(graph->m_pSampleContext, record);
}

DWORD CDeviceGraph::__MjpgTrampoline(void* context, void* record)
{
    CDeviceGraph* graph = static_cast<CDeviceGraph*>(context);
    if (graph == NULL || record == NULL || graph->m_pfnMjpgSample == NULL)
        return 0;
    return graph->m_pfnMjpgSample(graph->m_pSampleContext, record);
}

// Runs in a fixed order: renderer, camera format, second renderer for MJPG, connection, then the
// settings that need the finished connection. An error returns at once, with the parts added so
// far still in the graph.
HRESULT CDeviceGraph::BuildCaptureGraph(BOOL imMode)
{
    if (m_pGraph == NULL || m_pDevice == NULL)
        return E_UNEXPECTED;
    DWORD mode = imMode ? 1 : m_dwRendererMode;

    m_pRendererControl.Release();
    m_pRenderer.Release();
    HRESULT hr = CoCreateInstance(CLSID_ZVFrameRenderer, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&m_pRenderer));
    if (FAILED(hr))
        return hr;
    if (SUCCEEDED(m_pRenderer->QueryInterface(IID_IFrameRendererControl, reinterpret_cast<void**>(&m_pRendererControl)))) {
        m_pRendererControl->SetVideoSampleCallback(&CDeviceGraph::__VideoTrampoline, this);
        m_pRendererControl->SetSecondSampleCallback(&CDeviceGraph::__SecondTrampoline, this);
        m_pRendererControl->SetMode(mode);
    } else {
        m_pRendererControl = NULL;
        OutputDebugStringW(L"[Veilcast] the frame renderer has no control interface; no frames will arrive\n");
    }
    hr = m_pGraph->AddFilter(m_pRenderer, NULL);
    if (FAILED(hr))
        return hr;

    m_pControl.Release();
    hr = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl));
    if (FAILED(hr))
        return hr;

    if (m_pStreamConfig == NULL)
        return E_FAIL;
    AM_MEDIA_TYPE* type = NULL;
    if (FAILED(m_pStreamConfig->GetFormat(&type)) || type == NULL)
        return E_FAIL;
    int kind = SubtypeKind(type->subtype);
    // Sets the present size and frame time again by way of the resolution list. AvgTimePerFrame
    // counts units of 100 ns, so 333333 is about 30 frames a second.
    if (kind != kKindUnsupported) {
        const BITMAPINFOHEADER* h = HeaderOf(type, true);
        REFERENCE_TIME duration = 0;
        if (type->formattype == FORMAT_VideoInfo && h != NULL)
            duration = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame;
        else if (h != NULL)
            duration = reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat)->AvgTimePerFrame;
        if (h != NULL)
            SelectCaptureFormat(h->biWidth, h->biHeight, duration);
    }
    if (kind == kKindMjpg) {
        // The holder is made once and reused, but each build puts a new renderer filter in it.
        // Failing to make the holder or the filter does not end the build by itself.
        if (m_pMjpgRenderer == NULL) {
            m_pMjpgRenderer = new (std::nothrow) MjpgRenderer;
        }
        if (m_pMjpgRenderer != NULL) {
            m_pMjpgRenderer->control.Release();
            m_pMjpgRenderer->filter.Release();
            if (SUCCEEDED(CoCreateInstance(CLSID_ZVFrameRenderer, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                           reinterpret_cast<void**>(&m_pMjpgRenderer->filter)))
                && SUCCEEDED(m_pMjpgRenderer->filter->QueryInterface(
                       IID_IFrameRendererControl, reinterpret_cast<void**>(&m_pMjpgRenderer->control)))) {
                m_pMjpgRenderer->control->SetMode(mode);
                if (SUCCEEDED(m_pGraph->AddFilter(m_pMjpgRenderer->filter, kMjpgRendererName)))
                    m_pMjpgRenderer->control->SetMjpgSampleCallback(&CDeviceGraph::__MjpgTrampoline, this);
            } else {
                m_pMjpgRenderer->control.Release();
                m_pMjpgRenderer->filter.Release();
            }
        }
    }
    DeleteMediaType(type);
    if (kind == kKindUnsupported)
        return E_FAIL;

    CGraphConnector* connector = CGraphConnector::Create(kind, this);
    if (connector == NULL)
        return E_OUTOFMEMORY;
    hr = m_bConnectWithVR ? connector->ConnectWithVideoRenderer() : connector->Connect();
    delete connector;
    if (FAILED(hr))
        return hr;

    // Has to follow the connection: the track filter that takes the motion settings comes into
    // being while connecting.
    __ApplyRendererSettings();
    if (m_pStillConfig != NULL && m_bStillEnabled) {
        hr = BuildStillBranch();
        if (FAILED(hr))
            return hr;
    }
    m_pEvents.Release();
    EnterCriticalSection(&m_csEvents);
    hr = m_pGraph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_pEvents));
    LeaveCriticalSection(&m_csEvents);
    return hr;
}

HRESULT CDeviceGraph::__ApplyRendererSettings()
{
    HRESULT hr = S_OK;
    if (m_pRendererControl != NULL) {
        m_pRendererControl->SetHorizontalFlip(m_bHorizontalFlip);
        m_pRendererControl->SetVerticalFlip(m_bVerticalFlip);
    }
    if (m_pTrackFilter != NULL) {
        IZVMotionDetect* motion = NULL;
        if (SUCCEEDED(m_pTrackFilter->QueryInterface(IID_IZVMotionDetect, reinterpret_cast<void**>(&motion)))) {
            // Parameters go in before detection is switched on, so it does not start with old
            // ones. The method's result reflects the switch alone.
            motion->SetMotionDetectParameters(m_motion.callback, m_motion.context, static_cast<BYTE>(m_motion.sensitivity),
                                              static_cast<int>(m_motion.interval), m_motion.rectangle[0],
                                              m_motion.rectangle[1], m_motion.rectangle[2], m_motion.rectangle[3],
                                              m_motion.extra);
            hr = motion->EnableMotionDetect(m_bMotionEnabled);
            motion->Release();
        }
    }
    return hr;
}

HRESULT CDeviceGraph::Run()
{
    if (m_nState == kRunning)
        return S_OK;
    if (m_pControl == NULL)
        return E_UNEXPECTED;
    // A graph that is still changing state reports a filter's failure through GetState;
    // a failed run leaves the state as it was, so that the next run tries again.
    HRESULT hr = m_streamStart.Run(m_pGraph, 2000);
    if (SUCCEEDED(hr))
        m_nState = kRunning;
    return hr;
}

HRESULT CDeviceGraph::Pause()
{
    if (m_nState == kPaused)
        return S_OK;
    if (m_pControl == NULL)
        return E_UNEXPECTED;
    m_streamStart.BeforePause(m_pGraph);
    HRESULT hr = m_pControl->Pause();
    if (SUCCEEDED(hr))
        m_nState = kPaused;
    return hr;
}

HRESULT CDeviceGraph::Stop()
{
    if (m_nState == kStopped)
        return S_OK;
    // Counts as stopped from here on, whatever the filters answer below.
    m_nState = kStopped;
    if (m_pControl == NULL)
        return S_OK;
    m_pControl->Pause();
    return m_pControl->Stop();
}

void CDeviceGraph::TearDown()
{
    // Stops the graph directly, whatever m_nState says, because filters have to be stopped before
    // their pins can be disconnected.
    if (m_pControl != NULL)
        m_pControl->Stop();
    m_nState = kStopped;
    __TearDownStill();
    m_pRendererControl.Release();
    m_pRenderer.Release();
    // GetEvent holds this section for its whole loop, so the interface is not released here in the
    // middle of it.
    EnterCriticalSection(&m_csEvents);
    m_pEvents.Release();
    LeaveCriticalSection(&m_csEvents);
    m_pControl.Release();
    // The camera itself stays in the graph, so BuildCaptureGraph can follow without opening it
    // again.
    if (m_pGraph != NULL && m_pDevice != NULL)
        RemoveDownstream(m_pGraph, m_pDevice);
    m_pTrackFilter.Release();
}

void CDeviceGraph::DestroyGraph()
{
    TearDown();
    CloseDevice();
    m_pGraph.Release();
    m_pBuilder.Release();
}

// Empties the event queue without waiting and leaves the last event read in the outputs. With an
// empty queue it returns S_OK and does not touch them, so give *code a start value. S_FALSE means
// that there is no event interface.
HRESULT CDeviceGraph::GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2)
{
    EnterCriticalSection(&m_csEvents);
    if (m_pEvents == NULL) {
        LeaveCriticalSection(&m_csEvents);
        return S_FALSE;
    }
    HRESULT result = S_OK;
    for (;;) {
        long c = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        if (m_pEvents->GetEvent(&c, &p1, &p2, 0) != S_OK)
            break;
        HRESULT hr = m_pEvents->FreeEventParams(c, p1, p2);
        if (FAILED(hr)) {
            result = hr;
            break;
        }
        if (code != NULL)
            *code = c;
        if (param1 != NULL)
            *param1 = p1;
        if (param2 != NULL)
            *param2 = p2;
        // These three end a graph's run, so reading stops and later events wait for the next call.
        // A queue of EC_CLOCK_CHANGED, EC_COMPLETE, EC_PAUSED returns EC_COMPLETE and leaves
        // EC_PAUSED.
        if (c == EC_COMPLETE || c == EC_USERABORT || c == EC_ERRORABORT)
            break;
    }
    LeaveCriticalSection(&m_csEvents);
    return result;
}

AM_MEDIA_TYPE* CDeviceGraph::GetCurrentFormat()
{
    if (m_pStreamConfig == NULL)
        return NULL;
    AM_MEDIA_TYPE* type = NULL;
    if (FAILED(m_pStreamConfig->GetFormat(&type)))
        return NULL;
    // The caller frees the returned type with DeleteMediaType.
    return type;
}

// A NULL clock makes the graph run without one, so renderers show samples as they arrive;
// UseDefaultSyncSource brings a clock back.
HRESULT CDeviceGraph::SetSyncSource(IReferenceClock* clock)
{
    if (m_pGraph == NULL)
        return E_FAIL;
    IMediaFilter* filter = NULL;
    HRESULT hr = m_pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&filter));
    if (FAILED(hr))
        return hr;
    hr = filter->SetSyncSource(clock);
    filter->Release();
    return hr;
}

HRESULT CDeviceGraph::UseDefaultSyncSource()
{
    if (m_pGraph == NULL)
        return E_FAIL;
    return m_pGraph->SetDefaultSyncSource();
}

HRESULT CDeviceGraph::GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2])
{
    if (m_pRenderer == NULL || m_pRendererControl == NULL)
        return E_FAIL;
    return m_pRendererControl->GetCurrentFrame(dst, format, out);
}

HRESULT CDeviceGraph::GetFrameRate(float* fps)
{
    if (fps == NULL)
        return E_POINTER;
    *fps = 0.0f;
    if (m_pRenderer == NULL || m_pRendererControl == NULL)
        return E_FAIL;
    float value = 0.0f;
    HRESULT hr = m_pRendererControl->GetFrameRate(&value);
    if (SUCCEEDED(hr))
        *fps = value;
    return hr;
}

HRESULT CDeviceGraph::SetSupportMJPEG(BYTE prefer)
{
    // Read while BuildResolutionList chooses between subtypes, so a list already built keeps its
    // choices until the next camera is opened.
    m_bPreferMjpg = prefer;
    return S_OK;
}

HRESULT CDeviceGraph::SetHorizontalFlip(BOOL flip)
{
    return __SetFlip(&m_bHorizontalFlip, flip, &IFrameRendererControl::SetHorizontalFlip);
}

HRESULT CDeviceGraph::GetHorizontalFlip(BYTE* flip)
{
    return __GetFlip(&m_bHorizontalFlip, flip, &IFrameRendererControl::GetHorizontalFlip);
}

HRESULT CDeviceGraph::SetVerticalFlip(BOOL flip)
{
    return __SetFlip(&m_bVerticalFlip, flip, &IFrameRendererControl::SetVerticalFlip);
}

HRESULT CDeviceGraph::GetVerticalFlip(BYTE* flip)
{
    return __GetFlip(&m_bVerticalFlip, flip, &IFrameRendererControl::GetVerticalFlip);
}

// The value is kept in any case. S_FALSE says that there is no renderer yet;
// __ApplyRendererSettings passes the value on once one is connected.
HRESULT CDeviceGraph::__SetFlip(BYTE* kept, BOOL flip, FlipSetter set)
{
    *kept = flip ? 1 : 0;
    if (m_pRendererControl == NULL)
        return S_FALSE;
    return (m_pRendererControl->*set)(*kept);
}

HRESULT CDeviceGraph::__GetFlip(BYTE* kept, BYTE* flip, FlipGetter get)
{
    if (flip == NULL)
        return E_POINTER;
    *flip = *kept;
    if (m_pRendererControl == NULL)
        return S_FALSE;
    // The renderer's own value wins.
    BYTE value = *kept;
    // If the call fails, *flip still gets the kept value and the error is returned.
    HRESULT hr = (m_pRendererControl->*get)(&value);
    if (SUCCEEDED(hr))
        *kept = value;
    *flip = *kept;
    return hr;
}

HRESULT CDeviceGraph::EnableStillPin(BOOL enable)
{
    // Only noted here; the still branch is built or left out by the next BuildCaptureGraph.
    m_bStillEnabled = enable ? 1 : 0;
    return S_OK;
}

// Capability lists.

HRESULT CDeviceGraph::BuildVideoCapsList(int* count, int* size)
{
    if (m_pStreamConfig == NULL)
        return E_NOINTERFACE;
    // The list is scanned once per camera. A count of zero cannot be told from no list, so a
    // camera without usable types is asked again each time.
    if (m_nVideoCapsCount != 0) {
        if (count != NULL)
            *count = m_nVideoCapsCount;
        if (size != NULL)
            *size = m_nVideoCapsSize;
        return S_OK;
    }
    int total = 0;
    int capsSize = 0;
    HRESULT hr = m_pStreamConfig->GetNumberOfCapabilities(&total, &capsSize);
    if (FAILED(hr))
        return hr;
    // GetStreamCaps fills a VIDEO_STREAM_CONFIG_CAPS, so the buffer is never smaller than that,
    // even if the camera reports less.
    if (capsSize < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)))
        capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    delete[] m_pVideoCapsList;
    m_pVideoCapsList = total > 0 ? new (std::nothrow) int[total] : NULL;
    m_nVideoCapsCount = 0;
    m_nVideoCapsSize = capsSize;
    BYTE* caps = new (std::nothrow) BYTE[capsSize];
    // The array has room for all capabilities, so m_nVideoCapsCount cannot run past it. A failed
    // allocation skips the loop and gives an empty list with S_OK.
    for (int i = 0; caps != NULL && m_pVideoCapsList != NULL && i < total; ++i) {
        AM_MEDIA_TYPE* type = NULL;
        if (FAILED(m_pStreamConfig->GetStreamCaps(i, &type, caps)) || type == NULL)
            continue;
        bool listed = false;
        // YUY2 is taken on its subtype alone, RGB only with a BI_RGB header. MJPG is left out, so
        // this list has uncompressed types only; the stored numbers are the camera's own
        // capability indexes.
        if (type->subtype == MEDIASUBTYPE_YUY2) {
            listed = true;
        } else if (type->subtype == MEDIASUBTYPE_RGB24 || type->subtype == MEDIASUBTYPE_RGB32) {
            const BITMAPINFOHEADER* h = HeaderOf(type, true);
            listed = h != NULL && h->biCompression == BI_RGB;
        }
        if (listed)
            m_pVideoCapsList[m_nVideoCapsCount++] = i;
        DeleteMediaType(type);
    }
    delete[] caps;
    if (count != NULL)
        *count = m_nVideoCapsCount;
    if (size != NULL)
        *size = m_nVideoCapsSize;
    return S_OK;
}

// Makes one entry for each width and height, holding the camera's capability index of the best
// subtype offered at that size. The list keeps the order in which the sizes were first met.
HRESULT CDeviceGraph::BuildResolutionList(int* count, int* size)
{
    if (m_pStreamConfig == NULL)
        return E_NOINTERFACE;
    if (m_nResolutionCount == 0) {
        int total = 0;
        int capsSize = 0;
        HRESULT hr = m_pStreamConfig->GetNumberOfCapabilities(&total, &capsSize);
        if (FAILED(hr))
            return hr;
        m_nResolutionCapsSize = capsSize;
        if (capsSize < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)))
            capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
        struct Entry { int width, height, index, kind; };
        Entry* entries = total > 0 ? new (std::nothrow) Entry[total] : NULL;
        int used = 0;
        BYTE* caps = new (std::nothrow) BYTE[capsSize];
        // Best kind first. The second table applies to sizes above VGA when MJPG is preferred.
        // RGB32 is in neither, so it is listed where it came first for its size and gives way to
        // any of the three.
        static const int kTableA[3] = { kKindRgb24, kKindYuy2, kKindMjpg };
        static const int kTableB[3] = { kKindMjpg, kKindRgb24, kKindYuy2 };
        for (int i = 0; entries != NULL && caps != NULL && i < total; ++i) {
            AM_MEDIA_TYPE* type = NULL;
            if (FAILED(m_pStreamConfig->GetStreamCaps(i, &type, caps)) || type == NULL)
                continue;
            int kind = ResolutionKind(type);
            const BITMAPINFOHEADER* h = HeaderOf(type, false);
            int width = h != NULL ? h->biWidth : 0;
            int height = h != NULL ? h->biHeight : 0;
            DeleteMediaType(type);
            if (kind == kKindUnsupported)
                continue;
            int e = 0;
            while (e < used && !(entries[e].width == width && entries[e].height == height))
                ++e;
            if (e == used) {
                entries[used++] = { width, height, i, kind };
                continue;
            }
            const int* table = m_bPreferMjpg && IsAboveVga(width, height) ? kTableB : kTableA;
            int current = entries[e].kind;
            // An entry gives way to a kind that ranks as high or higher. With the first table,
            // MJPG at index 0, YUY2 at 2 and RGB24 at 5 for 640 x 480 end as index 5; a second
            // RGB24 at 7 would then win, since equal rank goes to the later one.
            bool take = kind == table[0] || (kind == table[1] && current != table[0])
                        || (kind == table[2] && current != table[0] && current != table[1]);
            if (take) {
                entries[e].index = i;
                entries[e].kind = kind;
            }
        }
        delete[] caps;
        delete[] m_pResolutionList;
        m_pResolutionList = used > 0 ? new (std::nothrow) int[used] : NULL;
        m_nResolutionCount = m_pResolutionList != NULL ? used : 0;
        for (int e = 0; e < m_nResolutionCount; ++e)
            m_pResolutionList[e] = entries[e].index;
        delete[] entries;
    }
    if (count != NULL)
        *count = m_nResolutionCount;
    if (size != NULL)
        *size = m_nResolutionCapsSize;
    return S_OK;
}

// Looks up the entry of this size in the resolution list, which must have been built, and sets it
// on the camera with the wanted frame time. Without a matching size the answer is E_FAIL.
HRESULT CDeviceGraph::SelectCaptureFormat(int width, int height, REFERENCE_TIME frameDuration)
{
    if (m_pStreamConfig == NULL)
        return E_NOINTERFACE;
    HRESULT result = E_FAIL;
    int capsSize = m_nResolutionCapsSize < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                       ? static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS))
                       : m_nResolutionCapsSize;
    BYTE* caps = new (std::nothrow) BYTE[capsSize];
    if (caps == NULL)
        return E_OUTOFMEMORY;
    for (int e = 0; e < m_nResolutionCount && FAILED(result); ++e) {
        AM_MEDIA_TYPE* type = NULL;
        if (FAILED(m_pStreamConfig->GetStreamCaps(m_pResolutionList[e], &type, caps)) || type == NULL)
            continue;
        const BITMAPINFOHEADER* h = HeaderOf(type, false);
        if (h != NULL && h->biWidth == width && h->biHeight == height) {
            VIDEOINFOHEADER* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
            REFERENCE_TIME own = info->AvgTimePerFrame;
            info->AvgTimePerFrame = frameDuration;
            result = m_pStreamConfig->SetFormat(type);
            if (FAILED(result)) {
                // A camera may refuse the wanted rate at this size; the size matters more, so it
                // is set again with the type's own frame time.
                info->AvgTimePerFrame = own;
                result = m_pStreamConfig->SetFormat(type);
            }
        }
        DeleteMediaType(type);
    }
    delete[] caps;
    return result;
}

// index counts entries of the resolution list, not the camera's capabilities. caps needs room for
// the size that BuildResolutionList reports, and at least for a VIDEO_STREAM_CONFIG_CAPS. On
// success the caller frees *type.
HRESULT CDeviceGraph::GetOutputStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
{
    if (m_pStreamConfig == NULL)
        return E_NOINTERFACE;
    if (index < 0 || index >= m_nResolutionCount)
        return E_INVALIDARG;
    if (type == NULL || caps == NULL)
        return E_POINTER;
    HRESULT hr = m_pStreamConfig->GetStreamCaps(m_pResolutionList[index], type, caps);
    if (FAILED(hr))
        return hr;
    AM_MEDIA_TYPE* t = *type;
    BITMAPINFOHEADER* h = const_cast<BITMAPINFOHEADER*>(HeaderOf(t, true));
    // MJPG, YUY2 and 32-bit types are presented as plain RGB24 of the same size; the camera's own
    // setting is untouched. A top-down image has a negative height, so the byte count uses its
    // absolute value: 640 x 480 gives 1920 x 480 = 921600.
    if (t->subtype == MEDIASUBTYPE_RGB32 || t->subtype == MEDIASUBTYPE_YUY2 || t->subtype == MEDIASUBTYPE_MJPG) {
        t->subtype = MEDIASUBTYPE_RGB24;
        if (h != NULL) {
            h->biPlanes = 1;
            h->biBitCount = 24;
            h->biCompression = BI_RGB;
            // Rows of a 24-bit DIB are padded to four bytes.
            h->biSizeImage = static_cast<DWORD>(abs(h->biHeight)) * static_cast<DWORD>(Rgb24Stride(h->biWidth));
            h->biXPelsPerMeter = h->biYPelsPerMeter = 100;
            h->biClrUsed = h->biClrImportant = 0;
            t->lSampleSize = h->biSizeImage;
        }
    } else if (t->subtype == MEDIASUBTYPE_RGB24 && h != NULL && h->biBitCount == 24 && h->biCompression != BI_RGB) {
        h->biCompression = BI_RGB;
    }
    return S_OK;
}

HRESULT CDeviceGraph::GetOutputMediaType(int index, AM_MEDIA_TYPE* type)
{
    if (m_pStreamConfig == NULL)
        return E_NOINTERFACE;
    // This is a success code, so callers looping over index must compare with it; SUCCEEDED alone
    // is true and type is unchanged.
    if (index < 0 || index >= m_nResolutionCount)
        return VFW_S_NO_MORE_ITEMS;
    if (type == NULL)
        return E_POINTER;
    AM_MEDIA_TYPE* found = NULL;
    VIDEO_STREAM_CONFIG_CAPS caps;
    BYTE* capsBuffer = reinterpret_cast<BYTE*>(&caps);
    BYTE* big = NULL;
    // The structure on the stack serves unless the camera reports a larger size; big stays NULL
    // then, and deleting NULL does nothing.
    if (m_nResolutionCapsSize > static_cast<int>(sizeof(caps)))
        capsBuffer = big = new (std::nothrow) BYTE[m_nResolutionCapsSize];
    if (capsBuffer == NULL)
        return E_OUTOFMEMORY;
    HRESULT hr = GetOutputStreamCaps(index, &found, capsBuffer);
    delete[] big;
    if (FAILED(hr))
        return hr;
    // Frees the format block that type may still hold, so the caller must pass an initialised
    // structure; a zeroed one will do.
    FreeMediaType(*type);
    hr = CopyMediaType(type, found);
    // The copy keeps the sample size worked out above.
    DeleteMediaType(found);
    return hr;
}

HRESULT CDeviceGraph::EnableMotionDetection(BOOL on)
{
    // The flag is kept even without a track filter; ConnectCameraTo reads it at the next build and
    // then puts the filter in. E_POINTER says that none is in the graph now.
    m_bMotionEnabled = on ? 1 : 0;
    if (m_pTrackFilter == NULL)
        return E_POINTER;
    IZVMotionDetect* motion = NULL;
    HRESULT hr = m_pTrackFilter->QueryInterface(IID_IZVMotionDetect, reinterpret_cast<void**>(&motion));
    if (FAILED(hr))
        return hr;
    hr = motion->EnableMotionDetect(m_bMotionEnabled);
    motion->Release();
    return hr;
}

HRESULT CDeviceGraph::SetMotionDetectParameters(MotionCallback callback, void* context, DWORD sensitivity,
                                                DWORD interval, const float rectangle[4], const DWORD* extra)
{
    m_motion.callback = callback;
    m_motion.context = context;
    m_motion.sensitivity = sensitivity;
    m_motion.interval = interval;
    for (int i = 0; i < 4; ++i)
        m_motion.rectangle[i] = rectangle != NULL ? rectangle[i] : (i < 2 ? 0.0f : 1.0f);
    if (extra != NULL) {
        // The two values are copied and m_motion.extra points at the copy, so the caller's array
        // may go away before __ApplyRendererSettings uses them.
        m_motion.extraPair[0] = extra[0];
        m_motion.extraPair[1] = extra[1];
        m_motion.extra = m_motion.extraPair;
    } else {
        m_motion.extra = NULL;
    }
    if (m_pTrackFilter == NULL)
        return E_FAIL;
    IZVMotionDetect* motion = NULL;
    HRESULT hr = m_pTrackFilter->QueryInterface(IID_IZVMotionDetect, reinterpret_cast<void**>(&motion));
    if (FAILED(hr))
        return hr;
    hr = motion->SetMotionDetectParameters(callback, context, static_cast<BYTE>(sensitivity), static_cast<int>(interval),
                                           m_motion.rectangle[0], m_motion.rectangle[1], m_motion.rectangle[2],
                                           m_motion.rectangle[3], m_motion.extra);
    motion->Release();
    return hr;
}

// Connector steps.

HRESULT CDeviceGraph::CreateTrackFilter(IBaseFilter** out)
{
    SafeRelease(*out);
    CComPtr<IBaseFilter> track;
    HRESULT hr = CoCreateInstance(CLSID_ZVTrackFilter, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&track));
    if (FAILED(hr))
        return hr;
    // Detection stays off until __ApplyRendererSettings has passed the parameters and switches it
    // on.
    CComPtr<IZVMotionDetect> motion;
    if (SUCCEEDED(track->QueryInterface(IID_IZVMotionDetect, reinterpret_cast<void**>(&motion))))
        motion->EnableMotionDetect(FALSE);
    *out = track.Detach();
    // A failure here still leaves the filter in *out, and the caller has to release it.
    return m_pGraph->AddFilter(*out, L"Norvane Track Filter");
}

void CDeviceGraph::SetTrackFilter(IBaseFilter* filter)
{
    m_pTrackFilter = filter;
}

HRESULT CDeviceGraph::ConnectFilters(IBaseFilter* upstream, IBaseFilter* downstream)
{
    IPin* out = FindPinByDirection(upstream, PINDIR_OUTPUT);
    IPin* in = FindPinByDirection(downstream, PINDIR_INPUT);
    if (out == NULL || in == NULL)
        return E_FAIL;
    // ConnectDirect puts no other filter in between; the NULL type lets the two pins agree on one.
    return m_pGraph->ConnectDirect(out, in, NULL);
}

HRESULT CDeviceGraph::ConnectPinToFilter(IPin* pin, IBaseFilter* downstream)
{
    if (pin == NULL)
        return E_POINTER;
    IPin* in = FindPinByDirection(downstream, PINDIR_INPUT);
    if (in == NULL)
        return E_FAIL;
    return m_pGraph->ConnectDirect(pin, in, NULL);
}

HRESULT CDeviceGraph::ConnectCameraTo(IBaseFilter* from, IBaseFilter* downstream)
{
    // With motion detection off the camera side goes straight to downstream, and an old track
    // filter is forgotten so that no settings go to it.
    if (!m_bMotionEnabled) {
        SetTrackFilter(NULL);
        return ConnectFilters(from, downstream);
    }
    CComPtr<IBaseFilter> track;
    HRESULT hr = CreateTrackFilter(&track);
    if (SUCCEEDED(hr)) {
        SetTrackFilter(track);
        hr = ConnectFilters(from, track);
        if (SUCCEEDED(hr))
            hr = ConnectFilters(track, downstream);
    }
    return hr;
}

// Asks whether the device offers at least one type whose subtype is RGB24, RGB32, YUY2 or MJPG.
// S_OK means yes, E_FAIL that none was found.
HRESULT HasUsableVideoFormat(IBaseFilter* device)
{
    if (device == NULL)
        return E_POINTER;
    IAMStreamConfig* config = NULL;
    // Some filters offer the interface themselves, others on the output pin, so the pin is tried
    // second.
    HRESULT hr = device->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
    if (FAILED(hr)) {
        IPin* pin = FindPinByDirection(device, PINDIR_OUTPUT);
        if (pin == NULL)
            return E_NOINTERFACE;
        hr = pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
        if (FAILED(hr))
            return hr;
    }
    int count = 0;
    int size = 0;
    hr = config->GetNumberOfCapabilities(&count, &size);
    if (FAILED(hr)) {
        config->Release();
        return hr;
    }
    if (size < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)))
        size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    BYTE* caps = new (std::nothrow) BYTE[size];
    hr = E_FAIL;
    for (int i = 0; caps != NULL && i < count && hr != S_OK; ++i) {
        AM_MEDIA_TYPE* type = NULL;
        if (FAILED(config->GetStreamCaps(i, &type, caps)) || type == NULL)
            continue;
        if (SubtypeKind(type->subtype) != kKindUnsupported)
            hr = S_OK;
        DeleteMediaType(type);
    }
    delete[] caps;
    config->Release();
    return hr;
}
