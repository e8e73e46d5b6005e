/*
 * Turns each input sample into a separate output sample and passes stream control along. The pins
 * hold little logic: they take the lock, run the base class checks and call the filter, whose
 * virtual methods a derived class overrides. Data enters at the input pin's Receive, gets an
 * output buffer in InitializeOutputSample, goes through Transform and leaves through the output
 * pin's Deliver. m_csFilter guards state changes and flushes, m_csReceive guards the data path,
 * and where both are needed m_csFilter is taken first. m_bSampleSkipped carries a dropped sample
 * over to the next buffer request.
 */
#include "Platform/DShow/Transform.h"

#include <new>
#include <evcode.h>
#include <vfwmsgs.h>

// Returns a copy the caller must free with CoTaskMemFree. On E_OUTOFMEMORY *Id is NULL.
static HRESULT __AllocId(LPCWSTR psz, LPWSTR* Id)
{
    if (Id == NULL)
        return E_POINTER;
    // The 1 is the terminator: "In" needs (2 + 1) * 2 = 6 bytes, "Out" needs 8.
    size_t cb = (static_cast<size_t>(lstrlenW(psz)) + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
    if (*Id == NULL)
        return E_OUTOFMEMORY;
    CopyMemory(*Id, psz, cb);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CTransformFilter

CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), m_bEOSDelivered(FALSE), m_bSampleSkipped(FALSE),
      m_bQualityChanged(FALSE), m_pInput(NULL), m_pOutput(NULL)
{
}

CTransformFilter::CTransformFilter(LPCSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), m_bEOSDelivered(FALSE), m_bSampleSkipped(FALSE),
      m_bQualityChanged(FALSE), m_pInput(NULL), m_pOutput(NULL)
{
}

// Deletes the pins directly; either pointer may still be NULL if GetPin was never called.
CTransformFilter::~CTransformFilter()
{
    delete m_pInput;
    delete m_pOutput;
}

int CTransformFilter::GetPinCount()
{
    return 2;
}

// Creates both pins on the first call. The test of m_pInput alone is enough because the output is
// made in the same step and a failure undoes both.
CBasePin* CTransformFilter::GetPin(int n)
{
    HRESULT hr = S_OK;
    if (m_pInput == NULL) {
        m_pInput = new (std::nothrow) CTransformInputPin(NAME("Transform input pin"), this, &hr, L"XForm In");
        if (m_pInput == NULL)
            return NULL;
        m_pOutput = new (std::nothrow) CTransformOutputPin(NAME("Transform output pin"), this, &hr, L"XForm Out");
        if (m_pOutput == NULL) {
            delete m_pInput;
            m_pInput = NULL;
            return NULL;
        }
    }
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return NULL;
}

// Matches the ids that the pins' QueryId returns, "In" and "Out", not the pin names given in
// GetPin. This lets an id saved from QueryId find its pin again.
STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (ppPin == NULL || Id == NULL)
        return E_POINTER;
    CBasePin* pPin = NULL;
    if (lstrcmpW(Id, L"In") == 0)
        pPin = GetPin(0);
    else if (lstrcmpW(Id, L"Out") == 0)
        pPin = GetPin(1);
    // Reached for other ids and also when the pins could not be created.
    if (pPin == NULL)
        return CBaseFilter::FindPin(Id, ppPin);
    *ppPin = pPin;
    // The caller owns this reference.
    pPin->AddRef();
    return S_OK;
}

STDMETHODIMP CTransformFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return NOERROR;

    // A filter with an unconnected pin never ran StartStreaming, so there is no streaming to stop.
    // m_pOutput needs no NULL test because it exists whenever m_pInput does.
    if (m_pInput == NULL || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return NOERROR;
    }

    // The input first (outside the receive lock), so that a blocked Receive returns.
    m_pInput->Inactive();
    // Waits for a Receive in progress to leave, so that StopStreaming cannot run while a sample is
    // being transformed.
    CAutoLock lockReceive(&m_csReceive);
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    // If StopStreaming fails, the state is left as it was and the error is returned.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

// Handles four cases: already paused, no input, no output, and fully connected. StartStreaming and
// the base class Pause are used in the last one alone.
STDMETHODIMP CTransformFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = NOERROR;
    if (m_State == State_Paused) {
        // Nothing to do.
    } else if (m_pInput == NULL || !m_pInput->IsConnected()) {
        // Without input there will be no data: tell downstream at once.
        if (m_pOutput && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            // Remembered so that end of stream is not sent again before Stop clears the flag.
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // StartStreaming belongs to leaving the stopped state; going from running to paused must
        // not repeat it.
        if (m_State == State_Stopped) {
            CAutoLock lockReceive(&m_csReceive);
            hr = StartStreaming();
        }
        // Comes after StartStreaming, so the derived class is prepared before the base class moves
        // the filter to paused. If StartStreaming fails, the state stays stopped.
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    // Each Pause starts with a clean record, so a later skip can raise EC_QUALITY_CHANGE again.
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}

HRESULT CTransformFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    (void)pIn;
    (void)pOut;
    // Not pure virtual, because a derived class may replace Receive and never come here, as the
    // in-place filter does.
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::StartStreaming()
{
    return NOERROR;
}

HRESULT CTransformFilter::StopStreaming()
{
    return NOERROR;
}

HRESULT CTransformFilter::AlterQuality(Quality q)
{
    (void)q;
    // S_FALSE means not handled; the output pin's Notify then sends the message upstream.
    return S_FALSE;
}

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    (void)direction;
    (void)pmt;
    return NOERROR;
}

HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION dir, IPin* pPin)
{
    (void)dir;
    (void)pPin;
    return NOERROR;
}

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION dir)
{
    (void)dir;
    return NOERROR;
}

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin)
{
    (void)direction;
    (void)pReceivePin;
    return NOERROR;
}

// Gets an output buffer and gives it the input's times and flags, leaving the data to Transform.
// On success the caller owns one reference; on failure *ppOutSample stays NULL.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample)
{
    *ppOutSample = NULL;
    if (m_pOutput->m_pAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;

    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // These flags are hints to the allocator. After a skip, an input that is not a sync point
    // gives AM_GBF_PREVFRAMESKIPPED (1) with AM_GBF_NOTASYNCPOINT (2), which makes 3.
    DWORD dwFlags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT))
        dwFlags |= AM_GBF_NOTASYNCPOINT;

    IMediaSample* pOutSample = NULL;
    // Can block until a buffer is free. Times that the input does not mark as valid are passed as
    // NULL.
    HRESULT hr = m_pOutput->m_pAllocator->GetBuffer(
        &pOutSample, (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &pProps->tStart : NULL,
        (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &pProps->tStop : NULL, dwFlags);
    if (FAILED(hr))
        return hr;

    // A stop time counts only together with a valid start. Clearing the times explicitly matters
    // because allocators reuse samples, and old stamps could otherwise remain.
    if (pProps->dwSampleFlags & AM_SAMPLE_TIMEVALID) {
        if (pProps->dwSampleFlags & AM_SAMPLE_STOPVALID)
            pOutSample->SetTime(&pProps->tStart, &pProps->tStop);
        else
            pOutSample->SetTime(&pProps->tStart, NULL);
    } else {
        pOutSample->SetTime(NULL, NULL);
    }
    pOutSample->SetSyncPoint((pProps->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? TRUE : FALSE);
    pOutSample->SetPreroll((pProps->dwSampleFlags & AM_SAMPLE_PREROLL) ? TRUE : FALSE);
    // Both branches set the property, again because the sample may have been used before.
    if (pProps->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) {
        pOutSample->SetDiscontinuity(TRUE);
        m_bSampleSkipped = FALSE;
    } else {
        pOutSample->SetDiscontinuity(FALSE);
    }
    LONGLONG tMediaStart, tMediaEnd;
    // Media times are optional; without them the sample is still good.
    if (pSample->GetMediaTime(&tMediaStart, &tMediaEnd) == NOERROR)
        pOutSample->SetMediaTime(&tMediaStart, &tMediaEnd);
    *ppOutSample = pOutSample;
    return S_OK;
}

// Called with m_csReceive held by the input pin. Transform's result decides what follows: NOERROR
// delivers, S_FALSE drops the sample quietly, and an error goes back to upstream undelivered.
HRESULT CTransformFilter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    // Other streams' samples, such as control data, are forwarded without being transformed.
    if (pProps->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    IMediaSample* pOutSample = NULL;
    HRESULT hr = InitializeOutputSample(pSample, &pOutSample);
    if (FAILED(hr))
        return hr;

    hr = Transform(pSample, pOutSample);
    if (hr == NOERROR) {
        // Downstream's answer becomes ours, so an S_FALSE from Deliver reaches upstream as a
        // request to stop sending.
        hr = m_pOutput->Deliver(pOutSample);
        m_bSampleSkipped = FALSE;
    } else if (hr == S_FALSE) {
        // Skipped by agreement with the derived class: not an end of stream for upstream.
        m_bSampleSkipped = TRUE;
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        hr = NOERROR;
    }
    // Drops our reference on every path past the allocation; downstream holds its own if it still
    // needs the sample.
    pOutSample->Release();
    return hr;
}

// This and the three forwarders below treat pins that do not exist yet as success, as there is
// nobody to tell.
HRESULT CTransformFilter::EndOfStream()
{
    if (m_pOutput == NULL)
        return NOERROR;
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush()
{
    if (m_pOutput == NULL)
        return NOERROR;
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush()
{
    if (m_pOutput == NULL)
        return NOERROR;
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (m_pOutput == NULL)
        return NOERROR;
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}

// ---------------------------------------------------------------------------------------------
// CTransformInputPin

CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter)
{
}

CTransformInputPin::CTransformInputPin(LPCSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                       LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter)
{
}

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id)
{
    return __AllocId(L"In", Id);
}

// The filter can veto before the base class looks at the other pin. Just failure codes count, so
// S_FALSE from the filter does not refuse.
HRESULT CTransformInputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

// The filter's result is ignored: a disconnection goes through regardless.
HRESULT CTransformInputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

// With the output unconnected, the input check alone decides. Once it is connected, the new type
// must also be convertible to the output's current type, otherwise a reconnection could break the
// pair.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* pmt)
{
    HRESULT hr = m_pTransformFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    CTransformOutputPin* pOut = m_pTransformFilter->m_pOutput;
    if (pOut != NULL && pOut->IsConnected())
        return m_pTransformFilter->CheckTransform(pmt, &pOut->CurrentMediaType());
    return hr;
}

// The filter hears of the type after the base pin has accepted it.
HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt)
{
    HRESULT hr = CBasePin::SetMediaType(mt);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

HRESULT CTransformInputPin::CheckStreaming()
{
    if (m_pTransformFilter->m_pOutput == NULL || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

// Taking the receive lock makes end of stream wait for a Receive in progress, so it cannot
// overtake the last sample.
STDMETHODIMP CTransformInputPin::EndOfStream()
{
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    if (hr == S_OK)
        hr = m_pTransformFilter->EndOfStream();
    return hr;
}

// Takes m_csFilter and not m_csReceive: a Receive blocked downstream holds the latter, and the
// flush is what frees it, so waiting here would deadlock.
STDMETHODIMP CTransformInputPin::BeginFlush()
{
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || m_pTransformFilter->m_pOutput == NULL || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // This pin starts refusing samples before downstream is flushed, so new data does not follow
    // the flush.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    if (!IsConnected() || m_pTransformFilter->m_pOutput == NULL || !m_pTransformFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The reverse order of BeginFlush: downstream leaves the flush first, and then this pin
    // accepts samples again.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample)
{
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    // Must run first, since the filter's Receive reads the sample properties it records. Results
    // other than S_OK, such as S_FALSE during a flush, go back to the caller without reaching the
    // filter.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr == S_OK)
        hr = m_pTransformFilter->Receive(pSample);
    return hr;
}

// ---------------------------------------------------------------------------------------------
// CTransformOutputPin

CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter)
{
}

CTransformOutputPin::CTransformOutputPin(LPCSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                                         LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter)
{
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id)
{
    return __AllocId(L"Out", Id);
}

// The input has to be connected first, because the output types are derived from the input's type.
HRESULT CTransformOutputPin::CheckConnect(IPin* pPin)
{
    if (m_pTransformFilter->m_pInput == NULL || !m_pTransformFilter->m_pInput->IsConnected())
        return E_UNEXPECTED;
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin)
{
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

// The sizes depend on the transform, so the decision is left to the derived filter.
HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

// Judges mtOut against the input's current type, so without a connected input there is nothing to
// compare and the type is refused.
HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mtOut)
{
    if (m_pTransformFilter->m_pInput == NULL || !m_pTransformFilter->m_pInput->IsConnected())
        return E_INVALIDARG;
    return m_pTransformFilter->CheckTransform(&m_pTransformFilter->m_pInput->CurrentMediaType(), mtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt)
{
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

// An unconnected input yields an empty list and not an error, so enumeration simply ends.
HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (m_pTransformFilter->m_pInput != NULL && m_pTransformFilter->m_pInput->IsConnected())
        return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
    return VFW_S_NO_MORE_ITEMS;
}

// Quality messages come from downstream. The filter may deal with one itself, and its result,
// success or error, is then final; S_FALSE hands the message to the input pin to pass upstream.
STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter* pSender, Quality q)
{
    (void)pSender;
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    if (hr != S_FALSE)
        return hr;
    return m_pTransformFilter->m_pInput->PassNotify(q);
}
