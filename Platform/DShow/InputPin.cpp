/*
 * Implements the receiving end of a connection: allocator negotiation, the checks made on each
 * incoming sample, and the flushing and error state that gates them. Receive asks CheckStreaming
 * first, then fills m_SampleProps, which a derived pin reads while it processes the same sample. A
 * refused type change sets the runtime error, and samples are then turned away until EndFlush or
 * Inactive clears it. The pin holds one reference on its allocator, taken in GetAllocator or
 * NotifyAllocator and dropped in BreakConnect or the destructor.
 */
#include "Platform/DShow/InputPin.h"

#include <evcode.h>
#include <vfwmsgs.h>

#include "Platform/DShow/OutputPin.h"

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT), m_pAllocator(NULL), m_bReadOnly(FALSE),
      m_bFlushing(FALSE), m_SampleProps(), m_pOwnedType(NULL)
{
}

CBaseInputPin::CBaseInputPin(LPCSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                             LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT), m_pAllocator(NULL), m_bReadOnly(FALSE),
      m_bFlushing(FALSE), m_SampleProps(), m_pOwnedType(NULL)
{
}

CBaseInputPin::~CBaseInputPin()
{
    if (m_pAllocator) {
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    DeleteMediaType(m_pOwnedType);
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IMemInputPin))
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator)
{
    if (ppAllocator == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // Created on first request and kept, so repeated calls hand out the same allocator. The caller
    // gets its own reference and must release it.
    if (m_pAllocator == NULL) {
        HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr)) {
            *ppAllocator = NULL;
            return hr;
        }
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return NOERROR;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly)
{
    if (pAllocator == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    IMemAllocator* pOld = m_pAllocator;
    // The new allocator is referenced before the old one is released: both can be the same object,
    // as when the output pin took it from GetAllocator, and releasing first could destroy it.
    pAllocator->AddRef();
    m_pAllocator = pAllocator;
    if (pOld)
        pOld->Release();
    m_bReadOnly = static_cast<BYTE>(bReadOnly != FALSE);
    return NOERROR;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_pAllocator) {
        // The allocator may be ours alone now: decommit it so its buffers go.
        HRESULT hr = m_pAllocator->Decommit();
        // On a failed decommit the reference stays in m_pAllocator, so a later BreakConnect or the
        // destructor still releases it.
        if (FAILED(hr))
            return hr;
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample)
{
    if (pSample == NULL)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    // S_FALSE while flushing has to stop here too, so the test is against S_OK and not FAILED.
    if (hr != S_OK)
        return hr;

    // The previous sample's m_SampleProps.pMediaType may point at this block. It is freed only
    // now, so that a derived pin could use it after the base Receive returned.
    if (m_pOwnedType) {
        DeleteMediaType(m_pOwnedType);
        m_pOwnedType = NULL;
    }

    IMediaSample2* pSample2 = NULL;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&pSample2)))) {
        hr = pSample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        pSample2->Release();
        if (FAILED(hr))
            return hr;
    } else {
        // Without IMediaSample2 the same structure is built from the single IMediaSample getters,
        // so that the code below and derived pins need not know which interface the sample had.
        ZeroMemory(&m_SampleProps, sizeof(m_SampleProps));
        m_SampleProps.cbData = sizeof(m_SampleProps);
        m_SampleProps.dwStreamId = AM_STREAM_MEDIA;
        if (pSample->IsDiscontinuity() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        if (pSample->IsPreroll() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsSyncPoint() == S_OK)
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        HRESULT hrTime = pSample->GetTime(&m_SampleProps.tStart, &m_SampleProps.tStop);
        if (SUCCEEDED(hrTime)) {
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            // GetTime can succeed with a start time only (VFW_S_NO_STOP_TIME). tStart is then
            // valid but tStop is not, hence the separate flag for plain S_OK.
            if (hrTime == S_OK)
                m_SampleProps.dwSampleFlags |= AM_SAMPLE_STOPVALID;
        }
        // GetMediaType returns S_OK only when the type changed at this sample, and the caller owns
        // the copy; S_FALSE means no change.
        if (pSample->GetMediaType(&m_pOwnedType) == S_OK && m_pOwnedType != NULL) {
            m_SampleProps.pMediaType = m_pOwnedType;
            m_SampleProps.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        }
        pSample->GetPointer(&m_SampleProps.pbBuffer);
        m_SampleProps.lActual = pSample->GetActualDataLength();
        m_SampleProps.cbBuffer = pSample->GetSize();
    }

    if (!(m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED))
        return NOERROR;

    // A new type on the sample must be acceptable.
    hr = CheckMediaType(reinterpret_cast<const CMediaType*>(m_SampleProps.pMediaType));
    if (hr == NOERROR)
        return NOERROR;

    // Set before the end of stream goes out: from here CheckStreaming answers VFW_E_RUNTIME_ERROR,
    // provided the pin is neither stopped nor flushing.
    m_bRunTimeError = true;
    EndOfStream();
    m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
    return VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed)
{
    if (pSamples == NULL || nSamplesProcessed == NULL)
        return E_POINTER;
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        // The count doubles as the index and covers accepted samples only. If the third of five
        // answers S_FALSE, the caller gets S_FALSE and a count of 2; with nSamples of 0 it gets
        // S_OK and 0.
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK)
            break;
        (*nSamplesProcessed)++;
    }
    return hr;
}

// Walks the filter's connected output pins and asks each peer in turn. Doubt counts as blocking: a
// peer without IMemInputPin, or one that answers anything but S_FALSE, ends the search with S_OK.
// Unconnected pins are skipped and do not count.
STDMETHODIMP CBaseInputPin::ReceiveCanBlock()
{
    int cPins = m_pFilter->GetPinCount();
    int cOutputPins = 0;
    for (int c = 0; c < cPins; c++) {
        CBasePin* pPin = m_pFilter->GetPin(c);
        if (pPin == NULL)
            continue;
        PIN_DIRECTION pd;
        if (FAILED(pPin->QueryDirection(&pd)) || pd != PINDIR_OUTPUT)
            continue;
        IPin* pConnected = NULL;
        if (FAILED(pPin->ConnectedTo(&pConnected)))
            continue;
        cOutputPins++;
        IMemInputPin* pInputPin = NULL;
        HRESULT hr = pConnected->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&pInputPin));
        pConnected->Release();
        if (FAILED(hr))
            return S_OK;
        hr = pInputPin->ReceiveCanBlock();
        pInputPin->Release();
        if (hr != S_FALSE)
            return S_OK;
    }
    return cOutputPins == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps)
{
    (void)pProps;
    return E_NOTIMPL;
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    // A flush is also the way back from a refused type: samples are received again without
    // stopping the filter.
    m_bRunTimeError = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Notify(IBaseFilter* pSender, Quality q)
{
    (void)pSender;
    return PassNotify(q);
}

HRESULT CBaseInputPin::PassNotify(Quality& q)
{
    // A sink that was set takes the message alone, and its result is returned as it is. Without
    // one the connected output pin is asked for IQualityControl; VFW_E_NOT_FOUND means that nobody
    // took the message.
    if (m_pQSink != NULL)
        return m_pQSink->Notify(m_pFilter, q);
    HRESULT hr = VFW_E_NOT_FOUND;
    if (m_Connected) {
        IQualityControl* pIQC = NULL;
        m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&pIQC));
        if (pIQC) {
            hr = pIQC->Notify(m_pFilter, q);
            pIQC->Release();
        }
    }
    return hr;
}

HRESULT CBaseInputPin::Inactive()
{
    m_bRunTimeError = false;
    m_bFlushing = FALSE;
    if (m_pAllocator == NULL)
        return S_OK;
    // Decommitting also makes a GetBuffer call that waits for a free sample return, so an upstream
    // thread does not hang while the graph stops.
    return m_pAllocator->Decommit();
}

// The order decides which answer wins: a stopped pin reports the wrong state even during a flush,
// and a flush hides a runtime error behind S_FALSE.
HRESULT CBaseInputPin::CheckStreaming()
{
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}
