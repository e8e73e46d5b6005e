// The maker's MPEG video encoder: one video input pin, one output pin with the elementary
// video stream that the MPEG multiplexer takes on its "Video In" pin.
#pragma once

#include <windows.h>
#include <objbase.h>

// Graph name used by the recording graph: "Norvane MPEG Video Encoder".
DEFINE_GUID(CLSID_NorvaneMpegVideoEncoder, 0x0DBD7122, 0x0961, 0x46FF, 0x8A, 0x63, 0x9D, 0x4D, 0xCB, 0x3A, 0x58, 0x1D);

DEFINE_GUID(IID_IZVSetting, 0xD04D559A, 0x9675, 0x4E0D, 0x81, 0xD4, 0x8D, 0x9A, 0x3C, 0xE1, 0xC5, 0x4E);

// Codec types of SetCodecType.
enum
{
    ZVVE_CODEC_MPEG1 = 1,   // MPEG 1, VCD
    ZVVE_CODEC_MPEG2 = 2,   // MPEG 2, DVD, SVCD
    ZVVE_CODEC_MPEG4 = 3,
    ZVVE_CODEC_H264 = 4,
};

// Parameter ids of SetParamValue; the value pointer's type is given beside each.
enum
{
    ZVVE_OUT_DIMENSION = 0x1C104,     // int[2] {width, height}; {0, 0} keeps the input size
    ZVVE_RESIZE = 0x1C105,            // int
    ZVVE_IPB_PATTERN = 0x1C106,       // const char*, zero-terminated GOP pattern of 'I', 'P', 'B'
    ZVVE_AVG_BITRATE = 0x1C107,       // int, bits per second
    ZVVE_MAX_BITRATE = 0x1C108,       // int, bits per second
    ZVVE_MIN_BITRATE = 0x1C109,       // int, bits per second
    ZVVE_VIDEO_PREPROCESS = 0x1C10A,  // int
    ZVVE_QUALITY_LEVEL = 0x1C10E,     // int
    ZVVE_FLIP = 0x1C110,              // int (BOOL)
    ZVVE_SPEED_QUALITY = 0x1C112,     // int
    ZVVE_DEINTERLACE = 0x1C113,       // int (BOOL)
    ZVVE_FIELD_MODE = 0x1C115,        // int: 0 progressive (MPEG 1), 9 otherwise
    ZVVE_PATTERN_EXTRA_B = 0x1C11A,   // int, sent as 1 when the pattern starts with "BB"
    ZVVE_DYNAMIC_GOP = 0x1C11B,       // int (BOOL)
    ZVVE_PROFILE_LEVEL = 0x1C133,     // int
    ZVVE_PATTERN_EXTRA_A = 0x1DA7D,   // int, sent as 4 when the pattern starts with "BB"
    ZVVE_FRAMERATE = 0x1E000,         // float, frames per second
};

// Slot order is the contract: callers use slot 3 (SetCodecType) and slot 8 (SetParamValue).
struct IZVSetting : public IUnknown
{
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE SetCodecType(int codecType) = 0;
    // Slot 4.
    virtual HRESULT STDMETHODCALLTYPE GetCodecType(int* pCodecType) = 0;
    // Slot 5: every parameter back to its default.
    virtual HRESULT STDMETHODCALLTYPE ResetParams() = 0;
    // Slot 6: S_OK when the id is known, S_FALSE otherwise.
    virtual HRESULT STDMETHODCALLTYPE IsParamSupported(DWORD id) = 0;
    // Slot 7: copies the value into a buffer of the id's type (a char pattern: 260 bytes).
    virtual HRESULT STDMETHODCALLTYPE GetParamValue(DWORD id, void* pValue) = 0;
    // Slot 8.
    virtual HRESULT STDMETHODCALLTYPE SetParamValue(DWORD id, const void* pValue) = 0;
};
