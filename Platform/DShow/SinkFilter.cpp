/*
 * Tracks whether the filter is running so that EC_COMPLETE is sent at once or held until Run.
 * State changes take m_csFilter and then m_csEos, while ReportEndOfStream needs only m_csEos and
 * does not wait for a state change in progress.
 */
#include "Platform/DShow/SinkFilter.h"

#include <dshow.h>

CSinkFilter::CSinkFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid), m_bEosPending(false), m_bRunning(false)
{
}

STDMETHODIMP CSinkFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CSinkFilter::Pause()
{
    CAutoLock lock(&m_csFilter);
    {
        CAutoLock eos(&m_csEos);
        m_bRunning = false;
        // An end of stream left from before the stop must not complete the new session; one held
        // during a pause is kept.
        if (m_State == State_Stopped) m_bEosPending = false;
    }
    if (m_State == State_Stopped) {
        HRESULT hr = PrepareToStream();
        if (FAILED(hr)) return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CSinkFilter::Run(REFERENCE_TIME tStart)
{
    CAutoLock lock(&m_csFilter);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (SUCCEEDED(hr)) {
        // Setting the flag and testing for a held end of stream in one lock hold means a
        // simultaneous ReportEndOfStream is either picked up here or notifies by itself, never
        // both.
        CAutoLock eos(&m_csEos);
        m_bRunning = true;
        if (m_bEosPending) {
            m_bEosPending = false;
            NotifyEvent(EC_COMPLETE, S_OK, 0);
        }
    }
    return hr;
}

STDMETHODIMP CSinkFilter::Stop()
{
    CAutoLock lock(&m_csFilter);
    {
        CAutoLock eos(&m_csEos);
        m_bEosPending = false;
        m_bRunning = false;
    }
    return CBaseFilter::Stop();
}

void CSinkFilter::ReportEndOfStream()
{
    CAutoLock eos(&m_csEos);
    if (m_bRunning) NotifyEvent(EC_COMPLETE, S_OK, 0);
    else m_bEosPending = true;
}
