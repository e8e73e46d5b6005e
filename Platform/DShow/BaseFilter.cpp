/*
 * Carries a filter through its stopped, paused and running states and links it to its graph, clock
 * and pins. State changes run under m_pLock and reach the connected pins that the derived class
 * offers through GetPinCount and GetPin; m_State is set after them. JoinFilterGraph supplies the
 * graph and event sink that NotifyEvent and ReconnectPin use later, and SetSyncSource the clock
 * that StreamTime reads. Register and Unregister pass the derived class's setup data to the filter
 * mapper.
 */
#include "Platform/DShow/BaseFilter.h"

#include <new>
#include <uuids.h>
#include <evcode.h>
#include <vfwmsgs.h>

#include "Platform/DShow/BasePin.h"
#include "Platform/DShow/EnumPins.h"

// pLock is only stored here, so it may point to a lock member of the derived class that is not
// constructed yet.
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_State(State_Stopped), m_pClock(NULL), m_clsid(clsid), m_pLock(pLock),
      m_pName(NULL), m_pGraph(NULL), m_pSink(NULL), m_PinVersion(1)
{
}

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr)
    : CUnknown(pName, pUnk), m_State(State_Stopped), m_pClock(NULL), m_clsid(clsid), m_pLock(pLock),
      m_pName(NULL), m_pGraph(NULL), m_pSink(NULL), m_PinVersion(1)
{
    (void)phr;
}

CBaseFilter::CBaseFilter(LPCSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_State(State_Stopped), m_pClock(NULL), m_clsid(clsid), m_pLock(pLock),
      m_pName(NULL), m_pGraph(NULL), m_pSink(NULL), m_PinVersion(1)
{
}

CBaseFilter::CBaseFilter(LPCSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr)
    : CUnknown(pName, pUnk), m_State(State_Stopped), m_pClock(NULL), m_clsid(clsid), m_pLock(pLock),
      m_pName(NULL), m_pGraph(NULL), m_pSink(NULL), m_PinVersion(1)
{
    (void)phr;
}

CBaseFilter::~CBaseFilter()
{
    // m_pGraph and m_pSink are left alone because no reference is held on them; the clock is held
    // and must be released.
    delete[] m_pName;
    if (m_pClock) {
        m_pClock->Release();
        m_pClock = NULL;
    }
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    // IBaseFilter, IMediaFilter and IPersist form one inheritance chain, but IAMovieSetup is a
    // separate base with its own vtable, so the pointers need their static_cast. IID_IUnknown
    // falls through to CUnknown, which keeps the object's identity single.
    if (IsEqualIID(riid, IID_IBaseFilter))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaFilter))
        return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IPersist))
        return GetInterface(static_cast<IPersist*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMovieSetup))
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID)
{
    if (pClsID == NULL)
        return E_POINTER;
    *pClsID = m_clsid;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::GetState(DWORD dwMSecs, FILTER_STATE* State)
{
    (void)dwMSecs;
    if (State == NULL)
        return E_POINTER;
    *State = m_State;
    // The timeout goes unused: this base finishes its state changes before Stop, Pause or Run
    // returns, so there is no intermediate state to wait for.
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock)
{
    CAutoLock lock(m_pLock);
    // AddRef comes before Release: if the same clock is set again and this is its last reference,
    // the reverse order would destroy it.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock)
{
    if (pClock == NULL)
        return E_POINTER;
    // The lock keeps SetSyncSource from releasing the clock between the copy and the AddRef made
    // for the caller.
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock)
        m_pClock->AddRef();
    return NOERROR;
}

STDMETHODIMP CBaseFilter::Stop()
{
    CAutoLock lock(m_pLock);
    HRESULT hr = NOERROR;
    if (m_State != State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin == NULL)
                continue;
            // Every pin is deactivated even after a failure.
            if (pPin->IsConnected()) {
                HRESULT hrTmp = pPin->Inactive();
                if (FAILED(hrTmp) && SUCCEEDED(hr))
                    hr = hrTmp;
            }
        }
    }
    // The filter counts as stopped even when a pin failed.
    m_State = State_Stopped;
    return hr;
}

STDMETHODIMP CBaseFilter::Pause()
{
    CAutoLock lock(m_pLock);
    // Pins are activated only when coming from stopped. From running they are active already, so
    // just the state changes.
    if (m_State == State_Stopped) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin == NULL)
                continue;
            if (pPin->IsConnected()) {
                HRESULT hr = pPin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Pause takes m_pLock again on this thread, so the lock must allow nested entry. It is
        // virtual: a derived override runs here too, before a pin sees Run.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        int cPins = GetPinCount();
        for (int c = 0; c < cPins; c++) {
            CBasePin* pPin = GetPin(c);
            if (pPin == NULL)
                continue;
            if (pPin->IsConnected()) {
                HRESULT hr = pPin->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::StreamTime(CRefTime& rtStream)
{
    if (m_pClock == NULL)
        return VFW_E_NO_CLOCK;
    REFERENCE_TIME now = 0;
    HRESULT hr = m_pClock->GetTime(&now);
    if (FAILED(hr))
        return hr;
    // Times are in 100 ns units: with a start of 50000000 and a clock at 80000000 the stream time
    // is 30000000, or 3 seconds. Before the start time is reached the result is negative.
    rtStream = now - m_tStart.m_time;
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumPins(this, NULL);
    if (*ppEnum == NULL)
        return E_OUTOFMEMORY;
    return NOERROR;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin)
{
    if (ppPin == NULL || Id == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    int cPins = GetPinCount();
    for (int i = 0; i < cPins; i++) {
        CBasePin* pPin = GetPin(i);
        // A pin's name doubles as its id, matching what CBasePin::QueryId returns. The comparison
        // is case-sensitive, and the first match wins when names repeat.
        if (pPin != NULL && pPin->Name() != NULL && lstrcmpW(pPin->Name(), Id) == 0) {
            *ppPin = pPin;
            pPin->AddRef();
            return S_OK;
        }
    }
    *ppPin = NULL;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo)
{
    if (pInfo == NULL)
        return E_POINTER;
    if (m_pName != NULL) {
        lstrcpynW(pInfo->achName, m_pName, sizeof(pInfo->achName) / sizeof(WCHAR));
    } else {
        pInfo->achName[0] = 0;
    }
    // The caller gets the graph with a reference and must release it when it is not NULL.
    pInfo->pGraph = m_pGraph;
    if (m_pGraph)
        m_pGraph->AddRef();
    return NOERROR;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName)
{
    CAutoLock lock(m_pLock);
    // The graph holds the filter: neither the graph nor its sink is held back.
    m_pGraph = pGraph;
    if (m_pGraph) {
        // A lasting reference would form a cycle, graph to filter and back, and neither would be
        // freed. Joining with NULL clears both pointers.
        HRESULT hr = m_pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_pSink));
        if (FAILED(hr))
            m_pSink = NULL;
        else
            m_pSink->Release();
    } else {
        m_pSink = NULL;
    }

    delete[] m_pName;
    m_pName = NULL;
    if (pName) {
        size_t cch = static_cast<size_t>(lstrlenW(pName)) + 1;
        m_pName = new (std::nothrow) WCHAR[cch];
        if (m_pName == NULL)
            return E_OUTOFMEMORY;
        CopyMemory(m_pName, pName, cch * sizeof(WCHAR));
    }
    return NOERROR;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* pVendorInfo)
{
    (void)pVendorInfo;
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2)
{
    IMediaEventSink* pSink = m_pSink;
    if (pSink == NULL)
        return E_NOTIMPL;
    if (EventCode == EC_COMPLETE && EventParam2 == 0)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return pSink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt)
{
    if (m_pGraph == NULL)
        return E_NOINTERFACE;
    IFilterGraph2* pGraph2 = NULL;
    HRESULT hr = m_pGraph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(&pGraph2));
    // The fallback serves graphs without IFilterGraph2 and drops pmt, as Reconnect takes no type.
    // A failing ReconnectEx is returned and not retried.
    if (SUCCEEDED(hr)) {
        hr = pGraph2->ReconnectEx(pPin, pmt);
        pGraph2->Release();
        return hr;
    }
    return m_pGraph->Reconnect(pPin);
}

LONG CBaseFilter::GetPinVersion()
{
    return m_PinVersion;
}

void CBaseFilter::IncrementPinVersion()
{
    InterlockedIncrement(&m_PinVersion);
}

STDMETHODIMP CBaseFilter::Register()
{
    const AMOVIESETUP_FILTER* pSetup = GetSetupData();
    if (pSetup == NULL)
        return S_FALSE;
    IFilterMapper2* pFm2 = NULL;
    // The calling thread must have COM initialised, or this fails and nothing is registered.
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pFm2));
    if (FAILED(hr))
        return hr;
    hr = AMovieSetupRegisterFilter2(pSetup, pFm2, TRUE, NULL);
    pFm2->Release();
    return hr;
}

STDMETHODIMP CBaseFilter::Unregister()
{
    const AMOVIESETUP_FILTER* pSetup = GetSetupData();
    if (pSetup == NULL)
        return S_FALSE;
    IFilterMapper2* pFm2 = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pFm2));
    if (FAILED(hr))
        return hr;
    // FALSE stops after the removal step; a filter that was not registered still gives success.
    hr = AMovieSetupRegisterFilter2(pSetup, pFm2, FALSE, NULL);
    pFm2->Release();
    return hr;
}
