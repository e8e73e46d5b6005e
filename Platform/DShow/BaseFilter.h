// Base of a DirectShow filter: IBaseFilter (with IMediaFilter, IPersist) and IAMovieSetup.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include "Platform/Com/ComBase.h"
#include "Platform/DShow/RefTime.h"

class CBasePin;

class AM_NOVTABLE CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup
{
    friend class CBasePin;

public:
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    CBaseFilter(LPCSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(LPCSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN

    // IBaseFilter, IMediaFilter, IPersist and IAMovieSetup.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter
    // Stop: Inactive on every connected pin (all are called; the first failure is returned).
    STDMETHODIMP Stop() override;
    // Pause: from stopped, Active on every connected pin (the first failure stops and is returned).
    STDMETHODIMP Pause() override;
    // Run: records tStart; from stopped pauses first; Run(tStart) on every connected pin.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup: registers GetSetupData() in the legacy filter category.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    // Current stream time: clock time minus m_tStart. VFW_E_NO_CLOCK without a clock.
    virtual HRESULT StreamTime(CRefTime& rtStream);

    BOOL IsActive()
    {
        CAutoLock lock(m_pLock);
        return m_State == State_Paused || m_State == State_Running;
    }
    BOOL IsStopped() { return m_State == State_Stopped; }

    // Sends an event to the graph's IMediaEventSink (EC_COMPLETE gets this filter as param 2
    // when EventParam2 is 0). E_NOTIMPL when the filter is not in a graph with a sink.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);

    IFilterGraph* GetFilterGraph() { return m_pGraph; }

    // Asks the graph to reconnect pPin (IFilterGraph2::ReconnectEx with pmt, or Reconnect).
    HRESULT ReconnectPin(IPin* pPin, const AM_MEDIA_TYPE* pmt);

    // Changes whenever the set of pins changes; enumerators compare it.
    virtual LONG GetPinVersion();
    void IncrementPinVersion();

    virtual int GetPinCount() = 0;
    // The n-th pin without a reference; NULL when n is out of range.
    virtual CBasePin* GetPin(int n) = 0;

    // The filter's registration data; NULL: none.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return NULL; }

protected:
    FILTER_STATE m_State;
    IReferenceClock* m_pClock;   // Held with a reference; NULL: no clock.
    CRefTime m_tStart;           // Stream time offset of the last Run.
    CLSID m_clsid;
    CCritSec* m_pLock;           // The filter's lock (given by the derived class).
    WCHAR* m_pName;              // Name given by JoinFilterGraph (owned copy).
    IFilterGraph* m_pGraph;      // Not held (the graph holds the filter).
    IMediaEventSink* m_pSink;    // Not held; queried from the graph.
    LONG m_PinVersion;
};
