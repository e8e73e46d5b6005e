/*
 * Offers a list of capture caps as DirectShow media types, negotiates one of them with the
 * downstream pin and fills samples with generated test pictures in that format. MakeMediaType
 * turns a cap into a complete type and __MatchCap finds the cap that a given type belongs to;
 * connection, SetFormat and the capability queries are built on these two. A format stored by
 * SetFormat narrows what GetMediaType offers and CheckMediaType accepts until SetFormat(nullptr)
 * clears it. The filter's state lock guards that stored format, while the frame methods work from
 * the connection type alone.
 */
#include "TestSupport/TestCamera/CameraPin.h"

#include "TestSupport/TestCamera/TestCameraFilter.h"

#include <dvdmedia.h>
#include <string.h>
#include <vfwmsgs.h>

namespace TestCamera
{

using TestPattern::FormatBitCount;
using TestPattern::FormatCompression;
using TestPattern::FormatFrameBytes;
using TestPattern::FormatFromSubtype;
using TestPattern::FormatSubtype;

namespace
{

// The common part of both video header layouts. bih points into the parsed type's format block and
// is not owned, so it must not outlive that media type.
struct VideoHeader
{
    const BITMAPINFOHEADER* bih = nullptr;
    // In 100 ns units; 0 means that the type names no rate.
    REFERENCE_TIME interval = 0;
    bool vi2 = false;
};

// Checks the format GUID and the block length before casting, and writes to out only on success.
// The interval is passed on unchecked, so callers must deal with 0.
bool ParseVideoType(const AM_MEDIA_TYPE* pmt, VideoHeader* out)
{
    if (!pmt || !pmt->pbFormat)
        return false;
    if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo) && pmt->cbFormat >= sizeof(VIDEOINFOHEADER))
    {
        const VIDEOINFOHEADER* v = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat);
        out->bih = &v->bmiHeader;
        out->interval = v->AvgTimePerFrame;
        out->vi2 = false;
        return true;
    }
    // VIDEOINFOHEADER2 has extra fields ahead of bmiHeader, so reading it through the older struct
    // would give a wrong bitmap header.
    if (IsEqualGUID(pmt->formattype, FORMAT_VideoInfo2) && pmt->cbFormat >= sizeof(VIDEOINFOHEADER2))
    {
        const VIDEOINFOHEADER2* v = reinterpret_cast<const VIDEOINFOHEADER2*>(pmt->pbFormat);
        out->bih = &v->bmiHeader;
        out->interval = v->AvgTimePerFrame;
        out->vi2 = true;
        return true;
    }
    return false;
}

} // namespace

CCameraPin::CCameraPin(HRESULT* phr, CTestCameraFilter* filter, LPCWSTR name, const GUID& category,
                       const std::vector<CaptureCap>& caps, DWORD capsSize)
    : CSourceStream(NAME("Test camera pin"), phr, filter, name), m_pCamera(filter), m_category(category),
      m_caps(caps), m_dwCapsSize(capsSize), m_bFormatSet(false), m_nFillFrame(0)
{
    // A capture source offers its own formats first.
    m_bTryMyTypesFirst = true;
}

CCameraPin::~CCameraPin()
{
}

// Adds the two interfaces that this pin implements itself and leaves the others to the base class.
// GetInterface adds the reference that the caller must release.
STDMETHODIMP CCameraPin::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IAMStreamConfig))
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (IsEqualIID(riid, IID_IKsPropertySet))
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CCameraPin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt)
{
    if (pReceivePin == nullptr)
        return E_POINTER;
    // Lets a test force connections to fail, before the base class proposes any type to the other
    // pin.
    if (m_pCamera->CurrentSwitches(true).refuseConnect)
        return E_FAIL;
    return CSourceStream::Connect(pReceivePin, pmt);
}

// ----- media types -----

HRESULT CCameraPin::MakeMediaType(const CaptureCap& cap, REFERENCE_TIME interval, CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    // A size of 0 means that no frame can be described for this cap. Returning here leaves mt
    // untouched.
    DWORD frameBytes = FormatFrameBytes(cap.format, cap.width, cap.height);
    if (frameBytes == 0)
        return E_INVALIDARG;
    // Callers pass 0 to get the cap's default rate; SetFormat passes the interval of the requested
    // type, which may also be 0.
    if (interval <= 0)
        interval = cap.frameInterval;
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = cap.width;
    bih.biHeight = cap.height;
    bih.biPlanes = 1;
    bih.biBitCount = FormatBitCount(cap.format);
    bih.biCompression = FormatCompression(cap.format);
    bih.biSizeImage = frameBytes;
    // Bits per frame times frames per second, with the interval in 100 ns units. A frame of 614400
    // bytes at 333333 gives about 147 million bits per second. Doubles are used because the
    // intermediate product does not fit in 32 bits.
    DWORD bitRate = (DWORD)((double)frameBytes * 8.0 * 10000000.0 / (double)interval);

    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&FormatSubtype(cap.format));
    mt->SetTemporalCompression(FALSE);
    if (cap.format == TestPattern::PixelFormat::MJPG)
    {
        // Compressed frames differ in length. lSampleSize is written directly because
        // SetSampleSize would mark the samples as fixed size again.
        mt->SetVariableSize();
        mt->lSampleSize = frameBytes;
    }
    else
    {
        mt->SetSampleSize(frameBytes);
    }
    if (cap.videoInfo2)
    {
        VIDEOINFOHEADER2* v =
            reinterpret_cast<VIDEOINFOHEADER2*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        if (!v)
            return E_OUTOFMEMORY;
        // The new block is not cleared by the allocation. Zeroed source and target rectangles
        // stand for the whole picture.
        memset(v, 0, sizeof(*v));
        v->dwBitRate = bitRate;
        v->AvgTimePerFrame = interval;
        // An aspect ratio equal to the pixel dimensions declares square pixels.
        v->dwPictAspectRatioX = cap.width;
        v->dwPictAspectRatioY = cap.height;
        v->bmiHeader = bih;
        mt->SetFormatType(&FORMAT_VideoInfo2);
    }
    else
    {
        VIDEOINFOHEADER* v = reinterpret_cast<VIDEOINFOHEADER*>(mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        if (!v)
            return E_OUTOFMEMORY;
        memset(v, 0, sizeof(*v));
        v->dwBitRate = bitRate;
        v->AvgTimePerFrame = interval;
        v->bmiHeader = bih;
        mt->SetFormatType(&FORMAT_VideoInfo);
    }
    return S_OK;
}

// Describes a cap as one fixed picture size: input, cropping and output limits are all equal, so
// only the frame interval can vary.
void CCameraPin::MakeCaps(const CaptureCap& cap, VIDEO_STREAM_CONFIG_CAPS* c)
{
    memset(c, 0, sizeof(*c));
    c->guid = cap.videoInfo2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo;
    c->VideoStandard = 0;
    SIZE size = {cap.width, cap.height};
    c->InputSize = size;
    c->MinCroppingSize = size;
    c->MaxCroppingSize = size;
    c->CropGranularityX = 1;
    c->CropGranularityY = 1;
    c->CropAlignX = 1;
    c->CropAlignY = 1;
    c->MinOutputSize = size;
    c->MaxOutputSize = size;
    c->OutputGranularityX = 1;
    c->OutputGranularityY = 1;
    c->MinFrameInterval = cap.minInterval;
    c->MaxFrameInterval = cap.maxInterval;
    double bits = (double)FormatFrameBytes(cap.format, cap.width, cap.height) * 8.0;
    // The longest interval gives the lowest bit rate. For 614400-byte frames, a maximum interval
    // of 666666 gives about 74 million bits per second and a minimum of 333333 about 147 million.
    c->MinBitsPerSecond = (LONG)(bits * 10000000.0 / (double)cap.maxInterval);
    c->MaxBitsPerSecond = (LONG)(bits * 10000000.0 / (double)cap.minInterval);
}

// Returns the index of the first cap that agrees in pixel format, size, header kind and rate, or
// -1. Callers use the index both to fetch the cap and to tell whether two types belong to the same
// cap.
int CCameraPin::__MatchCap(const AM_MEDIA_TYPE* pmt)
{
    if (!pmt || !IsEqualGUID(pmt->majortype, MEDIATYPE_Video))
        return -1;
    VideoHeader vh;
    if (!ParseVideoType(pmt, &vh))
        return -1;
    TestPattern::PixelFormat f = FormatFromSubtype(pmt->subtype);
    if (f == TestPattern::PixelFormat::Unknown)
        return -1;
    const BITMAPINFOHEADER* b = vh.bih;
    // The bitmap header must agree with the subtype. Only positive heights pass, so a top-down
    // type with a negative height is refused.
    if (b->biCompression != FormatCompression(f) || b->biBitCount != FormatBitCount(f) || b->biHeight <= 0)
        return -1;
    for (size_t i = 0; i < m_caps.size(); ++i)
    {
        const CaptureCap& c = m_caps[i];
        if (c.format != f || c.width != b->biWidth || c.height != b->biHeight || c.videoInfo2 != vh.vi2)
            continue;
        // An interval of 0 fits any range, and both limits are inclusive. With a range of 333333
        // to 666666, 500000 matches, while 1000000 moves on to the next cap, which may have the
        // same size but slower rates.
        if (vh.interval != 0 && (vh.interval < c.minInterval || vh.interval > c.maxInterval))
            continue;
        return (int)i;
    }
    return -1;
}

HRESULT CCameraPin::CheckMediaType(const CMediaType* pmt)
{
    CAutoLock lock(m_pFilter->pStateLock());
    int i = __MatchCap(pmt);
    if (i < 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Equal indexes are required, so two caps of the same size with separate rate ranges count as
    // different formats.
    if (m_bFormatSet)
    {
        // After SetFormat the pin connects with that format only (any accepted rate).
        if (!IsEqualGUID(pmt->subtype, m_mtFormat.subtype) || __MatchCap(&m_mtFormat) != i)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT CCameraPin::GetMediaType(int iPosition, CMediaType* pmt)
{
    CAutoLock lock(m_pFilter->pStateLock());
    if (iPosition < 0)
        return E_INVALIDARG;
    if (m_bFormatSet)
    {
        // With a format set, the list has exactly one entry. The end of the list is a success
        // code, so callers must compare the result rather than test for failure.
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        return pmt->Set(m_mtFormat);
    }
    if (iPosition >= (int)m_caps.size())
        return VFW_S_NO_MORE_ITEMS;
    return MakeMediaType(m_caps[iPosition], 0, pmt);
}

// Called by the streaming thread without the filter lock: the connection type does not change
// while the pin is active.
REFERENCE_TIME CCameraPin::FrameInterval()
{
    VideoHeader vh;
    // The connected type's own rate comes first. It can be missing, because __MatchCap accepts an
    // interval of 0; the cap's default is used then.
    if (IsConnected() && ParseVideoType(&m_mt, &vh) && vh.interval > 0)
        return vh.interval;
    int i = IsConnected() ? __MatchCap(&m_mt) : -1;
    if (i >= 0)
        return m_caps[i].frameInterval;
    // About 30 frames per second, for a pin that is not connected or whose type matches no cap.
    return 333333;
}

// Returns 0 when the connection type has no usable video header, which DecideBufferSize reports as
// E_UNEXPECTED.
DWORD CCameraPin::__FrameBytes()
{
    VideoHeader vh;
    if (!ParseVideoType(&m_mt, &vh))
        return 0;
    return FormatFrameBytes(FormatFromSubtype(m_mt.subtype), vh.bih->biWidth, vh.bih->biHeight);
}

HRESULT CCameraPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    if (!pAlloc || !pProp)
        return E_POINTER;
    CAutoLock lock(m_pFilter->pStateLock());
    DWORD frameBytes = __FrameBytes();
    if (frameBytes == 0)
        return E_UNEXPECTED;
    // Starts from the downstream pin's wishes and only raises them: larger or more numerous
    // buffers are kept as requested.
    ALLOCATOR_PROPERTIES want = *pProp;
    long minBuffers = IsEqualGUID(m_category, PIN_CATEGORY_STILL) ? 2 : 4;
    if (want.cBuffers < minBuffers)
        want.cBuffers = minBuffers;
    if (want.cbBuffer < (long)frameBytes)
        want.cbBuffer = (long)frameBytes;
    // The alignment may arrive as 0, but allocators expect at least 1.
    if (want.cbAlign < 1)
        want.cbAlign = 1;
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAlloc->SetProperties(&want, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties may succeed yet grant less than asked. Fewer buffers than wanted are
    // tolerable, but each must hold a whole frame.
    if (actual.cbBuffer < (long)frameBytes || actual.cBuffers < 1)
        return E_FAIL;
    return S_OK;
}

// ----- IAMStreamConfig -----

STDMETHODIMP CCameraPin::SetFormat(AM_MEDIA_TYPE* pmt)
{
    // Declared outside the locked block because the reconnect at the end still needs it after the
    // lock is released.
    CMediaType mt;
    {
        CAutoLock lock(m_pFilter->pStateLock());
        if (pmt == nullptr)
        {
            // Back to the full list of formats.
            if (!IsStopped())
                return VFW_E_NOT_STOPPED;
            // Only lifts the restriction; an existing connection keeps its type.
            m_bFormatSet = false;
            return S_OK;
        }
        int i = __MatchCap(pmt);
        if (i < 0)
            return VFW_E_INVALIDMEDIATYPE;
        VideoHeader vh;
        // The result can be ignored: __MatchCap has just parsed the same type successfully.
        ParseVideoType(pmt, &vh);
        // The type is rebuilt from the cap, so only the rate is taken from the caller. Other
        // fields, such as rectangles or bit rate, are replaced by the pin's own.
        HRESULT hr = MakeMediaType(m_caps[i], vh.interval, &mt);
        if (FAILED(hr))
            return hr;
        // Choosing the type already in use needs no reconnect, so it is allowed even while the
        // filter is running.
        if (IsConnected() && mt == m_mt)
        {
            m_mtFormat = mt;
            m_bFormatSet = true;
            return S_OK;
        }
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        // The other pin is asked before anything is stored, so a refusal leaves the previous
        // choice in force.
        if (IsConnected() && GetConnected()->QueryAccept(&mt) != S_OK)
            return VFW_E_INVALIDMEDIATYPE;
        // Must be stored before the reconnect, since GetMediaType and CheckMediaType consult it
        // while the new connection is negotiated.
        m_mtFormat = mt;
        m_bFormatSet = true;
        if (!IsConnected())
            return S_OK;
    }
    // The graph reconnects the pin with the new type (outside our lock: it calls back).
    return m_pCamera->ReconnectPin(static_cast<IPin*>(this), &mt);
}

STDMETHODIMP CCameraPin::GetFormat(AM_MEDIA_TYPE** ppmt)
{
    if (ppmt == nullptr)
        return E_POINTER;
    *ppmt = nullptr;
    CAutoLock lock(m_pFilter->pStateLock());
    CMediaType mt;
    HRESULT hr;
    // Order of preference: the connected type, then the format set by the caller, then the first
    // cap at its default rate. The caller receives its own copy and must free it with
    // DeleteMediaType.
    if (IsConnected())
        hr = mt.Set(m_mt);
    else if (m_bFormatSet)
        hr = mt.Set(m_mtFormat);
    else if (!m_caps.empty())
        hr = MakeMediaType(m_caps[0], 0, &mt);
    else
        hr = VFW_E_NOT_CONNECTED;
    if (FAILED(hr))
        return hr;
    *ppmt = CreateMediaType(&mt);
    return *ppmt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CCameraPin::GetNumberOfCapabilities(int* piCount, int* piSize)
{
    if (piCount == nullptr || piSize == nullptr)
        return E_POINTER;
    *piCount = (int)m_caps.size();
    *piSize = (int)m_dwCapsSize;
    return S_OK;
}

STDMETHODIMP CCameraPin::GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC)
{
    if (ppmt == nullptr || pSCC == nullptr)
        return E_POINTER;
    *ppmt = nullptr;
    if (iIndex < 0)
        return E_INVALIDARG;
    // Running past the end gives S_FALSE, which is not a failure code, so a caller can loop until
    // the result is no longer S_OK.
    if (iIndex >= (int)m_caps.size())
        return S_FALSE;
    CMediaType mt;
    HRESULT hr = MakeMediaType(m_caps[iIndex], 0, &mt);
    if (FAILED(hr))
        return hr;
    *ppmt = CreateMediaType(&mt);
    if (*ppmt == nullptr)
        return E_OUTOFMEMORY;
    // The record is as large as GetNumberOfCapabilities says.
    VIDEO_STREAM_CONFIG_CAPS caps;
    static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "the capability record is 128 bytes");
    MakeCaps(m_caps[iIndex], &caps);
    // The configured record size may differ from the real struct. A size of 100 copies the first
    // 100 bytes; a size of 160 copies 128 and zeroes the other 32. The caller's buffer must hold
    // the full configured size.
    DWORD n = m_dwCapsSize < sizeof(caps) ? m_dwCapsSize : (DWORD)sizeof(caps);
    memcpy(pSCC, &caps, n);
    if (m_dwCapsSize > n)
        memset(pSCC + n, 0, m_dwCapsSize - n);
    return S_OK;
}

// ----- IKsPropertySet -----

STDMETHODIMP CCameraPin::Set(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID, DWORD)
{
    // The pin category is read-only, so in the known set every property id is refused.
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    (void)dwPropID;
    return E_PROP_ID_UNSUPPORTED;
}

STDMETHODIMP CCameraPin::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData,
                             DWORD cbPropData, DWORD* pcbReturned)
{
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    // Either pointer may be null, but not both: passing only pcbReturned asks for the required
    // size.
    if (pPropData == nullptr && pcbReturned == nullptr)
        return E_POINTER;
    // Written before the buffer length is checked, so a caller whose buffer is too small still
    // learns the size it needs.
    if (pcbReturned)
        *pcbReturned = sizeof(GUID);
    if (pPropData == nullptr)
        return S_OK;
    if (cbPropData < sizeof(GUID))
        return E_UNEXPECTED;
    *static_cast<GUID*>(pPropData) = m_category;
    return S_OK;
}

STDMETHODIMP CCameraPin::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport)
{
    if (!IsEqualGUID(guidPropSet, AMPROPSETID_Pin))
        return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    // The pointer is optional; without it the return code alone says that the property is
    // supported.
    if (pTypeSupport)
        *pTypeSupport = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// ----- frames -----

HRESULT CCameraPin::__FillFrame(IMediaSample* pSample, DWORD frame, const REFERENCE_TIME* start,
                                const REFERENCE_TIME* stop, LONGLONG mediaFrame)
{
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    long size = pSample->GetSize();
    // The streaming thread reads the connection type without the filter lock (see FrameInterval).
    VideoHeader vh;
    if (!ParseVideoType(&m_mt, &vh))
        return E_UNEXPECTED;
    int width = vh.bih->biWidth;
    int height = vh.bih->biHeight;
    TestPattern::PixelFormat format = FormatFromSubtype(m_mt.subtype);
    // Asked for again on every frame, so the picture settings are not frozen when streaming
    // starts.
    TestPattern::PictureControls pc = m_pCamera->PictureFor(this);
    // A negative size becomes 0, because the cast would otherwise turn it into a huge capacity.
    // The result is the number of bytes written, with 0 meaning failure; for MJPG it can be less
    // than the buffer size.
    DWORD n = m_maker.Make(format, width, height, frame, pc, data, size > 0 ? (DWORD)size : 0);
    if (n == 0)
        return E_FAIL;
    pSample->SetActualDataLength((long)n);
    if (start && stop)
    {
        REFERENCE_TIME s = *start, e = *stop;
        pSample->SetTime(&s, &e);
    }
    else
    {
        // Samples are reused by the allocator, so old time stamps must be cleared explicitly.
        pSample->SetTime(nullptr, nullptr);
    }
    // Media time counts frames: frame 7 covers 7 to 8. Local copies are needed because the setter
    // takes non-const pointers.
    LONGLONG m0 = mediaFrame, m1 = mediaFrame + 1;
    pSample->SetMediaTime(&m0, &m1);
    pSample->SetSyncPoint(TRUE);
    pSample->SetPreroll(FALSE);
    return S_OK;
}

HRESULT CCameraPin::FillBuffer(IMediaSample* pSample)
{
    // Frames are numbered from 0, and the same number selects the picture and the media time. The
    // samples carry no time stamps on this path.
    DWORD n = m_nFillFrame++;
    return __FillFrame(pSample, n, nullptr, nullptr, n);
}

// Sleeps for up to ms milliseconds but wakes early when a command for the streaming thread is
// pending, so a stop need not wait out a frame interval. The command stays pending for the caller
// to fetch.
BOOL CCameraPin::__WaitRequest(DWORD ms)
{
    return WaitForSingleObject(GetRequestHandle(), ms) == WAIT_OBJECT_0;
}

} // namespace TestCamera
