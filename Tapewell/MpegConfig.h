// Settings handed to the maker's MPEG chain (encoder, audio encoder, multiplexer) and the DV
// encoder from a recording profile.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Tapewell/OutsideInterfaces/AudioEncoder.h"
#include "Tapewell/OutsideInterfaces/MpegMuxer.h"
#include "Tapewell/OutsideInterfaces/MpegVideoEncoder.h"
#include "Tapewell/RecordProfile.h"

// Bits per second of a one-bit audio bit-rate code (bit 0: 32000 ... bit 29: 4608000); 0 for
// any other value.
int AudioBitrateFromCode(int nCode);

// The encoder's codec type for a VideoType; E_FAIL for types without one.
HRESULT MpegCodecType(int nVideoType, int* pnCodecType);

// The multiplexer's stream and system types for a VideoType; E_UNEXPECTED for types without.
HRESULT MpegMuxerTypes(int nVideoType, BYTE* pStreamType, BYTE* pSystemType);

// The audio encoder's record for a profile.
void BuildAudioEncConfig(const RecordProfile& profile, ZVAudEncConfig* pConfig);

// The capability the audio encoder must have for AudioType (0: none needed); S_OK when caps
// has it, E_ACCESSDENIED otherwise.
HRESULT CheckAudioEncoderCaps(int nAudioType, DWORD dwCaps);

// Callbacks for the log of a failing configuration step ("pIZVSetting->SetParamValue, ...").
typedef void (*PFN_CONFIG_LOG)(LPCWSTR pszStep, HRESULT hr);

HRESULT ConfigMPEGVideoEncoder(IZVSetting* pSetting, const RecordProfile& profile, PFN_CONFIG_LOG pfnLog);
HRESULT ConfigAudioEncoder(IZVAudEnc* pAudEnc, const RecordProfile& profile);
// pMuxer: the multiplexer filter (its IMpgMuxer, rate-control and maximum-rate interfaces).
HRESULT ConfigMpgMuxer(IUnknown* pMuxer, const RecordProfile& profile);
