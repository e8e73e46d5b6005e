/*
 * Writes GDI bitmaps to picture files through GDI+, which must be started before any of these
 * calls. A format code or a file extension is turned into a MIME type, SaveWithEncoder finds the
 * encoder for it and wraps the bitmap, and CheckWritten then looks at the file on disk. GIF takes
 * a detour through ToIndexed, which maps each pixel to a halftone palette. A PNG from a DIB
 * section goes through SavePngFile, which decides whether its alpha is kept.
 */
#include "Program/Common/ImageFile.h"

#include <gdiplus.h>
#include <shlwapi.h>
#include <stdlib.h>
#include <vector>
#include <wchar.h>

#include "Program/Common/BitmapAux.h"

namespace {

HRESULT FromStatus(Gdiplus::Status status)
{
    switch (status)
    {
    case Gdiplus::Ok: return S_OK;
    case Gdiplus::OutOfMemory: return E_OUTOFMEMORY;
    case Gdiplus::InvalidParameter: return E_INVALIDARG;
    // HRESULT_FROM_WIN32(0) is S_OK, so a missing error code is replaced to keep the result a
    // failure.
    case Gdiplus::Win32Error: return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    case Gdiplus::AccessDenied: return E_ACCESSDENIED;
    case Gdiplus::FileNotFound: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    default: return E_FAIL;
    }
}

// Something was written: the encoder reported success and left a non-empty file.
HRESULT CheckWritten(Gdiplus::Status status, LPCWSTR path)
{
    if (status != Gdiplus::Ok)
        return FromStatus(status);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return E_FAIL;
    // Both halves count: a file of exactly 4 GB has a low part of 0.
    return (data.nFileSizeLow || data.nFileSizeHigh) ? S_OK : E_FAIL;
}

// The 256 colours of the halftone palette of dc.
std::vector<PALETTEENTRY> HalftoneColours(HDC dc)
{
    std::vector<PALETTEENTRY> colours;
    HDC screen = NULL;
    // Only a screen DC taken here is released below; a DC passed in stays the caller's.
    if (!dc)
        dc = screen = GetDC(NULL);
    HPALETTE palette = CreateHalftonePalette(dc);
    if (palette)
    {
        UINT n = GetPaletteEntries(palette, 0, 0, NULL);
        if (n > 256)
            n = 256;
        colours.resize(n);
        if (n)
            GetPaletteEntries(palette, 0, n, &colours[0]);
        DeleteObject(palette);
    }
    if (screen)
        ReleaseDC(NULL, screen);
    if (colours.empty())
    {
        // The 6 x 6 x 6 colour cube and a grey ramp.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                {
                    PALETTEENTRY e = {(BYTE)(r * 51), (BYTE)(g * 51), (BYTE)(b * 51), 0};
                    colours.push_back(e);
                }
        // The cube gives 216 colours, so i runs from 1 to 40 and the greys from 6 to 248; black
        // and white are in the cube already.
        for (int i = 1; colours.size() < 256; ++i)
        {
            BYTE v = (BYTE)(i * 255 / 41);
            PALETTEENTRY e = {v, v, v, 0};
            colours.push_back(e);
        }
    }
    return colours;
}

// Nearest palette index of a colour, with a small cache of recent colours.
class CNearestColour
{
public:
    // The colours are held by reference, so the vector must outlive this object and keep its
    // order. 0xFFFFFFFF marks an empty cache slot.
    explicit CNearestColour(const std::vector<PALETTEENTRY>& colours) : m_colours(colours), m_cache(4096, 0xFFFFFFFF) {}
    BYTE Find(BYTE r, BYTE g, BYTE b)
    {
        DWORD rgb = ((DWORD)r << 16) | ((DWORD)g << 8) | b;
        // A multiplicative hash: the top 12 bits of the product give a slot from 0 to 4095, which
        // is the size of the cache.
        DWORD slot = (rgb * 2654435761u) >> 20;
        DWORD cached = m_cache[slot];
        // An entry holds the palette index in its high byte and the colour in the low 24 bits. The
        // empty mark would read as white at index 255, so it is ruled out, and white found at that
        // index is simply searched for again.
        if ((cached & 0xFFFFFF) == rgb && (cached >> 24) < m_colours.size() && cached != 0xFFFFFFFF)
            return (BYTE)(cached >> 24);
        int best = 0;
        long bestDistance = 0x7FFFFFFF;
        for (size_t i = 0; i < m_colours.size(); ++i)
        {
            long dr = m_colours[i].peRed - r, dg = m_colours[i].peGreen - g, db = m_colours[i].peBlue - b;
            // Green weighs most and blue least. The largest sum is 9 * 255 * 255 = 585,225, well
            // inside a long; on a tie the lower index stays.
            long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (d < bestDistance)
            {
                bestDistance = d;
                best = (int)i;
                if (d == 0)
                    break;
            }
        }
        m_cache[slot] = ((DWORD)best << 24) | rgb;
        return (BYTE)best;
    }

private:
    const std::vector<PALETTEENTRY>& m_colours;
    std::vector<DWORD> m_cache;
};

// An 8-bit indexed copy of a picture over the halftone colours of dc.
Gdiplus::Bitmap* ToIndexed(Gdiplus::Bitmap& source, HDC dc)
{
    UINT w = source.GetWidth(), h = source.GetHeight();
    if (!w || !h)
        return NULL;
    Gdiplus::BitmapData in = {};
    Gdiplus::Rect all(0, 0, (INT)w, (INT)h);
    // Asking for 32-bit ARGB makes GDI+ convert other formats, so the loop below can rely on four
    // bytes per pixel, stored blue, green, red, alpha.
    if (source.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &in) != Gdiplus::Ok)
        return NULL;

    std::vector<PALETTEENTRY> colours = HalftoneColours(dc);
    Gdiplus::Bitmap* indexed = new Gdiplus::Bitmap((INT)w, (INT)h, PixelFormat8bppIndexed);
    // ColorPalette already contains one entry, so this has room for one more than needed and is
    // never empty.
    std::vector<BYTE> paletteBuffer(sizeof(Gdiplus::ColorPalette) + colours.size() * sizeof(Gdiplus::ARGB));
    Gdiplus::ColorPalette* palette = (Gdiplus::ColorPalette*)&paletteBuffer[0];
    palette->Flags = 0;
    palette->Count = (UINT)colours.size();
    for (size_t i = 0; i < colours.size(); ++i)
        palette->Entries[i] = Gdiplus::Color::MakeARGB(255, colours[i].peRed, colours[i].peGreen, colours[i].peBlue);

    Gdiplus::BitmapData out = {};
    // The order matters: the palette is set before the bits are locked, and the lock comes last,
    // so when ok is false there is no lock on the new bitmap to undo.
    bool ok = indexed->GetLastStatus() == Gdiplus::Ok && indexed->SetPalette(palette) == Gdiplus::Ok &&
              indexed->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &out) == Gdiplus::Ok;
    if (ok)
    {
        CNearestColour nearest(colours);
        for (UINT y = 0; y < h; ++y)
        {
            // The stride is negative when rows are stored bottom-up, so the row offset is computed
            // as a signed value.
            const BYTE* src = (const BYTE*)in.Scan0 + (INT_PTR)y * in.Stride;
            BYTE* dst = (BYTE*)out.Scan0 + (INT_PTR)y * out.Stride;
            for (UINT x = 0; x < w; ++x, src += 4)
                dst[x] = nearest.Find(src[2], src[1], src[0]);
        }
        indexed->UnlockBits(&out);
    }
    // The source was locked before ok was worked out, so it is unlocked on success and failure
    // alike.
    source.UnlockBits(&in);
    if (!ok)
    {
        delete indexed;
        return NULL;
    }
    return indexed;
}

HRESULT SaveWithEncoder(HDC dc, HBITMAP bitmap, LPCWSTR path, LPCWSTR mimeType)
{
    CLSID encoder;
    if (!bitmap || !path || GetEncoderClsid(mimeType, &encoder) < 0)
        return E_FAIL;
    HDC screen = NULL;
    if (!dc)
        dc = screen = GetDC(NULL);
    HPALETTE halftone = CreateHalftonePalette(dc);
    // GDI+ needs the bitmap and the palette to outlive this object, hence the order of the deletes
    // below.
    Gdiplus::Bitmap* picture = Gdiplus::Bitmap::FromHBITMAP(bitmap, halftone);
    HRESULT hr = E_FAIL;
    if (picture && picture->GetLastStatus() == Gdiplus::Ok)
    {
        // The palette is chosen here, by ToIndexed, instead of being left to the GIF encoder; if
        // the copy cannot be made, hr stays E_FAIL.
        if (wcscmp(mimeType, L"image/gif") == 0)
        {
            Gdiplus::Bitmap* indexed = ToIndexed(*picture, dc);
            if (indexed)
            {
                hr = CheckWritten(indexed->Save(path, &encoder, NULL), path);
                delete indexed;
            }
        }
        else
            hr = CheckWritten(picture->Save(path, &encoder, NULL), path);
    }
    delete picture;
    if (halftone)
        DeleteObject(halftone);
    if (screen)
        ReleaseDC(NULL, screen);
    return hr;
}

BOOL IsDibSection(HBITMAP bitmap)
{
    // GetObject fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns
    // the smaller size of a BITMAP, and the test fails.
    DIBSECTION dib = {};
    return bitmap && GetObjectW(bitmap, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits;
}

// TRUE when some pixel of a 32-bit DIB section has a non-zero alpha.
BOOL HasAlpha(HBITMAP dib)
{
    DIBSECTION section = {};
    if (GetObjectW(dib, sizeof(section), &section) != sizeof(section) || section.dsBm.bmBitsPixel != 32)
        return FALSE;
    // GDI batches drawing calls; without the flush the bits read here could lack the latest
    // drawing.
    GdiFlush();
    const BYTE* row = (const BYTE*)section.dsBm.bmBits;
    // Rows are walked in memory order; top-down or bottom-up makes no difference when one non-zero
    // alpha settles the answer.
    for (int y = 0; y < abs(section.dsBm.bmHeight); ++y, row += section.dsBm.bmWidthBytes)
        for (int x = 0; x < section.dsBm.bmWidth; ++x)
            if (row[x * 4 + 3])
                return TRUE;
    return FALSE;
}

} // namespace

int GetEncoderClsid(LPCWSTR mimeType, CLSID* out)
{
    if (!mimeType)
        return -1;
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || count == 0 || size == 0)
        return -1;
    // The size covers the codec records and the strings they point to, so it exceeds count *
    // sizeof(ImageCodecInfo), and the MimeType pointers are good only while this buffer lives.
    std::vector<BYTE> buffer(size);
    Gdiplus::ImageCodecInfo* codecs = (Gdiplus::ImageCodecInfo*)&buffer[0];
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return -1;
    for (UINT i = 0; i < count; ++i)
    {
        if (codecs[i].MimeType && wcscmp(codecs[i].MimeType, mimeType) == 0)
        {
            if (out)
                *out = codecs[i].Clsid;
            return (int)i;
        }
    }
    return -1;
}

HRESULT SaveBitmapToFile(HDC dc, HBITMAP bitmap, LPCWSTR path, int format)
{
    switch (format)
    {
    case IMAGE_FORMAT_GIF: return SaveWithEncoder(dc, bitmap, path, L"image/gif");
    case IMAGE_FORMAT_BMP: return SaveWithEncoder(dc, bitmap, path, L"image/bmp");
    case IMAGE_FORMAT_JPEG: return SaveWithEncoder(dc, bitmap, path, L"image/jpeg");
    case IMAGE_FORMAT_PNG:
        // An ordinary bitmap carries no alpha to keep and goes straight to the encoder.
        if (IsDibSection(bitmap))
            return SavePngFile(bitmap, path);
        return SaveWithEncoder(dc, bitmap, path, L"image/png");
    default: return E_FAIL;
    }
}

HRESULT SavePngFile(HBITMAP dib, LPCWSTR path)
{
    CLSID encoder;
    if (!path || GetEncoderClsid(L"image/png", &encoder) < 0)
        return E_FAIL;
    if (!HasAlpha(dib))
    {
        // GDI drawing leaves alpha 0: such a picture is saved opaque, not invisible.
        DIBSECTION section = {};
        // HasAlpha also answers FALSE for a bitmap that is no DIB section; this check turns such a
        // bitmap away, while a 24-bit section passes and is saved.
        if (GetObjectW(dib, sizeof(section), &section) != sizeof(section))
            return E_FAIL;
        // Calling SaveBitmapToFile here would lead back to this function without end.
        return SaveWithEncoder(NULL, dib, path, L"image/png");
    }
    // FromHBITMAP, as used in SaveWithEncoder, ignores alpha, so the picture is built by another
    // route.
    Gdiplus::Bitmap* picture = CreateGdipBitmapFromHBITMAP(dib);
    if (!picture)
        return E_FAIL;
    HRESULT hr = CheckWritten(picture->Save(path, &encoder, NULL), path);
    delete picture;
    return hr;
}

HRESULT SaveJpegFile(HBITMAP bitmap, LPCWSTR path)
{
    HDC screen = GetDC(NULL);
    HRESULT hr = SaveBitmapToFile(screen, bitmap, path, IMAGE_FORMAT_JPEG);
    ReleaseDC(NULL, screen);
    return hr;
}

HRESULT SaveBitmapByExtension(HBITMAP bitmap, LPCWSTR path)
{
    if (!path)
        return E_INVALIDARG;
    // The result includes the dot and points at the terminating null when there is no extension,
    // so such a path ends in E_INVALIDARG.
    LPCWSTR ext = PathFindExtensionW(path);
    if (!_wcsicmp(ext, L".jpg") || !_wcsicmp(ext, L".jpeg"))
        return SaveJpegFile(bitmap, path);
    if (!_wcsicmp(ext, L".png"))
        return SaveBitmapToFile(NULL, bitmap, path, IMAGE_FORMAT_PNG);
    if (!_wcsicmp(ext, L".bmp"))
        return SaveBitmapToFile(NULL, bitmap, path, IMAGE_FORMAT_BMP);
    if (!_wcsicmp(ext, L".gif"))
        return SaveBitmapToFile(NULL, bitmap, path, IMAGE_FORMAT_GIF);
    // TIFF has no format code, so it skips SaveBitmapToFile.
    if (!_wcsicmp(ext, L".tif") || !_wcsicmp(ext, L".tiff"))
        return SaveWithEncoder(NULL, bitmap, path, L"image/tiff");
    return E_INVALIDARG;
}
