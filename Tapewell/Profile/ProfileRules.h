// Copying and checking of a RecordProfile.
#pragma once

#include <windows.h>

#include "Tapewell/Profile/ProfileLog.h"
#include "Tapewell/RecordProfile.h"

// Copies src into dst: the path, VideoType, AudioType, width and height always; then the
// variant of src's VideoType (Windows Media also for audio-only WMA, VideoType 0 with
// AudioType 1); the DVINFO of a DV profile only when its presence byte is set. Fields not
// copied keep dst's values. Each copied field is logged as "<pszWho> <field> = <value>".
void CopyRecordProfile(RecordProfile* pDst, const RecordProfile* pSrc, PFN_PROFILE_LOG pfnLog, LPCWSTR pszWho);

// Limits of the values a recording accepts.
const int RP_MIN_DIMENSION = 16;
const int RP_MAX_DIMENSION = 4096;
const DWORD RP_MAX_FRAME_RATE = 240;
const DWORD RP_MAX_VIDEO_BITRATE = 100000000;
const DWORD RP_MAX_AUDIO_BITRATE = 3072000;
const DWORD RP_MIN_SAMPLE_RATE = 8000;
const DWORD RP_MAX_SAMPLE_RATE = 192000;
const DWORD RP_MAX_CHANNELS = 8;

// S_OK when the fields that the chain chosen for the profile and the stream flags reads
// make sense (sizes, frame rates, bit rates, sample rates, channel counts, a terminated
// path); E_INVALIDARG otherwise. Flags: 2 no audio, 8 no video.
HRESULT CheckRecordProfile(const RecordProfile* pProfile, DWORD dwRecFlags);

// A zero-terminated copy of the output path is present and non-empty.
BOOL HasOutputPath(const RecordProfile* pProfile);
