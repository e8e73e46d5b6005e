/*
 * Turns a folder of profile files into PROFILE_DETAILS records by letting the Windows Media
 * profile manager parse each text and then asking the resulting profile about its streams. The
 * constructor creates the manager and walks the folder; LoadProfileFile reads one file, and
 * __ParseStreams and __ReadStream fill its record. Records stay in the order the files are found,
 * and GetProfileDetails hands out copies by that index. A record is kept even when its streams
 * were read only in part, so callers must expect missing audio or video.
 */
#include "Program/Setting/ProfileLoader.h"

#include <new>
#include <string.h>
#include <strmif.h>
#include <uuids.h>
#include <amvideo.h>
#include <dvdmedia.h>
#include <vector>

#include "Program/Common/LanguageSwitch.h"
#include "Program/Setting/CodecNames.h"
#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"
#include "Tapewell/Profile/WMRuntime.h"

namespace {

// A text of a Get...(buffer, length) pair, as a heap copy.
template <class Len, class Get>
WCHAR* __ReadText(Get get)
{
    // Stream names come with a WORD length and profile names with a DWORD, hence Len. The first
    // call asks for the length; a failure or a length of 0 gives an empty text, so NULL from here
    // means only that memory ran out.
    Len cch = 0;
    if (FAILED(get(static_cast<WCHAR*>(NULL), &cch)) || cch == 0)
        return DupProfileText(L"");
    // One place more than reported keeps the final terminator inside the block: for cch 5 there
    // are 6 places and text[5] is the last.
    WCHAR* text = new (std::nothrow) WCHAR[cch + 1];
    if (!text)
        return NULL;
    text[0] = 0;
    if (FAILED(get(text, &cch)))
        text[0] = 0;
    text[cch] = 0;
    return text;
}

}  // namespace

CProfileLoader::CProfileLoader(BOOL excludePal, LPCWSTR folder)
    : m_pLoaded(), m_nLoaded(0)
{
    m_strFilter = excludePal ? L"-PAL" : L"-NTSC";
    m_strFolder = folder ? CString(folder) : GetProfileFolder();
    if (FAILED(CreateWMProfileManager(&m_pManager))
        || FAILED(m_pManager->QueryInterface(IID_IWMProfileManager2, reinterpret_cast<void**>(&m_pManager2)))) {
        // Letting go of the manager leaves an empty loader: LoadProfileFile finds m_pManager NULL
        // and fails, and the count stays 0.
        m_pManager.Release();
        return;
    }
    __Enumerate();
}

CProfileLoader::~CProfileLoader()
{
    for (int i = 0; i < m_nLoaded; ++i) {
        FreeProfileDetails(m_pLoaded[i]);
        delete m_pLoaded[i];
    }
    m_pManager2.Release();
    m_pManager.Release();
}

void CProfileLoader::__Enumerate()
{
    // The pattern takes every extension. A file that is no profile is turned down by
    // LoadProfileFile, whose result is ignored here, so one bad file does not stop the walk.
    CString pattern = m_strFolder + L"\\*.*";
    WIN32_FIND_DATAW fd;
    HANDLE hFind = FindFirstFileW(pattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0)
            continue;
        // The match is case-sensitive and may fall anywhere in the name: with the filter -PAL,
        // B-PAL.prx is left out but B-pal.prx is not.
        if (wcsstr(fd.cFileName, m_strFilter) || (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (m_nLoaded >= PROFILE_LOADER_MAX)
            break;
        LoadProfileFile(m_strFolder + L"\\" + fd.cFileName);
    } while (FindNextFileW(hFind, &fd));
    FindClose(hFind);
}

HRESULT CProfileLoader::LoadProfileFile(LPCWSTR path)
{
    if (!m_pManager || m_nLoaded >= PROFILE_LOADER_MAX)
        return E_FAIL;
    HANDLE hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return E_FAIL;
    LARGE_INTEGER size;
    BOOL ok = GetFileSizeEx(hFile, &size) && size.QuadPart < 0x1000000;
    std::vector<WCHAR> text;
    if (ok) {
        // One WCHAR more than the whole characters in the file: 6 bytes give 4 elements and 5
        // bytes give 3, so the read fits either way. With an odd size the stray byte lands in the
        // last element, which is set to 0 further down.
        text.assign(static_cast<size_t>(size.QuadPart) / sizeof(WCHAR) + 1, 0);
        DWORD read = 0;
        ok = ReadFile(hFile, text.data(), static_cast<DWORD>(size.QuadPart), &read, NULL) && read == size.QuadPart;
    }
    CloseHandle(hFile);
    if (!ok)
        return E_FAIL;
    text.back() = 0;
    CComPtr<IWMProfile> profile;
    if (FAILED(m_pManager->LoadProfileByData(text.data(), &profile)) || !profile)
        return E_FAIL;
    PROFILE_DETAILS* details = new (std::nothrow) PROFILE_DETAILS();
    if (!details)
        return E_OUTOFMEMORY;
    details->pProfile = profile.Detach();
    HRESULT hr = __ParseStreams(details);
    details->pwszFilePath = DupProfileText(path);
    // Stored whatever __ParseStreams returned: the caller gets the error, but the record counts as
    // loaded with what was read up to then.
    m_pLoaded[m_nLoaded++] = details;
    return hr;
}

// The caller has already attached info to its record, so an early return leaks nothing: what was
// filled in is freed with the record.
HRESULT CProfileLoader::__ReadStream(IWMStreamConfig* config, STREAM_INFO* info, BOOL audio)
{
    WORD number = 0;
    HRESULT hr = config->GetStreamNumber(&number);
    if (FAILED(hr))
        return hr;
    info->dwStreamNumber = number;
    info->pwszStreamName = __ReadText<WORD>([&](WCHAR* b, WORD* n) { return config->GetStreamName(b, n); });
    info->pwszConnectionName = __ReadText<WORD>([&](WCHAR* b, WORD* n) { return config->GetConnectionName(b, n); });
    if (!info->pwszStreamName || !info->pwszConnectionName)
        return E_OUTOFMEMORY;
    if (FAILED(hr = config->GetBitrate(&info->dwBitrate)) || FAILED(hr = config->GetBufferWindow(&info->dwBufferWindow)))
        return hr;
    CComPtr<IWMMediaProps> props;
    if (FAILED(hr = config->QueryInterface(IID_IWMMediaProps, reinterpret_cast<void**>(&props))))
        return hr;
    DWORD cb = 0;
    // The call with NULL asks for the size. The block then holds the structure and its format
    // together, as in DupWmMediaType, so FreeStreamInfo can free either kind with one delete[].
    if (FAILED(hr = props->GetMediaType(NULL, &cb)))
        return hr;
    if (cb < sizeof(WM_MEDIA_TYPE))
        return E_FAIL;
    BYTE* block = new (std::nothrow) BYTE[cb];
    if (!block)
        return E_OUTOFMEMORY;
    info->pMediaType = reinterpret_cast<WM_MEDIA_TYPE*>(block);
    if (FAILED(hr = props->GetMediaType(info->pMediaType, &cb)))
        return hr;
    const WM_MEDIA_TYPE* mt = info->pMediaType;
    // The format block must lie inside what the runtime returned.
    if (mt->cbFormat && (mt->pbFormat < block || mt->pbFormat + mt->cbFormat > block + cb))
        return E_FAIL;
    if (audio) {
        if (mt->formattype != FORMAT_WaveFormatEx || mt->cbFormat < sizeof(WAVEFORMATEX))
            return E_FAIL;
        const WAVEFORMATEX* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt->pbFormat);
        info->pwszCodecName = DupProfileText(GetAudioCodecName(m_pManager, wfx->wFormatTag));
        info->dwWord7 = wfx->nSamplesPerSec;
        info->dwWord8 = wfx->nChannels;
        return S_OK;
    }
    // The bitmap header sits after the VIDEOINFOHEADER2 fields in the second-version formats.
    BOOL second = mt->formattype == FORMAT_VideoInfo2 || mt->formattype == FORMAT_MPEG2Video;
    if (!second && mt->formattype != FORMAT_MPEGVideo && mt->formattype != FORMAT_VideoInfo)
        return E_FAIL;
    // The length is checked against the header version in use before any field of the format is
    // read.
    if (mt->cbFormat < (second ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER)))
        return E_FAIL;
    const BITMAPINFOHEADER* bmi = second ? &reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat)->bmiHeader
                                         : &reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
    REFERENCE_TIME perFrame = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame;   // same place in both
    info->pwszCodecName = DupProfileText(GetVideoCodecName(m_pManager, bmi->biCompression));
    info->dwWord7 = static_cast<DWORD>(bmi->biWidth);
    info->dwWord8 = static_cast<DWORD>(bmi->biHeight);
    // AvgTimePerFrame counts units of 100 nanoseconds: 333333 gives 10000000 / 333333 = 30 and
    // 666666 gives 15, fractions cut off. A time of 0 must not reach the division and gives rate
    // 0.
    info->dwFrameRate = perFrame ? static_cast<DWORD>(10000000LL / perFrame) : 0;
    CComPtr<IWMVideoMediaProps> video;
    if (FAILED(hr = config->QueryInterface(IID_IWMVideoMediaProps, reinterpret_cast<void**>(&video))))
        return hr;
    LONGLONG spacing = 0;
    if (FAILED(hr = video->GetQuality(&info->dwQuality)) || FAILED(hr = video->GetMaxKeyFrameSpacing(&spacing)))
        return hr;
    // The same units cut to whole seconds: 80000000 becomes 8.
    info->dwKeyFrameSpacing = static_cast<DWORD>(spacing / 10000000LL);
    return S_OK;
}

HRESULT CProfileLoader::__ParseStreams(PROFILE_DETAILS* details)
{
    IWMProfile* profile = details->pProfile;
    details->pwszName = __ReadText<DWORD>([&](WCHAR* b, DWORD* n) { return profile->GetName(b, n); });
    details->pwszDescription = __ReadText<DWORD>([&](WCHAR* b, DWORD* n) { return profile->GetDescription(b, n); });
    if (!details->pwszName || !details->pwszDescription)
        return E_OUTOFMEMORY;
    HRESULT hr = profile->GetStreamCount(&details->dwStreamCount);
    if (FAILED(hr))
        return hr;
    // dwStreamCount stays the profile's own count even when the loop returns early, so it can
    // exceed the streams in the record. Streams that are neither audio nor video are counted but
    // passed over.
    for (DWORD i = 0; i < details->dwStreamCount; ++i) {
        CComPtr<IWMStreamConfig> config;
        if (FAILED(hr = profile->GetStream(i, &config)))
            return hr;
        GUID type = GUID_NULL;
        if (FAILED(hr = config->GetStreamType(&type)))
            return hr;
        if (type == MEDIATYPE_Audio) {
            if (details->pAudio)
                return E_FAIL;   // a second audio stream ends the parse
            details->pAudio = new (std::nothrow) STREAM_INFO();
            if (!details->pAudio)
                return E_OUTOFMEMORY;
            if (FAILED(hr = __ReadStream(config, details->pAudio, TRUE)))
                return hr;
        } else if (type == MEDIATYPE_Video) {
            // The array grows by one per video stream. memcpy moves the owned pointers across, so
            // only the old array itself is deleted; FreeStreamInfo on its elements would free
            // memory the new array still uses.
            STREAM_INFO* grown = new (std::nothrow) STREAM_INFO[details->wVideoCount + 1]();
            if (!grown)
                return E_OUTOFMEMORY;
            if (details->wVideoCount)
                memcpy(grown, details->pVideo, details->wVideoCount * sizeof(STREAM_INFO));
            delete[] details->pVideo;
            details->pVideo = grown;
            // Counted before it is read, so that FreeProfileDetails also frees a stream that
            // failed halfway; fields not yet filled are zero.
            STREAM_INFO* info = &details->pVideo[details->wVideoCount++];
            if (FAILED(hr = __ReadStream(config, info, FALSE)))
                return hr;
        }
    }
    return S_OK;
}

DWORD CProfileLoader::GetProfileDetails(int index, PROFILE_DETAILS** out)
{
    if (!out)
        return ERROR_INVALID_PARAMETER;
    *out = NULL;
    if (index < 0 || index >= m_nLoaded)
        return ERROR_INVALID_INDEX;
    PROFILE_DETAILS* copy = new (std::nothrow) PROFILE_DETAILS();
    if (!copy)
        return ERROR_OUTOFMEMORY;
    DWORD err = __CopyProfile(copy, m_pLoaded[index]);
    if (err != 0) {
        FreeProfileDetails(copy);
        delete copy;
        return err;
    }
    *out = copy;
    return 0;
}

DWORD CProfileLoader::__CopyProfile(PROFILE_DETAILS* dst, const PROFILE_DETAILS* src)
{
    if (!dst || !src)
        return ERROR_INVALID_PARAMETER;
    memset(dst, 0, sizeof(*dst));
    dst->dwStreamCount = src->dwStreamCount;
    // The profile object is shared, not copied; the added reference keeps it alive after the
    // loader is gone.
    dst->pProfile = src->pProfile;
    if (dst->pProfile)
        dst->pProfile->AddRef();
    dst->pwszName = DupProfileText(src->pwszName);
    dst->pwszDescription = DupProfileText(src->pwszDescription);
    dst->pwszFilePath = DupProfileText(src->pwszFilePath);
    if ((src->pwszName && !dst->pwszName) || (src->pwszDescription && !dst->pwszDescription)
        || (src->pwszFilePath && !dst->pwszFilePath))
        return ERROR_OUTOFMEMORY;
    if (src->pAudio) {
        dst->pAudio = new (std::nothrow) STREAM_INFO();
        if (!dst->pAudio)
            return ERROR_OUTOFMEMORY;
        if (!CopyStreamInfo(dst->pAudio, src->pAudio)) {
            delete dst->pAudio;
            dst->pAudio = NULL;
            return ERROR_OUTOFMEMORY;
        }
    }
    if (src->wVideoCount) {
        dst->pVideo = new (std::nothrow) STREAM_INFO[src->wVideoCount]();
        if (!dst->pVideo)
            return ERROR_OUTOFMEMORY;
        for (WORD i = 0; i < src->wVideoCount; ++i) {
            if (!CopyStreamInfo(&dst->pVideo[i], &src->pVideo[i]))
                return ERROR_OUTOFMEMORY;
            // Raised only after a complete copy. CopyStreamInfo has already freed the stream that
            // failed, and GetProfileDetails then frees the earlier ones through this count.
            dst->wVideoCount = i + 1;
        }
    }
    return 0;
}
