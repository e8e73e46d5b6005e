/*
 * Turns captured frames, image bytes and image files into top-down RGB pictures, and saves such
 * pictures to disk. A frame with a media type goes through VideoTypeInfo for its format and size,
 * then to the DecodeFrame overload that unpacks raw formats itself and hands MJPG to DecodeImage.
 * Image decoding and file loading both end in FromBitmap, which copies the pixels out of a GDI+
 * bitmap. The GDI+ paths first call GdiplusReady, whose once-only startup is the only state shared
 * between calls.
 */
#include "TestSupport/Lib/Picture.h"

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>

#include <dshow.h>
#include <dvdmedia.h>
#include <wchar.h>

namespace TestSupport
{

namespace
{

// GDI+ is started once per process and left running until the process ends.
bool GdiplusReady()
{
    // A function-local static is initialised once, even with several threads calling. A failed
    // start is remembered too and not tried again. The token is dropped because nothing shuts GDI+
    // down.
    static bool started = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    }();
    return started;
}

bool FromBitmap(Gdiplus::Bitmap& bmp, Picture* out)
{
    // GDI+ constructors do not throw on a bad stream or file; the failure shows only in the
    // status.
    if (bmp.GetLastStatus() != Gdiplus::Ok)
        return false;
    int w = (int)bmp.GetWidth(), h = (int)bmp.GetHeight();
    if (w <= 0 || h <= 0)
        return false;
    Gdiplus::Rect rect(0, 0, w, h);
    Gdiplus::BitmapData data;
    // Asking for 24 bits per pixel makes GDI+ convert whatever format the image has, so the loop
    // below needs only one layout.
    if (bmp.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &data) != Gdiplus::Ok)
        return false;
    out->width = w;
    out->height = h;
    out->pixels.resize((size_t)w * h);
    for (int y = 0; y < h; ++y)
    {
        // Stride includes row padding (5 pixels take 15 bytes but 16 are stepped) and may be
        // negative, hence the signed offset. Each pixel lies in memory as blue, green, red.
        const BYTE* row = static_cast<const BYTE*>(data.Scan0) + (ptrdiff_t)y * data.Stride;
        for (int x = 0; x < w; ++x)
            out->pixels[(size_t)y * w + x] = Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    }
    bmp.UnlockBits(&data);
    return true;
}

bool EncoderFor(const wchar_t* path, CLSID* clsid)
{
    // Only the last dot counts, so "a.png.tmp" falls back to BMP, as does a path without an
    // extension.
    const wchar_t* dot = wcsrchr(path, L'.');
    const wchar_t* mime = L"image/bmp";
    if (dot && _wcsicmp(dot, L".png") == 0)
        mime = L"image/png";
    else if (dot && (_wcsicmp(dot, L".jpg") == 0 || _wcsicmp(dot, L".jpeg") == 0))
        mime = L"image/jpeg";
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    // The size is in bytes and exceeds count structures, because the strings that the entries
    // point to are stored in the same block. The buffer must therefore outlive the search.
    std::vector<BYTE> buf(size);
    Gdiplus::ImageCodecInfo* info = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    if (Gdiplus::GetImageEncoders(count, size, info) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
    {
        if (info[i].MimeType && _wcsicmp(info[i].MimeType, mime) == 0)
        {
            *clsid = info[i].Clsid;
            return true;
        }
    }
    return false;
}

} // namespace

bool VideoTypeInfo(const AM_MEDIA_TYPE& mt, PixelFormat* format, int* width, int* height, bool* topDown,
                   REFERENCE_TIME* frameInterval)
{
    const BITMAPINFOHEADER* bih = nullptr;
    REFERENCE_TIME interval = 0;
    // The size is checked before the cast, so a truncated format block is refused rather than read
    // past its end.
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && mt.pbFormat && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
    {
        const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        bih = &vih->bmiHeader;
        interval = vih->AvgTimePerFrame;
    }
    else if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) && mt.pbFormat &&
             mt.cbFormat >= sizeof(VIDEOINFOHEADER2))
    {
        const VIDEOINFOHEADER2* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        bih = &vih->bmiHeader;
        interval = vih->AvgTimePerFrame;
    }
    // The outputs are still untouched here. Each of them may be null when the caller does not need
    // it.
    if (!bih)
        return false;
    if (format)
        *format = TestPattern::FormatFromSubtype(mt.subtype);
    if (width)
        *width = bih->biWidth;
    // A biHeight of -480 gives height 480, with the sign reported through topDown.
    if (height)
        *height = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    if (topDown)
        *topDown = bih->biHeight < 0;
    if (frameInterval)
        *frameInterval = interval;
    return true;
}

bool DecodeFrame(PixelFormat format, int width, int height, const BYTE* data, DWORD length, Picture* out,
                 bool topDown)
{
    if (!out || !data || width <= 0 || height <= 0)
        return false;
    if (format == PixelFormat::MJPG)
    {
        if (!DecodeImage(data, length, out))
            return false;
        // On a size mismatch the call fails, but out already holds the decoded picture.
        return out->width == width && out->height == height;
    }
    // Unpacked into a local picture, so that out keeps its old content if unpacking fails.
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.pixels.resize((size_t)width * height);
    if (!TestPattern::UnpackFrame(format, data, length, width, height, pic.pixels.data()))
        return false;
    // The sign of the height sets the row order only for RGB. Unpacking treats RGB rows as
    // bottom-up, so a top-down frame comes out upside down and is turned over here.
    if (topDown && (format == PixelFormat::RGB24 || format == PixelFormat::RGB32))
    {
        // Half the height is enough, as each step swaps two rows: with height 5, rows 0 and 4,
        // then 1 and 3, while row 2 stays.
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(pic.pixels.begin() + (size_t)y * width, pic.pixels.begin() + (size_t)(y + 1) * width,
                             pic.pixels.begin() + (size_t)(height - 1 - y) * width);
    }
    *out = std::move(pic);
    return true;
}

bool DecodeFrame(const AM_MEDIA_TYPE& mt, const BYTE* data, DWORD length, Picture* out)
{
    PixelFormat f = PixelFormat::Unknown;
    int w = 0, h = 0;
    bool topDown = false;
    if (!VideoTypeInfo(mt, &f, &w, &h, &topDown))
        return false;
    return DecodeFrame(f, w, h, data, length, out, topDown);
}

bool DecodeImage(const BYTE* data, DWORD length, Picture* out)
{
    if (!data || !length || !out || !GdiplusReady())
        return false;
    // CreateStreamOnHGlobal needs a movable block, which is why it is locked just for the copy.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, length);
    if (!mem)
        return false;
    void* p = GlobalLock(mem);
    memcpy(p, data, length);
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, whose final Release frees it. If the call fails the
    // block is still ours and must be freed here.
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream)))
    {
        GlobalFree(mem);
        return false;
    }
    bool ok;
    {
        // The inner scope destroys the bitmap before the stream is released, since GDI+ may read
        // from the stream for as long as the bitmap lives.
        Gdiplus::Bitmap bmp(stream);
        ok = FromBitmap(bmp, out);
    }
    stream->Release();
    return ok;
}

bool LoadPicture(const wchar_t* path, Picture* out)
{
    if (!path || !out || !GdiplusReady())
        return false;
    // A missing or unreadable file is caught by the status check in FromBitmap.
    Gdiplus::Bitmap bmp(path);
    return FromBitmap(bmp, out);
}

HRESULT SavePicture(const Picture& picture, const wchar_t* path)
{
    if (!path || picture.Empty())
        return E_INVALIDARG;
    if (!GdiplusReady())
        return E_FAIL;
    CLSID encoder;
    if (!EncoderFor(path, &encoder))
        return E_FAIL;
    Gdiplus::Bitmap bmp(picture.width, picture.height, PixelFormat24bppRGB);
    if (bmp.GetLastStatus() != Gdiplus::Ok)
        return E_OUTOFMEMORY;
    Gdiplus::Rect rect(0, 0, picture.width, picture.height);
    Gdiplus::BitmapData data;
    if (bmp.LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat24bppRGB, &data) != Gdiplus::Ok)
        return E_FAIL;
    for (int y = 0; y < picture.height; ++y)
    {
        // Rows are found by Stride, not by 3 * width, because GDI+ pads them.
        BYTE* row = static_cast<BYTE*>(data.Scan0) + (ptrdiff_t)y * data.Stride;
        for (int x = 0; x < picture.width; ++x)
        {
            const Rgb& p = picture.At(x, y);
            row[3 * x] = p.b;
            row[3 * x + 1] = p.g;
            row[3 * x + 2] = p.r;
        }
    }
    // Must come before Save: unlocking is what commits the written pixels to the bitmap.
    bmp.UnlockBits(&data);
    return bmp.Save(path, &encoder, nullptr) == Gdiplus::Ok ? S_OK : E_FAIL;
}

} // namespace TestSupport
