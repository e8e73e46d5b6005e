/*
 * Offers the camera's MJPG type downstream and forwards its compressed pictures as copies.
 * Negotiation searches the camera's capabilities in GetMediaType and tests a proposed type in
 * CheckMediaType, with the host supplying the device list, the output size and the main pin's
 * connection state. Between Active and Inactive the pin owns an output queue, which DeliverPicture
 * feeds. The filter lock covers negotiation and activation, while m_csQueue guards the queue
 * pointer, so DeliverPicture itself takes only the latter.
 */
#include "Veilcast/MjpgOutputPin.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "Veilcast/OutputFormat.h"

CMjpgOutputPin::CMjpgOutputPin(HRESULT* phr, CBaseFilter* filter, IOutputPinHost* host, LPCWSTR name)
    : CFrameOutputPin(L"MJPG Output Pin", filter, host->FilterLock(), phr, name), m_pHost(host), m_pQueue(NULL)
{
}

CMjpgOutputPin::~CMjpgOutputPin()
{
    delete m_pQueue;
}

HRESULT CMjpgOutputPin::Active()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return S_FALSE;
    if (!IsConnected())
        return S_OK;
    // The base call commits the allocator that the queued samples come from; if the queue cannot
    // be made, Inactive undoes the commit.
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    CAutoLock queueLock(&m_csQueue);
    if (m_pQueue == NULL) {
        // A successful hr beside a NULL queue then means the allocation failed, while a
        // constructor failure keeps its own code. The batch size of 1 sends each picture on
        // without waiting for more.
        hr = S_OK;
        m_pQueue = new (std::nothrow)
            COutputQueue(GetConnected(), &hr, TRUE, FALSE, 1, FALSE, DEFAULTCACHE, THREAD_PRIORITY_NORMAL);
        if (m_pQueue == NULL || FAILED(hr)) {
            delete m_pQueue;
            m_pQueue = NULL;
            CBaseOutputPin::Inactive();
            return m_pQueue == NULL && SUCCEEDED(hr) ? E_OUTOFMEMORY : hr;
        }
    }
    return S_OK;
}

HRESULT CMjpgOutputPin::Inactive()
{
    CAutoLock lock(m_pLock);
    if (!IsConnected())
        return S_OK;
    // Decommitting first releases a queue thread that waits inside downstream.
    HRESULT hr = CBaseOutputPin::Inactive();
    COutputQueue* queue = NULL;
    {
        // Taking the pointer out under the lock means DeliverPicture finds either a live queue or
        // NULL. The delete comes after the lock is dropped, because ending the queue can mean
        // waiting for its thread, and the camera's thread would be held up meanwhile.
        CAutoLock queueLock(&m_csQueue);
        queue = m_pQueue;
        m_pQueue = NULL;
    }
    delete queue;
    return hr;
}

HRESULT CMjpgOutputPin::DeliverPicture(IMediaSample* camera, const REFERENCE_TIME* start, const REFERENCE_TIME* stop)
{
    if (camera == NULL)
        return E_POINTER;
    BYTE* from = NULL;
    long length = camera->GetActualDataLength();
    if (FAILED(camera->GetPointer(&from)) || from == NULL || length <= 0)
        return S_FALSE;
    // Held until Receive returns, so Inactive cannot delete the queue while a picture is being
    // handed to it.
    CAutoLock queueLock(&m_csQueue);
    if (m_pQueue == NULL)
        return S_FALSE;
    // A live picture that finds no free sample is dropped rather than waited for.
    IMediaSample* sample = NULL;
    if (FAILED(GetDeliveryBuffer(&sample, NULL, NULL, AM_GBF_NOWAIT)) || sample == NULL)
        return S_FALSE;
    BYTE* to = NULL;
    // GetSize is the sample's capacity; a longer picture is dropped, and the reference from
    // GetDeliveryBuffer is given back.
    if (FAILED(sample->GetPointer(&to)) || to == NULL || sample->GetSize() < length) {
        sample->Release();
        return S_FALSE;
    }
    memcpy(to, from, static_cast<size_t>(length));
    sample->SetActualDataLength(length);
    // An MJPG picture decodes without its neighbours, so each sample is a sync point.
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(camera->IsDiscontinuity() == S_OK);
    sample->SetPreroll(FALSE);
    sample->SetTime(const_cast<REFERENCE_TIME*>(start), const_cast<REFERENCE_TIME*>(stop));
    // The queue takes over the sample's reference, so no Release follows here.
    return m_pQueue->Receive(sample);
}

HRESULT CMjpgOutputPin::CheckMediaType(const CMediaType* type)
{
    if (type == NULL)
        return E_POINTER;
    if (*type->Type() != MEDIATYPE_Video)
        return E_INVALIDARG;
    CAutoLock lock(m_pLock);
    if (!m_pHost->IsDeviceListBuilt())
        return E_FAIL;
    const COutputFormat& format = m_pHost->OutputFormat();
    if (*type->Subtype() != MEDIASUBTYPE_MJPG || type->Format() == NULL || !m_pHost->IsCameraInUse()
        || !format.IsSizeRequested())
        return E_INVALIDARG;
    if (*type->FormatType() != FORMAT_VideoInfo || type->FormatLength() < sizeof(VIDEOINFOHEADER))
        return E_INVALIDARG;
    const auto* header = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
    // This tests the requested size, whereas GetMediaType offers the current output size; an
    // offered type passes only when the two agree.
    if (!format.IsRequestedSize(header->bmiHeader.biWidth, header->bmiHeader.biHeight))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT CMjpgOutputPin::SetMediaType(const CMediaType* type)
{
    CAutoLock lock(m_pLock);
    // The main pin has to be connected before this one can take a type.
    if (!m_pHost->IsOutputConnected())
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = CBaseOutputPin::SetMediaType(type);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CMjpgOutputPin::GetMediaType(int position, CMediaType* type)
{
    if (position != 0)
        return S_FALSE;
    if (type == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // Without a camera in use (the device list did not build or holds none) nothing is offered.
    m_pHost->PrepareDeviceList();
    if (!m_pHost->IsCameraInUse())
        return S_FALSE;
    HRESULT hr = m_pHost->OpenSelectedDevice();
    if (FAILED(hr))
        return hr;
    // The camera's first MJPG capability of the output size.
    COutputFormat& format = m_pHost->OutputFormat();
    const OutputFrameSize output = format.Frame();
    IAMStreamConfig* config = m_pHost->CameraStreamConfig();
    if (config == NULL)
        return E_FAIL;
    int count = 0;
    int capsSize = 0;
    hr = config->GetNumberOfCapabilities(&count, &capsSize);
    if (FAILED(hr))
        return hr;
    // GetStreamCaps fills in a VIDEO_STREAM_CONFIG_CAPS, so the buffer is at least that large even
    // if the camera reports less.
    if (capsSize < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)))
        capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    BYTE* caps = new (std::nothrow) BYTE[capsSize];
    if (caps == NULL)
        return E_OUTOFMEMORY;
    // This remains the result when no capability matches.
    hr = E_FAIL;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* found = NULL;
        if (FAILED(config->GetStreamCaps(i, &found, caps)) || found == NULL)
            continue;
        bool match = found->subtype == MEDIASUBTYPE_MJPG && found->formattype == FORMAT_VideoInfo
                     && found->pbFormat != NULL && found->cbFormat >= sizeof(VIDEOINFOHEADER);
        if (match) {
            const auto* header = reinterpret_cast<const VIDEOINFOHEADER*>(found->pbFormat);
            // The sign of biHeight is ignored, so -720 matches an output height of 720.
            match = header->bmiHeader.biWidth == output.width && abs(header->bmiHeader.biHeight) == output.height;
            if (match) {
                // Merely asking for the type records its frame time in the shared output format,
                // before any connection exists.
                format.SetConnectedFrameDuration(header->AvgTimePerFrame);
                type->SetType(&found->majortype);
                type->SetSubtype(&found->subtype);
                type->SetFormatType(&found->formattype);
                hr = type->SetFormat(found->pbFormat, found->cbFormat) ? S_OK : E_OUTOFMEMORY;
                if (SUCCEEDED(hr)) {
                    type->SetTemporalCompression(FALSE);
                    type->SetSampleSize(header->bmiHeader.biSizeImage);
                }
            }
        }
        // Each successful GetStreamCaps call allocates a type that the caller frees. header points
        // into it, so everything needed is copied out first.
        DeleteMediaType(found);
        if (match)
            break;
    }
    delete[] caps;
    return hr;
}
