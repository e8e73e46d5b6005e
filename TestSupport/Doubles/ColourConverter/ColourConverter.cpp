/*
 * Turns each uncompressed video frame into RGB of the same picture size, as a DirectShow transform
 * filter. While the pins connect, GetMediaType offers the input's size in the kOutputs layouts and
 * CheckTransform vets the pair. SetMediaType then keeps the chosen output type in m_mtOut, which
 * Transform hands to TakeSampleVideoType before it reads the output layout from it. The input type
 * is not copied; it is read from the input pin.
 */
#include "TestSupport/Doubles/ColourConverter/ColourConverter.h"

#include <new>

#include "Outside/MediaKit/MediaTypes.h"
#include "Outside/MediaKit/VideoTransform.h"

namespace {
// The order here is the order of offer: position 0 is RGB32, and position 4 ends the list.
const PixelKind kOutputs[] = {PIXEL_RGB32, PIXEL_RGB24, PIXEL_RGB565, PIXEL_RGB555};
bool IsOutputKind(PixelKind k)
{
    for (PixelKind o : kOutputs)
        if (o == k) return true;
    return false;
}
}

CUnknown* CALLBACK CColourConverter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CColourConverter* p = new (std::nothrow) CColourConverter(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CColourConverter::CColourConverter(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("Colour Space Converter"), pUnk, CLSID_Colour)
{
    (void)phr;
}

HRESULT CColourConverter::CheckInputType(const CMediaType* mtIn)
{
    // Only VIDEOINFOHEADER formats pass; a known pixel layout described by another format block is
    // refused.
    return VideoPixelKind(mtIn) != PIXEL_NONE && mtIn->formattype == FORMAT_VideoInfo ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CColourConverter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
    PixelKind k = VideoPixelKind(mtOut);
    if (!IsOutputKind(k) || mtOut->formattype != FORMAT_VideoInfo) return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* in = VideoHeader(mtIn);
    // A negative biHeight marks a top-down bitmap, so the size test uses its absolute value: -480
    // counts as 480 rows.
    return VideoOutputFits(mtOut, in->biWidth, abs(in->biHeight)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CColourConverter::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0) return E_INVALIDARG;
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition >= static_cast<int>(sizeof(kOutputs) / sizeof(kOutputs[0]))) return VFW_S_NO_MORE_ITEMS;
    return SameSizeVideoType(&m_pInput->CurrentMediaType(), kOutputs[iPosition], pMediaType);
}

HRESULT CColourConverter::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    if (direction == PINDIR_OUTPUT) m_mtOut = *pmt;
    return S_OK;
}

HRESULT CColourConverter::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    const BITMAPINFOHEADER* out = VideoHeader(&m_pOutput->CurrentMediaType());
    if (out == NULL) return E_UNEXPECTED;
    long size = static_cast<long>(PictureBytes(VideoPixelKind(&m_pOutput->CurrentMediaType()), out->biWidth,
                                               out->biHeight));
    return SetVideoBuffers(pAlloc, pProp, size);
}

HRESULT CColourConverter::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    TakeSampleVideoType(pOut, &m_mtOut, &m_pOutput->CurrentMediaType());
    BYTE* src = NULL;
    BYTE* dst = NULL;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst))) return E_POINTER;
    const BITMAPINFOHEADER* ih = VideoHeader(&m_pInput->CurrentMediaType());
    const BITMAPINFOHEADER* oh = VideoHeader(&m_mtOut);
    PixelKind ik = VideoPixelKind(&m_pInput->CurrentMediaType()), ok = VideoPixelKind(&m_mtOut);
    DWORD inNeed = PictureBytes(ik, ih->biWidth, ih->biHeight);
    DWORD outNeed = PictureBytes(ok, oh->biWidth, oh->biHeight);
    // S_FALSE makes CTransformFilter drop this frame and carry on streaming, where an error code
    // would stop it.
    if (static_cast<DWORD>(pIn->GetActualDataLength()) < inNeed || static_cast<DWORD>(pOut->GetSize()) < outNeed)
        return S_FALSE;
    CPictureView in = ViewOfBitmap(src, *ih);
    in.kind = ik;
    CPictureView out = ViewOfBitmap(dst, *oh);
    out.kind = ok;
    // If the output bitmap is wider than the picture, cutting only the width, after the view is
    // built, leaves its row layout alone and keeps the conversion unscaled.
    out.width = in.width;
    if (!m_conv.Convert(in, out)) return E_FAIL;
    pOut->SetActualDataLength(outNeed);
    return S_OK;
}
