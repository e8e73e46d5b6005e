// The virtual camera's sample clock: the camera's sample times rebased onto the outer graph's
// stream time. The camera thread rebases each frame; the filter's state changes give it the
// outer graph's run clock and ask for a new base. Its lock guards all it holds and is a leaf:
// nothing else is taken under it.
#pragma once
#include <windows.h>
#include <strmif.h>

#include "Platform/Com/ComPtr.h"
#include "Platform/Com/CritSec.h"

// What the filter's settings make of a rebase.
struct SampleTiming
{
    REFERENCE_TIME frameDuration;   // the output frame duration
    int leftShiftFrames;            // frames the base moves back
    int skipFrames;                 // frames dropped at the start of a run
    BOOL imMode;
    BOOL syncWithOuterClock;        // the device's parameter
};

class CSampleClock
{
public:
    CSampleClock() = default;
    CSampleClock(const CSampleClock&) = delete;
    CSampleClock& operator=(const CSampleClock&) = delete;

    // The next frame takes a new base.
    void NewBase();
    // The outer graph runs on clock from start (NULL: it stopped); the next frame takes a new
    // base.
    void SetRunClock(IReferenceClock* clock, REFERENCE_TIME start);
    // Rebases a frame's times (ZVFR_NO_TIME stays as it is); TRUE when the frame is dropped,
    // being one of the skipped frames at the start.
    BOOL Rebase(const SampleTiming& timing, REFERENCE_TIME* start, REFERENCE_TIME* stop);

private:
    // The outer graph's stream time while it runs on a clock.
    BOOL __OuterStreamTime(REFERENCE_TIME* now);

    CCritSec m_csSampleTime;
    REFERENCE_TIME m_rtSampleTimeBase = -1;
    CComPtr<IReferenceClock> m_pRunClock;   // the outer graph's clock while it runs
    REFERENCE_TIME m_rtRunStart = 0;        // the outer graph's start time of that run
};
