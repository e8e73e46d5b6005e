/*
 * Translates a RecordProfile into the settings of the MPEG recording chain and sends them to the
 * video encoder, the audio encoder and the multiplexer through their COM interfaces. Helper
 * functions map profile codes to component codes without touching a component, and the three
 * Config functions combine those results with numbers taken straight from the profile. VideoType
 * is mapped twice, once to a codec type and once to multiplexer types, so a new format needs a
 * case in both switches. No mutable state is shared, so the functions depend only on their
 * arguments.
 */
#include "Tapewell/MpegConfig.h"

#include "Platform/Com/ComPtr.h"

namespace {

// Indexed by bit position, so the order is part of the mapping: inserting an entry shifts the rate
// of the codes after it. The size must match the loop limit in AudioBitrateFromCode.
const int AUDIO_BITRATES[30] = {32000,  40000,  48000,   56000,   64000,   80000,   96000,   112000,
                                128000, 160000, 192000,  224000,  256000,  288000,  320000,  384000,
                                416000, 448000, 512000,  576000,  640000,  768000,  960000,  1152000,
                                1536000, 1920000, 2304000, 3072000, 3840000, 4608000};

}  // namespace

// The position of the single set bit is the table index. For example, 0x80 has bit 7 set and gives
// AUDIO_BITRATES[7], which is 112000.
int AudioBitrateFromCode(int nCode)
{
    const DWORD dwCode = static_cast<DWORD>(nCode);
    // Clearing the lowest set bit leaves zero only for a power of two, so 6 (binary 110) is
    // rejected here because 6 & 5 is 4.
    if (dwCode == 0 || (dwCode & (dwCode - 1)) != 0)
        return 0;
    for (int bit = 0; bit < 30; bit++) {
        if (dwCode == (1u << bit))
            return AUDIO_BITRATES[bit];
    }
    // Reached for bits 30 and 31, which pass the one-bit test but have no table entry.
    return 0;
}

HRESULT MpegCodecType(int nVideoType, int* pnCodecType)
{
    switch (nVideoType) {
    case RP_VIDEO_MPEG1:
    case RP_VIDEO_VCD:
        *pnCodecType = ZVVE_CODEC_MPEG1;
        return S_OK;
    case RP_VIDEO_MPEG2:
    case RP_VIDEO_DVD:
    case RP_VIDEO_SVCD:
        *pnCodecType = ZVVE_CODEC_MPEG2;
        return S_OK;
    case RP_VIDEO_MPEG4:
        *pnCodecType = ZVVE_CODEC_MPEG4;
        return S_OK;
    case RP_VIDEO_H264:
        *pnCodecType = ZVVE_CODEC_H264;
        return S_OK;
    // The output is left unwritten here, so callers must check the result before using it.
    default:
        return E_FAIL;
    }
}

// VCD shares its stream type with MPEG 1, and SVCD with MPEG 2; only the system type tells them
// apart. RP_VIDEO_MPEG4 has a codec type in MpegCodecType but no case here, so it ends in
// E_UNEXPECTED.
HRESULT MpegMuxerTypes(int nVideoType, BYTE* pStreamType, BYTE* pSystemType)
{
    switch (nVideoType) {
    case RP_VIDEO_MPEG1:
        *pStreamType = MPGMUX_STREAM_MPEG1;
        *pSystemType = MPGMUX_SYSTEM_MPEG1;
        return S_OK;
    case RP_VIDEO_VCD:
        *pStreamType = MPGMUX_STREAM_MPEG1;
        *pSystemType = MPGMUX_SYSTEM_VCD;
        return S_OK;
    case RP_VIDEO_MPEG2:
    case RP_VIDEO_DVD:
        *pStreamType = MPGMUX_STREAM_MPEG2;
        *pSystemType = MPGMUX_SYSTEM_MPEG2;
        return S_OK;
    case RP_VIDEO_SVCD:
        *pStreamType = MPGMUX_STREAM_MPEG2;
        *pSystemType = MPGMUX_SYSTEM_SVCD;
        return S_OK;
    case RP_VIDEO_H264:
        *pStreamType = MPGMUX_STREAM_H264;
        *pSystemType = MPGMUX_SYSTEM_H264;
        return S_OK;
    default:
        return E_UNEXPECTED;
    }
}

void BuildAudioEncConfig(const RecordProfile& p, ZVAudEncConfig* pConfig)
{
    // Clears the reserved DWORDs too, since the record is zero where not used and the assignments
    // below skip them.
    ZeroMemory(pConfig, sizeof(*pConfig));
    switch (p.AudioType) {
    case RP_AUDIO_MPEG1: pConfig->dwType = ZVAE_TYPE_MPEG1; break;
    case RP_AUDIO_LPCM: pConfig->dwType = ZVAE_TYPE_LPCM; break;
    case RP_AUDIO_AC3: pConfig->dwType = ZVAE_TYPE_AC3; break;
    case RP_AUDIO_AAC: pConfig->dwType = ZVAE_TYPE_AAC; break;
    case RP_AUDIO_PSPAAC: pConfig->dwType = ZVAE_TYPE_PSPAAC; break;
    case RP_AUDIO_BDLPCM: pConfig->dwType = ZVAE_TYPE_BDLPCM; break;
    default: pConfig->dwType = 0; break;
    }
    pConfig->dwMode = static_cast<DWORD>(p.nAMode);
    // Caps the count at two: 6 becomes 2, while 1 stays 1.
    pConfig->dwChannels = static_cast<DWORD>(p.nAChannels > 1 ? 2 : p.nAChannels);
    pConfig->dwSampleRate = static_cast<DWORD>(p.nASampleRate);
    pConfig->dwBitsPerSample = static_cast<DWORD>(p.nABitsPerSample);
    // The code goes through unchanged; only the multiplexer gets the rate in bits per second, from
    // AudioBitrateFromCode.
    pConfig->llBitrate = static_cast<LONGLONG>(p.nABitrate);
    pConfig->dwLayer = static_cast<DWORD>(p.nALayer);
    pConfig->dwFlags = (p.bACopyRight ? ZVAE_FLAG_COPYRIGHT : 0) | (p.bACRC ? ZVAE_FLAG_CRC : 0)
        | (p.bAOriginal ? ZVAE_FLAG_ORIGINAL : 0);
    pConfig->dwSamplesPerFrame = pConfig->dwType == ZVAE_TYPE_AC3 ? 1536 : 1152;
}

HRESULT CheckAudioEncoderCaps(int nAudioType, DWORD dwCaps)
{
    // Only the low byte carries capability bits, so anything above it is dropped before testing.
    const DWORD caps = dwCaps & 0xFF;
    switch (nAudioType) {
    case RP_AUDIO_AC3:
        // Either AC-3 bit is enough: caps of 0x80 pass just as 0x01 does.
        return (caps & (ZVAE_CAP_AC3_EX | ZVAE_CAP_AC3)) ? S_OK : E_ACCESSDENIED;
    case RP_AUDIO_PSPAAC:
        return (caps & ZVAE_CAP_PSPAAC) ? S_OK : E_ACCESSDENIED;
    case RP_AUDIO_AAC:
        return (caps & ZVAE_CAP_AAC) ? S_OK : E_ACCESSDENIED;
    default:
        return S_OK;
    }
}

// The codec type goes first, then the parameters in table order. The first checked step that fails
// is logged and ends the function, leaving the earlier settings in place.
HRESULT ConfigMPEGVideoEncoder(IZVSetting* pSetting, const RecordProfile& p, PFN_CONFIG_LOG pfnLog)
{
    if (pSetting == NULL)
        return E_UNEXPECTED;
    int nCodec = 0;
    HRESULT hr = MpegCodecType(p.VideoType, &nCodec);
    if (SUCCEEDED(hr))
        hr = pSetting->SetCodecType(nCodec);
    if (FAILED(hr)) {
        if (pfnLog)
            pfnLog(L"pIZVSetting->SetCodecType", hr);
        return hr;
    }

    struct Step
    {
        DWORD id;
        const void* value;
        LPCWSTR name;    // NULL: set without checking
    };
    // SetParamValue takes a pointer to a value of the id's type, so these are copied into locals
    // of exactly that type. They must stay in scope until the last call that uses them.
    int nFlip = p.bFlipVideo, nDeinterlace = p.bDeinterlace, nDynamicGop = p.bEnableDynamicGOP;
    float fFrameRate = p.fVFrameRate;
    int aDimension[2] = {p.nOutputWidth, p.nOutputHeight};
    // Resize modes 3 and 4 send {0, 0}, which makes the encoder keep the input size whatever the
    // profile's width and height say.
    if (p.nVResize == 3 || p.nVResize == 4)
        aDimension[0] = aDimension[1] = 0;
    int nFieldMode = (p.VideoType == RP_VIDEO_MPEG1 || p.VideoType == RP_VIDEO_VCD) ? 0 : 9;
    const int nPatternA = 4, nPatternB = 1;
    // The second character is read only when the first is 'B', so an empty pattern is not read
    // past its terminator.
    const BOOL bBB = p.szVPattern[0] == 'B' && p.szVPattern[1] == 'B';

    const Step steps[] = {
        {ZVVE_AVG_BITRATE, &p.nVBitrate, L"ZVVE_AVG_BITRATE"},
        {ZVVE_QUALITY_LEVEL, &p.nVQualityLevel, L"ZVVE_QUALITY_LEVEL"},
        {ZVVE_FRAMERATE, &fFrameRate, L"ZVVE_FRAMERATE"},
        {ZVVE_IPB_PATTERN, p.szVPattern, L"ZVVE_IPB_PATTERN"},
        {ZVVE_VIDEO_PREPROCESS, &p.nVPreProcessing, L"ZVVE_VIDEO_PREPROCESS"},
        {ZVVE_RESIZE, &p.nVResize, L"ZVVE_RESIZE"},
        {ZVVE_OUT_DIMENSION, aDimension, L"ZVVE_OUT_DIMENSION"},
        {ZVVE_FLIP, &nFlip, L"ZVVE_FLIP"},
        {ZVVE_SPEED_QUALITY, &p.nSpeedQualityIndicator, L"ZVVE_SPEED_QUALITY"},
        {ZVVE_DEINTERLACE, &nDeinterlace, L"ZVVE_DEINTERLACE"},
        {ZVVE_MIN_BITRATE, &p.nVMinBitRate, NULL},
        {ZVVE_MAX_BITRATE, &p.nVMaxBitRate, NULL},
        {ZVVE_FIELD_MODE, &nFieldMode, L"ZVVE_FIELD_MODE"},
    };
    for (const Step& step : steps) {
        hr = pSetting->SetParamValue(step.id, step.value);
        if (FAILED(hr) && step.name != NULL) {
            if (pfnLog) {
                // The prefix has 28 characters and the longest name, ZVVE_VIDEO_PREPROCESS, has
                // 21, so 50 with the terminator fit in 96. Recheck this when adding longer names.
                WCHAR szStep[96];
                lstrcpyW(szStep, L"pIZVSetting->SetParamValue, ");
                lstrcatW(szStep, step.name);
                pfnLog(szStep, hr);
            }
            return hr;
        }
    }
    if (p.VideoType != RP_VIDEO_H264) {
        hr = pSetting->SetParamValue(ZVVE_DYNAMIC_GOP, &nDynamicGop);
        if (FAILED(hr)) {
            if (pfnLog)
                pfnLog(L"pIZVSetting->SetParamValue, ZVVE_DYNAMIC_GOP", hr);
            return hr;
        }
    }
    if (bBB) {
        pSetting->SetParamValue(ZVVE_PATTERN_EXTRA_A, &nPatternA);
        pSetting->SetParamValue(ZVVE_PATTERN_EXTRA_B, &nPatternB);
    }
    // Zero means no explicit profile level, so the parameter is not sent.
    if (p.nProfileLevel != 0) {
        hr = pSetting->SetParamValue(ZVVE_PROFILE_LEVEL, &p.nProfileLevel);
        if (FAILED(hr)) {
            if (pfnLog)
                pfnLog(L"pIZVSetting->SetParamValue, ZVVE_PROFILE_LEVEL", hr);
            return hr;
        }
    }
    return S_OK;
}

// Asks for the capabilities before building the record, so an unlicensed or absent codec fails
// with E_ACCESSDENIED and the configuration stays unchanged.
HRESULT ConfigAudioEncoder(IZVAudEnc* pAudEnc, const RecordProfile& p)
{
    if (pAudEnc == NULL)
        return E_UNEXPECTED;
    DWORD dwCaps = 0;
    HRESULT hr = pAudEnc->GetCapabilities(&dwCaps);
    if (FAILED(hr))
        return hr;
    hr = CheckAudioEncoderCaps(p.AudioType, dwCaps);
    if (FAILED(hr))
        return hr;
    ZVAudEncConfig config;
    BuildAudioEncConfig(p, &config);
    return pAudEnc->SetConfig(&config);
}

HRESULT ConfigMpgMuxer(IUnknown* pMuxer, const RecordProfile& p)
{
    if (pMuxer == NULL)
        return E_UNEXPECTED;
    CComPtr<IMpgMuxer> pMpg;
    if (FAILED(pMuxer->QueryInterface(IID_IMpgMuxer, reinterpret_cast<void**>(&pMpg))) || pMpg == NULL)
        return E_UNEXPECTED;
    BYTE bStream = 0, bSystem = 0;
    // Resolved before the first setter, so an unsupported format leaves the multiplexer untouched.
    HRESULT hr = MpegMuxerTypes(p.VideoType, &bStream, &bSystem);
    if (FAILED(hr))
        return hr;
    pMpg->SetStreamType(bStream);
    pMpg->SetSystemType(bSystem);
    pMpg->SetVideoBitrate(p.nVBitrate);
    pMpg->SetAudioBitrate(AudioBitrateFromCode(p.nABitrate));

    BOOL bMaximumStep = FALSE;
    // Picks the rate steps from average, minimum and maximum. With 4000000, 0 and 8000000, only
    // the maximum is sent. With 4000000, 2000000 and 6000000, variable rate is switched on and the
    // maximum follows. With 4000000, 2000000 and 0, neither step runs. An average of 0 also takes
    // the variable-rate branch.
    if (p.nVBitrate != 0 && p.nVMinBitRate == 0) {
        bMaximumStep = TRUE;
    } else if (p.nVBitrate != 0 && p.nVMinBitRate != 0 && p.nVMaxBitRate == 0) {
        return S_OK;
    } else {
        CComPtr<IMpgMuxerRateControl> pRate;
        // Rate control is optional: a multiplexer without this interface is still configured
        // successfully.
        if (SUCCEEDED(pMuxer->QueryInterface(IID_IMpgMuxerRateControl, reinterpret_cast<void**>(&pRate))) && pRate)
            pRate->SetVariableRate(1);
        bMaximumStep = TRUE;
    }
    if (bMaximumStep && p.nVMaxBitRate != 0) {
        CComPtr<IMpgMuxerMaxRate> pMax;
        if (SUCCEEDED(pMuxer->QueryInterface(IID_IMpgMuxerMaxRate, reinterpret_cast<void**>(&pMax))) && pMax)
            pMax->SetMaxVideoBitrate(p.nVMaxBitRate);
    }
    return S_OK;
}
