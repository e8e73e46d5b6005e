// Decides, sample by sample, what reaches the inner graph and with which times: a common
// start for both streams, the frame grid of AVI video, time-lapse re-timing.
// Thread-safe: the two input pins call it from their streaming threads.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/Com/CritSec.h"

const int REG_PIN_VIDEO = 0;
const int REG_PIN_AUDIO = 1;
const LONGLONG REG_UNSET = -1;
// Frame duration used when a video type gives none (30 frames per second).
const LONGLONG REG_DEFAULT_FRAME_TIME = 333333;
// How far before the end of the first audio sample the common start lies when video leads.
const LONGLONG REG_VIDEO_LEAD_BACKOFF = 100000;

// One arriving sample.
struct RegSample
{
    BOOL bHasTime;
    REFERENCE_TIME tStart, tStop;
    BOOL bHasMediaTime;
    LONGLONG mStart, mStop;
};

// The filter's settings that the decision reads.
struct RegContext
{
    DWORD dwPolicy;          // TPWD_ policy
    DWORD dwRecFlags;        // 2 no audio, 8 no video
    int nVideoType;          // the profile's VideoType
    LONGLONG llInterval;     // time-lapse interval, 100 ns
    LONGLONG llFrameTime;    // AvgTimePerFrame of the video stream (> 0)
};

enum RegAction
{
    REG_DROP,      // the sample goes nowhere
    REG_TRANSFER,  // the sample goes on with the times in RegOutput
    REG_CONTINUE,  // both-stream recording: the caller may delay video, then calls Finish
};

struct RegOutput
{
    REFERENCE_TIME tStart, tStop;
    BOOL bHasMediaTime;
    LONGLONG mStart, mStop;
    LPCWSTR pszReason;       // why a sample was dropped (for the log); NULL otherwise
};

class CSampleRegulator
{
public:
    CSampleRegulator();

    // The timing fields back to unset (a new start of delivery).
    void ResetTiming();

    // The first decision of a sample. REG_CONTINUE only for recordings of both streams.
    RegAction Begin(int nPin, const RegSample& s, const RegContext& c, RegOutput* pOut);
    // The rest of the decision after Begin answered REG_CONTINUE (and after any delay).
    RegAction Finish(int nPin, const RegSample& s, const RegContext& c, RegOutput* pOut);

    // For the video delay: TRUE when tStart lies after the end the next audio sample is
    // expected to have; *pNextAudioEnd receives that end.
    BOOL IsVideoAheadOfAudio(REFERENCE_TIME tStart, REFERENCE_TIME* pNextAudioEnd);

    // Rounded frame index of a time (halves up), relative to the first start.
    static LONGLONG FrameIndex(REFERENCE_TIME tRelative, LONGLONG llFrameTime);

    // State for tests and logs.
    LONGLONG BasePTS();
    LONGLONG FirstStart();

private:
    RegAction __BothStreams(int nPin, const RegSample& s, const RegContext& c, RegOutput* pOut);
    void __AfterSample(int nPin, const RegSample& s);
    void __Relative(int nPin, const RegSample& s, RegOutput* pOut);

    CCritSec m_cs;
    LONGLONG m_tFirstStart;
    LONGLONG m_tNextStart;        // time-lapse: next synthesized start
    LONGLONG m_llFrameCount;      // time-lapse: frames written
    LONGLONG m_tLastSent;         // time-lapse: start of the last frame taken
    BOOL m_bVideoStarted;
    BOOL m_bAudioStarted;
    LONGLONG m_tBasePTS;
    LONGLONG m_tVideoMark;
    LONGLONG m_tLastAudEnd;
    LONGLONG m_tVidFrameDur;
    LONGLONG m_tAudFrameDur;
    LONGLONG m_tMediaBase[2];
    LONGLONG m_tPrevAviStart;     // last regulated AVI start of this recording
    LONGLONG m_tLastOutStart[2];  // last start handed on per stream (times never go back)
};
