// The recording profile: what a recording writes (file, formats, encoder settings).
// Passed by pointer between the program, the capture engine and the dump filter; the
// layout is part of the contract (1080 bytes, little-endian).
#pragma once

#include <stddef.h>
#include <windows.h>
#include <strmif.h>

// VideoType values.
enum
{
    RP_VIDEO_NONE = 0,   // audio only
    RP_VIDEO_WMV = 1,
    RP_VIDEO_AVI = 2,
    RP_VIDEO_MPEG1 = 3,  // "MPEG 1"
    RP_VIDEO_VCD = 4,    // "VCD"
    RP_VIDEO_MPEG2 = 5,  // "MPEG 2"
    RP_VIDEO_DVD = 6,    // "DVD"
    RP_VIDEO_SVCD = 7,   // "SVCD"
    RP_VIDEO_MPEG4 = 8,  // "MPEG 4"
    RP_VIDEO_H264 = 9,   // "H.264"
    RP_VIDEO_DVAVI = 10,
};

// AudioType values.
enum
{
    RP_AUDIO_WMA = 1,
    RP_AUDIO_AVI_PCM = 2,  // PCM in AVI
    RP_AUDIO_MPEG1 = 3,    // "MPEG 1"
    RP_AUDIO_LPCM = 4,     // "Linear PCM"
    RP_AUDIO_AC3 = 5,      // "Dolby Digital"
    RP_AUDIO_AAC = 6,      // "AAC"
    RP_AUDIO_PSPAAC = 7,   // "PSP AAC"
    RP_AUDIO_BDLPCM = 8,   // "BD LPCM"
    RP_AUDIO_WAV = 9,
};

inline bool IsMpegVideoType(int videoType) { return videoType >= RP_VIDEO_MPEG1 && videoType <= RP_VIDEO_H264; }

#pragma pack(push, 4)
struct RecordProfile
{
    WCHAR wszOutputFileName[260];
    int VideoType;
    int AudioType;
    int nOutputWidth;
    int nOutputHeight;
    // 544 bytes chosen by VideoType; bytes the chosen variant does not use are reserved.
    union
    {
        struct  // VideoType 1: Windows Media
        {
            DWORD dwVBitrate;        // video bits per second
            DWORD dwVFrameRate;      // frames per second
            DWORD dwVQualityLevel;   // 0 to 100
            DWORD dwABitrate;        // audio bits per second
            DWORD dwASampleRate;     // samples per second
            DWORD dwAChannels;
            WCHAR szCustomProfilePath[260];  // a .prx file used instead of the built profile
        };
        struct  // VideoType 3 to 9: MPEG (codes of the maker's encoders)
        {
            int nVBitrate;
            int nVQualityLevel;
            float fVFrameRate;
            char szVPattern[260];    // GOP pattern of 'I', 'P', 'B'
            int nVPreProcessing;
            int nVResize;
            BOOL bFlipVideo;
            int nSpeedQualityIndicator;
            BOOL bDeinterlace;
            int nVMinBitRate;
            int nVMaxBitRate;
            BOOL bEnableDynamicGOP;
            int nProfileLevel;
            int nALayer;
            int nAMode;
            int nABitrate;           // code with one bit set
            int nASampleRate;
            BYTE bACRC;
            BYTE bACopyRight;
            BYTE bAOriginal;
            BYTE bMpegPadding;
            int nABitsPerSample;
            int nAChannels;
        };
        struct  // VideoType 10: DV AVI
        {
            int nVideoFormat;
            int nDVFormat;
            int nResolution;
            BYTE bDVInfoPresent;     // DVInfo is used only when non-zero
            BYTE bDVPadding[3];
            DVINFO DVInfo;
        };
        BYTE variantBytes[544];
    };
};
#pragma pack(pop)

#define RP_CHECK_OFFSET(field, off) static_assert(offsetof(RecordProfile, field) == off, "RecordProfile::" #field)
static_assert(sizeof(RecordProfile) == 1080, "RecordProfile is 1080 bytes");
static_assert(sizeof(DVINFO) == 32, "DVINFO is eight DWORDs");
RP_CHECK_OFFSET(VideoType, 520);
RP_CHECK_OFFSET(AudioType, 524);
RP_CHECK_OFFSET(nOutputWidth, 528);
RP_CHECK_OFFSET(nOutputHeight, 532);
RP_CHECK_OFFSET(variantBytes, 536);
RP_CHECK_OFFSET(dwVBitrate, 536);
RP_CHECK_OFFSET(dwVFrameRate, 540);
RP_CHECK_OFFSET(dwVQualityLevel, 544);
RP_CHECK_OFFSET(dwABitrate, 548);
RP_CHECK_OFFSET(dwASampleRate, 552);
RP_CHECK_OFFSET(dwAChannels, 556);
RP_CHECK_OFFSET(szCustomProfilePath, 560);
RP_CHECK_OFFSET(nVBitrate, 536);
RP_CHECK_OFFSET(nVQualityLevel, 540);
RP_CHECK_OFFSET(fVFrameRate, 544);
RP_CHECK_OFFSET(szVPattern, 548);
RP_CHECK_OFFSET(nVPreProcessing, 808);
RP_CHECK_OFFSET(nVResize, 812);
RP_CHECK_OFFSET(bFlipVideo, 816);
RP_CHECK_OFFSET(nSpeedQualityIndicator, 820);
RP_CHECK_OFFSET(bDeinterlace, 824);
RP_CHECK_OFFSET(nVMinBitRate, 828);
RP_CHECK_OFFSET(nVMaxBitRate, 832);
RP_CHECK_OFFSET(bEnableDynamicGOP, 836);
RP_CHECK_OFFSET(nProfileLevel, 840);
RP_CHECK_OFFSET(nALayer, 844);
RP_CHECK_OFFSET(nAMode, 848);
RP_CHECK_OFFSET(nABitrate, 852);
RP_CHECK_OFFSET(nASampleRate, 856);
RP_CHECK_OFFSET(bACRC, 860);
RP_CHECK_OFFSET(bACopyRight, 861);
RP_CHECK_OFFSET(bAOriginal, 862);
RP_CHECK_OFFSET(nABitsPerSample, 864);
RP_CHECK_OFFSET(nAChannels, 868);
RP_CHECK_OFFSET(nVideoFormat, 536);
RP_CHECK_OFFSET(nDVFormat, 540);
RP_CHECK_OFFSET(nResolution, 544);
RP_CHECK_OFFSET(bDVInfoPresent, 548);
RP_CHECK_OFFSET(DVInfo, 552);
#undef RP_CHECK_OFFSET
