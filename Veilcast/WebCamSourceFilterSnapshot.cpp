// Frame hand-over between the streaming thread and the frame consumers, the snapshot methods of
// IWebCamEffectSetting and the snapshot flash.
#include "Veilcast/WebCamSourceFilter.h"

#include <new>
#include <string.h>
#include <vector>

#include "Veilcast/FrameFlash.h"
#include "Veilcast/ImageFiles.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/ScaleConverter.h"
#include "Veilcast/VideoOutputPin.h"

namespace {

// Largest side of a snapshot picture; larger requests are refused before any allocation.
const int kMaxSnapshotSide = 16384;

BOOL IsEmptyPath(LPCWSTR path)
{
    return path == NULL || path[0] == L'\0';
}

// The limit also keeps size arithmetic within 32 bits: 16384 x 16384 pixels of 4 bytes are
// 1,073,741,824 bytes, below the signed maximum of 2,147,483,647.
BOOL IsSnapshotSize(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxSnapshotSide && height <= kMaxSnapshotSide;
}

// A bottom-up RGB24 frame read from its top row saved by the path's extension.
HRESULT SaveRgb24Frame(const BYTE* topRow, int width, int height, int stride, LPCWSTR path)
{
    // The negative stride makes GDI+ step back through memory from the top row, so the bottom-up
    // frame comes out upright. The bitmap borrows the pixels, which must stay valid until the save
    // is done.
    Gdiplus::Bitmap bitmap(width, height, -stride, PixelFormat24bppRGB, const_cast<BYTE*>(topRow));
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return E_FAIL;
    return SaveImageByExtension(&bitmap, path) ? S_OK : E_FAIL;
}

// The output pin reads the logo on its streaming thread; GDI+ lets one reader lock a bitmap at
// a time, so a busy logo is tried again for a while.
Gdiplus::Status LockLogo(Gdiplus::Bitmap* logo, const Gdiplus::Rect& whole, Gdiplus::BitmapData* data)
{
    Gdiplus::Status status = Gdiplus::GenericError;
    // Gives up after 100 tries with a sleep of 1 ms between them, so a logo that stays locked
    // costs a short delay and then an error status.
    for (int attempt = 0; attempt < 100; ++attempt) {
        status = logo->LockBits(&whole, Gdiplus::ImageLockModeRead, logo->GetPixelFormat(), data);
        if (status == Gdiplus::Ok)
            break;
        Sleep(1);
    }
    return status;
}

// The logo as a file; a copy of its pixels is saved, so that the save does not hold the logo.
HRESULT SaveLogo(Gdiplus::Bitmap* logo, LPCWSTR path)
{
    const int width = static_cast<int>(logo->GetWidth());
    const int height = static_cast<int>(logo->GetHeight());
    Gdiplus::Rect whole(0, 0, width, height);
    Gdiplus::BitmapData data;
    if (LockLogo(logo, whole, &data) != Gdiplus::Ok)
        return E_FAIL;
    std::vector<BYTE> pixels;
    // A bottom-up bitmap reports a negative stride. The copy uses its magnitude for row size while
    // the source is walked with the signed value, so the copy is top-down. With a stride of -1920,
    // row 1 is read 1920 bytes before Scan0 and written 1920 bytes into the vector.
    const int stride = data.Stride < 0 ? -data.Stride : data.Stride;
    try {
        pixels.resize(static_cast<size_t>(stride) * height);
    } catch (...) {
        // The logo must be unlocked on this path too, or later readers would find it busy.
        logo->UnlockBits(&data);
        return E_OUTOFMEMORY;
    }
    for (int y = 0; y < height; ++y)
        memcpy(&pixels[static_cast<size_t>(y) * stride],
               static_cast<const BYTE*>(data.Scan0) + static_cast<INT_PTR>(y) * data.Stride, static_cast<size_t>(stride));
    Gdiplus::PixelFormat format = data.PixelFormat;
    logo->UnlockBits(&data);
    // This bitmap uses the vector's memory rather than its own, so pixels must outlive it; being
    // declared earlier, it is destroyed later.
    Gdiplus::Bitmap copy(width, height, stride, format, pixels.data());
    if (copy.GetLastStatus() != Gdiplus::Ok)
        return E_FAIL;
    return SaveImageByExtension(&copy, path) ? S_OK : E_FAIL;
}

HRESULT SaveRgb32Picture(BYTE* bits, int width, int height, LPCWSTR path)
{
    // The rows must be packed without padding, as the stride is taken to be exactly width * 4.
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppRGB, bits);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return E_FAIL;
    return SaveImageByExtension(&bitmap, path) ? S_OK : E_FAIL;
}

}  // namespace

namespace {

// A snapshot's turn at the frame hand-over, keeping its place in the queue of consumers.
class CFrameLease : public CFrameHandOver::CLease
{
public:
    // The turn belongs to the object's lifetime, so callers give it a narrow scope, and they check
    // Result() before they read the frame.
    explicit CFrameLease(CFrameHandOver& handOver) : CLease(handOver, CFrameHandOver::kQueueWaitMs) {}
};

// The leased frame as a top-down RGB32 picture of width x height: copied at the frame's own
// size, scaled at any other.
HRESULT FrameToRgb32(const CFrameLease& lease, BYTE* dst, int width, int height, int dstStride)
{
    if (lease.Width() == width && lease.Height() == height) {
        // Starting at the top row with a negative stride turns the bottom-up frame into a top-down
        // picture.
        ExpandRGB24ToRGB32(width, height, -lease.Stride(), lease.TopRow(), dstStride, dst);
        return S_OK;
    }
    CScaleConverter scaler;
    return scaler.Convert(lease.TopRow(), lease.Width(), lease.Height(), 3, -lease.Stride(), dst, width, height, 4,
                          dstStride);
}

}  // namespace

void CWebCamSourceFilter::__HandOverFrame(const BYTE* bits, int size, BYTE stampFlag)
{
    // The frame is labelled with the current output size, so bits must already have that size.
    const OutputFrameSize frame = m_outputFormat.Frame();
    m_handOver.HandOver(bits, size, frame.width, frame.height, stampFlag);
}

void CWebCamSourceFilter::__StartFlash(int flash)
{
    m_flash.Start(flash);
}

BOOL CWebCamSourceFilter::__ApplyFlash(BYTE* bits, int width, int height, int stride)
{
    return m_flash.Apply(bits, width, height, stride);
}

STDMETHODIMP CWebCamSourceFilter::SaveSnapshotEx(LPCWSTR path, int flash)
{
    if (IsEmptyPath(path))
        return E_INVALIDARG;
    HRESULT hr = E_FAIL;
    // Until the filter is initialised there are no camera frames, and the logo serves as the
    // picture.
    if (!m_bInitialized) {
        CAutoLock lock(&m_csLogo);
        hr = m_pLogo != NULL ? SaveLogo(m_pLogo, path) : E_FAIL;
    } else {
        // The frame is copied out of the hand-over so that the encoder keeps no other consumer
        // waiting.
        std::vector<BYTE> frame;
        int width = 0, height = 0, stride = 0;
        {
            CFrameLease lease(m_handOver);
            hr = lease.Result();
            if (SUCCEEDED(hr)) {
                width = lease.Width();
                height = lease.Height();
                stride = lease.Stride();
                try {
                    // The copy can run out of memory; the exception is turned into a result code
                    // so that it does not leave a COM method.
                    frame.assign(lease.Block(), lease.Block() + lease.BlockBytes());
                } catch (...) {
                    hr = E_OUTOFMEMORY;
                }
            }
        }
        // The top row of a bottom-up frame is the last one in memory. For 640x480 with a stride of
        // 1920 it starts at 479 * 1920 = 919,680 bytes. The lease has ended by now, so a slow save
        // blocks nobody.
        if (SUCCEEDED(hr))
            hr = SaveRgb24Frame(frame.data() + static_cast<size_t>(height - 1) * stride, width, height, stride, path);
    }
    // The flash starts even if the save failed; only refused arguments return without it.
    __StartFlash(flash);
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::GetSnapshotEx(BYTE* dst, const ImageDesc* desc, int flash)
{
    if (dst == NULL || desc == NULL)
        return E_POINTER;
    // Format 1 is the one layout served, written as 4 bytes per pixel.
    if (desc->format != 1)
        return E_NOTIMPL;
    // The caller's buffer must hold the rows it describes.
    if (!IsSnapshotSize(desc->width, desc->height) || desc->stride < desc->width * 4
        || static_cast<LONGLONG>(desc->stride) * desc->height > 0x7FFFFFFF)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    CScaleConverter scaler;
    if (!m_bInitialized) {
        CAutoLock lock(&m_csLogo);
        if (m_pLogo != NULL) {
            Gdiplus::Rect whole(0, 0, static_cast<INT>(m_pLogo->GetWidth()), static_cast<INT>(m_pLogo->GetHeight()));
            Gdiplus::BitmapData data;
            if (LockLogo(m_pLogo, whole, &data) == Gdiplus::Ok) {
                // The logo may have any pixel format, so the source pixel size comes from the
                // lock: 24 bits give 3 bytes, 32 bits give 4.
                int bytesPerPixel = static_cast<int>(Gdiplus::GetPixelFormatSize(data.PixelFormat) / 8);
                scaler.Convert(static_cast<const BYTE*>(data.Scan0), whole.Width, whole.Height, bytesPerPixel,
                               data.Stride, dst, desc->width, desc->height, 4, desc->stride);
                m_pLogo->UnlockBits(&data);
            }
        }
    } else {
        // The turn is held during the conversion, which writes straight into the caller's buffer
        // and needs no copy in between.
        CFrameLease lease(m_handOver);
        hr = lease.Result();
        if (SUCCEEDED(hr))
            hr = FrameToRgb32(lease, dst, desc->width, desc->height, desc->stride);
    }
    __StartFlash(flash);
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::SaveScaledSnapshotEx(LPCWSTR path, int width, int height, int flash)
{
    // Negative and huge sizes are refused like zero ones, before any picture or flash.
    if (!IsSnapshotSize(width, height) || IsEmptyPath(path))
        return E_INVALIDARG;
    HRESULT hr = E_FAIL;
    if (!m_bInitialized) {
        // The logo is saved only at its own size; another size returns E_NOTIMPL rather than a
        // scaled picture.
        CAutoLock lock(&m_csLogo);
        if (m_pLogo == NULL)
            hr = E_FAIL;
        else if (static_cast<int>(m_pLogo->GetWidth()) != width || static_cast<int>(m_pLogo->GetHeight()) != height)
            hr = E_NOTIMPL;
        else
            hr = SaveLogo(m_pLogo, path);
    } else {
        std::vector<BYTE> picture;
        int frameWidth = 0, frameHeight = 0, frameStride = 0;
        BOOL ownSize = FALSE;
        {
            CFrameLease lease(m_handOver);
            hr = lease.Result();
            if (SUCCEEDED(hr)) {
                frameWidth = lease.Width();
                frameHeight = lease.Height();
                frameStride = lease.Stride();
                // Remembered because the encoding below runs after the lease has ended. It tells
                // whether picture holds the raw bottom-up RGB24 block or a scaled top-down RGB32
                // picture, which need different save functions.
                ownSize = frameWidth == width && frameHeight == height;
                try {
                    if (ownSize) {
                        picture.assign(lease.Block(), lease.Block() + lease.BlockBytes());
                    } else {
                        // Rows are packed for SaveRgb32Picture: 1280x720 gives a stride of 5120
                        // and 3,686,400 bytes.
                        picture.resize(static_cast<size_t>(width) * 4 * height);
                        hr = FrameToRgb32(lease, picture.data(), width, height, width * 4);
                    }
                } catch (...) {
                    hr = E_OUTOFMEMORY;
                }
            }
        }
        if (SUCCEEDED(hr)) {
            hr = ownSize ? SaveRgb24Frame(picture.data() + static_cast<size_t>(frameHeight - 1) * frameStride,
                                          frameWidth, frameHeight, frameStride, path)
                         : SaveRgb32Picture(picture.data(), width, height, path);
        }
    }
    __StartFlash(flash);
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::SaveTimeStampSnapshotEx(LPCWSTR path, int width, int height,
                                                          const TimeStampFormat* format, const TimeStampFont* font,
                                                          const float pos[2], int flash)
{
    if (width <= 0 || height <= 0 || IsEmptyPath(path))
        return E_INVALIDARG;
    if (format == NULL || font == NULL || pos == NULL)
        return E_POINTER;
    if (!IsSnapshotSize(width, height))
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    // The stamp maker is set up before a frame is taken, so a bad font or position fails without a
    // flash or a turn in the queue.
    CTimeStampMaker maker(NULL, &hr);
    if (FAILED(hr))
        return hr;
    maker.SetFormat(format);
    hr = maker.SetFont(font);
    if (FAILED(hr))
        return hr;
    hr = maker.SetPosition(pos);
    if (FAILED(hr))
        return hr;

    std::vector<BYTE> picture;
    try {
        picture.resize(static_cast<size_t>(width) * 4 * height);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // The frame and whether it shows the live stamp already, read in the same turn.
    BYTE stamped = 0;
    // Describes the packed buffer in the form GetSnapshotEx accepts: format 1 with a stride of
    // exactly width * 4.
    const ImageDesc desc = { width, height, width * 4, 1 };
    // The lease is taken here instead of through GetSnapshotEx, because that method does not pass
    // on the stamp flag. The other branch leaves the flash to GetSnapshotEx, so either way it
    // starts once.
    if (m_bInitialized) {
        CFrameLease lease(m_handOver);
        hr = lease.Result();
        if (SUCCEEDED(hr)) {
            stamped = lease.StampFlag();
            hr = FrameToRgb32(lease, picture.data(), width, height, width * 4);
        }
        __StartFlash(flash);
    } else {
        hr = GetSnapshotEx(picture.data(), &desc, flash);
    }
    if (FAILED(hr))
        return hr;
    // A frame that already carries the live stamp is saved as it is, since a second one would be
    // drawn over it. In the logo case stamped stays 0, so the stamp is drawn.
    if (!stamped) {
        hr = maker.UpdateText();
        if (FAILED(hr))
            return hr;
        hr = maker.Draw(picture.data(), width, height, PixelFormat32bppRGB, 0, 1);
        if (FAILED(hr))
            return hr;
    }
    return SaveRgb32Picture(picture.data(), width, height, path) == S_OK ? S_OK : E_FAIL;
}
