/*
 * Decodes MJPG samples through the Windows Imaging Component into RGB pictures, as a DirectShow
 * transform filter. During connection the input type is checked first, the output types are
 * derived from it, and SetMediaType keeps the agreed output type for streaming. Transform then
 * handles one sample at a time: the JPEG is decoded to 32-bit pixels in m_rgb, and m_conv writes
 * those into the output sample in the agreed layout. The imaging factory is created with the first
 * sample and kept until the filter is destroyed.
 */
#include "TestSupport/Doubles/MjpegDecompressor/MjpegDecompressor.h"

#include <new>

#include "Outside/MediaKit/MediaTypes.h"
#include "Outside/MediaKit/VideoTransform.h"

namespace {
const DWORD kMjpg = MAKEFOURCC('M', 'J', 'P', 'G');
// GetMediaType offers the formats in this order, and its limit of 2 must match the number of
// entries.
const PixelKind kOutputs[] = {PIXEL_RGB24, PIXEL_RGB32};
}

CUnknown* CALLBACK CMjpegDecompressor::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    // With nothrow a failed allocation comes back as NULL and is reported through phr, so no
    // exception leaves the COM creation path.
    CMjpegDecompressor* p = new (std::nothrow) CMjpegDecompressor(pUnk, phr);
    if (p == NULL && phr) *phr = E_OUTOFMEMORY;
    return p;
}

CMjpegDecompressor::CMjpegDecompressor(LPUNKNOWN pUnk, HRESULT* phr)
    : CTransformFilter(TEXT("MJPEG Decompressor"), pUnk, CLSID_MjpegDec), m_pFactory(NULL), m_bComInit(false)
{
    (void)phr;
}

CMjpegDecompressor::~CMjpegDecompressor()
{
    if (m_pFactory) m_pFactory->Release();
}

HRESULT CMjpegDecompressor::CheckInputType(const CMediaType* mtIn)
{
    const BITMAPINFOHEADER* bih = VideoHeader(mtIn);
    if (mtIn->majortype != MEDIATYPE_Video || bih == NULL) return VFW_E_TYPE_NOT_ACCEPTED;
    GUID mjpg = MEDIASUBTYPE_MJPG;
    if (mtIn->subtype != mjpg || bih->biCompression != kMjpg) return VFW_E_TYPE_NOT_ACCEPTED;
    // A negative height marks a top-down picture, so only its magnitude is limited. The limit
    // keeps the size arithmetic within 32 bits: 8192 x 8192 x 4 is 268,435,456 bytes.
    if (bih->biWidth <= 0 || bih->biHeight == 0 || bih->biWidth > 8192 || abs(bih->biHeight) > 8192)
        return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CMjpegDecompressor::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut)
{
    // Checking the input again guarantees that VideoHeader(mtIn) is not null when its size is read
    // below.
    if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
    PixelKind k = VideoPixelKind(mtOut);
    if ((k != PIXEL_RGB24 && k != PIXEL_RGB32) || mtOut->formattype != FORMAT_VideoInfo) return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER* in = VideoHeader(mtIn);
    return VideoOutputFits(mtOut, in->biWidth, abs(in->biHeight)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CMjpegDecompressor::GetMediaType(int iPosition, CMediaType* pMediaType)
{
    if (iPosition < 0) return E_INVALIDARG;
    // The offered types copy the size of the input type, so there is nothing to offer until the
    // input pin is connected.
    if (!m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
    if (iPosition >= 2) return VFW_S_NO_MORE_ITEMS;
    return SameSizeVideoType(&m_pInput->CurrentMediaType(), kOutputs[iPosition], pMediaType);
}

HRESULT CMjpegDecompressor::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt)
{
    // Transform reads this copy for the output layout. The input type is not kept here, as it is
    // read from the input pin when needed.
    if (direction == PINDIR_OUTPUT) m_mtOut = *pmt;
    return S_OK;
}

HRESULT CMjpegDecompressor::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp)
{
    const CMediaType& mt = m_pOutput->CurrentMediaType();
    const BITMAPINFOHEADER* out = VideoHeader(&mt);
    if (out == NULL) return E_UNEXPECTED;
    long size = static_cast<long>(PictureBytes(VideoPixelKind(&mt), out->biWidth, out->biHeight));
    return SetVideoBuffers(pAlloc, pProp, size);
}

HRESULT CMjpegDecompressor::StartStreaming()
{
    return S_OK;
}

HRESULT CMjpegDecompressor::StopStreaming()
{
    return S_OK;
}

HRESULT CMjpegDecompressor::Transform(IMediaSample* pIn, IMediaSample* pOut)
{
    // The factory is made on the streaming thread that uses it.
    if (m_pFactory == NULL) {
        CoInitializeEx(NULL, COINIT_MULTITHREADED);
        // A failed creation leaves m_pFactory null, so the next sample tries again. This failure
        // is returned as an error, unlike a decoding failure, which only drops the frame.
        HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                      reinterpret_cast<void**>(&m_pFactory));
        if (FAILED(hr)) return hr;
    }
    BYTE* src = NULL;
    BYTE* dst = NULL;
    if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst))) return E_POINTER;
    const BITMAPINFOHEADER* ih = VideoHeader(&m_pInput->CurrentMediaType());
    const BITMAPINFOHEADER* oh = VideoHeader(&m_mtOut);
    const int w = ih->biWidth, h = abs(ih->biHeight);

    IWICStream* stream = NULL;
    IWICBitmapDecoder* decoder = NULL;
    IWICBitmapFrameDecode* frame = NULL;
    IWICFormatConverter* conv = NULL;
    HRESULT hr = m_pFactory->CreateStream(&stream);
    // The stream reads straight from the sample's buffer without copying it, so it must be
    // released before this call returns. The length is that of the actual data, not of the whole
    // buffer.
    if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(src, static_cast<DWORD>(pIn->GetActualDataLength()));
    if (SUCCEEDED(hr))
        hr = m_pFactory->CreateDecoderFromStream(stream, NULL, WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
    UINT fw = 0, fh = 0;
    if (SUCCEEDED(hr)) hr = frame->GetSize(&fw, &fh);
    // The buffers below are sized from the connected type, so a JPEG of any other size is refused
    // before pixels are copied.
    if (SUCCEEDED(hr) && (static_cast<int>(fw) != w || static_cast<int>(fh) != h)) hr = VFW_E_INVALIDMEDIATYPE;
    if (SUCCEEDED(hr)) hr = m_pFactory->CreateFormatConverter(&conv);
    if (SUCCEEDED(hr))
        hr = conv->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, NULL, 0.0,
                              WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) {
        // The stride is w * 4 without padding: 640 x 480 gives rows of 2,560 bytes and 1,228,800
        // bytes in all. The vector is a member so that later frames reuse its memory.
        m_rgb.resize(static_cast<size_t>(w) * h * 4);
        hr = conv->CopyPixels(NULL, w * 4, static_cast<UINT>(m_rgb.size()), m_rgb.data());
    }
    // Success and failure both come through here; a step that was not reached has left its pointer
    // null.
    if (conv) conv->Release();
    if (frame) frame->Release();
    if (decoder) decoder->Release();
    if (stream) stream->Release();
    if (FAILED(hr)) return S_FALSE;   // a frame that does not decode is dropped

    PixelKind ok = VideoPixelKind(&m_mtOut);
    DWORD outNeed = PictureBytes(ok, oh->biWidth, oh->biHeight);
    if (static_cast<DWORD>(pOut->GetSize()) < outNeed) return S_FALSE;
    CPictureView in{m_rgb.data(), w, h, w * 4, PIXEL_RGB32};
    // The view starts from the output header; its width is then set to the picture's, so only w
    // pixels of a row are converted even if the header is wider.
    CPictureView out = ViewOfBitmap(dst, *oh);
    out.kind = ok;
    out.width = w;
    if (!m_conv.Convert(in, out)) return E_FAIL;
    for (int y = 0; y < h && ok == PIXEL_RGB32; ++y) {   // opaque alpha
        // Pixel x has its fourth byte at x * 4 + 3, for example byte 11 for x = 2.
        BYTE* row = out.top + static_cast<ptrdiff_t>(y) * out.stride;
        for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
    }
    pOut->SetActualDataLength(outNeed);
    // Each JPEG frame is decoded on its own, so every delivered picture can be a starting point.
    pOut->SetSyncPoint(TRUE);
    return S_OK;
}
