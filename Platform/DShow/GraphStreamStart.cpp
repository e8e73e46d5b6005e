/*
 * Runs a filter graph at a start time chosen here and lets a paused graph go on from its recorded
 * stream time. BeforePause has to come while the graph still runs, as it turns the current clock
 * time into a stream time; the next Run takes that value and clears it. Both get the time from
 * ClockTime and use -1 for unknown.
 */
#include "Platform/DShow/GraphStreamStart.h"

#include <control.h>

#include "Platform/Com/ComPtr.h"

namespace {

// The lead a graph's filters get to go from paused to running.
const REFERENCE_TIME kStartLead = 20 * 10000;

} // namespace

REFERENCE_TIME CGraphStreamStart::ClockTime(IFilterGraph* pGraph)
{
    CComPtr<IMediaFilter> pFilter;
    CComPtr<IReferenceClock> pClock;
    REFERENCE_TIME now = 0;
    if (pGraph == NULL || FAILED(pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pFilter))) ||
        FAILED(pFilter->GetSyncSource(&pClock)) || !pClock || FAILED(pClock->GetTime(&now)))
        return -1;
    return now;
}

void CGraphStreamStart::BeforePause(IFilterGraph* pGraph)
{
    CComPtr<IMediaControl> pControl;
    OAFilterState state = State_Stopped;
    if (pGraph == NULL || FAILED(pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl))) ||
        FAILED(pControl->GetState(0, &state)) || state != State_Running)
        return;
    const REFERENCE_TIME now = ClockTime(pGraph);
    m_rtPausedAt = now >= 0 && m_rtStart >= 0 ? now - m_rtStart : -1;
}

HRESULT CGraphStreamStart::Run(IFilterGraph* pGraph, DWORD waitMs)
{
    CComPtr<IMediaControl> pControl;
    CComPtr<IMediaFilter> pFilter;
    if (pGraph == NULL || FAILED(pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl))) ||
        FAILED(pGraph->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&pFilter))))
        return E_FAIL;
    OAFilterState state = State_Stopped;
    pControl->GetState(0, &state);
    if (state == State_Running)
        return S_OK;
    REFERENCE_TIME elapsed = 0;
    // A pause that BeforePause did not record leaves elapsed at 0, so the stream time starts over.
    if (state == State_Paused && m_rtPausedAt >= 0)
        elapsed = m_rtPausedAt;
    if (state == State_Stopped)
    {
        HRESULT hr = pControl->Pause();
        if (FAILED(hr))
            return hr;
        // Gives filters that cue time to do so; a live source cannot cue.
        if (hr == S_FALSE)
            pControl->GetState(waitMs, &state);
    }
    // Cleared before the attempt: a failed or clockless run then leaves the start unknown, and
    // BeforePause records -1, not a stale position.
    m_rtStart = -1;
    m_rtPausedAt = -1;
    HRESULT hr;
    const REFERENCE_TIME now = ClockTime(pGraph);
    if (now < 0)
    {
        hr = pControl->Run();
    }
    else
    {
        // Stream time is clock time minus start. In 100 ns units, a stream paused at 30,000,000 (3
        // s) and run at clock 100,000,000 gets start 70,200,000, so it reads 3 s again at clock
        // 100,200,000, 20 ms later.
        const REFERENCE_TIME start = now + kStartLead - elapsed;
        hr = pFilter->Run(start);
        if (SUCCEEDED(hr))
            m_rtStart = start;
    }
    if (hr != S_FALSE)
        return hr;
    state = State_Stopped;
    HRESULT stateHr = pControl->GetState(waitMs, &state);
    if (FAILED(stateHr))
        return stateHr;
    return state == State_Running ? stateHr : E_FAIL;
}
