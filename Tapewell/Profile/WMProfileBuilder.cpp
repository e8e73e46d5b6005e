// Windows Media profile from stream descriptors, through the runtime's codec list.
#include "Tapewell/Profile/WMProfileBuilder.h"

#include <string.h>
#include <strmif.h>
#include <amvideo.h>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Tapewell/Profile/WMRuntime.h"

namespace {

// Media times count in units of 100 nanoseconds.
const LONGLONG UNITS_PER_SECOND = 10000000;
// Signed, because SelectAudioFormat negates it for the lower bound.
const LONG BITRATE_TOLERANCE = 249;

// The stream configuration's media type, held in buf (pbFormat points into it).
WM_MEDIA_TYPE* __GetMediaType(IWMStreamConfig* pConfig, std::vector<BYTE>& buf)
{
    CComPtr<IWMMediaProps> pProps;
    if (FAILED(pConfig->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&pProps))))
        return NULL;
    // The first call, without a buffer, only asks for the size; the second fills the buffer. A
    // size below the fixed structure is refused before its fields are read.
    DWORD cb = 0;
    if (FAILED(pProps->GetMediaType(NULL, &cb)) || cb < sizeof(WM_MEDIA_TYPE))
        return NULL;
    buf.assign(cb, 0);
    WM_MEDIA_TYPE* pmt = reinterpret_cast<WM_MEDIA_TYPE*>(buf.data());
    if (FAILED(pProps->GetMediaType(pmt, &cb)))
        return NULL;
    // The format block must lie inside what the runtime returned.
    if (pmt->cbFormat != 0) {
        // A format block of 0 bytes skips this test, so callers compare cbFormat with the
        // structure they need before they read pbFormat.
        const BYTE* pBegin = buf.data();
        const BYTE* pEnd = pBegin + buf.size();
        if (pmt->pbFormat == NULL || pmt->pbFormat < pBegin || pmt->pbFormat + pmt->cbFormat > pEnd)
            return NULL;
    }
    // The result lives inside buf and is good only while buf keeps its memory.
    return pmt;
}

// One codec format's configuration.
struct CodecFormat
{
    CComPtr<IWMStreamConfig> pConfig;
    std::vector<BYTE> mediaType;
};

HRESULT __NewStream(IWMProfile* pProfile, REFGUID streamType, IWMStreamConfig** ppConfig)
{
    return pProfile->CreateNewStream(streamType, ppConfig);
}

}  // namespace

// Makes one pass and remembers the best candidate so far. It reads only the fixed wave format
// fields, so entries without cbSize will do.
int SelectAudioFormat(const WAVEFORMATEX* const* pFormats, int cFormats, const WMAudioStreamDesc& desc,
                      BOOL bHasVideo)
{
    int iBest = -1;
    for (int i = 0; i < cFormats; i++) {
        const WAVEFORMATEX* pwfx = pFormats[i];
        if (pwfx == NULL)
            continue;
        if (pwfx->wFormatTag != desc.dwFormatTag || pwfx->nSamplesPerSec != desc.dwSampleRate
            || pwfx->nChannels != desc.dwChannels)
            continue;
        // Widened to 64 bits so that neither the product nor a negative difference wraps. With
        // 64000 asked, 8003 bytes per second gives 64024, a difference of 24, and is a candidate;
        // 8040 gives 64320, a difference of 320, and is not.
        const LONGLONG diff = static_cast<LONGLONG>(pwfx->nAvgBytesPerSec) * 8 - static_cast<LONGLONG>(desc.dwBitrate);
        if (diff < -BITRATE_TOLERANCE || diff > BITRATE_TOLERANCE)
            continue;
        if (iBest < 0) {
            iBest = i;
            continue;
        }
        const WORD best = pFormats[iBest]->nBlockAlign;
        // The comparisons include equality, so the later of two equal candidates wins. For block
        // sizes 1000, 2000 and 2000 the result is index 0 with video and index 2 without.
        if (bHasVideo ? pwfx->nBlockAlign <= best : pwfx->nBlockAlign >= best)
            iBest = i;
    }
    return iBest;
}

// Fills in a stream configuration but does not add it to a profile; callers call AddStream
// afterwards. Each step runs only if the one before succeeded, and the first failure is returned.
// The casts are there because the interface takes non-const strings.
HRESULT SetupStreamConfig(IWMStreamConfig* pConfig, WORD wStreamNumber, LPCWSTR pszName, LPCWSTR pszConnection,
                          DWORD dwBitrate, WM_MEDIA_TYPE* pmt)
{
    if (pConfig == NULL || pmt == NULL)
        return E_POINTER;
    HRESULT hr = pConfig->SetStreamNumber(wStreamNumber);
    if (SUCCEEDED(hr))
        hr = pConfig->SetStreamName(const_cast<LPWSTR>(pszName));
    if (SUCCEEDED(hr))
        hr = pConfig->SetConnectionName(const_cast<LPWSTR>(pszConnection));
    if (SUCCEEDED(hr))
        hr = pConfig->SetBitrate(dwBitrate);
    if (SUCCEEDED(hr)) {
        CComPtr<IWMMediaProps> pProps;
        hr = pConfig->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&pProps));
        if (SUCCEEDED(hr))
            hr = pProps->SetMediaType(pmt);
    }
    return hr;
}

// Collects the runtime's audio formats, lets SelectAudioFormat pick one and builds a fresh media
// type around its wave format. The stream number is fixed at 1, which is why video starts at 2.
HRESULT AddAudioStream(IWMProfileManager* pManager, IWMProfile* pProfile, const WMAudioStreamDesc& desc,
                       BOOL bHasVideo)
{
    if (pManager == NULL || pProfile == NULL)
        return E_POINTER;
    CComPtr<IWMCodecInfo> pCodecs;
    HRESULT hr = pManager->QueryInterface(IID_IWMCodecInfo, reinterpret_cast<void**>(&pCodecs));
    if (FAILED(hr))
        return hr;

    // Every format of every audio codec, in index order.
    std::vector<CodecFormat> formats;
    DWORD cCodecs = 0;
    hr = pCodecs->GetCodecInfoCount(WMMEDIATYPE_Audio, &cCodecs);
    if (FAILED(hr))
        return hr;
    for (DWORD c = 0; c < cCodecs; c++) {
        DWORD cFormats = 0;
        // A codec or format that cannot be read is skipped, so one bad entry does not end the
        // search.
        if (FAILED(pCodecs->GetCodecFormatCount(WMMEDIATYPE_Audio, c, &cFormats)))
            continue;
        for (DWORD f = 0; f < cFormats; f++) {
            CodecFormat fmt;
            if (FAILED(pCodecs->GetCodecFormat(WMMEDIATYPE_Audio, c, f, &fmt.pConfig)) || fmt.pConfig == NULL)
                continue;
            WM_MEDIA_TYPE* pmt = __GetMediaType(fmt.pConfig, fmt.mediaType);
            if (pmt == NULL)
                continue;
            // A readable entry with another format type ends the whole call, unlike the unreadable
            // ones above.
            if (!IsEqualGUID(pmt->formattype, WMFORMAT_WaveFormatEx))
                return E_FAIL;
            // The smallest block accepted is a WAVEFORMATEX without its last member, cbSize: 18 -
            // 2 = 16 bytes.
            if (pmt->cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD))
                continue;
            // Moving the vector hands over the heap block that pbFormat points into; a copied
            // block would still carry the old address.
            formats.push_back(std::move(fmt));
        }
    }

    // Built after the list is complete and in the same order, so one index serves both wfx and
    // formats.
    std::vector<const WAVEFORMATEX*> wfx;
    for (CodecFormat& fmt : formats)
        wfx.push_back(reinterpret_cast<const WAVEFORMATEX*>(
            reinterpret_cast<WM_MEDIA_TYPE*>(fmt.mediaType.data())->pbFormat));
    const int iBest = SelectAudioFormat(wfx.data(), static_cast<int>(wfx.size()), desc, bHasVideo);
    if (iBest < 0)
        return WM_E_NO_AUDIO_CODEC_FORMAT;

    const WM_MEDIA_TYPE* pFound = reinterpret_cast<WM_MEDIA_TYPE*>(formats[iBest].mediaType.data());
    const WAVEFORMATEX* pwfxFound = wfx[iBest];
    // The wave format with its extra bytes, as far as the runtime gave them.
    ULONG cbWave = sizeof(WAVEFORMATEX) - sizeof(WORD);
    // cbSize may be read only when the block is long enough to contain it. A block of 28 bytes
    // with cbSize 10 gives 18 + 10 = 28.
    if (pFound->cbFormat >= sizeof(WAVEFORMATEX))
        cbWave = sizeof(WAVEFORMATEX) + pwfxFound->cbSize;
    // A cbSize larger than the block must not lead to a read past it: 20 bytes with cbSize 10
    // would ask for 28 and is cut to 20.
    if (cbWave > pFound->cbFormat)
        cbWave = pFound->cbFormat;
    std::vector<BYTE> wave(pFound->pbFormat, pFound->pbFormat + cbWave);
    // A 16-byte block grows to 18, with the added cbSize set to zero.
    if (wave.size() < sizeof(WAVEFORMATEX))
        wave.resize(sizeof(WAVEFORMATEX), 0);

    WM_MEDIA_TYPE mt = {};
    mt.majortype = WMMEDIATYPE_Audio;
    mt.subtype = WMMEDIASUBTYPE_Base;
    // Audio subtypes share one base GUID and carry the format tag in its first field, so tag 0x161
    // gives a GUID beginning 00000161.
    mt.subtype.Data1 = desc.dwFormatTag;
    mt.bFixedSizeSamples = TRUE;
    mt.bTemporalCompression = FALSE;
    mt.lSampleSize = pwfxFound->nBlockAlign;
    mt.formattype = WMFORMAT_WaveFormatEx;
    mt.pUnk = NULL;
    mt.cbFormat = static_cast<ULONG>(wave.size());
    // Points into wave, which therefore has to outlive the SetupStreamConfig call.
    mt.pbFormat = wave.data();

    CComPtr<IWMStreamConfig> pStream;
    hr = __NewStream(pProfile, WMMEDIATYPE_Audio, &pStream);
    if (FAILED(hr))
        return hr;
    // Takes the bit rate of the format found, not the one asked, so that the stream and its wave
    // format agree: 64024 rather than 64000 in the case of 8003 bytes per second.
    hr = SetupStreamConfig(pStream, 1, L"Audio Stream", L"Audio", pwfxFound->nAvgBytesPerSec * 8, &mt);
    if (FAILED(hr))
        return hr;
    return pProfile->AddStream(pStream);
}

// Uses the first codec format with the wanted FourCC as a template. Only bit rate, size and frame
// time are overwritten, so whatever else the codec put in its format block is passed on.
HRESULT AddVideoStream(IWMProfileManager* pManager, IWMProfile* pProfile, WORD wStreamNumber,
                       const WMVideoStreamDesc& desc)
{
    if (pManager == NULL || pProfile == NULL)
        return E_POINTER;
    // The frame rate is a divisor below; this function can also be called without
    // CreateCustomProfile's check.
    if (desc.dwFPS == 0)
        return E_INVALIDARG;
    CComPtr<IWMCodecInfo> pCodecs;
    HRESULT hr = pManager->QueryInterface(IID_IWMCodecInfo, reinterpret_cast<void**>(&pCodecs));
    if (FAILED(hr))
        return hr;

    // Doubles as the search flag: both loops stop as soon as it is filled.
    std::vector<BYTE> found;
    DWORD cCodecs = 0;
    hr = pCodecs->GetCodecInfoCount(WMMEDIATYPE_Video, &cCodecs);
    if (FAILED(hr))
        return hr;
    for (DWORD c = 0; c < cCodecs && found.empty(); c++) {
        DWORD cFormats = 0;
        if (FAILED(pCodecs->GetCodecFormatCount(WMMEDIATYPE_Video, c, &cFormats)))
            continue;
        for (DWORD f = 0; f < cFormats && found.empty(); f++) {
            CComPtr<IWMStreamConfig> pConfig;
            if (FAILED(pCodecs->GetCodecFormat(WMMEDIATYPE_Video, c, f, &pConfig)) || pConfig == NULL)
                continue;
            std::vector<BYTE> buf;
            WM_MEDIA_TYPE* pmt = __GetMediaType(pConfig, buf);
            if (pmt == NULL || !IsEqualGUID(pmt->formattype, WMFORMAT_VideoInfo)
                || pmt->cbFormat < sizeof(VIDEOINFOHEADER))
                continue;
            const VIDEOINFOHEADER* pVih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
            // Swapping exchanges the heap blocks without moving bytes, so pbFormat inside the
            // block stays valid.
            if (pVih->bmiHeader.biCompression == desc.dwFourCC)
                found.swap(buf);
        }
    }
    if (found.empty())
        return WM_E_NO_VIDEO_CODEC_FORMAT;

    WM_MEDIA_TYPE* pmt = reinterpret_cast<WM_MEDIA_TYPE*>(found.data());
    VIDEOINFOHEADER* pVih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat);
    pVih->dwBitRate = desc.dwBitrate;
    pVih->rcSource.right = pVih->rcTarget.right = static_cast<LONG>(desc.dwWidth);
    pVih->rcSource.bottom = pVih->rcTarget.bottom = static_cast<LONG>(desc.dwHeight);
    pVih->bmiHeader.biWidth = static_cast<LONG>(desc.dwWidth);
    pVih->bmiHeader.biHeight = static_cast<LONG>(desc.dwHeight);
    // Integer division drops the rest: 25 frames per second gives 400000, 30 gives 333333.
    pVih->AvgTimePerFrame = UNITS_PER_SECOND / desc.dwFPS;

    CComPtr<IWMStreamConfig> pStream;
    hr = __NewStream(pProfile, WMMEDIATYPE_Video, &pStream);
    if (FAILED(hr))
        return hr;
    CComPtr<IWMVideoMediaProps> pVideoProps;
    hr = pStream->QueryInterface(IID_IWMVideoMediaProps, reinterpret_cast<void**>(&pVideoProps));
    if (FAILED(hr))
        return hr;
    hr = pVideoProps->SetQuality(desc.dwQuality);
    // The spacing is in the same 100-nanosecond units: 8 seconds become 80000000.
    if (SUCCEEDED(hr))
        hr = pVideoProps->SetMaxKeyFrameSpacing(static_cast<LONGLONG>(desc.dwSecPerKey) * UNITS_PER_SECOND);
    if (SUCCEEDED(hr))
        hr = SetupStreamConfig(pStream, wStreamNumber, L"Video Stream", L"Video", desc.dwBitrate, pmt);
    if (SUCCEEDED(hr))
        hr = pProfile->AddStream(pStream);
    return hr;
}

// Relies on the numbering of CreateCustomProfile, where the video streams are 2, 3 and so on
// without gaps.
HRESULT AddBitrateMutualExclusion(IWMProfile* pProfile, WORD wVideoCount)
{
    if (pProfile == NULL)
        return E_POINTER;
    CComPtr<IWMMutualExclusion> pMutex;
    HRESULT hr = pProfile->CreateNewMutualExclusion(&pMutex);
    if (FAILED(hr))
        return hr;
    hr = pMutex->SetType(CLSID_WMMUTEX_Bitrate);
    // For three videos n runs over 2, 3 and 4. A failed AddStream ends the loop with its error
    // kept in hr.
    for (WORD n = 2; SUCCEEDED(hr) && n < wVideoCount + 2; n++)
        hr = pMutex->AddStream(n);
    if (SUCCEEDED(hr))
        hr = pProfile->AddMutualExclusion(pMutex);
    return hr;
}

// The caller chooses the stream number; it must not collide with audio or video streams.
HRESULT AddScriptStream(IWMProfile* pProfile, WORD wStreamNumber, DWORD dwBitrate)
{
    if (pProfile == NULL)
        return E_POINTER;
    CComPtr<IWMStreamConfig> pStream;
    HRESULT hr = __NewStream(pProfile, WMMEDIATYPE_Script, &pStream);
    if (FAILED(hr))
        return hr;
    WMSCRIPTFORMAT format = {WMSCRIPTTYPE_TwoStrings};
    WM_MEDIA_TYPE mt = {};
    mt.majortype = WMMEDIATYPE_Script;
    mt.subtype = GUID_NULL;
    mt.bFixedSizeSamples = FALSE;
    mt.bTemporalCompression = FALSE;
    mt.lSampleSize = 0;
    mt.formattype = WMFORMAT_Script;
    mt.cbFormat = sizeof(format);
    // format is a local, so mt is usable only inside this function.
    mt.pbFormat = reinterpret_cast<BYTE*>(&format);
    hr = SetupStreamConfig(pStream, wStreamNumber, L"Script Stream", L"Script", dwBitrate, &mt);
    if (SUCCEEDED(hr))
        hr = pProfile->AddStream(pStream);
    return hr;
}

// Order matters: the streams are added first, because the mutual exclusion refers to video streams
// by number. Once hr holds a failure, the remaining steps are skipped.
HRESULT CreateCustomProfile(const WMAudioStreamDesc* pAudio, const DWORD* pScriptBitrate, WORD wVideoCount,
                            const WMVideoStreamDesc* pVideos, IWMProfile** ppProfile)
{
    if (ppProfile == NULL || wVideoCount > WM_MAX_VIDEO_STREAMS || (wVideoCount > 0 && pVideos == NULL))
        return E_INVALIDARG;
    *ppProfile = NULL;
    // Bad frame rates are found before the runtime is loaded or a profile is begun.
    for (WORD i = 0; i < wVideoCount; i++) {
        if (pVideos[i].dwFPS == 0)
            return E_INVALIDARG;
    }

    CComPtr<IWMProfileManager> pManager;
    HRESULT hr = CreateWMProfileManager(&pManager);
    if (FAILED(hr))
        return hr;
    CComPtr<IWMProfile> pProfile;
    hr = pManager->CreateEmptyProfile(WMT_VER_7_0, &pProfile);
    if (SUCCEEDED(hr) && pProfile == NULL)
        hr = E_UNEXPECTED;
    if (SUCCEEDED(hr))
        hr = pProfile->SetName(const_cast<LPWSTR>(L"Custom Profile"));
    // Without audio, number 1 stays unused and video still starts at 2. The last argument steers
    // the choice of block size in SelectAudioFormat.
    if (SUCCEEDED(hr) && pAudio != NULL)
        hr = AddAudioStream(pManager, pProfile, *pAudio, wVideoCount > 0);
    for (WORD i = 0; SUCCEEDED(hr) && i < wVideoCount; i++)
        hr = AddVideoStream(pManager, pProfile, static_cast<WORD>(i + 2), pVideos[i]);
    // A single video stream has nothing to exclude.
    if (SUCCEEDED(hr) && wVideoCount > 1)
        hr = AddBitrateMutualExclusion(pProfile, wVideoCount);
    // The script stream takes the next free number: with two videos, 2 and 3, it is 4; without
    // video it is 2.
    if (SUCCEEDED(hr) && pScriptBitrate != NULL)
        hr = AddScriptStream(pProfile, static_cast<WORD>(wVideoCount + 2), *pScriptBitrate);
    // *ppProfile is still NULL here; only a complete profile is detached and passed to the caller,
    // who then owns the reference.
    if (FAILED(hr))
        return hr;
    *ppProfile = pProfile.Detach();
    return S_OK;
}
