/*
 * Decides for each arriving sample whether it is dropped or handed on, and with which times. Begin
 * is asked first: single-stream and time-lapse recordings get their final answer there, while a
 * two-stream recording that has reached its common start gets REG_CONTINUE and needs Finish for
 * its times. Both calls work on one set of timing fields under m_cs, which ResetTiming clears
 * before a new recording. The lock is not held between the two calls, so the other stream can move
 * the audio marks in between.
 */
#include "Tapewell/SampleRegulator.h"

#include "Tapewell/ITapewell.h"

CSampleRegulator::CSampleRegulator()
{
    ResetTiming();
}

void CSampleRegulator::ResetTiming()
{
    CAutoLock lock(&m_cs);
    m_tFirstStart = REG_UNSET;
    m_tNextStart = REG_UNSET;
    m_llFrameCount = 0;
    // While this is unset the time-lapse branch of Begin takes nothing; the first timed video
    // sample gives it a value.
    m_tLastSent = REG_UNSET;
    m_bVideoStarted = FALSE;
    m_bAudioStarted = FALSE;
    m_tBasePTS = REG_UNSET;
    m_tVideoMark = REG_UNSET;
    m_tLastAudEnd = REG_UNSET;
    m_tVidFrameDur = 0;
    m_tAudFrameDur = 0;
    m_tMediaBase[0] = m_tMediaBase[1] = REG_UNSET;
    m_tPrevAviStart = REG_UNSET;
    m_tLastOutStart[0] = m_tLastOutStart[1] = REG_UNSET;
}

LONGLONG CSampleRegulator::BasePTS()
{
    CAutoLock lock(&m_cs);
    return m_tBasePTS;
}

LONGLONG CSampleRegulator::FirstStart()
{
    CAutoLock lock(&m_cs);
    return m_tFirstStart;
}

LONGLONG CSampleRegulator::FrameIndex(REFERENCE_TIME tRelative, LONGLONG llFrameTime)
{
    if (llFrameTime <= 0)
        llFrameTime = REG_DEFAULT_FRAME_TIME;
    // floor((t + T/2) / T), also for negative t.
    const LONGLONG num = tRelative * 2 + llFrameTime;
    // Doubling both sides keeps the half in whole numbers. With T = 333333, t = 500000 gives
    // 1333333 / 666666 = 2, and t = 100000 gives 533333 / 666666 = 0.
    const LONGLONG den = llFrameTime * 2;
    LONGLONG q = num / den;
    // Integer division cuts toward zero, so a negative result with a remainder has to go one
    // lower: t = -200000 gives -66667 / 666666 = 0, corrected to -1.
    if ((num % den) != 0 && num < 0)
        q -= 1;
    return q;
}

void CSampleRegulator::__Relative(int nPin, const RegSample& s, RegOutput* pOut)
{
    // Runs under the caller's m_cs and needs m_tFirstStart to be set. Media times count from the
    // stream's own base, not from the common start, and stay untouched in pOut when there is no
    // base.
    pOut->tStart = s.tStart - m_tFirstStart;
    pOut->tStop = s.tStop - m_tFirstStart;
    pOut->bHasMediaTime = s.bHasMediaTime && m_tMediaBase[nPin] != REG_UNSET;
    if (pOut->bHasMediaTime) {
        pOut->mStart = s.mStart - m_tMediaBase[nPin];
        pOut->mStop = s.mStop - m_tMediaBase[nPin];
    }
}

RegAction CSampleRegulator::Begin(int nPin, const RegSample& s, const RegContext& c, RegOutput* pOut)
{
    pOut->tStart = pOut->tStop = 0;
    pOut->bHasMediaTime = FALSE;
    pOut->mStart = pOut->mStop = 0;
    pOut->pszReason = NULL;

    const BOOL bNoAudio = (c.dwRecFlags & TPWD_RECFLAG_NO_AUDIO) != 0;
    const BOOL bNoVideo = (c.dwRecFlags & TPWD_RECFLAG_NO_VIDEO) != 0;
    const BOOL bBoth = c.dwPolicy == TPWD_SEND && !bNoAudio && !bNoVideo;

    CAutoLock lock(&m_cs);

    // A common start for the recordings that do not align two streams, taken from a stream
    // that is recorded.
    const BOOL bRecorded = nPin == REG_PIN_VIDEO ? !bNoVideo : (!bNoAudio && c.dwPolicy == TPWD_SEND);
    if (!bBoth && bRecorded && s.bHasTime && m_tFirstStart == REG_UNSET) {
        m_tFirstStart = s.tStart;
        m_tNextStart = 0;
        m_llFrameCount = 0;
        // Placed one interval back so that this very sample passes the interval test below: a
        // start of 50000000 with an interval of 30000000 stores 20000000, and the difference is
        // exactly the interval.
        m_tLastSent = s.tStart - c.llInterval;
    }
    if (!bBoth && bRecorded && s.bHasTime && m_tMediaBase[nPin] == REG_UNSET && s.bHasMediaTime)
        m_tMediaBase[nPin] = s.mStart;

    if (c.dwPolicy == TPWD_SEND) {
        if (bBoth) {
            if (!s.bHasTime) {
                pOut->pszReason = L"no time";
                return REG_DROP;
            }
            return __BothStreams(nPin, s, c, pOut);
        }
        if (bNoVideo && !bNoAudio) {
            if (nPin != REG_PIN_AUDIO || m_tFirstStart == REG_UNSET || !s.bHasTime) {
                pOut->pszReason = L"stream off";
                return REG_DROP;
            }
            __Relative(nPin, s, pOut);
            // Audio may repeat a start but not go below it; the video branch below refuses an
            // equal start as well.
            if (m_tLastOutStart[nPin] != REG_UNSET && pOut->tStart < m_tLastOutStart[nPin]) {
                pOut->pszReason = L"time goes back";
                return REG_DROP;
            }
            m_tLastOutStart[nPin] = pOut->tStart;
            return REG_TRANSFER;
        }
        if (bNoAudio && !bNoVideo) {
            if (nPin != REG_PIN_VIDEO || m_tFirstStart == REG_UNSET || !s.bHasTime) {
                pOut->pszReason = L"stream off";
                return REG_DROP;
            }
            // The media time is a frame number from the rounded start, so a lost frame leaves a
            // gap: starts of 0, 333333 and 1000000 give 0, 1 and 3. The start itself is not moved
            // to the grid.
            const LONGLONG n = FrameIndex(s.tStart - m_tFirstStart, c.llFrameTime);
            pOut->tStart = s.tStart - m_tFirstStart;
            pOut->tStop = s.tStop - m_tFirstStart;
            pOut->bHasMediaTime = TRUE;
            pOut->mStart = n;
            pOut->mStop = n + 1;
            if (m_tLastOutStart[nPin] != REG_UNSET && pOut->tStart <= m_tLastOutStart[nPin]) {
                pOut->pszReason = L"time goes back";
                return REG_DROP;
            }
            m_tLastOutStart[nPin] = pOut->tStart;
            return REG_TRANSFER;
        }
        pOut->pszReason = L"no stream";
        return REG_DROP;
    }

    if (c.dwPolicy == TPWD_INTERVAL_SEND) {
        if (nPin != REG_PIN_VIDEO || !s.bHasTime || m_tLastSent == REG_UNSET) {
            pOut->pszReason = L"not taken";
            return REG_DROP;
        }
        if (s.tStart - m_tLastSent < c.llInterval) {
            pOut->pszReason = L"inside the interval";
            return REG_DROP;
        }
        // The next interval counts from the frame really taken. With frames 333333 apart and an
        // interval of 30000000, frame 90 at 29999970 is still too early and frame 91 at 30333303
        // is taken.
        m_tLastSent = s.tStart;
        if (m_tNextStart == REG_UNSET) {
            pOut->pszReason = L"no synthesized start";
            return REG_DROP;
        }
        const LONGLONG llFrame = c.llFrameTime > 0 ? c.llFrameTime : REG_DEFAULT_FRAME_TIME;
        // Taken frames are laid end to end whatever time passed between them: the third one starts
        // at 666666 with media time 2 to 3.
        pOut->tStart = m_tNextStart;
        pOut->tStop = m_tNextStart + llFrame;
        pOut->bHasMediaTime = TRUE;
        pOut->mStart = m_llFrameCount;
        pOut->mStop = m_llFrameCount + 1;
        m_tNextStart += llFrame;
        m_llFrameCount += 1;
        return REG_TRANSFER;
    }

    pOut->pszReason = L"blocked";
    return REG_DROP;
}

RegAction CSampleRegulator::__BothStreams(int nPin, const RegSample& s, const RegContext& c, RegOutput* pOut)
{
    // The first sample of each stream.
    if (nPin == REG_PIN_VIDEO && !m_bVideoStarted) {
        // Begin holds m_cs here. For audio, m_tLastAudEnd first holds the start of the sample;
        // __AfterSample replaces it with the stop.
        m_bVideoStarted = TRUE;
        m_tVideoMark = s.tStart;
        m_tVidFrameDur = s.tStop - s.tStart;
    } else if (nPin == REG_PIN_AUDIO && !m_bAudioStarted) {
        m_bAudioStarted = TRUE;
        m_tLastAudEnd = s.tStart;
        m_tAudFrameDur = s.tStop - s.tStart;
    }

    // The common start, once both streams have begun.
    if (m_tBasePTS == REG_UNSET && m_bVideoStarted && m_bAudioStarted) {
        // Example with video first: a video mark of 333333 and a first audio sample from 0 to
        // 1000000 give 0 + 1000000 - 100000 = 900000. With audio first, ended at 1000000, and
        // video starting at 800000, the other branch gives 1000000.
        if (m_tVideoMark >= m_tLastAudEnd)
            m_tBasePTS = m_tLastAudEnd + m_tAudFrameDur - REG_VIDEO_LEAD_BACKOFF;
        else
            m_tBasePTS = m_tLastAudEnd;
    }

    if (m_tBasePTS == REG_UNSET) {
        pOut->pszReason = L"no base time yet";
        __AfterSample(nPin, s);
        return REG_DROP;
    }
    if (s.tStart < m_tBasePTS) {
        pOut->pszReason = L"before the base time";
        // Dropped samples still move the audio end, or the estimate in IsVideoAheadOfAudio would
        // fall behind.
        __AfterSample(nPin, s);
        return REG_DROP;
    }
    // Times count from the common start, so that a stream whose times lag the other's (audio
    // captured in blocks) gets no start before zero. AVI video counts its frame grid from its
    // first frame.
    if (m_tFirstStart == REG_UNSET)
        m_tFirstStart = c.nVideoType == 2 ? s.tStart : m_tBasePTS;
    if (m_tMediaBase[nPin] == REG_UNSET && s.bHasMediaTime)
        m_tMediaBase[nPin] = s.mStart;
    return REG_CONTINUE;
}

BOOL CSampleRegulator::IsVideoAheadOfAudio(REFERENCE_TIME tStart, REFERENCE_TIME* pNextAudioEnd)
{
    CAutoLock lock(&m_cs);
    // Assumes the next audio sample lasts as long as the last one: an end of 1000000 and a
    // duration of 500000 give 1500000.
    const LONGLONG tNext = m_tLastAudEnd + m_tAudFrameDur;
    if (pNextAudioEnd != NULL)
        *pNextAudioEnd = tNext;
    return tStart > tNext;
}

RegAction CSampleRegulator::Finish(int nPin, const RegSample& s, const RegContext& c, RegOutput* pOut)
{
    CAutoLock lock(&m_cs);
    pOut->pszReason = NULL;
    if (m_tFirstStart == REG_UNSET) {
        pOut->pszReason = L"no first start";
        return REG_DROP;
    }
    if (nPin == REG_PIN_VIDEO && c.nVideoType == 2) {
        const LONGLONG llFrame = c.llFrameTime > 0 ? c.llFrameTime : REG_DEFAULT_FRAME_TIME;
        const LONGLONG n = FrameIndex(s.tStart - m_tFirstStart, llFrame);
        // With 333333 per frame, a start of 340000 lands on slot 1 and becomes 333333; a following
        // 480000 also rounds to slot 1 and is dropped below.
        const LONGLONG tRegulated = n * llFrame;
        // A frame on a grid slot already taken (or an earlier one) would repeat a time.
        if (m_tPrevAviStart != REG_UNSET && tRegulated <= m_tPrevAviStart) {
            pOut->pszReason = L"grid slot taken";
            return REG_DROP;
        }
        m_tPrevAviStart = tRegulated;
        pOut->tStart = tRegulated;
        pOut->tStop = tRegulated + (s.tStop - s.tStart);
        pOut->bHasMediaTime = TRUE;
        pOut->mStart = n;
        pOut->mStop = n + 1;
        __AfterSample(nPin, s);
        return REG_TRANSFER;
    }

    __Relative(nPin, s, pOut);
    // Never hand on a start earlier than the one before on this stream.
    if (m_tLastOutStart[nPin] != REG_UNSET
        && (nPin == REG_PIN_VIDEO ? pOut->tStart <= m_tLastOutStart[nPin] : pOut->tStart < m_tLastOutStart[nPin])) {
        pOut->pszReason = L"time goes back";
        __AfterSample(nPin, s);
        return REG_DROP;
    }
    m_tLastOutStart[nPin] = pOut->tStart;
    __AfterSample(nPin, s);
    return REG_TRANSFER;
}

void CSampleRegulator::__AfterSample(int nPin, const RegSample& s)
{
    if (nPin == REG_PIN_AUDIO) {
        m_tLastAudEnd = s.tStop;
        m_tAudFrameDur = s.tStop - s.tStart;
    } else if (m_tBasePTS == REG_UNSET) {
        // The video mark matters only for choosing the common start, so it stands still once that
        // is known.
        m_tVideoMark = s.tStop;
    }
}
