// The output pins' view of the filter: what they read, the camera they open, and what their
// connection makes and undoes.
#include "Veilcast/WebCamSourceFilter.h"

#include <new>

#include "Veilcast/MjpgOutputPin.h"
#include "Veilcast/VgaLimit.h"
#include "Veilcast/VideoOutputPin.h"

// Lets the output pins read filter state, open the selected camera and reach the device graph
// through a small host object, and does the filter's share of connecting and disconnecting an
// output. Connecting opens the camera if that is needed, creates the frame handlers and tracker,
// makes a blank canvas and may put the MJPG pin into use. Disconnecting takes these back but keeps
// the canvas and the MJPG pin object. Whether the camera is touched depends on m_bDeviceOpen and
// m_bHoldDevice, which the property methods also change.
CCritSec* CWebCamSourceFilter::CPinHost::FilterLock()
{
    return &m_pFilter->m_csFilter;
}

COutputFormat& CWebCamSourceFilter::CPinHost::OutputFormat()
{
    return m_pFilter->m_outputFormat;
}

HRESULT CWebCamSourceFilter::CPinHost::PrepareDeviceList()
{
    return m_pFilter->m_bDeviceListBuilt ? S_OK : m_pFilter->__InitDevices();
}

BOOL CWebCamSourceFilter::CPinHost::IsDeviceListBuilt()
{
    return m_pFilter->m_bDeviceListBuilt;
}

BOOL CWebCamSourceFilter::CPinHost::IsCameraInUse()
{
    // Reports that the filter is initialised, which is not the same as an open camera:
    // SelectVideoDevice can close the device while this flag stays set.
    return m_pFilter->m_bInitialized;
}

BOOL CWebCamSourceFilter::CPinHost::IsDeviceOpen()
{
    return m_pFilter->m_bDeviceOpen;
}

HRESULT CWebCamSourceFilter::CPinHost::OpenSelectedDevice()
{
    return m_pFilter->__OpenDevice(m_pFilter->m_nSelectedDevice);
}

HRESULT CWebCamSourceFilter::CPinHost::GetCameraType(int position, CMediaType* type)
{
    return m_pFilter->m_deviceGraph.GetOutputMediaType(position, type);
}

HRESULT CWebCamSourceFilter::CPinHost::GetCameraCapabilityCount(int* count, int* size)
{
    return m_pFilter->m_deviceGraph.BuildResolutionList(count, size);
}

HRESULT CWebCamSourceFilter::CPinHost::GetCameraCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
{
    return m_pFilter->m_deviceGraph.GetOutputStreamCaps(index, type, caps);
}

AM_MEDIA_TYPE* CWebCamSourceFilter::CPinHost::GetCameraFormat()
{
    return m_pFilter->m_deviceGraph.GetCurrentFormat();
}

IAMStreamConfig* CWebCamSourceFilter::CPinHost::CameraStreamConfig()
{
    return m_pFilter->m_deviceGraph.CaptureStreamConfig();
}

BOOL CWebCamSourceFilter::CPinHost::IsIMMode()
{
    return m_pFilter->m_bIMMode;
}

BOOL CWebCamSourceFilter::CPinHost::IsFixedFrameRate()
{
    // The fixed rate option counts only in IM mode; outside it the answer is FALSE whatever the
    // option says.
    return m_pFilter->m_bIMMode && m_pFilter->m_bUseFixedFrameRateInIM;
}

BOOL CWebCamSourceFilter::CPinHost::IsHighResolutionAllowed()
{
    return m_pFilter->m_bAllowHighResolution;
}

void CWebCamSourceFilter::CPinHost::UseLogo(const std::function<void(Gdiplus::Bitmap* logo)>& use)
{
    // The lock is held for the whole callback, so the pointer must not be kept after it returns,
    // and a slow callback delays the snapshot methods that read the logo.
    CAutoLock lock(&m_pFilter->m_csLogo);
    use(m_pFilter->m_pLogo);
}

void CWebCamSourceFilter::CPinHost::OnFrameDelivered(REFERENCE_TIME start)
{
    m_pFilter->m_rtLastDelivered = start;
}

HRESULT CWebCamSourceFilter::CPinHost::OnOutputConnected()
{
    return m_pFilter->__OnOutputConnected();
}

void CWebCamSourceFilter::CPinHost::OnOutputDisconnected()
{
    m_pFilter->__OnOutputDisconnected();
}

BOOL CWebCamSourceFilter::CPinHost::IsOutputConnected()
{
    return m_pFilter->m_pOutputPin != NULL && m_pFilter->m_pOutputPin->IsConnected();
}

HRESULT CWebCamSourceFilter::__OnOutputConnected()
{
    // A held or already open camera is left alone. A failed open returns here, before handlers,
    // tracker or canvas are made.
    if (m_bInitialized && !m_bHoldDevice && !m_bDeviceOpen) {
        HRESULT hr = __OpenDevice(m_nSelectedDevice);
        if (FAILED(hr))
            return hr;
    }
    if (m_bInitialized) {
        __CreateFrameHandlers();
        __SetupTracker();
    }
    const OutputFrameSize output = m_outputFormat.Frame();
    int width = output.width;
    int height = output.height;
    // Caps the local copies for the canvas; output keeps the full size for the MJPG test below.
    CapToVga(&width, &height);
    m_drawer.CreateCanvas(width, height);
    m_drawer.ClearCanvas();
    m_bCanvasRedraw = 1;

    if (m_bSupportMJPEG && IsAboveVgaBothWays(output.width, output.height)) {
        m_bMjpgPinInUse = 1;
        if (m_pMjpgPin == NULL) {
            HRESULT hr = S_OK;
            m_pMjpgPin = new (std::nothrow) CMjpgOutputPin(&hr, this, &m_pinHost, L"MJPG Output Pin");
        }
        // Pin enumerators compare this version, so raising it makes them notice that the set of
        // pins has changed.
        IncrementPinVersion();
    }
    return S_OK;
}

void CWebCamSourceFilter::__OnOutputDisconnected()
{
    if (m_bDeviceOpen && !m_bHoldDevice) {
        m_deviceGraph.TearDown();
        // Clearing the flag lets the next connection open the camera again.
        m_bDeviceOpen = FALSE;
    }
    if (m_bInitialized)
        __DeleteFrameHandlers();
    if (m_pMjpgPin != NULL && m_pMjpgPin->IsConnected())
        m_pMjpgPin->BreakConnect();
    {
        // The inner braces release the effect lock before the pin bookkeeping starts.
        CAutoLock lock(&m_csEffect);
        m_faceTracker.TearDown();
    }
    // The version moves only if the connection had put the MJPG pin into use.
    if (m_bMjpgPinInUse) {
        m_bMjpgPinInUse = 0;
        IncrementPinVersion();
    }
}
