// The inner recording graphs: from the two dummy sources to a file, chosen by the profile's
// VideoType and AudioType and the stream flags.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Tapewell/RecordProfile.h"

#define INNER_VIDEO_SOURCE_NAME L"WMV Dummy Source(Video)"
#define INNER_AUDIO_SOURCE_NAME L"WMV Dummy Source(Audio)"
#define INNER_DUMMY_PIN_ID L"1"

enum InnerChain
{
    INNER_CHAIN_NONE,
    INNER_CHAIN_WMV,
    INNER_CHAIN_AVI,
    INNER_CHAIN_MPEG,
    INNER_CHAIN_WAV,
    INNER_CHAIN_DVAVI,
};

// The chain for (VideoType, AudioType, flags): Windows Media, AVI, MPEG, WAV, DV AVI in that
// order of tests; INNER_CHAIN_NONE when none fits.
InnerChain ChooseInnerChain(int nVideoType, int nAudioType, DWORD dwFlags);

struct InnerGraphContext
{
    IGraphBuilder* pGraph;
    IBaseFilter* pVideoSource;    // the video dummy source (NULL: missing)
    IBaseFilter* pAudioSource;    // the audio dummy source (NULL: missing)
    const RecordProfile* pProfile;
    int nMaxKeyFrameSpacing;      // seconds between WMV key frames (below 1: 10)
    IReferenceClock* pClock;      // the clock the inner graph runs on (NULL: none)
};

// Builds the chain into the graph (the filters added so far stay on failure). The result of
// the first failing step; E_FAIL when no chain fits.
HRESULT BuildInnerGraph(const InnerGraphContext& ctx, DWORD dwFlags);

// The builders, each the whole chain.
HRESULT BuildGraph2(const InnerGraphContext& ctx, DWORD dwFlags);
HRESULT BuildAVIGraph(const InnerGraphContext& ctx, DWORD dwFlags);
HRESULT BuildWAVGraph(const InnerGraphContext& ctx, DWORD dwFlags);
HRESULT BuildMPEGGraph(const InnerGraphContext& ctx, DWORD dwFlags);
HRESULT BuildDVAVIGraph(const InnerGraphContext& ctx, DWORD dwFlags);
