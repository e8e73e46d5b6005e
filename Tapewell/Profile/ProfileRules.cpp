// Copy rules and sanity checks of the recording profile.
#include "Tapewell/Profile/ProfileRules.h"

#include <math.h>
#include <string.h>

namespace {

// Reads at most cch elements, so an array without a zero is not read past its end. cch counts
// characters, not bytes.
template <class T>
BOOL __IsTerminated(const T* psz, size_t cch)
{
    for (size_t i = 0; i < cch; i++) {
        if (psz[i] == 0)
            return TRUE;
    }
    return FALSE;
}

BOOL __InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Shared by the copy and the check, so both read the same variant. VideoType 1 decides alone;
// VideoType 0 also needs AudioType 1, so VideoType 2 with AudioType 1 is not Windows Media.
BOOL __UsesWindowsMedia(const RecordProfile* p)
{
    return p->VideoType == RP_VIDEO_WMV || (p->VideoType == RP_VIDEO_NONE && p->AudioType == RP_AUDIO_WMA);
}

// Logs from d after the copy, so the log shows what was stored, including a path that was cut.
void __CopyWmv(RecordProfile* d, const RecordProfile* s, PFN_PROFILE_LOG pfnLog, LPCWSTR who)
{
    d->dwVBitrate = s->dwVBitrate;
    d->dwVFrameRate = s->dwVFrameRate;
    d->dwVQualityLevel = s->dwVQualityLevel;
    d->dwABitrate = s->dwABitrate;
    d->dwASampleRate = s->dwASampleRate;
    d->dwAChannels = s->dwAChannels;
    memcpy(d->szCustomProfilePath, s->szCustomProfilePath, sizeof(d->szCustomProfilePath));
    // The whole array is copied whatever it holds. A source without a zero is cut to 259
    // characters here, which the %s below relies on.
    d->szCustomProfilePath[259] = 0;
    ProfileLogLine(pfnLog, L"%s dwVBitrate = %d", who, static_cast<int>(d->dwVBitrate));
    ProfileLogLine(pfnLog, L"%s dwVFrameRate = %d", who, static_cast<int>(d->dwVFrameRate));
    ProfileLogLine(pfnLog, L"%s dwVQualityLevel = %d", who, static_cast<int>(d->dwVQualityLevel));
    ProfileLogLine(pfnLog, L"%s dwABitrate = %d", who, static_cast<int>(d->dwABitrate));
    ProfileLogLine(pfnLog, L"%s dwASampleRate = %d", who, static_cast<int>(d->dwASampleRate));
    ProfileLogLine(pfnLog, L"%s dwAChannels = %d", who, static_cast<int>(d->dwAChannels));
    ProfileLogLine(pfnLog, L"%s szCustomProfilePath = [%s]", who, d->szCustomProfilePath);
}

// Covers VideoType 3 to 9 with one field list. bMpegPadding is not copied, so d keeps its own byte
// there.
void __CopyMpeg(RecordProfile* d, const RecordProfile* s, PFN_PROFILE_LOG pfnLog, LPCWSTR who)
{
    d->nVBitrate = s->nVBitrate;
    d->nVQualityLevel = s->nVQualityLevel;
    d->fVFrameRate = s->fVFrameRate;
    memcpy(d->szVPattern, s->szVPattern, sizeof(d->szVPattern));
    // The pattern is a narrow string, hence %S in its log line; that needs this terminator too.
    d->szVPattern[259] = 0;
    d->nVPreProcessing = s->nVPreProcessing;
    d->nVResize = s->nVResize;
    d->bFlipVideo = s->bFlipVideo;
    d->nSpeedQualityIndicator = s->nSpeedQualityIndicator;
    d->bDeinterlace = s->bDeinterlace;
    d->nVMinBitRate = s->nVMinBitRate;
    d->nVMaxBitRate = s->nVMaxBitRate;
    d->bEnableDynamicGOP = s->bEnableDynamicGOP;
    d->nProfileLevel = s->nProfileLevel;
    d->nALayer = s->nALayer;
    d->nAMode = s->nAMode;
    d->nABitrate = s->nABitrate;
    d->nASampleRate = s->nASampleRate;
    d->bACRC = s->bACRC;
    d->bACopyRight = s->bACopyRight;
    d->bAOriginal = s->bAOriginal;
    d->nABitsPerSample = s->nABitsPerSample;
    d->nAChannels = s->nAChannels;
    ProfileLogLine(pfnLog, L"%s nVBitrate = %d", who, d->nVBitrate);
    ProfileLogLine(pfnLog, L"%s nVQualityLevel = %d", who, d->nVQualityLevel);
    ProfileLogLine(pfnLog, L"%s fVFrameRate = %f", who, static_cast<double>(d->fVFrameRate));
    ProfileLogLine(pfnLog, L"%s szVPattern = %S", who, d->szVPattern);
    ProfileLogLine(pfnLog, L"%s nVPreProcessing = %d", who, d->nVPreProcessing);
    ProfileLogLine(pfnLog, L"%s nVResize = %d", who, d->nVResize);
    ProfileLogLine(pfnLog, L"%s bFlipVideo = %d", who, d->bFlipVideo);
    ProfileLogLine(pfnLog, L"%s nSpeedQualityIndicator = %d", who, d->nSpeedQualityIndicator);
    ProfileLogLine(pfnLog, L"%s bDeinterlace = %d", who, d->bDeinterlace);
    ProfileLogLine(pfnLog, L"%s nVMinBitRate = %d", who, d->nVMinBitRate);
    ProfileLogLine(pfnLog, L"%s nVMaxBitRate = %d", who, d->nVMaxBitRate);
    ProfileLogLine(pfnLog, L"%s bEnableDynamicGOP = %d", who, d->bEnableDynamicGOP);
    ProfileLogLine(pfnLog, L"%s nProfileLevel = %d", who, d->nProfileLevel);
    ProfileLogLine(pfnLog, L"%s nALayer = %d", who, d->nALayer);
    ProfileLogLine(pfnLog, L"%s nAMode = %d", who, d->nAMode);
    ProfileLogLine(pfnLog, L"%s nABitrate = %d", who, d->nABitrate);
    ProfileLogLine(pfnLog, L"%s nASampleRate = %d", who, d->nASampleRate);
    ProfileLogLine(pfnLog, L"%s bACRC = %d", who, d->bACRC);
    ProfileLogLine(pfnLog, L"%s bACopyRight = %d", who, d->bACopyRight);
    ProfileLogLine(pfnLog, L"%s bAOriginal = %d", who, d->bAOriginal);
    ProfileLogLine(pfnLog, L"%s nABitsPerSample = %d", who, d->nABitsPerSample);
    ProfileLogLine(pfnLog, L"%s nAChannels = %d", who, d->nAChannels);
}

// The presence byte is copied even when it is zero. d may then still hold an older DVInfo, but its
// own flag marks it as not in use.
void __CopyDv(RecordProfile* d, const RecordProfile* s, PFN_PROFILE_LOG pfnLog, LPCWSTR who)
{
    d->nVideoFormat = s->nVideoFormat;
    d->nDVFormat = s->nDVFormat;
    d->nResolution = s->nResolution;
    d->bDVInfoPresent = s->bDVInfoPresent;
    ProfileLogLine(pfnLog, L"%s nVideoFormat = %d", who, d->nVideoFormat);
    ProfileLogLine(pfnLog, L"%s nDVFormat = %d", who, d->nDVFormat);
    ProfileLogLine(pfnLog, L"%s nResolution = %d", who, d->nResolution);
    ProfileLogLine(pfnLog, L"%s bDVInfoPresent = %d", who, d->bDVInfoPresent);
    if (s->bDVInfoPresent) {
        d->DVInfo = s->DVInfo;
        ProfileLogLine(pfnLog, L"%s DVInfo copied", who);
    }
}

}  // namespace

// Copies the common head first, then one variant picked from the source's types. The variants
// share the same bytes, so copying a second one would overwrite the first. Old bytes beyond the
// copied fields stay: an MPEG copy ends at offset 872 (nAChannels at 868 plus 4), so the tail of a
// Windows Media path from 872 up to 1080 survives in the target.
void CopyRecordProfile(RecordProfile* pDst, const RecordProfile* pSrc, PFN_PROFILE_LOG pfnLog, LPCWSTR pszWho)
{
    // Copying a profile onto itself is a no-op, which also keeps memcpy away from overlapping
    // memory. Nothing is logged in these cases.
    if (pDst == NULL || pSrc == NULL || pDst == pSrc)
        return;
    // The prefix goes through %s, so NULL becomes an empty string.
    LPCWSTR who = pszWho ? pszWho : L"";
    memcpy(pDst->wszOutputFileName, pSrc->wszOutputFileName, sizeof(pDst->wszOutputFileName));
    pDst->wszOutputFileName[259] = 0;
    pDst->VideoType = pSrc->VideoType;
    pDst->AudioType = pSrc->AudioType;
    pDst->nOutputWidth = pSrc->nOutputWidth;
    pDst->nOutputHeight = pSrc->nOutputHeight;
    ProfileLogLine(pfnLog, L"%s VideoType = %d, AudioType = %d", who, pDst->VideoType, pDst->AudioType);
    ProfileLogLine(pfnLog, L"%s nOutputWidth x nOutputHeight = %d x %d", who, pDst->nOutputWidth,
                   pDst->nOutputHeight);
    ProfileLogLine(pfnLog, L"%s wszOutputFileName = [%s]", who, pDst->wszOutputFileName);

    // Other combinations, such as VideoType 2 or VideoType 0 with AudioType 9, copy no variant and
    // leave the target's variant bytes as they were.
    if (__UsesWindowsMedia(pSrc))
        __CopyWmv(pDst, pSrc, pfnLog, who);
    else if (IsMpegVideoType(pSrc->VideoType))
        __CopyMpeg(pDst, pSrc, pfnLog, who);
    else if (pSrc->VideoType == RP_VIDEO_DVAVI)
        __CopyDv(pDst, pSrc, pfnLog, who);
}

// Tests the text only; whether the file can be created is not looked at. A path that fills all 260
// characters without a zero is refused.
BOOL HasOutputPath(const RecordProfile* pProfile)
{
    return pProfile != NULL && pProfile->wszOutputFileName[0] != 0
        && __IsTerminated(pProfile->wszOutputFileName, 260);
}

// Stops at the first failing test and changes nothing in the profile. Only fields of the variant
// in use are read, because the same bytes mean something else in another variant.
HRESULT CheckRecordProfile(const RecordProfile* p, DWORD dwRecFlags)
{
    if (p == NULL)
        return E_POINTER;
    if (!HasOutputPath(p))
        return E_INVALIDARG;
    // The flags switch streams off, so a clear bit means the stream is wanted: 0 gives both, 2
    // video only, 8 audio only, 10 neither.
    const BOOL bVideo = (dwRecFlags & 8) == 0;
    const BOOL bAudio = (dwRecFlags & 2) == 0;

    if (__UsesWindowsMedia(p)) {
        // An empty path passes, since its zero is the first character. The test runs whatever the
        // stream flags are.
        if (!__IsTerminated(p->szCustomProfilePath, 260))
            return E_INVALIDARG;
        // A custom profile file replaces the numbers, but they are the fall-back.
        const BOOL bWmVideo = bVideo && p->VideoType == RP_VIDEO_WMV;
        // Audio-only WMA has VideoType 0, so its size, frame rate and video bit rate are not
        // checked even when flag 8 is clear.
        if (bWmVideo) {
            // Both limits are included: 16 and 4096 pass, 15 and 4097 fail.
            if (!__InRange(p->nOutputWidth, RP_MIN_DIMENSION, RP_MAX_DIMENSION)
                || !__InRange(p->nOutputHeight, RP_MIN_DIMENSION, RP_MAX_DIMENSION))
                return E_INVALIDARG;
            // These fields are unsigned, so zero is the one low value to refuse.
            // CreateCustomProfile also rejects a frame rate of 0.
            if (p->dwVFrameRate == 0 || p->dwVFrameRate > RP_MAX_FRAME_RATE)
                return E_INVALIDARG;
            if (p->dwVBitrate == 0 || p->dwVBitrate > RP_MAX_VIDEO_BITRATE || p->dwVQualityLevel > 100)
                return E_INVALIDARG;
        }
        if (bAudio) {
            if (p->dwABitrate == 0 || p->dwABitrate > RP_MAX_AUDIO_BITRATE)
                return E_INVALIDARG;
            if (p->dwASampleRate < RP_MIN_SAMPLE_RATE || p->dwASampleRate > RP_MAX_SAMPLE_RATE)
                return E_INVALIDARG;
            if (p->dwAChannels == 0 || p->dwAChannels > RP_MAX_CHANNELS)
                return E_INVALIDARG;
        }
        return S_OK;
    }
    if (IsMpegVideoType(p->VideoType)) {
        // The output size is not checked when nVResize is 3 or 4; with other codes both sides must
        // be in range.
        if (p->nVResize != 3 && p->nVResize != 4
            && (!__InRange(p->nOutputWidth, RP_MIN_DIMENSION, RP_MAX_DIMENSION)
                || !__InRange(p->nOutputHeight, RP_MIN_DIMENSION, RP_MAX_DIMENSION)))
            return E_INVALIDARG;
        // Written as a negated comparison because every comparison with NaN is false, so NaN is
        // refused along with zero and negative rates. 29.97 passes.
        if (!(p->fVFrameRate > 0.0f) || p->fVFrameRate > static_cast<float>(RP_MAX_FRAME_RATE)
            || isnan(p->fVFrameRate))
            return E_INVALIDARG;
        // The fields are signed here, so negative values need their own test. Zero is accepted,
        // unlike in the Windows Media branch.
        if (p->nVBitrate < 0 || p->nVBitrate > static_cast<int>(RP_MAX_VIDEO_BITRATE) || p->nVMinBitRate < 0
            || p->nVMaxBitRate < 0 || p->nVMaxBitRate > static_cast<int>(RP_MAX_VIDEO_BITRATE))
            return E_INVALIDARG;
        if (!__IsTerminated(p->szVPattern, 260))
            return E_INVALIDARG;
        if (bAudio && (p->nAChannels < 0 || p->nAChannels > static_cast<int>(RP_MAX_CHANNELS)))
            return E_INVALIDARG;
        return S_OK;
    }
    // Types outside both branches, such as 2 and 10, are accepted on the output path alone.
    return S_OK;
}
