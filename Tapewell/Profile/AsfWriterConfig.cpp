/*
 * Configures the graph's ASF writer filter for a recording, finding it by name each time an
 * interface is needed. A custom profile file is tried first; if any step of that fails, a profile
 * is built from the numbers in the RecordProfile instead. Either way the writer receives an
 * IWMProfile and an output path, but the order differs: the file route sets the path before the
 * profile, the built route sets it last. The writer has to be in the graph under
 * WM_ASF_WRITER_NAME before either function is called.
 */
#include "Tapewell/Profile/AsfWriterConfig.h"

#include <servprov.h>
#include <shlwapi.h>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Tapewell/Profile/WMProfileBuilder.h"
#include "Tapewell/Profile/WMRuntime.h"

namespace {

// Seconds between key frames when the caller gives no spacing of at least 1.
const DWORD DEFAULT_SEC_PER_KEY = 10;
const WORD WAVE_FORMAT_WMA2 = 0x161;

// Reads a UTF-16 text file whole, with a terminating zero; a leading byte-order mark is dropped.
HRESULT __ReadProfileText(LPCWSTR pszPath, std::vector<WCHAR>& text)
{
    // Sharing is read-only, so the open fails while another process holds the file for writing,
    // and no one can change it during the read.
    HANDLE hFile = CreateFileW(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT hr = S_OK;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(hFile, &size))
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if (size.QuadPart > WM_MAX_PROFILE_FILE_BYTES || size.QuadPart < static_cast<LONGLONG>(sizeof(WCHAR)))
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    if (SUCCEEDED(hr)) {
        const DWORD cb = static_cast<DWORD>(size.QuadPart);
        // One element more than the whole characters in the file, zero-filled. A 5-byte file gets
        // 5 / 2 + 1 = 3 elements, or 6 bytes, so reading all 5 bytes still fits.
        text.assign(cb / sizeof(WCHAR) + 1, 0);
        DWORD cbRead = 0;
        if (!ReadFile(hFile, text.data(), cb, &cbRead, NULL))
            hr = HRESULT_FROM_WIN32(GetLastError());
        else if (cbRead != cb)
            hr = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
        // With an odd byte count the stray last byte lands in this element, so it is zeroed again
        // to keep the text terminated.
        text[cb / sizeof(WCHAR)] = 0;
    }
    // Error codes were stored in hr earlier because CloseHandle may change the thread's last
    // error.
    CloseHandle(hFile);
    if (SUCCEEDED(hr) && !text.empty() && text[0] == 0xFEFF)
        text.erase(text.begin());
    return hr;
}

}  // namespace

// A failure can come after the path and overwrite mode were already set on the writer; nothing is
// rolled back. ConfigWMVEncorder sets the path again when it falls back.
HRESULT LoadCustomProfile(IGraphBuilder* pGraph, const RecordProfile* pProfile)
{
    if (pGraph == NULL || pProfile == NULL)
        return E_POINTER;
    if (!PathFileExistsW(pProfile->szCustomProfilePath))
        return E_UNEXPECTED;

    CComPtr<IFileSinkFilter2> pSink;
    HRESULT hr = FindFilterInterface(pGraph, WM_ASF_WRITER_NAME, IID_IFileSinkFilter2, reinterpret_cast<void**>(&pSink));
    if (FAILED(hr))
        return hr;
    hr = pSink->SetFileName(pProfile->wszOutputFileName, NULL);
    if (FAILED(hr))
        return hr;
    hr = pSink->SetMode(AM_FILE_OVERWRITE);
    if (FAILED(hr))
        return hr;

    CComPtr<IConfigAsfWriter> pConfig;
    hr = FindFilterInterface(pGraph, WM_ASF_WRITER_NAME, IID_IConfigAsfWriter, reinterpret_cast<void**>(&pConfig));
    if (FAILED(hr))
        return hr;
    CComPtr<IWMProfileManager> pManager;
    hr = CreateWMProfileManager(&pManager);
    if (FAILED(hr))
        return hr;
    CComPtr<IWMProfileManager2> pManager2;
    hr = pManager->QueryInterface(IID_IWMProfileManager2, reinterpret_cast<void**>(&pManager2));
    if (FAILED(hr))
        return hr;

    std::vector<WCHAR> text;
    hr = __ReadProfileText(pProfile->szCustomProfilePath, text);
    if (FAILED(hr))
        return hr;
    CComPtr<IWMProfile> pWMProfile;
    // Takes the profile as zero-terminated wide text, which is why the reader appends a
    // terminator.
    hr = pManager2->LoadProfileByData(text.data(), &pWMProfile);
    if (FAILED(hr))
        return hr;
    if (pWMProfile == NULL)
        return E_UNEXPECTED;
    return pConfig->ConfigureFilterUsingProfile(pWMProfile);
}

HRESULT ConfigWMVEncorder(IGraphBuilder* pGraph, const RecordProfile* pProfile, DWORD dwRecFlags,
                          int nMaxKeyFrameSpacing, PFN_PROFILE_LOG pfnLog)
{
    if (pGraph == NULL || pProfile == NULL)
        return E_POINTER;

    // An empty path means no custom profile. When loading succeeds the function returns at once,
    // so the key-frame spacing, dwRecFlags and the deinterlace setting below apply only to a built
    // profile.
    if (pProfile->szCustomProfilePath[0] != 0) {
        HRESULT hr = LoadCustomProfile(pGraph, pProfile);
        if (SUCCEEDED(hr))
            return hr;
        ProfileLogLine(pfnLog, L"[ConfigWMVEncorder] custom profile not used (0x%x), building one", hr);
    }

    CComPtr<IConfigAsfWriter> pConfig;
    HRESULT hr = FindFilterInterface(pGraph, WM_ASF_WRITER_NAME, IID_IConfigAsfWriter, reinterpret_cast<void**>(&pConfig));
    if (FAILED(hr))
        return hr;

    WMAudioStreamDesc ap = {pProfile->dwABitrate, WAVE_FORMAT_WMA2, pProfile->dwASampleRate, pProfile->dwAChannels};
    WMVideoStreamDesc vp = {};
    vp.dwFourCC = MAKEFOURCC('W', 'M', 'V', '2');
    vp.dwBitrate = pProfile->dwVBitrate;
    vp.dwHeight = static_cast<DWORD>(pProfile->nOutputHeight);
    vp.dwWidth = static_cast<DWORD>(pProfile->nOutputWidth);
    vp.dwFPS = pProfile->dwVFrameRate;
    vp.dwQuality = pProfile->dwVQualityLevel;
    // A spacing of 0 or less selects the default, so 0 gives 10 and 5 stays 5.
    vp.dwSecPerKey = nMaxKeyFrameSpacing >= 1 ? static_cast<DWORD>(nMaxKeyFrameSpacing) : DEFAULT_SEC_PER_KEY;
    ProfileLogLine(pfnLog, L"[ConfigWMVEncorder] vp.dwSecPerKey = %d", static_cast<int>(vp.dwSecPerKey));

    // Flag 2 drops audio and flag 8 drops video, but 8 counts only while audio is kept, so at
    // least one stream remains. Flags 0 give both, 2 gives video only, 8 gives audio only, and 10
    // gives video only.
    const BOOL bAudio = (dwRecFlags & 2) == 0;
    const WORD wVideos = (bAudio && (dwRecFlags & 8) != 0) ? 0 : 1;
    CComPtr<IWMProfile> pWMProfile;
    // A null audio description asks for a profile without an audio stream.
    hr = CreateCustomProfile(bAudio ? &ap : NULL, NULL, wVideos, &vp, &pWMProfile);
    if (FAILED(hr))
        return hr;

    hr = pConfig->ConfigureFilterUsingProfile(pWMProfile);
    if (FAILED(hr))
        ProfileLogLine(pfnLog, L"[ConfigWMVEncorder] ConfigureFilterUsingProfile returns 0x%x", hr);

    CComPtr<IServiceProvider> pService;
    hr = FindFilterInterface(pGraph, WM_ASF_WRITER_NAME, IID_IServiceProvider, reinterpret_cast<void**>(&pService));
    if (FAILED(hr))
        return hr;
    CComPtr<IWMWriterAdvanced2> pAdvanced;
    // The advanced interface is obtained through the filter's service provider, not by
    // QueryInterface on the filter.
    hr = pService->QueryService(IID_IWMWriterAdvanced2, IID_IWMWriterAdvanced2, reinterpret_cast<void**>(&pAdvanced));
    if (FAILED(hr))
        return hr;
    if (pAdvanced != NULL) {
        DWORD dwDeinterlace = 1;
        pAdvanced->SetInputSetting(1, L"DeinterlaceMode", WMT_TYPE_DWORD, reinterpret_cast<const BYTE*>(&dwDeinterlace),
                                   sizeof(dwDeinterlace));
    }

    CComPtr<IFileSinkFilter> pSink;
    hr = FindFilterInterface(pGraph, WM_ASF_WRITER_NAME, IID_IFileSinkFilter, reinterpret_cast<void**>(&pSink));
    if (FAILED(hr))
        return hr;
    return pSink->SetFileName(pProfile->wszOutputFileName, NULL);
}
