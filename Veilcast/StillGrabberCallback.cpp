/*
 * Receives still pictures from a DirectShow sample grabber and writes them to image files.
 * BufferCB copies each sample into a buffer kept between samples and signals m_hEvent;
 * SaveStillImage later takes its own copy, reads it by the size and kind given to SetFormat, and
 * hands it to GDI+. SetFormat must therefore have run with the format of the samples before a save
 * can work. Two locks split the state: m_csBuffer guards the sample and its time, m_csFormat
 * guards the format and the conversion buffer, and no method holds both at once.
 */
#include "Veilcast/StillGrabberCallback.h"

#include <new>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include <dshow.h>
#include <gdiplus.h>
#include <dvdmedia.h>
#include <uuids.h>

#include "Veilcast/BitmapStride.h"
#include "Veilcast/ImageFiles.h"
#include "Veilcast/PixelConverter.h"
#include "Veilcast/PixelOps.h"

namespace {

// Rows of the still picture in the kind's layout; 0 for sizes no picture can have.
LONGLONG RowBytes(int width, int kind)
{
    switch (kind) {
    case kStillRgb24: return Rgb24Stride(width);
    case kStillRgb32: return static_cast<LONGLONG>(width) * 4;
    case kStillYuy2: return static_cast<LONGLONG>(width) * 2;
    default: return 0;
    }
}

// Pictures larger than this are not stills of any camera.
const int kMaxStillSide = 16384;

}  // namespace

// On failure the outputs that were passed are 0. The height keeps its sign, negative for top-down
// rows, and SaveStillImage depends on that sign when it gets here through SetFormat.
bool GetVideoSize(const AM_MEDIA_TYPE* type, int* width, int* height)
{
    if (width != NULL)
        *width = 0;
    if (height != NULL)
        *height = 0;
    if (type == NULL || type->pbFormat == NULL)
        return false;
    const BITMAPINFOHEADER* h = NULL;
    // cbFormat is tested before the cast, so a format block too short for its header is refused,
    // not read past its end.
    if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER))
        h = &reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
    else if (type->formattype == FORMAT_VideoInfo2 && type->cbFormat >= sizeof(VIDEOINFOHEADER2))
        h = &reinterpret_cast<const VIDEOINFOHEADER2*>(type->pbFormat)->bmiHeader;
    if (h == NULL)
        return false;
    if (width != NULL)
        *width = h->biWidth;
    if (height != NULL)
        *height = h->biHeight;
    return true;
}

// The event resets itself: one signal lets one waiter through, and several samples that arrive
// before a wait count as one.
CStillGrabberCallback::CStillGrabberCallback()
    : m_hEvent(CreateEventW(NULL, FALSE, FALSE, NULL)), m_nWidth(0), m_nHeight(0), m_dSampleTime(0), m_nCapacity(0),
      m_pBuffer(NULL), m_nLength(0), m_nKind(kStillNone), m_pConversion(NULL)
{
}

// No lock is taken here, so the grabber must have stopped calling BufferCB before the object goes.
CStillGrabberCallback::~CStillGrabberCallback()
{
    delete[] m_pBuffer;
    delete[] m_pConversion;
    if (m_hEvent != NULL)
        CloseHandle(m_hEvent);
}

STDMETHODIMP CStillGrabberCallback::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

// Pictures come through BufferCB alone, so the grabber has to be set to call that method and not
// this one.
STDMETHODIMP CStillGrabberCallback::SampleCB(double time, IMediaSample* sample)
{
    (void)time, (void)sample;
    return S_OK;
}

STDMETHODIMP CStillGrabberCallback::BufferCB(double time, BYTE* buffer, long length)
{
    if (buffer == NULL)
        return E_POINTER;
    if (length <= 0)
        return E_INVALIDARG;
    {
        CAutoLock lock(&m_csBuffer);
        // The buffer only grows: after a sample of 1000 bytes, one of 600 reuses it and just sets
        // m_nLength to 600. Clearing the fields first means a failed allocation leaves an empty
        // state, which SaveStillImage answers with E_FAIL.
        if (m_nCapacity < length) {
            delete[] m_pBuffer;
            m_pBuffer = NULL;
            m_nCapacity = 0;
            m_nLength = 0;
        }
        m_dSampleTime = time;
        if (m_pBuffer == NULL) {
            m_pBuffer = new (std::nothrow) BYTE[static_cast<size_t>(length)];
            if (m_pBuffer == NULL)
                return E_OUTOFMEMORY;
            m_nCapacity = length;
        }
        memcpy(m_pBuffer, buffer, static_cast<size_t>(length));
        m_nLength = length;
    }
    // Every still sample counts, asked for or not (a camera button pushes one too).
    SetEvent(m_hEvent);
    return S_OK;
}

double CStillGrabberCallback::SampleTime()
{
    CAutoLock lock(&m_csBuffer);
    return m_dSampleTime;
}

HRESULT CStillGrabberCallback::SetFormat(int width, int height, int kind)
{
    // The range test comes before abs, which has no valid result for the lowest int. Zero sizes
    // and unknown kinds pass here and are turned down when saving.
    if (width < 0 || width > kMaxStillSide || height < -kMaxStillSide || height > kMaxStillSide)
        return E_INVALIDARG;
    CAutoLock lock(&m_csFormat);
    if (kind == kStillYuy2) {
        // Only the absolute height matters for the buffer size, so a change of row order alone
        // keeps it. If the allocation fails, SaveStillImage tries again.
        if (m_pConversion == NULL || m_nWidth != width || abs(m_nHeight) != abs(height) || m_nKind != kStillYuy2) {
            delete[] m_pConversion;
            m_pConversion = new (std::nothrow) BYTE[static_cast<size_t>(Rgb24Stride(width)) * abs(height) + 1];
        }
    } else {
        delete[] m_pConversion;
        m_pConversion = NULL;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nKind = kind;
    return S_OK;
}

HRESULT CStillGrabberCallback::SaveStillImage(LPCWSTR path, BYTE mirror, BYTE flip)
{
    if (path == NULL || path[0] == L'\0')
        return E_INVALIDARG;
    // The picture is taken out of the shared buffer first, so that a sample arriving meanwhile
    // neither waits for the encoder nor changes the picture under it.
    std::vector<BYTE> picture;
    {
        CAutoLock lock(&m_csBuffer);
        if (m_pBuffer == NULL || m_nCapacity == 0 || m_nLength == 0)
            return E_FAIL;
        try {
            picture.assign(m_pBuffer, m_pBuffer + m_nLength);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }
    // Held until the file is written, because the bitmap may read m_pConversion. SetFormat waits
    // meanwhile; BufferCB does not.
    CAutoLock lock(&m_csFormat);
    const int width = m_nWidth;
    const int rows = abs(m_nHeight);
    const bool topDown = m_nHeight < 0;
    if (m_nKind != kStillRgb24 && m_nKind != kStillRgb32 && m_nKind != kStillYuy2)
        return E_NOTIMPL;
    // A 640 by 480 YUY2 picture has 1280 bytes a row and so needs a sample of at least 614400
    // bytes.
    const LONGLONG rowBytes = RowBytes(width, m_nKind);
    // A sample shorter than its format (another format, a cut sample) is not read past its end.
    if (width <= 0 || rows <= 0 || rowBytes * rows > static_cast<LONGLONG>(picture.size()))
        return E_FAIL;
    BYTE* bits = picture.data();
    const int stride = static_cast<int>(rowBytes);

    Gdiplus::Bitmap* bitmap = NULL;
    if (m_nKind == kStillRgb24 || m_nKind == kStillRgb32) {
        if (mirror) {
            if (m_nKind == kStillRgb24)
                MirrorRGB24InPlace(width, rows, bits);
            else
                MirrorRGB32InPlace(width, rows, bits);
        }
        // Bottom-up rows read from the last one show the picture upright; flip turns it over.
        bool fromLast = topDown ? flip != 0 : flip == 0;
        // With 3 bottom-up rows of 8 bytes and no flip, scan0 is bits + 16 and the stride is -8,
        // so rows are read at offsets 16, 8 and 0.
        BYTE* scan0 = fromLast ? bits + static_cast<INT_PTR>(rows - 1) * stride : bits;
        // The camera's fourth byte is no alpha: 32-bit stills are opaque pictures.
        Gdiplus::PixelFormat format = m_nKind == kStillRgb24 ? PixelFormat24bppRGB : PixelFormat32bppRGB;
        // The bitmap does not copy the pixels; picture must outlive it.
        bitmap = new Gdiplus::Bitmap(width, rows, fromLast ? -stride : stride, format, scan0);
    } else {
        if (m_pConversion == NULL)
            m_pConversion = new (std::nothrow) BYTE[static_cast<size_t>(Rgb24Stride(width)) * rows + 1];
        if (m_pConversion == NULL)
            return E_OUTOFMEMORY;
        const int dstStride = Rgb24Stride(width);
        CYuy2ToRgb24Converter converter;
        // The sign of the height plays no part here: YUY2 rows are top-down either way. For a
        // flip, the first source row is written to the last output row and the negative stride
        // climbs from there.
        BYTE* dst = flip ? m_pConversion + static_cast<INT_PTR>(rows - 1) * dstStride : m_pConversion;
        converter.Convert(dst, bits, width, rows, flip ? -dstStride : dstStride, stride, 255);
        // Mirroring waits for the conversion because two neighbouring YUY2 pixels share their
        // colour values, while RGB24 pixels can be swapped one by one.
        if (mirror)
            MirrorRGB24InPlace(width, rows, m_pConversion);
        bitmap = new Gdiplus::Bitmap(width, rows, dstStride, PixelFormat24bppRGB, m_pConversion);
    }
    if (bitmap == NULL)
        return E_OUTOFMEMORY;
    // The encoder runs only if GDI+ accepted the bitmap; either failure gives E_FAIL.
    HRESULT hr = bitmap->GetLastStatus() == Gdiplus::Ok && SaveImageByExtension(bitmap, path) ? S_OK : E_FAIL;
    delete bitmap;
    return hr;
}
