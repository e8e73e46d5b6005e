/*
 * Turns uncompressed video frames into an elementary stream, as a DirectShow transform filter. The
 * application chooses codec and parameters through IZVSetting before the output pin is connected.
 * __Settings merges them with the input media type, and CheckInputType, GetMediaType and
 * StartStreaming all go through it, so they judge a format by the same rules. While streaming,
 * Transform codes each frame into m_coded and copies it to the output sample; EndOfStream sends
 * what the encoder still holds before the end is passed on.
 */
#include "Outside/MpegVideoEncoder/MpegEncoderFilter.h"

#include <math.h>
#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

// The first field holds the characters H, 2, 6, 4 as bytes 48 32 36 34 in memory; the rest is the
// tail shared by FOURCC subtypes.
const GUID MEDIASUBTYPE_NorvaneH264 = {0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

namespace {
// The integer parameters, in table order.
const DWORD kIntParams[] = {ZVVE_AVG_BITRATE, ZVVE_QUALITY_LEVEL, ZVVE_VIDEO_PREPROCESS, ZVVE_RESIZE, ZVVE_FLIP,
                            ZVVE_SPEED_QUALITY, ZVVE_DEINTERLACE, ZVVE_MIN_BITRATE, ZVVE_MAX_BITRATE,
                            ZVVE_FIELD_MODE, ZVVE_DYNAMIC_GOP, ZVVE_PATTERN_EXTRA_A, ZVVE_PATTERN_EXTRA_B,
                            ZVVE_PROFILE_LEVEL};
// The position of an id in the table is its index in m_params. That array has 16 elements and 14
// are in use, so a third new id needs a larger array.
const int kIntCount = sizeof(kIntParams) / sizeof(kIntParams[0]);
// Upper limit in bits per second for the average, minimum and maximum bit rate.
const int kMaxBitrate = 100000000;

// Codecs other than MPEG-2 and H.264 fall through to MPEG-1, including ZVVE_CODEC_MPEG4.
// GetMediaType and CheckTransform therefore turn that codec away themselves.
const GUID& SubtypeOfCodec(int codec)
{
    // The function returns a reference, so the value needs storage that outlives the call.
    static const GUID mpeg2 = MEDIASUBTYPE_MPEG2_VIDEO;
    if (codec == ZVVE_CODEC_MPEG2) return mpeg2;
    if (codec == ZVVE_CODEC_H264) return MEDIASUBTYPE_NorvaneH264;
    return MEDIASUBTYPE_MPEG1Payload;
}
DWORD FourccOfCodec(int codec)
{
    if (codec == ZVVE_CODEC_MPEG2) return MAKEFOURCC('M', 'P', 'G', '2');
    if (codec == ZVVE_CODEC_H264) return MAKEFOURCC('H', '2', '6', '4');
    return MAKEFOURCC('M', 'P', 'G', '1');
}
}

CUnknown* CALLBACK CMpegEncoderFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CMpegEncoderFilter* p = new (std::nothrow) CMpegEncoderFilter(pUnk, phr);
    // The non-throwing new gives NULL when memory runs out, which is reported through phr instead
    // of an exception crossing the COM boundary.
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CMpegEncoderFilter::CMpegEncoderFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("Norvane MPEG Video Encoder"), pUnk, CLSID_NorvaneMpegVideoEncoder), m_nCodec(1)
{
    (void)phr;
    // Gives the remaining settings their defaults; only the codec type is set by the initialiser
    // list.
    ResetParams();
}

STDMETHODIMP CMpegEncoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IZVSetting) return GetInterface(static_cast<IZVSetting*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Returns -1 for an unknown id, so an id that comes from a caller must be tested before the result
// is used as an index.
int CMpegEncoderFilter::__ParamIndex(DWORD id)
{
    for (int i = 0; i < kIntCount; ++i)
        if (kIntParams[i] == id) return i;
    return -1;
}

STDMETHODIMP CMpegEncoderFilter::SetCodecType(int codecType)
{
    if (codecType < ZVVE_CODEC_MPEG1 || codecType > ZVVE_CODEC_H264) return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    // The output media type was built from the codec, so a change is refused while the pin is
    // connected. Setting the current codec again still succeeds.
    if (m_pOutput && m_pOutput->IsConnected() && codecType != m_nCodec) return VFW_E_ALREADY_CONNECTED;
    m_nCodec = codecType;
    return S_OK;
}

STDMETHODIMP CMpegEncoderFilter::GetCodecType(int* pCodecType)
{
    if (!pCodecType) return E_POINTER;
    *pCodecType = m_nCodec;
    return S_OK;
}

STDMETHODIMP CMpegEncoderFilter::ResetParams()
{
    CAutoLock lock(&m_csFilter);
    memset(m_params, 0, sizeof(m_params));
    m_params[__ParamIndex(ZVVE_QUALITY_LEVEL)] = 70;
    // Zero means not set: __Settings then takes the frame rate, and likewise the dimensions, from
    // the input type.
    m_fFrameRate = 0;
    m_outDim[0] = m_outDim[1] = 0;
    m_pattern = "I";
    return S_OK;
}

STDMETHODIMP CMpegEncoderFilter::IsParamSupported(DWORD id)
{
    // S_FALSE is a success code, so callers have to compare with S_OK; SUCCEEDED is true for
    // unsupported ids too.
    return (__ParamIndex(id) >= 0 || id == ZVVE_FRAMERATE || id == ZVVE_OUT_DIMENSION || id == ZVVE_IPB_PATTERN)
               ? S_OK : S_FALSE;
}

// The id decides what pValue must point to: a float, two ints, a buffer of 260 chars for the
// pattern, or one int.
STDMETHODIMP CMpegEncoderFilter::GetParamValue(DWORD id, void* pValue)
{
    if (!pValue) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    if (id == ZVVE_FRAMERATE) *static_cast<float*>(pValue) = m_fFrameRate;
    else if (id == ZVVE_OUT_DIMENSION) memcpy(pValue, m_outDim, sizeof(m_outDim));
    else if (id == ZVVE_IPB_PATTERN) {
        // Clearing all 260 bytes first and copying at most 259 leaves the text terminated.
        memset(pValue, 0, 260);
        memcpy(pValue, m_pattern.c_str(), m_pattern.size() < 259 ? m_pattern.size() : 259);
    } else if (__ParamIndex(id) >= 0) *static_cast<int*>(pValue) = m_params[__ParamIndex(id)];
    else return E_INVALIDARG;
    return S_OK;
}

STDMETHODIMP CMpegEncoderFilter::SetParamValue(DWORD id, const void* pValue)
{
    if (!pValue) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // Refused once the output is connected, since its media type already carries size, frame rate
    // and bit rate.
    if (m_pOutput && m_pOutput->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    if (id == ZVVE_FRAMERATE) {
        float f = *static_cast<const float*>(pValue);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. 0.5 is refused and 120 accepted.
        if (!(f > 0.5f && f <= 120.0f)) return E_INVALIDARG;
        m_fFrameRate = f;
        return S_OK;
    }
    if (id == ZVVE_OUT_DIMENSION) {
        const int* d = static_cast<const int*>(pValue);
        // Either both values are 0, which keeps the input size, or both lie in 16 to 4095. A pair
        // such as 0 and 480 is refused because 0 is below 16.
        bool keep = d[0] == 0 && d[1] == 0;
        if (!keep && (d[0] < 16 || d[1] < 16 || d[0] > 4095 || d[1] > 4095)) return E_INVALIDARG;
        m_outDim[0] = d[0];
        m_outDim[1] = d[1];
        return S_OK;
    }
    if (id == ZVVE_IPB_PATTERN) {
        const char* p = static_cast<const char*>(pValue);
        size_t n = strnlen(p, 260);
        // A length of 260 means no terminator was found within the buffer, so the longest pattern
        // has 259 characters. An empty one is accepted.
        if (n == 260) return E_INVALIDARG;
        for (size_t i = 0; i < n; ++i)
            if (p[i] != 'I' && p[i] != 'P' && p[i] != 'B') return E_INVALIDARG;
        m_pattern.assign(p, n);   // kept; every picture is coded as an I picture
        return S_OK;
    }
    int i = __ParamIndex(id);
    if (i < 0) return E_INVALIDARG;
    int v = *static_cast<const int*>(pValue);
    // Only the bit rates and the quality have a range; the other integer parameters are stored as
    // given.
    if ((id == ZVVE_AVG_BITRATE || id == ZVVE_MIN_BITRATE || id == ZVVE_MAX_BITRATE) && (v < 0 || v > kMaxBitrate))
        return E_INVALIDARG;
    if (id == ZVVE_QUALITY_LEVEL && (v < 0 || v > 100)) return E_INVALIDARG;
    m_params[i] = v;
    return S_OK;
}

// Fills s from the parameters and the input type, and returns false when the type has no video
// header or the encoder does not open with the result.
bool CMpegEncoderFilter::__Settings(const CMediaType* mtIn, MpegVideoSettings* s) const
{
    const BITMAPINFOHEADER* bih = VideoHeader(mtIn);
    if (bih == NULL) return false;
    s->standard = m_nCodec == ZVVE_CODEC_MPEG2 ? MPEG_VIDEO_MPEG2
                                               : (m_nCodec == ZVVE_CODEC_H264 ? MPEG_VIDEO_H264 : MPEG_VIDEO_MPEG1);
    s->width = m_outDim[0] ? m_outDim[0] : bih->biWidth;
    // A negative biHeight marks a top-down bitmap, so only its magnitude is the picture height.
    s->height = m_outDim[1] ? m_outDim[1] : abs(bih->biHeight);
    REFERENCE_TIME d = VideoFrameDuration(mtIn);
    // The frame duration is in units of 100 ns: 400000 gives 25 frames per second. A rate set by
    // the caller comes first, and 30 is used when neither is known.
    s->frameRate = m_fFrameRate > 0 ? m_fFrameRate : (d > 0 ? 1e7 / static_cast<double>(d) : 30.0);
    s->bitRate = m_params[__ParamIndex(ZVVE_AVG_BITRATE)];
    int q = m_params[__ParamIndex(ZVVE_QUALITY_LEVEL)];
    // A quality of 0 is accepted by SetParamValue but coded as 70.
    s->quality = q > 0 ? q : 70;
    // A temporary encoder tries the settings, so a format can be checked without touching m_enc.
    CMpegVideoEncoder probe;
    return probe.Open(*s);
}

HRESULT CMpegEncoderFilter::CheckInputType(const CMediaType* mtIn)
{
    PixelKind k = VideoPixelKind(mtIn);
    if (k != PIXEL_RGB24 && k != PIXEL_RGB32 && k != PIXEL_YUY2) return VFW_E_TYPE_NOT_ACCEPTED;
    MpegVideoSettings s;
    return __Settings(mtIn, &s) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMpegEncoderFilter::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    // One type is offered at most, at position 0. MPEG-4 gets none, as SubtypeOfCodec would label
    // it MPEG-1.
    if (iPosition > 0 || m_nCodec == ZVVE_CODEC_MPEG4) return VFW_S_NO_MORE_ITEMS;
    MpegVideoSettings s;
    if (!__Settings(&m_pInput->CurrentMediaType(), &s)) return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&SubtypeOfCodec(m_nCodec));
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);   // every picture is intra coded
    pmt->SetVariableSize();
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih) return E_OUTOFMEMORY;
    ZeroMemory(vih, sizeof(*vih));
    // Adding 0.5 rounds to the nearest unit: 30 frames per second gives 333333.
    vih->AvgTimePerFrame = static_cast<REFERENCE_TIME>(1e7 / s.frameRate + 0.5);
    vih->dwBitRate = static_cast<DWORD>(s.bitRate);
    SetRect(&vih->rcSource, 0, 0, s.width, s.height);
    vih->rcTarget = vih->rcSource;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = s.width;
    vih->bmiHeader.biHeight = s.height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = FourccOfCodec(m_nCodec);
    // DecideBufferSize uses this as the size of an output buffer, so it has to hold the largest
    // coded picture. 720 x 576 gives 829440 + 65536 = 894976 bytes.
    vih->bmiHeader.biSizeImage = static_cast<DWORD>(s.width * s.height * 2 + 65536);
    return S_OK;
}

HRESULT CMpegEncoderFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn)) || m_nCodec == ZVVE_CODEC_MPEG4) return VFW_E_TYPE_NOT_ACCEPTED;
    // Only major type and subtype are compared; the format block of the output type is not looked
    // at.
    if (mtOut->majortype != MEDIATYPE_Video || mtOut->subtype != SubtypeOfCodec(m_nCodec)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMpegEncoderFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    const BITMAPINFOHEADER* bih = VideoHeader(&m_pOutput->CurrentMediaType());
    if (!bih) return E_UNEXPECTED;
    long size = static_cast<long>(bih->biSizeImage);
    // Values already requested are raised where too small but not lowered, so larger wishes of the
    // downstream pin survive.
    if (pProp->cBuffers < 2) pProp->cBuffers = 2;
    if (pProp->cbBuffer < size) pProp->cbBuffer = size;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // SetProperties may succeed and still grant less than requested, so the actual buffer size is
    // checked.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CMpegEncoderFilter::StartStreaming()
{
    MpegVideoSettings s;
    // The settings are worked out again from the current input type, and the real encoder is
    // opened here for the run.
    if (!__Settings(&m_pInput->CurrentMediaType(), &s) || !m_enc.Open(s)) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMpegEncoderFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    BYTE* src = NULL;
    BYTE* dst = NULL;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst))) return E_POINTER;
    const BITMAPINFOHEADER* ih = VideoHeader(&m_pInput->CurrentMediaType());
    PixelKind k = VideoPixelKind(&m_pInput->CurrentMediaType());
    // A sample shorter than its format demands would be read past its end. S_FALSE makes the base
    // class drop this output sample and carry on.
    if (static_cast<DWORD>(pIn->GetActualDataLength()) < PictureBytes(k, ih->biWidth, ih->biHeight)) return S_FALSE;
    CPictureView view = ViewOfBitmap(src, *ih);
    if (m_params[__ParamIndex(ZVVE_FLIP)]) {
        // Flips without moving pixels: start at the last row and step backwards. With 480 rows of
        // 960 bytes, top moves by 479 * 960 = 459840 and the stride becomes -960.
        view.top += static_cast<ptrdiff_t>(view.height - 1) * view.stride;
        view.stride = -view.stride;
    }
    m_coded.clear();
    if (!m_enc.Encode(view, &m_coded)) return E_FAIL;
    // A picture that does not fit fails as a whole, because a truncated one would damage the
    // stream.
    if (static_cast<long>(m_coded.size()) > pOut->GetSize()) return E_OUTOFMEMORY;
    memcpy(dst, m_coded.data(), m_coded.size());
    pOut->SetActualDataLength(static_cast<long>(m_coded.size()));
    // Each picture is intra coded, so decoding can start at any sample.
    pOut->SetSyncPoint(TRUE);
    return S_OK;
}

HRESULT CMpegEncoderFilter::EndOfStream()
{
    {
        // The base class holds the same lock during Receive, so the encoder is not finished in the
        // middle of a frame.
        CAutoLock lock(&m_csReceive);
        m_coded.clear();
        m_enc.Finish(&m_coded);
        if (!m_coded.empty() && m_pOutput->IsConnected()) {
            IMediaSample* pOut = NULL;
            if (SUCCEEDED(m_pOutput->GetDeliveryBuffer(&pOut, NULL, NULL, 0))) {
                BYTE* p = NULL;
                pOut->GetPointer(&p);
                memcpy(p, m_coded.data(), m_coded.size());
                pOut->SetActualDataLength(static_cast<long>(m_coded.size()));
                // Samples are reused by the allocator, so times from an earlier use are cleared;
                // the tail has none of its own.
                pOut->SetTime(NULL, NULL);
                m_pOutput->Deliver(pOut);
                pOut->Release();
            }
        }
    }
    // Has to come after the tail, as downstream filters expect no data after the end of stream.
    return CTransformFilter::EndOfStream();
}
