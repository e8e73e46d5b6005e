// The frame pipeline's entry: the inner graph's sample callbacks, time rebasing, delivery on the
// output pins, and the thread that passes camera errors on to the outer graph.
#include "Veilcast/WebCamSourceFilter.h"

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Veilcast/FrameHandler.h"
#include "Veilcast/MjpgOutputPin.h"
#include "Veilcast/VideoOutputPin.h"

DWORD CWebCamSourceFilter::__OnFrame24Callback(void* context, void* record)
{
    return context != NULL ? static_cast<CWebCamSourceFilter*>(context)->__OnFrame(0, record) : 0;
}

DWORD CWebCamSourceFilter::__OnFrame32Callback(void* context, void* record)
{
    return context != NULL ? static_cast<CWebCamSourceFilter*>(context)->__OnFrame(1, record) : 0;
}

DWORD CWebCamSourceFilter::__OnMjpgCallback(void* context, void* record)
{
    return context != NULL ? static_cast<CWebCamSourceFilter*>(context)->__OnMjpgFrame(record) : 0;
}

int CWebCamSourceFilter::__OnFrame(int slot, void* frame)
{
    ZVFrameRecord* record = static_cast<ZVFrameRecord*>(frame);
    if (!m_bCapturing)
        return 1;
    REFERENCE_TIME start = record->start;
    REFERENCE_TIME stop = record->stop;
    if (__RebaseSampleTime(&start, &stop))
        return 1;
    // The output pin's disconnection deletes the handlers under this lock: a frame in hand ends
    // first, and no frame reaches a handler that went.
    CAutoLock handlers(&m_csFrameHandlers);
    CFrameHandler* handler = m_pFrameHandlers[slot];
    return handler != NULL ? handler->Process(record, start, stop) : 0;
}

int CWebCamSourceFilter::__OnMjpgFrame(void* frame)
{
    ZVFrameRecord* record = static_cast<ZVFrameRecord*>(frame);
    if (m_pMjpgPin == NULL)
        return 0;
    if (!m_bCapturing)
        return 1;
    REFERENCE_TIME start = record->start;
    REFERENCE_TIME stop = record->stop;
    if (__RebaseSampleTime(&start, &stop))
        return 1;
    if (!m_pMjpgPin->IsConnected() || record->sample == NULL)
        return 1;
    // As on the main pin: nothing while the outer graph is paused, and the rebased times, so that
    // the pictures of both pins meet the outer clock alike (the inner graph's own times run on
    // through a pause of the outer graph).
    if (m_State == State_Paused)
        return 1;
    if (start == ZVFR_NO_TIME)
        return SUCCEEDED(m_pMjpgPin->DeliverPicture(record->sample, NULL, NULL)) ? 1 : 0;
    REFERENCE_TIME end = stop == ZVFR_NO_TIME ? start + m_outputFormat.OutputFrameDuration() : stop;
    return SUCCEEDED(m_pMjpgPin->DeliverPicture(record->sample, &start, &end)) ? 1 : 0;
}

BOOL CWebCamSourceFilter::__RebaseSampleTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    SampleTiming timing = { m_outputFormat.OutputFrameDuration(), m_nLeftShiftFrames, m_nSkipFrames, m_bIMMode,
                            m_bSyncWithOuterRC };
    return m_sampleClock.Rebase(timing, start, stop);
}

STDMETHODIMP CWebCamSourceFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = CBaseFilter::Run(start);
    if (SUCCEEDED(hr))
        m_sampleClock.SetRunClock(m_pClock, start);
    return hr;
}

void CWebCamSourceFilter::__DeliverFrame(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    if (sample == NULL || m_pOutputPin == NULL)
        return;
    // While the outer graph is paused the camera's frames are dropped: queued, they would carry
    // times from before the pause and hold the stream back once it runs again.
    if (m_State == State_Paused)
        return;
    if (start == ZVFR_NO_TIME) {
        sample->SetSyncPoint(FALSE);
        sample->SetTime(NULL, NULL);
    } else {
        sample->SetSyncPoint(TRUE);
        REFERENCE_TIME end = stop == ZVFR_NO_TIME ? start + m_outputFormat.OutputFrameDuration() : stop;
        sample->SetTime(&start, &end);
    }
    m_pOutputPin->Deliver(sample);
    m_rtLastDelivered = start;
}

HRESULT CWebCamSourceFilter::__GetOutputBuffer(IMediaSample** sample, int* size, BYTE** bits)
{
    *sample = NULL;
    if (m_pOutputPin == NULL)
        return E_UNEXPECTED;
    HRESULT hr = m_pOutputPin->GetDeliveryBuffer(sample, NULL, NULL, 0);
    if (FAILED(hr))
        return hr;
    *size = (*sample)->GetSize();
    hr = (*sample)->GetPointer(bits);
    if (FAILED(hr)) {
        (*sample)->Release();
        *sample = NULL;
    }
    return hr;
}

void CWebCamSourceFilter::__CreateFrameHandlers()
{
    CAutoLock handlers(&m_csFrameHandlers);
    __DeleteFrameHandlers();
    m_pFrameHandlers[0] = CreateInPlaceFrameHandler(&m_frameHost);
    m_pFrameHandlers[1] = CreateCopyFrameHandler(&m_frameHost);
}

OutputFrameSize CWebCamSourceFilter::CFrameHostPart::OutputFormat()
{
    return m_pFilter->m_outputFormat.Frame();
}

BOOL CWebCamSourceFilter::CFrameHostPart::ApplyFlash(BYTE* bits, int width, int height, int stride)
{
    return m_pFilter->__ApplyFlash(bits, width, height, stride);
}

HRESULT CWebCamSourceFilter::CFrameHostPart::GetOutputBuffer(IMediaSample** sample, int* size, BYTE** bits)
{
    return m_pFilter->__GetOutputBuffer(sample, size, bits);
}

void CWebCamSourceFilter::CFrameHostPart::DeliverFrame(IMediaSample* sample, REFERENCE_TIME start,
                                                       REFERENCE_TIME stop)
{
    m_pFilter->__DeliverFrame(sample, start, stop);
}

void CWebCamSourceFilter::CFrameHostPart::HandOverFrame(const BYTE* bits, int size, BYTE stampFlag)
{
    m_pFilter->__HandOverFrame(bits, size, stampFlag);
}

void CWebCamSourceFilter::__DeleteFrameHandlers()
{
    CAutoLock handlers(&m_csFrameHandlers);
    for (CFrameHandler*& handler : m_pFrameHandlers) {
        delete handler;
        handler = NULL;
    }
}

void CWebCamSourceFilter::__StartGraphEventThread()
{
    if (m_hGraphEventThread != NULL)
        return;
    m_hGraphEventThread = CreateThread(NULL, 0, &CWebCamSourceFilter::GraphEventThreadProc, this, 0, NULL);
}

DWORD WINAPI CWebCamSourceFilter::GraphEventThreadProc(LPVOID parameter)
{
    CWebCamSourceFilter* filter = static_cast<CWebCamSourceFilter*>(parameter);
    if (filter == NULL)
        return 0;
    while (!filter->m_bIPCStop) {
        if (!filter->m_bIMMode) {
            long code = 0;
            LONG_PTR param1 = 0;
            LONG_PTR param2 = 0;
            if (filter->m_deviceGraph.GetEvent(&code, &param1, &param2) == S_OK && code == EC_ERRORABORT)
                filter->NotifyEvent(EC_ERRORABORT, param1, param2);
        }
        // The stop event ends the wait early.
        WaitForSingleObject(filter->m_hIPCStopEvent, 200);
    }
    return 0;
}
