// Builds a Windows Media profile from stream descriptors.
#pragma once

#include <windows.h>
#include <mmreg.h>

#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"

// Audio stream descriptor.
struct WMAudioStreamDesc
{
    DWORD dwBitrate;     // bits per second
    DWORD dwFormatTag;   // WAVE_FORMAT_ tag (0x161: Windows Media Audio)
    DWORD dwSampleRate;  // samples per second
    DWORD dwChannels;
};

// Video stream descriptor.
struct WMVideoStreamDesc
{
    DWORD dwFourCC;
    DWORD dwBitrate;     // bits per second
    DWORD dwHeight;
    DWORD dwWidth;
    DWORD dwFPS;         // frames per second
    DWORD dwQuality;     // 0 to 100
    DWORD dwSecPerKey;   // seconds between key frames
};

const HRESULT WM_E_NO_AUDIO_CODEC_FORMAT = static_cast<HRESULT>(0xC00D0BC2);
const HRESULT WM_E_NO_VIDEO_CODEC_FORMAT = static_cast<HRESULT>(0xC00D0BC4);
const WORD WM_MAX_VIDEO_STREAMS = 63;

// Index of the codec format to use for the audio stream among pFormats (-1: none). A format
// is a candidate when tag, rate and channels equal the descriptor's and its bit rate
// (nAvgBytesPerSec x 8) lies within 249 bits per second of the one asked. With video the
// candidate with the smallest nBlockAlign wins, without video the largest; a later equal one
// replaces an earlier one.
int SelectAudioFormat(const WAVEFORMATEX* const* pFormats, int cFormats, const WMAudioStreamDesc& desc,
                      BOOL bHasVideo);

// A new profile "Custom Profile" (WMT_VER_7_0): audio as stream 1 (unless pAudio is NULL),
// video i as stream i + 2, a bit-rate mutual exclusion over the video streams when there is
// more than one, a script stream after them when pScriptBitrate is given.
// E_INVALIDARG: NULL out, more than 63 videos, videos without descriptors, a video with a
// frame rate of 0. The profile goes to *ppProfile; on failure nothing is returned.
HRESULT CreateCustomProfile(const WMAudioStreamDesc* pAudio, const DWORD* pScriptBitrate, WORD wVideoCount,
                            const WMVideoStreamDesc* pVideos, IWMProfile** ppProfile);

// The parts of CreateCustomProfile, over an existing manager and profile.
HRESULT AddAudioStream(IWMProfileManager* pManager, IWMProfile* pProfile, const WMAudioStreamDesc& desc,
                       BOOL bHasVideo);
HRESULT AddVideoStream(IWMProfileManager* pManager, IWMProfile* pProfile, WORD wStreamNumber,
                       const WMVideoStreamDesc& desc);
HRESULT AddBitrateMutualExclusion(IWMProfile* pProfile, WORD wVideoCount);
HRESULT AddScriptStream(IWMProfile* pProfile, WORD wStreamNumber, DWORD dwBitrate);
HRESULT SetupStreamConfig(IWMStreamConfig* pConfig, WORD wStreamNumber, LPCWSTR pszName, LPCWSTR pszConnection,
                          DWORD dwBitrate, WM_MEDIA_TYPE* pmt);
