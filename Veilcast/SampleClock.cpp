#include "Veilcast/SampleClock.h"

#include "Outside/FrameRenderer/IFrameRendererControl.h"

void CSampleClock::NewBase()
{
    CAutoLock lock(&m_csSampleTime);
    m_rtSampleTimeBase = -1;
}

void CSampleClock::SetRunClock(IReferenceClock* clock, REFERENCE_TIME start)
{
    CAutoLock lock(&m_csSampleTime);
    m_pRunClock = clock;
    m_rtRunStart = start;
    // The first frame of each run takes a new base.
    m_rtSampleTimeBase = -1;
}

BOOL CSampleClock::Rebase(const SampleTiming& timing, REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    const REFERENCE_TIME none = ZVFR_NO_TIME;
    const REFERENCE_TIME d = timing.frameDuration;
    CAutoLock lock(&m_csSampleTime);
    if (m_rtSampleTimeBase == -1) {
        if (*start == none)
            return FALSE;
        REFERENCE_TIME base = timing.leftShiftFrames * d;
        if (!timing.imMode && !timing.syncWithOuterClock)
            base += *start;
        // While the outer graph runs, the first frame after each run takes the outer stream
        // time of its arrival, so that a pause of the outer graph shifts no frame into the future.
        REFERENCE_TIME outerNow = 0;
        if (__OuterStreamTime(&outerNow))
            base = *start - outerNow + timing.leftShiftFrames * d;
        m_rtSampleTimeBase = base;
    }
    REFERENCE_TIME base = m_rtSampleTimeBase;
    if (*start == none) {
        if (*stop != none)
            *stop -= base;
        return FALSE;
    }
    *start -= base;
    if (!timing.imMode && timing.syncWithOuterClock) {
        if (*stop != none)
            *stop -= base;
        return FALSE;
    }
    if (*start < static_cast<REFERENCE_TIME>(timing.skipFrames) * d)
        return TRUE;
    if (*stop != none)
        *stop -= base;
    return FALSE;
}

BOOL CSampleClock::__OuterStreamTime(REFERENCE_TIME* now)
{
    // Under the clock's lock on the camera thread: the filter lock is not taken there (Stop
    // holds it while it waits for that thread).
    if (m_pRunClock == NULL)
        return FALSE;
    REFERENCE_TIME clock = 0;
    if (FAILED(m_pRunClock->GetTime(&clock)))
        return FALSE;
    *now = clock - m_rtRunStart;
    return TRUE;
}
