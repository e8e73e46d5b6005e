// Devices and capabilities: the camera's video and still capabilities, microphones, volume
// and video-control modes.
#include "Reelcore/Engine/DVRecorder.h"

#include <dsound.h>
#include <dvdmedia.h>
#include <string.h>
#include <uuids.h>

#include "Platform/DShow/MediaType.h"
#include "Reelcore/GraphHelper/GraphHelper.h"

// Turns what the camera and the system's audio inputs report into indexed lists, then maps a
// chosen index back to a device format or a capture filter. An enumeration must run first, because
// the index-based getters and setters work on the cached lists it fills, and each new enumeration
// frees the old list and works out the current index again. The video choice is only stored until
// ApplyCaptureFormats sends it to the device, while a valid still choice is also sent at once.
// Volume and video-control calls instead look up the live filter or pin in the graph on each call.
// The size check guards the caps buffer handed to drivers as raw bytes.
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS is 128 bytes");

namespace {

// Gatekeeper for every cast of pbFormat to VIDEOINFOHEADER: the GUID alone is not enough, since
// the block must also exist and be at least as long as the header.
BOOL IsVideoInfo(const AM_MEDIA_TYPE* pmt)
{
    return pmt != NULL && IsEqualGUID(pmt->formattype, FORMAT_VideoInfo) && pmt->pbFormat != NULL &&
           pmt->cbFormat >= sizeof(VIDEOINFOHEADER);
}

// Fixed part of a format block compared by the match score (0: none compared).
ULONG FixedFormatBytes(const GUID& formatType)
{
    if (IsEqualGUID(formatType, FORMAT_DvInfo))
        return 32;
    if (IsEqualGUID(formatType, FORMAT_MPEGVideo))
        return 104;
    // 88 is the size of VIDEOINFOHEADER and, below, 18 that of WAVEFORMATEX. Bytes that follow the
    // fixed part, such as a palette or codec data, do not affect the score; a different total
    // length already costs the cbFormat point.
    if (IsEqualGUID(formatType, FORMAT_VideoInfo))
        return 88;
    if (IsEqualGUID(formatType, FORMAT_WaveFormatEx))
        return 18;
    return 0;
}

BOOL CALLBACK CollectDSoundDevice(LPGUID pGuid, LPCWSTR pszDescription, LPCWSTR pszModule, LPVOID pContext)
{
    // DirectSound reports its primary capture driver with a NULL GUID. Leaving that entry out
    // matters because __DSoundEntryOf uses a WaveInId as a position in this list, and an extra
    // entry would shift the positions after it.
    if (pGuid != NULL) {
        FxrDSoundDevice device;
        device.guid = *pGuid;
        device.strDescription = pszDescription != NULL ? pszDescription : L"";
        device.strModule = pszModule != NULL ? pszModule : L"";
        static_cast<std::vector<FxrDSoundDevice>*>(pContext)->push_back(device);
    }
    // TRUE keeps the enumeration going; FALSE would end the list at this device.
    return TRUE;
}

// FriendlyName and WaveInId of a device moniker.
HRESULT ReadAudioDevice(IMoniker* pMoniker, std::wstring* pName, int* pWaveInId)
{
    // The outputs count only when the result is a success: *pName is already written when reading
    // or converting WaveInId fails.
    CComPtr<IPropertyBag> pBag;
    HRESULT hr = pMoniker->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&pBag));
    if (FAILED(hr))
        return hr;
    VARIANT var;
    VariantInit(&var);
    hr = pBag->Read(L"FriendlyName", &var, NULL);
    if (FAILED(hr))
        return hr;
    if (var.vt != VT_BSTR || var.bstrVal == NULL) {
        VariantClear(&var);
        return E_UNEXPECTED;
    }
    *pName = var.bstrVal;
    // Frees the name string and resets the variant to VT_EMPTY, so it can be reused for the second
    // read.
    VariantClear(&var);
    hr = pBag->Read(L"WaveInId", &var, NULL);
    if (FAILED(hr))
        return hr;
    // Converts in place, so lVal is valid whatever integer or string type the property was stored
    // as.
    hr = VariantChangeType(&var, &var, 0, VT_I4);
    if (SUCCEEDED(hr))
        *pWaveInId = var.lVal;
    VariantClear(&var);
    return hr;
}

// Copies at most cch - 1 characters and a terminator.
void CopyName(WCHAR* pszDst, const std::wstring& str, size_t cch)
{
    // cch counts the terminator and must be at least 1. With cch 4, "Camera" gives n = 3 and the
    // result "Cam".
    size_t n = str.size() < cch - 1 ? str.size() : cch - 1;
    memcpy(pszDst, str.c_str(), n * sizeof(WCHAR));
    pszDst[n] = L'\0';
}

// Reads a stream-config style capability list: countCaps(&nCount, &nSize), then getCaps(i, &pmt, pCaps) per
// entry, keeping the VIDEOINFO entries in vCaps. The steps name the calls in the log.
template <typename CountCaps, typename GetCaps>
HRESULT ReadVideoInfoCaps(DVRecorder* pEngine, CountCaps countCaps, LPCWSTR pszCountStep, GetCaps getCaps,
                          LPCWSTR pszCapsStep, std::vector<AM_MEDIA_TYPE*>& vCaps)
{
    int nCount = 0, nSize = 0;
    HRESULT hr = countCaps(&nCount, &nSize);
    if (FAILED(hr)) {
        pEngine->LogFailure(pszCountStep, hr);
        return hr;
    }
    // getCaps fills a caps structure on this stack frame through a plain byte pointer, so a driver
    // with another structure size must be refused before the loop.
    if (nSize != sizeof(VIDEO_STREAM_CONFIG_CAPS)) {
        pEngine->LogMessage(L"The result structure size is not equal to the size of VIDEO_STREAM_CONFIG_CAPS");
        return E_UNEXPECTED;
    }
    for (int i = 0; i < nCount; i++) {
        AM_MEDIA_TYPE* pmt = NULL;
        VIDEO_STREAM_CONFIG_CAPS caps;
        hr = getCaps(i, &pmt, reinterpret_cast<BYTE*>(&caps));
        // One unreadable entry is logged and skipped, and the loop still ends in S_OK. Positions
        // in vCaps can therefore differ from the driver's capability numbers.
        if (FAILED(hr)) {
            pEngine->LogFailure(pszCapsStep, hr);
            continue;
        }
        if (pmt == NULL) {
            pEngine->LogMessage(L"%s is NULL, return 0x%x", L"pmt", E_UNEXPECTED);
            // Entries gathered so far stay in vCaps, which owns them; the caller's next free
            // releases them.
            return E_UNEXPECTED;
        }
        // Ownership of pmt moves to vCaps here; a format of another kind is deleted on the spot.
        // This filter is what lets later code cast a listed pbFormat without checking again.
        if (IsVideoInfo(pmt))
            vCaps.push_back(pmt);
        else
            DeleteMediaType(pmt);
    }
    return S_OK;
}

}  // namespace

// ---- Capabilities ----

int DVRecorder::GetMediaTypeMatchScore(const AM_MEDIA_TYPE* a, const AM_MEDIA_TYPE* b)
{
    if (a == NULL || b == NULL)
        return 0;
    int nPoints = 0;
    if (IsEqualGUID(a->majortype, b->majortype))
        nPoints++;
    if (IsEqualGUID(a->subtype, b->subtype))
        nPoints++;
    if (a->bFixedSizeSamples == b->bFixedSizeSamples)
        nPoints++;
    if (a->bTemporalCompression == b->bTemporalCompression)
        nPoints++;
    if (a->lSampleSize == b->lSampleSize)
        nPoints++;
    if (a->cbFormat == b->cbFormat)
        nPoints++;
    if (IsEqualGUID(a->formattype, b->formattype)) {
        nPoints++;
        // These format types carry no block, so equal types already mean equal formats and earn
        // the block point too; otherwise such a pair could never reach 100.
        if (IsEqualGUID(a->formattype, FORMAT_None) || IsEqualGUID(a->formattype, GUID_NULL)) {
            nPoints++;
        } else {
            ULONG cb = FixedFormatBytes(a->formattype);
            // Both blocks must be present and long enough before memcmp may read cb bytes from
            // each.
            if (cb != 0 && a->pbFormat != NULL && b->pbFormat != NULL && a->cbFormat >= cb && b->cbFormat >= cb &&
                memcmp(a->pbFormat, b->pbFormat, cb) == 0)
                nPoints++;
        }
    }
    // Integer division: 8 points give 100, 7 give 700 / 8 = 87, and 1 gives 12. Two types that
    // differ only in AvgTimePerFrame lose just the block point and score 87.
    return nPoints * 100 / 8;
}

// The list owns its media types, so they are deleted before the pointers are dropped. The index
// goes back to -1 because it would otherwise point into an empty or refilled list.
void DVRecorder::__FreeVideoCaps()
{
    for (AM_MEDIA_TYPE* pmt : m_vVideoCaps)
        DeleteMediaType(pmt);
    m_vVideoCaps.clear();
    m_nVideoCapIdx = -1;
}

void DVRecorder::__FreeStillCaps()
{
    for (AM_MEDIA_TYPE* pmt : m_vStillCaps)
        DeleteMediaType(pmt);
    m_vStillCaps.clear();
    m_nStillCapIdx = -1;
}

STDMETHODIMP DVRecorder::EnumVideoCap()
{
    LogMessage(L"EnumVideoCap begin");
    if (m_pIZVWebCamVCap == NULL)
        return E_FAIL;
    // The old list goes before the driver is asked, so a failure below leaves no stale entries and
    // the index at -1.
    __FreeVideoCaps();

    IAMStreamConfig* pConfig = m_pIZVWebCamVCap.p;
    HRESULT hr = ReadVideoInfoCaps(
        this, [pConfig](int* pCount, int* pSize) { return pConfig->GetNumberOfCapabilities(pCount, pSize); },
        L"GetNumberOfCapabilities",
        [pConfig](int i, AM_MEDIA_TYPE** ppmt, BYTE* pCaps) { return pConfig->GetStreamCaps(i, ppmt, pCaps); },
        L"GetStreamCaps from IAMStreamConfig interface", m_vVideoCaps);
    if (FAILED(hr))
        return hr;
    // Must follow the fill, because GetVideoCap searches m_vVideoCaps for the device's current
    // format. An earlier SetVideoCap choice is replaced by that match, or by -1 when the format
    // cannot be read.
    int nIndex = -1;
    if (FAILED(GetVideoCap(&nIndex)))
        nIndex = -1;
    m_nVideoCapIdx = nIndex;
    LogMessage(L"EnumVideoCap end");
    return S_OK;
}

STDMETHODIMP DVRecorder::EnumStillCap()
{
    LogMessage(L"EnumStillCap begin");
    if (m_pIZVWebCamStillStream == NULL)
        return E_FAIL;
    // Freed before the support check, so a camera without a still pin ends up with an empty list
    // and not the previous one.
    __FreeStillCaps();

    BYTE bSupported = 0;
    if (FAILED(m_pIZVWebCamStillStream->IsStillPinSupported(&bSupported)) || bSupported == 0)
        return E_FAIL;
    IStillStreamConfig* pStill = m_pIZVWebCamStillStream.p;
    HRESULT hr = ReadVideoInfoCaps(
        this, [pStill](int* pCount, int* pSize) { return pStill->GetStillNumberOfCapabilities(pCount, pSize); },
        L"GetStillNumberOfCapabilities",
        [pStill](int i, AM_MEDIA_TYPE** ppmt, BYTE* pCaps) { return pStill->GetStillStreamCaps(i, ppmt, pCaps); },
        L"GetStillStreamCaps from IStillStreamConfig interface", m_vStillCaps);
    if (FAILED(hr))
        return hr;
    // As for video, the selection restarts from the format the still stream reports now, which
    // needs the filled list.
    int nIndex = -1;
    if (FAILED(GetStillCap(&nIndex)))
        nIndex = -1;
    m_nStillCapIdx = nIndex;
    LogMessage(L"EnumStillCap end");
    return S_OK;
}

STDMETHODIMP DVRecorder::GetVideoCapCount(int* count)
{
    if (count == NULL)
        return E_INVALIDARG;
    *count = static_cast<int>(m_vVideoCaps.size());
    return S_OK;
}

STDMETHODIMP DVRecorder::GetStillCapCount(int* count)
{
    if (count == NULL)
        return E_INVALIDARG;
    *count = static_cast<int>(m_vStillCaps.size());
    return S_OK;
}

// Shared by the video and still getters. For FXR_CAPINFO_SIZE the caller's out must have room for
// two ints; for FXR_CAPINFO_COMPRESSION one is enough.
static HRESULT CapInfo(DVRecorder* pEngine, const std::vector<AM_MEDIA_TYPE*>& caps, int index, int nCapInfoID,
                       int* out)
{
    if (out == NULL || index < 0 || index >= static_cast<int>(caps.size()))
        return E_INVALIDARG;
    const AM_MEDIA_TYPE* pmt = caps[index];
    if (!IsVideoInfo(pmt)) {
        pEngine->LogMessage(L"The formattype of the result mediatype should be FORMAT_VideoInfo");
        return E_UNEXPECTED;
    }
    const VIDEOINFOHEADER* pVih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
    switch (nCapInfoID) {
    case FXR_CAPINFO_SIZE:
        // A 640 by 480 entry gives out[0] = 640 and out[1] = 480. The height is passed on with its
        // sign, which is negative for a top-down bitmap.
        out[0] = pVih->bmiHeader.biWidth;
        out[1] = pVih->bmiHeader.biHeight;
        return S_OK;
    case FXR_CAPINFO_COMPRESSION:
        out[0] = static_cast<int>(pVih->bmiHeader.biCompression);
        return S_OK;
    default:
        pEngine->LogMessage(L"The nCapInfoID (0x%08x) has not been implemented", nCapInfoID);
        return E_NOTIMPL;
    }
}

STDMETHODIMP DVRecorder::GetVideoCapInfo(int index, int nCapInfoID, int* out)
{
    return CapInfo(this, m_vVideoCaps, index, nCapInfoID, out);
}

STDMETHODIMP DVRecorder::GetStillCapInfo(int index, int nCapInfoID, int* out)
{
    return CapInfo(this, m_vStillCaps, index, nCapInfoID, out);
}

// The index of the best-matching entry (-1 when nothing scores above 0).
static int BestMatch(const std::vector<AM_MEDIA_TYPE*>& caps, const AM_MEDIA_TYPE* pmt, int* pScore)
{
    int nBest = -1, nBestScore = 0;
    for (size_t i = 0; i < caps.size(); i++) {
        int nScore = DVRecorder::GetMediaTypeMatchScore(caps[i], pmt);
        // The strict comparison keeps the earliest entry on a tie: scores 75, 87, 87 select index
        // 1. It also leaves -1 when the list is empty or every score is 0.
        if (nScore > nBestScore) {
            nBestScore = nScore;
            nBest = static_cast<int>(i);
            // No later entry can beat 100, so the search stops.
            if (nScore == 100)
                break;
        }
    }
    *pScore = nBestScore;
    return nBest;
}

// The index in caps of the entry best matching the format getFormat(&pmt) reports; pszCaller names the
// method in the log.
template <typename GetFormat>
static HRESULT CurrentCapIndex(DVRecorder* pEngine, GetFormat getFormat, LPCWSTR pszFormatStep,
                               const std::vector<AM_MEDIA_TYPE*>& caps, LPCWSTR pszCaller, int* index)
{
    AM_MEDIA_TYPE* pmt = NULL;
    HRESULT hr = getFormat(&pmt);
    if (FAILED(hr)) {
        pEngine->LogFailure(pszFormatStep, hr);
        return hr;
    }
    if (pmt == NULL) {
        pEngine->LogMessage(L"%s is NULL, return 0x%x", L"AM_MEDIA_TYPE *pmt", E_FAIL);
        return E_FAIL;
    }
    int nScore = 0;
    // This is a nearest match, not proof of equality, so the reported index may name an entry with
    // another frame rate or size. When nothing matches, the method still returns S_OK, with *index
    // at -1.
    int nBest = BestMatch(caps, pmt, &nScore);
    pEngine->LogMessage(L"[%s] Max Score is %d, Max Score Index is %d", pszCaller, nScore, nBest);
    *index = nBest;
    if (nBest >= 0)
        DumpMediaType(caps[nBest]);
    // The format returned by the device belongs to this function, unlike the entries in caps,
    // which stay with the list.
    DeleteMediaType(pmt);
    return S_OK;
}

// Asks the device for its current format and finds it in the list. It neither reads nor changes
// m_nVideoCapIdx, so after SetVideoCap it can differ from the stored choice until that choice is
// applied.
STDMETHODIMP DVRecorder::GetVideoCap(int* index)
{
    if (m_pIZVWebCamVCap == NULL)
        return E_UNEXPECTED;
    if (index == NULL)
        return E_INVALIDARG;
    IAMStreamConfig* pConfig = m_pIZVWebCamVCap.p;
    return CurrentCapIndex(
        this, [pConfig](AM_MEDIA_TYPE** ppmt) { return pConfig->GetFormat(ppmt); }, L"m_pIZVWebCamVCap->GetFormat",
        m_vVideoCaps, L"GetVideoCap", index);
}

STDMETHODIMP DVRecorder::GetStillCap(int* index)
{
    if (m_pIZVWebCamStillStream == NULL)
        return E_UNEXPECTED;
    if (index == NULL)
        return E_INVALIDARG;
    IStillStreamConfig* pStill = m_pIZVWebCamStillStream.p;
    return CurrentCapIndex(
        this, [pStill](AM_MEDIA_TYPE** ppmt) { return pStill->GetStillStreamFormat(ppmt); },
        L"m_pIZVWebCamStillStream->GetStillStreamFormat", m_vStillCaps, L"GetStillCap", index);
}

STDMETHODIMP DVRecorder::SetVideoCap(int index)
{
    if (m_pIZVWebCamVCap == NULL)
        return E_FAIL;
    // Stored without a range check and without touching the device. ApplyCaptureFormats checks the
    // range itself, so -1 serves as "no choice" and leaves the device's own format in place, apart
    // from a preferred frame rate.
    m_nVideoCapIdx = index;
    LogMessage(L"[SetVideoCap] VideoCap Index set to %d", index);
    if (index >= 0 && index < static_cast<int>(m_vVideoCaps.size()))
        DumpMediaType(m_vVideoCaps[index]);
    return S_OK;
}

STDMETHODIMP DVRecorder::SetStillCap(int index)
{
    if (m_pIZVWebCamStillStream == NULL)
        return E_FAIL;
    m_nStillCapIdx = index;
    LogMessage(L"[SetStillCap] StillCap Index set to %d", index);
    // An index outside the list is kept as "no choice" and the device is left alone. A valid one
    // is sent to the device straight away, unlike in SetVideoCap, and its result is returned.
    if (index < 0 || index >= static_cast<int>(m_vStillCaps.size()))
        return S_OK;
    DumpMediaType(m_vStillCaps[index]);
    return m_pIZVWebCamStillStream->SetStillStreamFormat(m_vStillCaps[index]);
}

STDMETHODIMP DVRecorder::SetPreferredFrameRate(float fps)
{
    // Only remembered here; ApplyCaptureFormats uses it, and a value of 0 or below means the frame
    // duration is left as it is.
    m_fPreferredFrameRate = fps;
    return S_OK;
}

// Sends the stored choices to the device. The return value reflects the video SetFormat call
// alone, and S_FALSE means nothing was sent because m_dwHoldDevice is set.
HRESULT DVRecorder::ApplyCaptureFormats()
{
    if (m_dwHoldDevice != 0)
        return S_FALSE;
    HRESULT hr = S_OK;
    if (m_pIZVWebCamVCap != NULL) {
        if (m_nVideoCapIdx >= 0 && m_nVideoCapIdx < static_cast<int>(m_vVideoCaps.size())) {
            AM_MEDIA_TYPE* pmt = m_vVideoCaps[m_nVideoCapIdx];
            // AvgTimePerFrame is in units of 100 ns, so 25 fps gives 400000 and 30 fps gives
            // 333333 after truncation. The listed entry itself is changed, so the new duration
            // stays in m_vVideoCaps and takes part in later match scores.
            if (m_fPreferredFrameRate > 0)
                reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat)->AvgTimePerFrame =
                    static_cast<REFERENCE_TIME>(10000000.0 / m_fPreferredFrameRate);
            LogMessage(L"[StartPreview] Current VideoCap Index is %d", m_nVideoCapIdx);
            DumpMediaType(pmt);
            hr = m_pIZVWebCamVCap->SetFormat(pmt);
            LogMessage(L"m_pIZVWebCamVCap->SetFormat got return code 0x%x", hr);
        } else if (m_fPreferredFrameRate > 0) {
            // With no listed format chosen, the preferred rate is put into the device's current
            // format instead. This copy has not passed the list's filter, hence the IsVideoInfo
            // check before the cast.
            AM_MEDIA_TYPE* pmt = NULL;
            if (SUCCEEDED(m_pIZVWebCamVCap->GetFormat(&pmt)) && pmt != NULL) {
                LogMessage(L"[StartPreview] m_fPreferredFrameRate is %f", static_cast<double>(m_fPreferredFrameRate));
                if (IsVideoInfo(pmt)) {
                    reinterpret_cast<VIDEOINFOHEADER*>(pmt->pbFormat)->AvgTimePerFrame =
                        static_cast<REFERENCE_TIME>(10000000.0 / m_fPreferredFrameRate);
                    hr = m_pIZVWebCamVCap->SetFormat(pmt);
                }
                DeleteMediaType(pmt);
            }
        }
    }
    // The still format goes out again even though SetStillCap already sent it, and its result does
    // not change hr.
    if (m_pIZVWebCamStillStream != NULL && m_nStillCapIdx >= 0 &&
        m_nStillCapIdx < static_cast<int>(m_vStillCaps.size()))
        m_pIZVWebCamStillStream->SetStillStreamFormat(m_vStillCaps[m_nStillCapIdx]);
    return hr;
}

// ---- Microphones ----

const FxrDSoundDevice* DVRecorder::__DSoundEntryOf(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_vAudioDevices.size()))
        return NULL;
    int nWaveInId = m_vAudioDevices[index].nWaveInId;
    if (nWaveInId < 0 || nWaveInId >= static_cast<int>(m_vDSoundDevices.size()))
        return NULL;
    return &m_vDSoundDevices[nWaveInId];
}

// The system's audio capture devices (S_OK and an enumerator, or a failure, logged).
HRESULT DVRecorder::__EnumAudioInputs(IEnumMoniker** ppEnum)
{
    CComPtr<ICreateDevEnum> pDevEnum;
    HRESULT hr = ::CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                    reinterpret_cast<void**>(&pDevEnum));
    if (FAILED(hr)) {
        LogFailure(L"CoCreateInstance ICreateDevEnum", hr);
        return hr;
    }
    hr = pDevEnum->CreateClassEnumerator(CLSID_AudioInputDeviceCategory, ppEnum, 0);
    if (FAILED(hr)) {
        LogFailure(L"CreateClassEnumerator", hr);
        return hr;
    }
    // CreateClassEnumerator returns S_FALSE, which passes the FAILED test, and a NULL enumerator
    // when the category is empty. A system without audio inputs is therefore reported as
    // E_UNEXPECTED.
    if (*ppEnum == NULL) {
        LogMessage(L"%s is NULL, return 0x%x", L"CComPtr<IEnumMoniker> pIEnumMoniker", E_UNEXPECTED);
        return E_UNEXPECTED;
    }
    return S_OK;
}

STDMETHODIMP DVRecorder::EnumAudioDevice()
{
    LogMessage(L"EnumAudioDevice begin");
    // The selection is remembered by name and GUID, because positions may change when devices are
    // added or removed. Both are copied before the lists are cleared, as the entry pointer would
    // not survive that.
    std::wstring strSelName;
    GUID selGuid = GUID_NULL;
    if (m_nCurAudioDeviceIdx >= 0 && m_nCurAudioDeviceIdx < static_cast<int>(m_vAudioDevices.size())) {
        strSelName = m_vAudioDevices[m_nCurAudioDeviceIdx].strFriendlyName;
        const FxrDSoundDevice* pDs = __DSoundEntryOf(m_nCurAudioDeviceIdx);
        if (pDs != NULL)
            selGuid = pDs->guid;
    }

    m_vAudioDevices.clear();
    m_nCurAudioDeviceIdx = -1;
    m_vDSoundDevices.clear();
    // Has to run before the moniker loop, which looks up each new device's GUID through this list.
    DirectSoundCaptureEnumerateW(CollectDSoundDevice, &m_vDSoundDevices);

    CComPtr<IEnumMoniker> pIEnumMoniker;
    HRESULT hr = __EnumAudioInputs(&pIEnumMoniker);
    if (FAILED(hr))
        return hr;
    for (;;) {
        CComPtr<IMoniker> pMoniker;
        hr = pIEnumMoniker->Next(1, &pMoniker, NULL);
        if (hr != S_OK)
            break;
        FxrAudioDevice device;
        device.nWaveInId = -1;
        // Unreadable devices are left out, so an index counts listed devices and not monikers.
        if (FAILED(ReadAudioDevice(pMoniker, &device.strFriendlyName, &device.nWaveInId)))
            continue;
        m_vAudioDevices.push_back(device);
        int nPos = static_cast<int>(m_vAudioDevices.size()) - 1;
        const FxrDSoundDevice* pDs = __DSoundEntryOf(nPos);
        GUID guid = pDs != NULL ? pDs->guid : GUID_NULL;
        // Name and GUID must both agree, which separates two identical microphones that have
        // different GUIDs. A device without a DirectSound entry compares as GUID_NULL on both
        // sides and can still be found again. If nothing agrees, the selection stays at -1.
        if (!strSelName.empty() && device.strFriendlyName == strSelName && IsEqualGUID(guid, selGuid))
            m_nCurAudioDeviceIdx = nPos;
    }
    LogMessage(L"EnumAudioDevice end");
    // After a complete pass this is the S_FALSE with which Next signals the end, so callers should
    // test with SUCCEEDED and not for S_OK.
    return hr;
}

STDMETHODIMP DVRecorder::GetAudioDeviceCount(int* count)
{
    if (count == NULL)
        return E_INVALIDARG;
    *count = static_cast<int>(m_vAudioDevices.size());
    return S_OK;
}

STDMETHODIMP DVRecorder::GetAudioDeviceName(int index, WCHAR* name)
{
    if (index < 0 || index >= static_cast<int>(m_vAudioDevices.size()))
        return E_FAIL;
    if (name == NULL)
        return E_INVALIDARG;
    const FxrDSoundDevice* pDs = __DSoundEntryOf(index);
    if (pDs != NULL) {
        // The caller's buffer must hold FXR_AUDIO_NAME_CHARS characters, including the terminator;
        // longer names are cut.
        CopyName(name, pDs->strDescription, FXR_AUDIO_NAME_CHARS);
        return S_OK;
    }
    // The name is filled in on this path as well, so FXR_E_NO_DSOUND_ENTRY tells the caller that
    // the text is the moniker's friendly name and not the DirectSound description.
    CopyName(name, m_vAudioDevices[index].strFriendlyName, FXR_AUDIO_NAME_CHARS);
    return FXR_E_NO_DSOUND_ENTRY;
}

STDMETHODIMP DVRecorder::GetAudioDeviceGUID(int index, GUID* guid)
{
    if (index < 0 || index >= static_cast<int>(m_vAudioDevices.size()))
        return E_FAIL;
    if (guid == NULL)
        return E_INVALIDARG;
    const FxrDSoundDevice* pDs = __DSoundEntryOf(index);
    if (pDs != NULL) {
        *guid = pDs->guid;
        return S_OK;
    }
    *guid = GUID_NULL;
    return FXR_E_NO_DSOUND_ENTRY;
}

STDMETHODIMP DVRecorder::GetCurrentAudioDevice(int* index)
{
    if (index == NULL)
        return E_INVALIDARG;
    *index = m_nCurAudioDeviceIdx;
    return S_OK;
}

STDMETHODIMP DVRecorder::SelectAudioDevice(int index)
{
    // The index is stored in every state and without a range check. S_FALSE therefore means
    // "accepted, but not in use yet", not "refused".
    m_nCurAudioDeviceIdx = index;
    if (m_nState != FXR_STATE_IDLE) {
        LogMessage(L"Current status is not idle! The selected device will be applied on next preview/record/...");
        return S_FALSE;
    }
    return S_OK;
}

// Enumerates the system's inputs afresh and binds the one that matches the listed entry, so a
// device unplugged since EnumAudioDevice is noticed. On success the caller owns the filter
// reference.
HRESULT DVRecorder::GetAudioDevice(int index, IBaseFilter** ppFilter)
{
    if (ppFilter == NULL)
        return E_INVALIDARG;
    *ppFilter = NULL;
    if (index < 0 || index >= static_cast<int>(m_vAudioDevices.size()))
        return E_INVALIDARG;
    const FxrAudioDevice& wanted = m_vAudioDevices[index];

    CComPtr<IEnumMoniker> pIEnumMoniker;
    HRESULT hr = __EnumAudioInputs(&pIEnumMoniker);
    if (FAILED(hr))
        return hr;
    for (;;) {
        CComPtr<IMoniker> pMoniker;
        if (pIEnumMoniker->Next(1, &pMoniker, NULL) != S_OK)
            break;
        // Only the listed device itself: one whose properties cannot be read is never taken.
        std::wstring strName;
        int nWaveInId = -1;
        if (FAILED(ReadAudioDevice(pMoniker, &strName, &nWaveInId)))
            continue;
        // Name and WaveInId must both match, since two microphones of the same model can share a
        // friendly name.
        if (strName.empty() || strName != wanted.strFriendlyName || nWaveInId != wanted.nWaveInId)
            continue;
        return pMoniker->BindToObject(NULL, NULL, IID_IBaseFilter, reinterpret_cast<void**>(ppFilter));
    }
    // The device is gone. S_FALSE passes a SUCCEEDED test, so callers must also look at *ppFilter,
    // which is still NULL here.
    return S_FALSE;
}

// One routine for both directions: with bSet it reads *pLevel and sends it, otherwise it writes
// the current level there. It needs the audio source filter to be in m_pGraph and returns the
// lookup error when it is not.
HRESULT DVRecorder::__AudioMixLevel(BOOL bSet, double* pLevel)
{
    LPCWSTR pszWho = bSet ? L"[SetAudioCaptureVol]" : L"[GetAudioCaptureVol]";
    CComPtr<IBaseFilter> pSource;
    HRESULT hr = FindFilterInterface(m_pGraph, FN_AUDIO_SOURCE, IID_IBaseFilter, reinterpret_cast<void**>(&pSource));
    if (FAILED(hr))
        return hr;

    CComPtr<IAMAudioInputMixer> pMixer;
    if (SUCCEEDED(pSource->QueryInterface(IID_IAMAudioInputMixer, reinterpret_cast<void**>(&pMixer)))) {
        hr = bSet ? pMixer->put_MixLevel(*pLevel) : pMixer->get_MixLevel(pLevel);
        LogMessage(bSet ? L"[SetAudioCaptureVol] put_MixLevel(Filter) return 0x%x"
                        : L"[GetAudioCaptureVol] get_MixLevel(Filter) return 0x%x",
                   hr);
        // A mixer on the filter itself has priority. If it is absent or its call fails, the input
        // pins are tried next.
        if (SUCCEEDED(hr))
            return hr;
    }

    CComPtr<IEnumPins> pIEnumPins;
    hr = pSource->EnumPins(&pIEnumPins);
    if (FAILED(hr)) {
        LogMessage(L"%sEnumPins Failed with code 0x%x", pszWho, hr);
        return hr;
    }
    hr = pIEnumPins->Reset();
    if (FAILED(hr)) {
        LogMessage(L"%spIEnumPins->Reset Failed with code 0x%x", pszWho, hr);
        return hr;
    }
    for (;;) {
        CComPtr<IPin> pPin;
        if (pIEnumPins->Next(1, &pPin, NULL) != S_OK)
            break;
        PIN_DIRECTION dir;
        // On a capture filter the input pins stand for the sources, such as a microphone or line
        // in, so output pins are passed over.
        if (FAILED(pPin->QueryDirection(&dir)) || dir == PINDIR_OUTPUT)
            continue;
        CComPtr<IAMAudioInputMixer> pPinMixer;
        if (FAILED(pPin->QueryInterface(IID_IAMAudioInputMixer, reinterpret_cast<void**>(&pPinMixer))))
            continue;
        BOOL bEnabled = FALSE;
        // Disabled inputs are skipped, so the level applies to an input that is in use.
        if (FAILED(pPinMixer->get_Enable(&bEnabled)) || !bEnabled)
            continue;
        hr = bSet ? pPinMixer->put_MixLevel(*pLevel) : pPinMixer->get_MixLevel(pLevel);
        LogMessage(bSet ? L"[SetAudioCaptureVol] put_MixLevel(Pin) return 0x%x"
                        : L"[GetAudioCaptureVol] get_MixLevel(Pin) return 0x%x",
                   hr);
        // Only the first enabled input is handled, and its result is returned even if it is a
        // failure.
        break;
    }
    return hr;
}

STDMETHODIMP DVRecorder::SetAudioCaptureVol(double level)
{
    return __AudioMixLevel(TRUE, &level);
}

STDMETHODIMP DVRecorder::GetAudioCaptureVol(double* level)
{
    if (level == NULL)
        return E_INVALIDARG;
    return __AudioMixLevel(FALSE, level);
}

// ---- Video control ----

HRESULT DVRecorder::__VideoControlPin(IPin** ppPin)
{
    if (m_pVideoControl == NULL)
        return E_FAIL;
    if (FAILED(FindFilterPin(m_pGraph, FN_WEBCAM_SOURCE, PINDIR_OUTPUT, GUID_NULL, ppPin, FALSE)))
        return E_UNEXPECTED;
    return S_OK;
}

STDMETHODIMP DVRecorder::GetVideoControlCaps(long* caps)
{
    CComPtr<IPin> pPin;
    HRESULT hr = __VideoControlPin(&pPin);
    if (FAILED(hr))
        return hr;
    // Checked after the pin lookup, so with no camera the caller gets that error and not
    // E_POINTER, even for a NULL argument.
    if (caps == NULL)
        return E_POINTER;
    return m_pVideoControl->GetCaps(pPin, caps);
}

STDMETHODIMP DVRecorder::SetVideoControlMode(long mode)
{
    CComPtr<IPin> pPin;
    HRESULT hr = __VideoControlPin(&pPin);
    if (FAILED(hr))
        return hr;
    return m_pVideoControl->SetMode(pPin, mode);
}

STDMETHODIMP DVRecorder::GetVideoControlMode(long* mode)
{
    CComPtr<IPin> pPin;
    HRESULT hr = __VideoControlPin(&pPin);
    if (FAILED(hr))
        return hr;
    if (mode == NULL)
        return E_POINTER;
    return m_pVideoControl->GetMode(pPin, mode);
}
