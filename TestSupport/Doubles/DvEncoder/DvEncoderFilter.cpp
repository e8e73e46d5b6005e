/*
 * Encodes uncompressed frames to DV, one output frame for each complete input frame.
 * m_nVideoFormat (NTSC or PAL) governs the offered type, the accepted type, the buffer size and
 * the CDvFrameBuilder that Transform uses. It is set through IDVEnc and cannot be changed while
 * the output is connected. StartStreaming resets the frame number, which Transform hands to the
 * builder for the time code.
 */
#include "TestSupport/Doubles/DvEncoder/DvEncoderFilter.h"

#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"

namespace {
const DWORD kDvsd = MAKEFOURCC('d', 'v', 's', 'd');
// Data1 repeats the kDvsd code (0x64737664) and the rest is the usual FOURCC subtype tail, so the
// two constants must change together.
const GUID kDvsdSubtype = {0x64737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

CUnknown* CALLBACK CDvEncoderFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CDvEncoderFilter* p = new (std::nothrow) CDvEncoderFilter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CDvEncoderFilter::CDvEncoderFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("DV Video Encoder"), pUnk, CLSID_DVVideoEnc), m_nVideoFormat(DVENCODERVIDEOFORMAT_NTSC),
      m_nDVFormat(DVENCODERFORMAT_DVSD), m_nResolution(DVENCODERRESOLUTION_720x480), m_dvinfo(), m_lFrames(0)
{
    (void)phr;
}

STDMETHODIMP CDvEncoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IDVEnc) return GetInterface(static_cast<IDVEnc*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT WINAPI CDvEncoderFilter::get_IFormatResolution(int* VideoFormat, int* DVFormat, int* Resolution, BYTE fDVInfo,
                                                       DVINFO* sDVInfo)
{
    if (!VideoFormat || !DVFormat || !Resolution) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    *VideoFormat = m_nVideoFormat;
    *DVFormat = m_nDVFormat;
    *Resolution = m_nResolution;
    if (fDVInfo) {
        if (!sDVInfo) return E_POINTER;
        *sDVInfo = m_dvinfo;
    }
    return S_OK;
}

HRESULT WINAPI CDvEncoderFilter::put_IFormatResolution(int VideoFormat, int DVFormat, int Resolution, BYTE fDVInfo,
                                                       DVINFO* sDVInfo)
{
    if (VideoFormat != DVENCODERVIDEOFORMAT_NTSC && VideoFormat != DVENCODERVIDEOFORMAT_PAL) return E_INVALIDARG;
    // Known formats that are not made give E_NOTIMPL, unknown values E_INVALIDARG. All checks come
    // before the first assignment, so a refused call leaves the settings as they were.
    if (DVFormat == DVENCODERFORMAT_DVHD || DVFormat == DVENCODERFORMAT_DVSL) return E_NOTIMPL;
    if (DVFormat != DVENCODERFORMAT_DVSD) return E_INVALIDARG;
    if (Resolution < DVENCODERRESOLUTION_720x480 || Resolution > DVENCODERRESOLUTION_88x60) return E_INVALIDARG;
    if (fDVInfo && !sDVInfo) return E_POINTER;
    CAutoLock lock(&m_csFilter);
    // The connected type already fixes the frame size, so the mode may not change under it.
    // m_pOutput is null until CTransformFilter first creates its pins.
    if (m_pOutput && m_pOutput->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    m_nVideoFormat = VideoFormat;
    m_nDVFormat = DVFormat;
    m_nResolution = Resolution;
    if (fDVInfo) m_dvinfo = *sDVInfo;
    return S_OK;
}

HRESULT CDvEncoderFilter::CheckInputType(const CMediaType* mtIn)
{
    PixelKind k = VideoPixelKind(mtIn);
    return (k == PIXEL_RGB24 || k == PIXEL_RGB32 || k == PIXEL_YUY2) && mtIn->formattype == FORMAT_VideoInfo
               ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDvEncoderFilter::GetMediaType(int iPosition, CMediaType* pmt)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition > 0) return VFW_S_NO_MORE_ITEMS;
    const bool pal = m_nVideoFormat == DVENCODERVIDEOFORMAT_PAL;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&kDvsdSubtype);
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    // Bytes per frame: 12 DIF sequences of 150 blocks of 80 bytes for PAL, 10 for NTSC.
    pmt->SetSampleSize(pal ? 144000 : 120000);
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!vih) return E_OUTOFMEMORY;
    ZeroMemory(vih, sizeof(*vih));
    // Units of 100 ns: 400000 is 40 ms (25 frames a second), 333667 about 33.37 ms (29.97).
    vih->AvgTimePerFrame = pal ? 400000 : 333667;
    // 144000 bytes x 8 bits x 25 frames a second; NTSC comes very close to the same rate.
    vih->dwBitRate = 28800000;
    SetRect(&vih->rcSource, 0, 0, 720, pal ? 576 : 480);
    vih->rcTarget = vih->rcSource;
    vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih->bmiHeader.biWidth = 720;
    vih->bmiHeader.biHeight = pal ? 576 : 480;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = kDvsd;
    vih->bmiHeader.biSizeImage = pal ? 144000 : 120000;
    return S_OK;
}

HRESULT CDvEncoderFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* bih = VideoHeader(mtOut);
    if (mtOut->majortype != MEDIATYPE_Video || mtOut->subtype != kDvsdSubtype || !bih || bih->biCompression != kDvsd)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const bool pal = m_nVideoFormat == DVENCODERVIDEOFORMAT_PAL;
    return bih->biWidth == 720 && bih->biHeight == (pal ? 576 : 480) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CDvEncoderFilter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    const long size = m_nVideoFormat == DVENCODERVIDEOFORMAT_PAL ? 144000 : 120000;
    if (pProp->cBuffers < 2) pProp->cBuffers = 2;
    if (pProp->cbBuffer < size) pProp->cbBuffer = size;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may succeed and still grant less than asked, and a buffer below one frame is of
    // no use.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

HRESULT CDvEncoderFilter::StartStreaming()
{
    m_lFrames = 0;
    return S_OK;
}

HRESULT CDvEncoderFilter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    const bool pal = m_nVideoFormat == DVENCODERVIDEOFORMAT_PAL;
    // The builder is made on the first frame and kept, so its planes are reused; it is replaced
    // only when the mode has changed since.
    if (!m_builder || m_builder->IsPal() != pal) m_builder.reset(new (std::nothrow) CDvFrameBuilder(pal));
    if (!m_builder) return E_OUTOFMEMORY;
    BYTE* src = NULL;
    BYTE* dst = NULL;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst))) return E_POINTER;
    const CMediaType& mt = m_pInput->CurrentMediaType();
    const BITMAPINFOHEADER* ih = VideoHeader(&mt);
    PixelKind k = VideoPixelKind(&mt);
    // A short input is dropped with S_FALSE before m_lFrames moves, so it takes no time code
    // number.
    if (static_cast<DWORD>(pIn->GetActualDataLength()) < PictureBytes(k, ih->biWidth, ih->biHeight)) return S_FALSE;
    if (pOut->GetSize() < static_cast<long>(m_builder->FrameBytes())) return E_FAIL;
    CPictureView view = ViewOfBitmap(src, *ih);
    view.kind = k;
    if (!m_builder->Build(view, dst, m_lFrames++)) return E_FAIL;
    pOut->SetActualDataLength(static_cast<long>(m_builder->FrameBytes()));
    // Each DV frame is coded without reference to others, so a decoder can start at any of them.
    pOut->SetSyncPoint(TRUE);
    return S_OK;
}
