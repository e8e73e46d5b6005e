// The maker's audio encoder: one PCM audio input pin, one output pin with the elementary
// audio stream that the MPEG multiplexer takes on its "Audio In" pin.
#pragma once

#include <stddef.h>
#include <windows.h>
#include <objbase.h>

// Graph name used by the recording graph: "Norvane Audio Encoder".
DEFINE_GUID(CLSID_NorvaneAudioEncoder, 0xA1945C6F, 0x0492, 0x422C, 0x84, 0x10, 0xEA, 0xB9, 0x8B, 0xF2, 0xDD, 0xE7);

DEFINE_GUID(IID_IZVAudEnc, 0xADE9F361, 0xDCAD, 0x49B5, 0xB3, 0x62, 0xD0, 0x6A, 0xF2, 0x78, 0xFE, 0x71);

// Type codes of ZVAudEncConfig::dwType.
enum
{
    ZVAE_TYPE_AC3 = 1,      // Dolby Digital
    ZVAE_TYPE_MPEG1 = 2,    // MPEG 1 audio (layer in dwLayer)
    ZVAE_TYPE_LPCM = 4,     // linear PCM
    ZVAE_TYPE_AAC = 32,
    ZVAE_TYPE_PSPAAC = 64,
    ZVAE_TYPE_BDLPCM = 256,
};

// Capability bits (low byte) of GetCapabilities.
enum
{
    ZVAE_CAP_AC3 = 0x01,
    ZVAE_CAP_AAC = 0x20,
    ZVAE_CAP_PSPAAC = 0x40,
    ZVAE_CAP_AC3_EX = 0x80,
};

// Flag bits of ZVAudEncConfig::dwFlags.
enum
{
    ZVAE_FLAG_COPYRIGHT = 1,
    ZVAE_FLAG_CRC = 2,
    ZVAE_FLAG_ORIGINAL = 4,
};

// The configuration record of SetConfig: 14 DWORDs, little-endian; zero where not used.
struct ZVAudEncConfig
{
    DWORD dwType;             // ZVAE_TYPE_ code
    DWORD dwMode;             // channel mode code (the profile's nAMode)
    DWORD dwChannels;         // 1 or 2
    DWORD dwSampleRate;       // sample-rate code (the profile's nASampleRate)
    DWORD dwBitsPerSample;    // bits-per-sample code (the profile's nABitsPerSample)
    DWORD dwReserved1;
    LONGLONG llBitrate;       // bit-rate code, one bit set (the profile's nABitrate); low DWORD first
    DWORD dwLayer;            // MPEG audio layer (the profile's nALayer)
    DWORD dwFlags;            // ZVAE_FLAG_ bits
    DWORD dwSamplesPerFrame;  // 1536 for AC-3, 1152 otherwise
    DWORD dwReserved2[3];
};

static_assert(sizeof(ZVAudEncConfig) == 14 * sizeof(DWORD), "ZVAudEncConfig is 14 DWORDs");
static_assert(offsetof(ZVAudEncConfig, llBitrate) == 24, "ZVAudEncConfig bit rate at DWORD 7");
static_assert(offsetof(ZVAudEncConfig, dwLayer) == 32, "ZVAudEncConfig layer at DWORD 9");
static_assert(offsetof(ZVAudEncConfig, dwSamplesPerFrame) == 40, "ZVAudEncConfig samples per frame at DWORD 11");

// Slot order is the contract: callers use slot 3 (GetCapabilities) and slot 7 (SetConfig).
struct IZVAudEnc : public IUnknown
{
    // Slot 3: ZVAE_CAP_ bits in the low byte.
    virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* pdwCaps) = 0;
    // Slot 4.
    virtual HRESULT STDMETHODCALLTYPE GetConfig(ZVAudEncConfig* pConfig) = 0;
    // Slot 5: the current output bit rate in bits per second.
    virtual HRESULT STDMETHODCALLTYPE GetOutputBitrate(DWORD* pdwBitsPerSecond) = 0;
    // Slot 6: the configuration back to its default.
    virtual HRESULT STDMETHODCALLTYPE ResetConfig() = 0;
    // Slot 7: called before the pins connect.
    virtual HRESULT STDMETHODCALLTYPE SetConfig(const ZVAudEncConfig* pConfig) = 0;
};
