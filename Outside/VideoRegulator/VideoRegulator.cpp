/*
 * Converts and resizes video in two independent ways. In a filter graph, the type methods
 * negotiate an output of the size set by SetOutputSize, or else the input's size, and Transform
 * converts each sample into m_mtOut. Outside the stream, Configure describes two RGB32 memory
 * blocks and Process scales one into the other, using the offsets, flips and scale mode, which
 * Transform ignores. m_csBlock guards the block layout between Configure and Process;
 * SetOutputSize takes m_csFilter instead.
 */
#include "Outside/VideoRegulator/VideoRegulator.h"

#include <new>
#include <string.h>

#include "Outside/MediaKit/MediaTypes.h"
#include "Outside/MediaKit/VideoTransform.h"
#include "Outside/VideoRegulator/YuvPicture.h"

namespace {
// GetMediaType offers the kinds in this order. YUY2 has to stay last, because an odd width ends
// the list there.
const PixelKind kOutputKinds[] = {PIXEL_RGB24, PIXEL_RGB32, PIXEL_YUY2};
// At this limit an RGB32 picture takes 4096 * 4096 * 4 = 67108864 bytes, which fits 32-bit sizes.
const int kMaxSize = 4096;
}

CUnknown* CALLBACK CVideoRegulator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CVideoRegulator* p = new (std::nothrow) CVideoRegulator(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CVideoRegulator::CVideoRegulator(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("Norvane Video Regulator"), pUnk, CLSID_NorvaneVideoRegulator),
      m_nOutWidth(0), m_nOutHeight(0), m_in(), m_out(), m_bConfigured(false), m_nCropMode(0), m_nScaleMode(1),
      m_bHFlip(0), m_bVFlip(0), m_ptSource(), m_ptTarget()
{
    (void)phr;
}

STDMETHODIMP CVideoRegulator::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IZVVideoRegulator) return GetInterface(static_cast<IZVVideoRegulator*>(this), ppv);
    if (riid == IID_IZVFrameRegulator) return GetInterface(static_cast<IZVFrameRegulator*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// A side left at 0 follows the input, separately for width and height. With an output size of 320
// x 0 and a top-down input of 640 x -480, the result is 320 x 480.
void CVideoRegulator::__OutputSize(int* width, int* height) const
{
    const BITMAPINFOHEADER* in = VideoHeader(&m_pInput->CurrentMediaType());
    *width = m_nOutWidth > 0 ? m_nOutWidth : (in ? in->biWidth : 0);
    *height = m_nOutHeight > 0 ? m_nOutHeight : (in ? (in->biHeight < 0 ? -in->biHeight : in->biHeight) : 0);
}

HRESULT CVideoRegulator::CheckInputType(const CMediaType* mtIn)
{
    return VideoPixelKind(mtIn) != PIXEL_NONE ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoRegulator::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (VideoPixelKind(mtIn) == PIXEL_NONE) return VFW_E_TYPE_NOT_ACCEPTED;
    PixelKind k = VideoPixelKind(mtOut);
    // Transform reads the format block as a VIDEOINFOHEADER, so other format types must be refused
    // here.
    if (k == PIXEL_NONE || mtOut->formattype != FORMAT_VideoInfo) return VFW_E_TYPE_NOT_ACCEPTED;
    int w, h;
    {
        // The size comes from the proposed mtIn, not from __OutputSize, which looks at the input
        // pin's current type.
        const BITMAPINFOHEADER* in = VideoHeader(mtIn);
        w = m_nOutWidth > 0 ? m_nOutWidth : in->biWidth;
        h = m_nOutHeight > 0 ? m_nOutHeight : (in->biHeight < 0 ? -in->biHeight : in->biHeight);
    }
    // A renderer may ask for a wider surface (stride) than the picture: rcTarget then holds it.
    return VideoOutputFits(mtOut, w, h) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVideoRegulator::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition >= static_cast<int>(sizeof(kOutputKinds) / sizeof(kOutputKinds[0]))) return VFW_S_NO_MORE_ITEMS;
    int w, h;
    __OutputSize(&w, &h);
    PixelKind k = kOutputKinds[iPosition];
    // YUY2 stores pixels in pairs, so an odd width can't be offered.
    if ((k == PIXEL_YUY2) && (w & 1)) return VFW_S_NO_MORE_ITEMS;
    if (!MakeVideoType(pMediaType, k, w, h, VideoFrameDuration(&m_pInput->CurrentMediaType())))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CVideoRegulator::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    // Transform writes by this copy, which can change during streaming, apart from the pin's own
    // type.
    if (direction == PINDIR_OUTPUT) m_mtOut = *pmt;
    return S_OK;
}

HRESULT CVideoRegulator::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    const BITMAPINFOHEADER* out = VideoHeader(&m_pOutput->CurrentMediaType());
    if (out == NULL) return E_UNEXPECTED;
    DWORD size = PictureBytes(PixelKindFromHeader(*out), out->biWidth, out->biHeight);
    // The larger of the computed and the declared size wins, so a type that announces extra bytes
    // gets a buffer to match.
    if (size < out->biSizeImage) size = out->biSizeImage;
    return SetVideoBuffers(pAlloc, pProp, static_cast<long>(size));
}

HRESULT CVideoRegulator::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    // This must come before the output header is read: it is handed m_mtOut to update, and both
    // the size check and the output view below depend on that type.
    TakeSampleVideoType(pOut, &m_mtOut, &m_pOutput->CurrentMediaType());
    BYTE* src = NULL;
    BYTE* dst = NULL;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst))) return E_POINTER;
    const BITMAPINFOHEADER* ih = VideoHeader(&m_pInput->CurrentMediaType());
    const BITMAPINFOHEADER* oh = VideoHeader(&m_mtOut);
    if (ih == NULL || oh == NULL) return E_UNEXPECTED;
    DWORD inNeed = PictureBytes(PixelKindFromHeader(*ih), ih->biWidth, ih->biHeight);
    DWORD outNeed = PictureBytes(PixelKindFromHeader(*oh), oh->biWidth, oh->biHeight);
    // S_FALSE makes the base class skip delivery and go on streaming, where an error code would be
    // passed upstream.
    if (static_cast<DWORD>(pIn->GetActualDataLength()) < inNeed || static_cast<DWORD>(pOut->GetSize()) < outNeed)
        return S_FALSE;   // a short sample is dropped
    CPictureView in = ViewOfBitmap(src, *ih);
    CPictureView out = ViewOfBitmap(dst, *oh);
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(m_mtOut.pbFormat);
    // On a surface wider than the picture, the view is narrowed but keeps its stride: with biWidth
    // 704 and a target of 0 to 640, 640 pixels per row are written.
    if (!IsRectEmpty(&vih->rcTarget)) out.width = vih->rcTarget.right - vih->rcTarget.left;
    // A camera picture of the output size takes one pass; the rest goes through RGB32.
    if (!ConvertYuvPicture(in, out) && !m_conv.Convert(in, out)) return E_FAIL;
    // The length covers the full surface, including any columns outside the target rectangle.
    pOut->SetActualDataLength(outNeed);
    pOut->SetSyncPoint(TRUE);
    return S_OK;
}

STDMETHODIMP CVideoRegulator::SetOutputSize(int width, int height)
{
    if (width < 0 || height < 0 || width > kMaxSize || height > kMaxSize) return E_INVALIDARG;
    CAutoLock lock(&m_csFilter);
    // Once the output is connected, its size can't change, but naming the current size is accepted
    // and pins it. At 640 x 480 taken from the input, (640, 480) succeeds and (0, 0) is refused.
    if (m_pOutput && m_pOutput->IsConnected()) {
        int w, h;
        __OutputSize(&w, &h);
        if (w != width || h != height) return VFW_E_ALREADY_CONNECTED;
    }
    m_nOutWidth = width;
    m_nOutHeight = height;
    return S_OK;
}

STDMETHODIMP CVideoRegulator::Configure(int inFormat, int inWidth, int inHeight, int inStride, int inTopDown,
                                        int outFormat, int outWidth, int outHeight, int outStride, int outTopDown)
{
    if (inFormat != ZVFR_FORMAT_RGB32 || outFormat != ZVFR_FORMAT_RGB32) return E_INVALIDARG;
    if (inWidth <= 0 || inHeight <= 0 || outWidth <= 0 || outHeight <= 0 || inWidth > kMaxSize
        || inHeight > kMaxSize || outWidth > kMaxSize || outHeight > kMaxSize)
        return E_INVALIDARG;
    // Strides are in bytes and may be negative; 640 pixels need at least 2560 either way.
    if (abs(inStride) < inWidth * 4 || abs(outStride) < outWidth * 4) return E_INVALIDARG;
    CAutoLock lock(&m_csBlock);
    // Nothing is stored until all checks have passed, so a refused call leaves the earlier
    // configuration in use.
    m_in = Side{inWidth, inHeight, inStride, inTopDown ? 1 : 0};
    m_out = Side{outWidth, outHeight, outStride, outTopDown ? 1 : 0};
    m_bConfigured = true;
    return S_OK;
}

STDMETHODIMP CVideoRegulator::SetCropMode(int mode)
{
    if (mode != 0) return E_INVALIDARG;
    m_nCropMode = mode;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::GetCropMode(int* mode)
{
    if (!mode) return E_POINTER;
    *mode = m_nCropMode;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::SetScaleMode(int mode)
{
    // Mode 1 sends Process through ScaleRGB32; mode 0 copies single source pixels.
    if (mode != 0 && mode != 1) return E_INVALIDARG;
    m_nScaleMode = mode;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::GetScaleMode(int* mode)
{
    if (!mode) return E_POINTER;
    *mode = m_nScaleMode;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::SetHorizontalFlip(int on)
{
    m_bHFlip = on ? 1 : 0;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::GetHorizontalFlip(int* on)
{
    if (!on) return E_POINTER;
    *on = m_bHFlip;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::SetVerticalFlip(int on)
{
    m_bVFlip = on ? 1 : 0;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::GetVerticalFlip(int* on)
{
    if (!on) return E_POINTER;
    *on = m_bVFlip;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::SetSourceOffset(int x, int y)
{
    // The upper limit depends on the configured blocks, so Process checks it when both are known.
    if (x < 0 || y < 0) return E_INVALIDARG;
    m_ptSource.x = x;
    m_ptSource.y = y;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::GetSourceOffset(int* x, int* y)
{
    if (!x || !y) return E_POINTER;
    *x = m_ptSource.x;
    *y = m_ptSource.y;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::SetTargetOffset(int x, int y)
{
    if (x < 0 || y < 0) return E_INVALIDARG;
    m_ptTarget.x = x;
    m_ptTarget.y = y;
    return S_OK;
}
STDMETHODIMP CVideoRegulator::GetTargetOffset(int* x, int* y)
{
    if (!x || !y) return E_POINTER;
    *x = m_ptTarget.x;
    *y = m_ptTarget.y;
    return S_OK;
}

STDMETHODIMP CVideoRegulator::Process(const BYTE* src, BYTE* dst)
{
    if (src == NULL || dst == NULL) return E_POINTER;
    CAutoLock lock(&m_csBlock);
    if (!m_bConfigured) return E_UNEXPECTED;
    // An offset inside the block leaves at least one column and one row, so the views are never
    // empty.
    if (m_ptSource.x >= m_in.width || m_ptSource.y >= m_in.height || m_ptTarget.x >= m_out.width
        || m_ptTarget.y >= m_out.height)
        return E_INVALIDARG;
    // Picture row y of a side sits at block + (topDown ? y : height - 1 - y) * stride.
    auto view = [](const Side& s, const BYTE* block, POINT off) {
        // Describes the part of a block from the offset to the far edge, with top at its first
        // picture row. For a bottom-up block of height 4, stride 16 and offset y 1, top is (4 - 1
        // - 1) * 16 = 32 bytes in and the stride is -16, so the three rows lie at 32, 16 and 0.
        CPictureView v;
        BYTE* b = const_cast<BYTE*>(block);
        v.top = b + static_cast<ptrdiff_t>(s.topDown ? off.y : s.height - 1 - off.y) * s.stride + off.x * 4;
        v.stride = s.topDown ? s.stride : -s.stride;
        v.width = s.width - off.x;
        v.height = s.height - off.y;
        v.kind = PIXEL_RGB32;
        return v;
    };
    CPictureView in = view(m_in, src, m_ptSource);
    CPictureView out = view(m_out, dst, m_ptTarget);
    // Starting at the last output row and walking backwards flips the picture while it is written,
    // without a second pass.
    if (m_bVFlip) {
        out.top += static_cast<ptrdiff_t>(out.height - 1) * out.stride;
        out.stride = -out.stride;
    }
    if (m_nScaleMode == 1) {
        ScaleRGB32(in, out);
    } else {
        for (int y = 0; y < out.height; ++y) {
            // Rounding down keeps the index inside the source: from 480 rows to 240, output row
            // 100 reads row 200 and the last, 239, reads 478.
            const BYTE* s = in.top + static_cast<ptrdiff_t>(static_cast<int64_t>(y) * in.height / out.height) * in.stride;
            DWORD* d = reinterpret_cast<DWORD*>(out.top + static_cast<ptrdiff_t>(y) * out.stride);
            for (int x = 0; x < out.width; ++x)
                d[x] = reinterpret_cast<const DWORD*>(s)[static_cast<int64_t>(x) * in.width / out.width];
        }
    }
    if (m_bHFlip) {
        // The mirror works in place on the finished output, so it suits both scale modes but reads
        // dst back. The middle pixel of an odd width stays where it is.
        for (int y = 0; y < out.height; ++y) {
            DWORD* d = reinterpret_cast<DWORD*>(out.top + static_cast<ptrdiff_t>(y) * out.stride);
            for (int a = 0, b = out.width - 1; a < b; ++a, --b) {
                DWORD t = d[a];
                d[a] = d[b];
                d[b] = t;
            }
        }
    }
    return S_OK;
}
