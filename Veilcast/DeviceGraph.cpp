#include "Veilcast/DeviceGraph.h"

#include "Veilcast/CameraSettings.h"

CDeviceGraph::CDeviceGraph()
    : m_pSettings(NULL), m_pfnStillSaved(NULL), m_pStillSavedContext(NULL), m_bStillEnabled(0),
      m_nState(kStopped), m_pGraph(NULL), m_pfnVideoSample(NULL), m_pfnSecondSample(NULL), m_pfnMjpgSample(NULL),
      m_pSampleContext(NULL), m_fExposureRatio(3.0f), m_fIrisRatio(3.0f), m_bHorizontalFlip(0), m_bVerticalFlip(0),
      m_bConnectWithVR(0), m_bPreferMjpg(0)
{
}

CDeviceGraph::~CDeviceGraph()
{
    Release();
}

void CDeviceGraph::SetCameraSettings(const CCameraSettings* settings)
{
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
    m_pfnVideoSample = video;
    m_pfnSecondSample = second;
    m_pfnMjpgSample = mjpg;
    m_pSampleContext = context;
}

HRESULT CDeviceGraph::OpenCaptureDevice(LPCWSTR friendlyName, LPCWSTR devicePath, LPCWSTR monikerName)
{
    (void)friendlyName, (void)devicePath, (void)monikerName;
    return E_NOTIMPL;
}

void CDeviceGraph::CloseDevice()
{
}

HRESULT CDeviceGraph::BuildCaptureGraph(BOOL imMode)
{
    (void)imMode;
    return E_FAIL;
}

HRESULT CDeviceGraph::Run()
{
    return m_pGraph == NULL ? E_FAIL : E_NOTIMPL;
}

HRESULT CDeviceGraph::Pause()
{
    return m_pGraph == NULL ? E_FAIL : E_NOTIMPL;
}

HRESULT CDeviceGraph::Stop()
{
    m_nState = kStopped;
    return S_OK;
}

void CDeviceGraph::TearDown()
{
}

void CDeviceGraph::Release()
{
    TearDown();
    if (m_pGraph != NULL) {
        m_pGraph->Release();
        m_pGraph = NULL;
    }
}

AM_MEDIA_TYPE* CDeviceGraph::GetCurrentFormat()
{
    return NULL;
}

HRESULT CDeviceGraph::SetSyncSource(IReferenceClock* clock)
{
    (void)clock;
    return m_pGraph == NULL ? E_FAIL : E_NOTIMPL;
}

HRESULT CDeviceGraph::UseDefaultSyncSource()
{
    return m_pGraph == NULL ? E_FAIL : E_NOTIMPL;
}

HRESULT CDeviceGraph::GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2])
{
    (void)dst, (void)format, (void)out;
    return E_FAIL;
}

HRESULT CDeviceGraph::GetFrameRate(float* fps)
{
    if (fps != NULL)
        *fps = 0.0f;
    return E_FAIL;
}

HRESULT CDeviceGraph::SetSupportMJPEG(BYTE prefer)
{
    m_bPreferMjpg = prefer;
    return S_OK;
}

HRESULT CDeviceGraph::SetHorizontalFlip(BOOL flip)
{
    m_bHorizontalFlip = flip ? 1 : 0;
    return S_FALSE;
}

HRESULT CDeviceGraph::GetHorizontalFlip(BYTE* flip)
{
    if (flip == NULL)
        return E_POINTER;
    *flip = m_bHorizontalFlip;
    return S_FALSE;
}

HRESULT CDeviceGraph::SetVerticalFlip(BOOL flip)
{
    m_bVerticalFlip = flip ? 1 : 0;
    return S_FALSE;
}

HRESULT CDeviceGraph::GetVerticalFlip(BYTE* flip)
{
    if (flip == NULL)
        return E_POINTER;
    *flip = m_bVerticalFlip;
    return S_FALSE;
}

HRESULT CDeviceGraph::EnableStillPin(BOOL enable)
{
    m_bStillEnabled = enable ? 1 : 0;
    return S_OK;
}
