// Runs a live graph with its stream starting a short lead from now, instead of
// after the graph manager's own lead (200 ms under Wine), so that a camera's
// first frames come at once; a paused graph goes on from the stream time it
// paused at.
#pragma once

#include <windows.h>
#include <strmif.h>

class CGraphStreamStart
{
public:
    CGraphStreamStart() : m_rtStart(-1), m_rtPausedAt(-1) {}

    // Runs the graph: a stopped one is paused first and its stream starts at 0,
    // a paused one that this object ran goes on where it paused. A graph
    // without a clock runs through IMediaControl::Run. After S_FALSE waits up to
    // waitMs for the running state, else E_FAIL.
    HRESULT Run(IFilterGraph* pGraph, DWORD waitMs);
    // Call before pausing a running graph: keeps the stream time it pauses at.
    void BeforePause(IFilterGraph* pGraph);

    // The time of the graph's clock; -1 without one.
    static REFERENCE_TIME ClockTime(IFilterGraph* pGraph);

private:
    REFERENCE_TIME m_rtStart;    // the clock time the stream started at; -1 unknown
    REFERENCE_TIME m_rtPausedAt; // the stream time at the last pause; -1 none
};
