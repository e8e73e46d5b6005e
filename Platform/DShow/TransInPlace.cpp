/*
 * Runs a one-input, one-output filter whose transform rewrites a sample in its own buffer, so a
 * sample can pass from upstream to downstream without a copy. While connecting, each pin answers
 * media type questions by asking the pin connected on the other side, and CompleteConnect
 * reconnects the opposite pin so that both ends settle on one type. NotifyAllocator decides
 * whether the two pins share an allocator or hold different ones. Receive then compares the two
 * pointers for each media sample: equal lets the sample go on as it is, different sends it through
 * Copy first.
 */
#include "Platform/DShow/TransInPlace.h"

#include <new>
#include <evcode.h>
#include <vfwmsgs.h>

// ---------------------------------------------------------------------------------------------
// CTransInPlaceFilter

CTransInPlaceFilter::CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData)
{
    (void)phr;
}

CTransInPlaceFilter::CTransInPlaceFilter(LPCSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr,
                                         bool bModifiesData)
    : CTransformFilter(pName, pUnk, clsid), m_bModifiesData(bModifiesData)
{
    (void)phr;
}

// Creates the missing pins whatever n is. The connection and streaming code dereferences m_pInput
// and m_pOutput unchecked, so it relies on this having run. An n other than 0 or 1 gives NULL.
CBasePin* CTransInPlaceFilter::GetPin(int n)
{
    HRESULT hr = S_OK;
    if (m_pInput == NULL) {
        m_pInput = new (std::nothrow) CTransInPlaceInputPin(NAME("TransInPlace input pin"), this, &hr, L"Input");
        if (m_pInput == NULL)
            return NULL;
    }
    if (m_pOutput == NULL) {
        m_pOutput = new (std::nothrow) CTransInPlaceOutputPin(NAME("TransInPlace output pin"), this, &hr, L"Output");
        if (m_pOutput == NULL) {
            // The input goes too, so the pins exist as a pair or not at all, and a later call can
            // try again.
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

// The pins' CompleteConnect calls this before the base pin's part, and a failure here fails the
// connection. That includes a filter outside a graph, even when no reconnection would be needed.
HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION dir, IPin* pReceivePin)
{
    (void)pReceivePin;
    // Reconnection goes through the graph.
    if (m_pGraph == NULL)
        return VFW_E_NOT_IN_GRAPH;

    if (dir == PINDIR_OUTPUT) {
        // The input is reconnected so that upstream takes the downstream allocator and type.
        if (m_pInput->IsConnected())
            return ReconnectPin(m_pInput, &m_pOutput->CurrentMediaType());
        return NOERROR;
    }
    // Comparing types ends the chain of reconnections. Say the input has type A and the output
    // connects with B: the input is reconnected with B, and when that completes both pins hold B,
    // so the output is left alone.
    if (m_pOutput->IsConnected() && m_pInput->CurrentMediaType() != m_pOutput->CurrentMediaType())
        return ReconnectPin(m_pOutput, &m_pInput->CurrentMediaType());
    return NOERROR;
}

HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProperties)
{
    ALLOCATOR_PROPERTIES Request;
    ZeroMemory(&Request, sizeof(Request));
    // PeekAllocator adds no reference, so there is nothing to release here.
    IMemAllocator* pInputAlloc = InputPin()->PeekAllocator();
    if (m_pInput->IsConnected() && pInputAlloc != NULL) {
        // Upstream's sizes (not its alignment or prefix).
        HRESULT hr = pInputAlloc->GetProperties(&Request);
        if (FAILED(hr))
            return hr;
    } else {
        // One byte for now; the input's reconnection revises it.
        Request.cBuffers = 1;
        Request.cbBuffer = 1;
    }
    // Zero or negative values are raised to 1. Upstream's 4 buffers of 4096 bytes with alignment 0
    // become 4, 4096 and 1; without an input allocator the result is 1, 1 and 1. cbPrefix keeps
    // what the caller passed in.
    pProperties->cBuffers = Request.cBuffers > 0 ? Request.cBuffers : 1;
    pProperties->cbBuffer = Request.cbBuffer > 0 ? Request.cbBuffer : 1;
    pProperties->cbAlign = Request.cbAlign > 0 ? Request.cbAlign : 1;

    ALLOCATOR_PROPERTIES Actual;
    HRESULT hr = pAlloc->SetProperties(pProperties, &Actual);
    if (FAILED(hr))
        return hr;
    // An allocator may grant more than was asked but not less: 3 buffers for a request of 4 fail
    // here. Copy depends on downstream buffers being as large as upstream's.
    if (Request.cBuffers > Actual.cBuffers || Request.cbBuffer > Actual.cbBuffer || Request.cbAlign > Actual.cbAlign)
        return E_FAIL;
    return NOERROR;
}

// The returned sample carries one reference, which Receive releases after delivery. GetBuffer can
// block until downstream frees a buffer.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* pSource)
{
    IMemAllocator* pAlloc = OutputPin()->PeekAllocator();
    if (pAlloc == NULL)
        return NULL;

    REFERENCE_TIME tStart = 0, tStop = 0;
    // Three outcomes: S_OK gives both times, another success code gives a start without a stop,
    // and a failure means the sample has no times.
    const HRESULT hrTime = pSource->GetTime(&tStart, &tStop);
    const BOOL bTime = SUCCEEDED(hrTime);
    const BOOL bStop = hrTime == S_OK;

    IMediaSample* pDest = NULL;
    HRESULT hr = pAlloc->GetBuffer(&pDest, bTime ? &tStart : NULL, bStop ? &tStop : NULL,
                                   m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0);
    if (FAILED(hr) || pDest == NULL)
        return NULL;

    if (bTime)
        pDest->SetTime(&tStart, bStop ? &tStop : NULL);
    else
        pDest->SetTime(NULL, NULL);
    pDest->SetSyncPoint(pSource->IsSyncPoint() == S_OK);
    // After a skipped sample, downstream sees a gap in the data, so the next copy is marked as
    // discontinuous even if its source is not.
    pDest->SetDiscontinuity(pSource->IsDiscontinuity() == S_OK || m_bSampleSkipped);
    pDest->SetPreroll(pSource->IsPreroll() == S_OK);
    AM_MEDIA_TYPE* pMediaType = NULL;
    // S_OK means a type is attached to this sample. The structure is allocated for the caller,
    // hence the DeleteMediaType below.
    if (pSource->GetMediaType(&pMediaType) == S_OK && pMediaType != NULL) {
        pDest->SetMediaType(pMediaType);
        DeleteMediaType(pMediaType);
    }
    // The gap is now reported on this copy. Receive sets the flag again if Transform skips it.
    m_bSampleSkipped = FALSE;

    LONGLONG tMediaStart, tMediaEnd;
    if (pSource->GetMediaTime(&tMediaStart, &tMediaEnd) == NOERROR)
        pDest->SetMediaTime(&tMediaStart, &tMediaEnd);

    const long lDataLength = pSource->GetActualDataLength();
    BYTE* pSourceBuffer = NULL;
    BYTE* pDestBuffer = NULL;
    // The length is checked before the copy: 5000 bytes for a 4096-byte buffer give up the new
    // sample and return NULL instead of overrunning it.
    if (lDataLength < 0 || lDataLength > pDest->GetSize() || FAILED(pSource->GetPointer(&pSourceBuffer))
        || FAILED(pDest->GetPointer(&pDestBuffer)) || FAILED(pDest->SetActualDataLength(lDataLength))) {
        pDest->Release();
        return NULL;
    }
    CopyMemory(pDestBuffer, pSourceBuffer, static_cast<size_t>(lDataLength));
    return pDest;
}

HRESULT CTransInPlaceFilter::Receive(IMediaSample* pSample)
{
    AM_SAMPLE2_PROPERTIES* const pProps = m_pInput->SampleProps();
    if (pProps->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    // Samples from an allocator that is not the downstream one (or read-only ones we would
    // write into) are copied into a downstream buffer first.
    const bool bCopy = UsingDifferentAllocators() || (m_bModifiesData && InputPin()->ReadOnly());
    if (bCopy) {
        // From here pSample is the copy. The caller's sample is not released here, so the Release
        // calls below depend on bCopy.
        pSample = Copy(pSample);
        if (pSample == NULL)
            return E_UNEXPECTED;
    }

    HRESULT hr = Transform(pSample);
    if (FAILED(hr)) {
        if (bCopy)
            pSample->Release();
        return hr;
    }
    if (hr == NOERROR) {
        hr = m_pOutput->Deliver(pSample);
    } else if (hr == S_FALSE) {
        m_bSampleSkipped = TRUE;
        // One event is sent per series of skips; Pause clears the flag.
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        // Returning S_FALSE would tell upstream to stop sending, although one sample was merely
        // dropped.
        hr = NOERROR;
    }
    if (bCopy)
        pSample->Release();
    return hr;
}

// ---------------------------------------------------------------------------------------------
// CTransInPlaceInputPin

CTransInPlaceInputPin::CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                             LPCWSTR pName)
    : CTransformInputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter), m_bReadOnly(FALSE)
{
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    if (ppAllocator == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    CTransInPlaceOutputPin* pOut = m_pTIPFilter->OutputPin();
    if (pOut->IsConnected() && pOut->ConnectedIMemInputPin() != NULL) {
        HRESULT hr = pOut->ConnectedIMemInputPin()->GetAllocator(ppAllocator);
        // The output pin takes its own reference, separate from the one handed to the caller.
        if (SUCCEEDED(hr))
            pOut->SetAllocator(*ppAllocator);
        return hr;
    }
    // A temporary allocator: the output's connection reconnects this pin.
    return CTransformInputPin::GetAllocator(ppAllocator);
}

// Settles the allocators of both pins. With the output unconnected this is the plain input pin's
// behaviour; otherwise downstream is notified first, and this pin adopts the allocator after that
// has succeeded.
STDMETHODIMP CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    if (pAllocator == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    m_bReadOnly = bReadOnly;

    CTransInPlaceOutputPin* pOut = m_pTIPFilter->OutputPin();
    if (!pOut->IsConnected() || pOut->ConnectedIMemInputPin() == NULL)
        return CTransformInputPin::NotifyAllocator(pAllocator, bReadOnly);

    HRESULT hr = S_OK;
    if (bReadOnly && m_pTIPFilter->m_bModifiesData) {
        // We write into samples: downstream gets its own allocator and samples are copied.
        IMemAllocator* pOutputAllocator = pOut->PeekAllocator();
        // Downstream's allocator is preferred, with a plain memory allocator as the fallback.
        if (pOutputAllocator == NULL) {
            hr = pOut->ConnectedIMemInputPin()->GetAllocator(&pOutputAllocator);
            if (FAILED(hr))
                hr = CreateMemoryAllocator(&pOutputAllocator);
            if (SUCCEEDED(hr)) {
                pOut->SetAllocator(pOutputAllocator);
                // SetAllocator holds a reference of its own, so the one obtained above is given
                // back.
                pOutputAllocator->Release();
            }
        }
        // Sharing is impossible here, since the transform would write into read-only samples.
        if (SUCCEEDED(hr) && pAllocator == pOutputAllocator) {
            hr = E_FAIL;
        } else if (SUCCEEDED(hr)) {
            // The second allocator must match upstream's count, size and alignment, because whole
            // samples are copied across.
            ALLOCATOR_PROPERTIES Props, Actual;
            hr = pAllocator->GetProperties(&Props);
            if (SUCCEEDED(hr))
                hr = pOutputAllocator->SetProperties(&Props, &Actual);
            if (SUCCEEDED(hr)
                && (Props.cBuffers > Actual.cBuffers || Props.cbBuffer > Actual.cbBuffer || Props.cbAlign > Actual.cbAlign))
                hr = E_FAIL;
            // FALSE, because these buffers are ours to write into.
            if (SUCCEEDED(hr))
                hr = pOut->ConnectedIMemInputPin()->NotifyAllocator(pOutputAllocator, FALSE);
        }
    } else {
        // Both pins end up with the same pointer, so UsingDifferentAllocators is false and Receive
        // does not copy on that account.
        hr = pOut->ConnectedIMemInputPin()->NotifyAllocator(pAllocator, bReadOnly);
        if (SUCCEEDED(hr))
            pOut->SetAllocator(pAllocator);
    }

    if (SUCCEEDED(hr)) {
        // AddRef comes before Release so that being given the current allocator again cannot
        // destroy it.
        pAllocator->AddRef();
        if (m_pAllocator)
            m_pAllocator->Release();
        m_pAllocator = pAllocator;
    }
    return hr;
}

// Offers what the downstream pin offers; until the output is connected there is no list to give.
STDMETHODIMP CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    if (!m_pTIPFilter->m_pOutput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return m_pTIPFilter->m_pOutput->GetConnected()->EnumMediaTypes(ppEnum);
}

// A type must suit the filter and, once the output is connected, the downstream pin too, as the
// same buffer may be handed on to it. S_FALSE counts as a refusal.
HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* pmt)
{
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    if (m_pTIPFilter->m_pOutput->IsConnected())
        return m_pTIPFilter->m_pOutput->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

STDMETHODIMP CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps)
{
    CTransInPlaceOutputPin* pOut = m_pTIPFilter->OutputPin();
    if (pOut->IsConnected() && pOut->ConnectedIMemInputPin() != NULL)
        return pOut->ConnectedIMemInputPin()->GetAllocatorRequirements(pProps);
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// CTransInPlaceOutputPin

CTransInPlaceOutputPin::CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr,
                                               LPCWSTR pName)
    : CTransformOutputPin(pObjectName, pFilter, phr, pName), m_pTIPFilter(pFilter)
{
}

// Mirror of the input pin: the list comes from the upstream pin.
STDMETHODIMP CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    if (!m_pTIPFilter->m_pInput->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return m_pTIPFilter->m_pInput->GetConnected()->EnumMediaTypes(ppEnum);
}

// Outside the copying case, the filter and the connected upstream pin must both accept the type.
HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* pmt)
{
    // While copying between allocators the input's buffer sizes are fixed.
    if (m_pTIPFilter->UsingDifferentAllocators() && !IsStopped())
        return *pmt == m_mt ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT hr = m_pTIPFilter->CheckInputType(pmt);
    if (hr != S_OK)
        return hr;
    if (m_pTIPFilter->m_pInput->IsConnected())
        return m_pTIPFilter->m_pInput->GetConnected()->QueryAccept(pmt);
    return S_OK;
}

// pAllocator must not be NULL. Taking the new reference first keeps the object alive when it is
// already the current one.
void CTransInPlaceOutputPin::SetAllocator(IMemAllocator* pAllocator)
{
    pAllocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
}
