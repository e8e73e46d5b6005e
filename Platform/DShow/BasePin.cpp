/*
 * Negotiates and keeps one connection between two pins. Connect leads through AgreeMediaType and
 * TryMediaTypes to AttemptConnection, which checks direction and type, records the peer and calls
 * its ReceiveConnection; a peer of this class runs the same checks on its side, and
 * CompleteConnect ends the work on each. Derived classes steer this by overriding hooks such as
 * CheckConnect, CompleteConnect and BreakConnect; the last undoes a failed try as well as a live
 * connection. References on a pin count on its filter, which also drives the pin through Active,
 * Run and Inactive.
 */
#include "Platform/DShow/BasePin.h"

#include <new>
#include <vfwmsgs.h>

#include "Platform/DShow/EnumMediaTypes.h"

static WCHAR* __CopyName(LPCWSTR pName)
{
    if (pName == NULL)
        return NULL;
    size_t cch = static_cast<size_t>(lstrlenW(pName)) + 1;
    WCHAR* p = new (std::nothrow) WCHAR[cch];
    if (p)
        CopyMemory(p, pName, cch * sizeof(WCHAR));
    return p;
}

// Failures that say nothing more than "no" are reported as VFW_E_TYPE_NOT_ACCEPTED.
static bool __IsGenericRefusal(HRESULT hr)
{
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED;
}

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, NULL)
{
    __Init(pFilter, pLock, phr, pName, dir);
}

CBasePin::CBasePin(LPCSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, NULL)
{
    __Init(pFilter, pLock, phr, pName, dir);
}

void CBasePin::__Init(CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName, PIN_DIRECTION dir)
{
    m_pName = __CopyName(pName);
    if (pName != NULL && m_pName == NULL && phr != NULL && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
    m_Connected = NULL;
    m_dir = dir;
    m_pLock = pLock;
    m_bRunTimeError = false;
    m_bCanReconnectWhenActive = false;
    m_bTryMyTypesFirst = false;
    m_pFilter = pFilter;
    m_pQSink = NULL;
    m_TypeVersion = 1;
    // The default segment has MAX_TIME as its end and a rate of 1.0, and holds until NewSegment
    // replaces it.
    m_tStart = CRefTime();
    m_tStop = CRefTime(MAX_TIME);
    m_dRate = 1.0;
}

CBasePin::~CBasePin()
{
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = NULL;
    }
    delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IPin))
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualityControl))
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The pin lives as long as its filter: references are counted there.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef()
{
    // m_cRef does not control lifetime here: nothing deletes the pin when it falls to 0, so the
    // pin's owner must do that. m_pFilter must not be NULL.
    InterlockedIncrement(&m_cRef);
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease()
{
    InterlockedDecrement(&m_cRef);
    return m_pFilter->Release();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    if (pReceivePin == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    // The cast treats the caller's plain structure as a CMediaType, so that class may add neither
    // data members nor virtual functions to AM_MEDIA_TYPE.
    return AgreeMediaType(pReceivePin, reinterpret_cast<const CMediaType*>(pmt));
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt)
{
    // A complete type is a demand: it is tried once, with no search. NULL or a type with open
    // parts lets the loop below look for a match.
    if (pmt != NULL && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);

    HRESULT hrFailure = VFW_E_NO_ACCEPTABLE_TYPES;
    // With m_bTryMyTypesFirst false (0), pass 0 asks the receiver and pass 1 this pin; with true
    // (1), pass 0 asks this pin and pass 1 the receiver.
    for (int i = 0; i < 2; i++) {
        IEnumMediaTypes* pEnum = NULL;
        HRESULT hr;
        // First pass: the receiver's types, unless ours go first.
        if (i == static_cast<int>(m_bTryMyTypesFirst))
            hr = pReceivePin->EnumMediaTypes(&pEnum);
        else
            hr = EnumMediaTypes(&pEnum);
        if (SUCCEEDED(hr) && pEnum != NULL) {
            hr = TryMediaTypes(pReceivePin, pmt, pEnum);
            pEnum->Release();
            if (SUCCEEDED(hr))
                return NOERROR;
            // Only a telling error replaces the default; if both passes give one, the second wins.
            if (!__IsGenericRefusal(hr) && hr != VFW_E_NO_ACCEPTABLE_TYPES)
                hrFailure = hr;
        }
    }
    return hrFailure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum)
{
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr))
        return hr;

    HRESULT hrFailure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* pMediaType = NULL;
        ULONG ulFetched = 0;
        hr = pEnum->Next(1, &pMediaType, &ulFetched);
        if (hr != S_OK || pMediaType == NULL) {
            if (pMediaType)
                DeleteMediaType(pMediaType);
            // The list ran out. The first specific failure, if there was one, says more than a
            // plain lack of types.
            return hrFailure == S_OK ? VFW_E_NO_ACCEPTABLE_TYPES : hrFailure;
        }
        const CMediaType* pType = reinterpret_cast<const CMediaType*>(pMediaType);
        if (pmt == NULL || pType->MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, pType);
            if (FAILED(hr) && SUCCEEDED(hrFailure) && !__IsGenericRefusal(hr))
                hrFailure = hr;
        } else {
            hr = VFW_E_NO_ACCEPTABLE_TYPES;
        }
        DeleteMediaType(pMediaType);
        if (hr == S_OK)
            return hr;
    }
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt)
{
    CAutoLock lock(m_pLock);

    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        // An override of CheckConnect may have taken interfaces from the peer before failing, so
        // BreakConnect runs although nothing was connected. It must cope with partial work and
        // with m_Connected being NULL.
        BreakConnect();
        return hr;
    }

    hr = CheckMediaType(pmt);
    if (hr == NOERROR) {
        // The peer is recorded before SetMediaType and ReceiveConnection, so code that calls back
        // into this pin already finds it connected.
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr))
                    return hr;
                // The receiver has accepted by now and considers itself connected, so it must be
                // told to let go; this side is undone below.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || __IsGenericRefusal(hr)) {
        // A success code other than NOERROR, such as S_FALSE, also means no here; returning it
        // unchanged would look like a connection.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }

    if (m_Connected) {
        m_Connected->Release();
        m_Connected = NULL;
    }
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt)
{
    if (pConnector == NULL || pmt == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }

    const CMediaType* pcmt = reinterpret_cast<const CMediaType*>(pmt);
    hr = CheckMediaType(pcmt);
    if (hr != NOERROR) {
        BreakConnect();
        if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG)
            hr = VFW_E_TYPE_NOT_ACCEPTED;
        return hr;
    }

    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(pcmt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr))
            return NOERROR;
    }

    m_Connected->Release();
    m_Connected = NULL;
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::Disconnect()
{
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal()
{
    if (m_Connected == NULL)
        return S_FALSE;
    // A failing BreakConnect leaves the connection standing. Only this side is cleared: the peer
    // needs its own Disconnect, and a reference it holds on this pin keeps this filter alive until
    // then.
    HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = NULL;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** ppPin)
{
    if (ppPin == NULL)
        return E_POINTER;
    IPin* pPin = m_Connected;
    *ppPin = pPin;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    pPin->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // CopyMediaType duplicates the format block as well, so the caller has to free it with
    // FreeMediaType.
    if (IsConnected())
        return CopyMediaType(pmt, &m_mt);
    ZeroMemory(pmt, sizeof(*pmt));
    pmt->lSampleSize = 1;
    pmt->bFixedSizeSamples = TRUE;
    return VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo)
{
    if (pInfo == NULL)
        return E_POINTER;
    pInfo->pFilter = m_pFilter;
    if (m_pFilter)
        m_pFilter->AddRef();
    if (m_pName)
        lstrcpynW(pInfo->achName, m_pName, sizeof(pInfo->achName) / sizeof(WCHAR));
    else
        pInfo->achName[0] = 0;
    pInfo->dir = m_dir;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir)
{
    if (pPinDir == NULL)
        return E_POINTER;
    *pPinDir = m_dir;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id)
{
    if (Id == NULL)
        return E_POINTER;
    // A pin without a name yields an empty string. The size is in bytes: the name "In" needs (2 +
    // 1) * 2 = 6. The caller frees the block with CoTaskMemFree.
    LPCWSTR pName = m_pName ? m_pName : L"";
    size_t cb = (static_cast<size_t>(lstrlenW(pName)) + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(cb));
    if (*Id == NULL)
        return E_OUTOFMEMORY;
    CopyMemory(*Id, pName, cb);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL)
        return E_POINTER;
    HRESULT hr = CheckMediaType(reinterpret_cast<const CMediaType*>(pmt));
    // A failure becomes S_FALSE, the interface's way of saying no. Callers must therefore compare
    // with S_OK, as SUCCEEDED is true for both.
    if (FAILED(hr))
        hr = S_FALSE;
    return hr;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumMediaTypes(this, NULL);
    if (*ppEnum == NULL)
        return E_OUTOFMEMORY;
    return NOERROR;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin** apPin, ULONG* nPin)
{
    (void)apPin;
    (void)nPin;
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream()
{
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* pSender, Quality q)
{
    (void)pSender;
    (void)q;
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc)
{
    CAutoLock lock(m_pLock);
    // No reference is taken, so the sink must outlive its use here or be replaced with NULL.
    m_pQSink = piqc;
    return NOERROR;
}

LONG CBasePin::GetMediaTypeVersion()
{
    return m_TypeVersion;
}

void CBasePin::IncrementTypeVersion()
{
    InterlockedIncrement(&m_TypeVersion);
}

HRESULT CBasePin::Active()
{
    return NOERROR;
}

HRESULT CBasePin::Inactive()
{
    // Clears the error of the last run so that it does not carry over into the next one.
    m_bRunTimeError = false;
    return NOERROR;
}

HRESULT CBasePin::Run(REFERENCE_TIME tStart)
{
    (void)tStart;
    return NOERROR;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt)
{
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin)
{
    PIN_DIRECTION pd;
    HRESULT hr = pPin->QueryDirection(&pd);
    if (FAILED(hr))
        return hr;
    // Input must meet output; two pins of the same direction are refused. pd starts uninitialised,
    // so it is read only after QueryDirection succeeded.
    if (pd == m_dir)
        return VFW_E_INVALID_DIRECTION;
    return NOERROR;
}

HRESULT CBasePin::BreakConnect()
{
    return NOERROR;
}

HRESULT CBasePin::CompleteConnect(IPin* pReceivePin)
{
    (void)pReceivePin;
    return NOERROR;
}

HRESULT CBasePin::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    (void)iPosition;
    (void)pMediaType;
    // The base has no types of its own to list; a derived class that offers some overrides this.
    return E_UNEXPECTED;
}
