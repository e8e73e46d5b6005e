/*
 * Creates, loads, copies, scales and rotates GDI bitmaps and returns them as handles that the
 * caller must free with DeleteObject. Files are decoded by GDI+, which has to be started before
 * such a call. Copies and scaled pictures are drawn through a short-lived memory DC into 32-bit
 * sections from CreateDIB32, and GDI's batch is flushed wherever pixels are then reached through
 * memory. ScaleBitmapToSize tries resampling in memory first and falls back to ScaleBitmap. The
 * shared state is the layout image loader and its context, set before LoadLayoutImage is to use
 * them.
 */
#include "Program/Common/BitmapAux.h"

#include <gdiplus.h>
#include <math.h>
#include <stdlib.h>

#include "Program/Common/BitmapDraw.h"
#include "Program/Common/BitmapResample.h"

namespace {

// A null path counts as missing, and so does a directory.
BOOL FileExists(LPCWSTR path)
{
    DWORD attr = path ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Loader and context belong together and are set without a lock, so install them before other
// threads load images.
PFN_LAYOUT_IMAGE_LOADER g_layoutImageLoader = NULL;
void* g_layoutImageContext = NULL;

// Selects a bitmap into a new memory DC for the object's life.
class CMemoryDC
{
public:
    // SelectObject fails for a bitmap that is already selected into another DC; m_hOld then stays
    // NULL and IsValid reports it.
    explicit CMemoryDC(HBITMAP bitmap, HDC like = NULL) : m_hOld(NULL)
    {
        m_hDC = CreateCompatibleDC(like);
        if (m_hDC && bitmap)
            m_hOld = SelectObject(m_hDC, bitmap);
    }
    ~CMemoryDC()
    {
        if (m_hDC)
        {
            // The old object goes back first: a bitmap still selected into a DC cannot be deleted,
            // and callers use or free theirs right after this object ends.
            if (m_hOld)
                SelectObject(m_hDC, m_hOld);
            DeleteDC(m_hDC);
        }
    }
    // A copy would delete the same DC twice.
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
    operator HDC() const { return m_hDC; }
    BOOL IsValid() const { return m_hDC && m_hOld; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// The target size of a scaling: cx x cy, or at most maxArea pixels of its proportions.
BOOL ScaledSize(int cx, int cy, BOOL limitArea, UINT maxArea, int* width, int* height)
{
    *width = cx;
    *height = cy;
    if (cx <= 0 || cy <= 0)
        return FALSE;
    // The root of area times ratio is the width. For 400 x 200 and maxArea 20000 the ratio is 2,
    // the width sqrt(40000) = 200 and the height 200 / 2 = 100. A smaller picture is not enlarged,
    // as the area is only ever lowered.
    if (limitArea)
    {
        double area = (double)cx * cy;
        if (area > maxArea)
            area = maxArea;
        double ratio = (double)cx / cy;
        *width = (int)sqrt(area * ratio);
        *height = (int)(*width / ratio);
    }
    // Truncation can bring a thin shape to nothing: 1000 x 1 within 100 pixels gives 316 x 0,
    // which is refused.
    return *width > 0 && *height > 0;
}

} // namespace

// A positive height makes a bottom-up section, a negative one a top-down section. On failure both
// outputs are NULL. The pixels belong to the bitmap, so bits is valid only until the bitmap is
// deleted.
BOOL CreateDIB32(int width, int height, HBITMAP* out, void** bits)
{
    if (out)
        *out = NULL;
    if (bits)
        *bits = NULL;
    if (width == 0 || height == 0 || !out)
        return FALSE;
    if (width < 0)
        return FALSE;
    // Four bytes a pixel need no row padding. 20000 x 20000 takes 1.6 billion bytes and passes;
    // 24000 x 24000 takes 2.3 billion and is refused.
    long long size = (long long)llabs(height) * width * 4;
    if (size > 0x7FFFFFFFLL)
        return FALSE;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = (DWORD)size;
    info.bmiHeader.biXPelsPerMeter = 100;
    info.bmiHeader.biYPelsPerMeter = 100;

    GdiFlush();
    HDC dc = CreateCompatibleDC(NULL);
    void* pixels = NULL;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, NULL, 0);
    if (dc)
        DeleteDC(dc);
    if (!bitmap)
        return FALSE;
    *out = bitmap;
    if (bits)
        *bits = pixels;
    return TRUE;
}

// The sizes are written once the file is decoded and stay untouched when it is missing or
// unreadable, so callers should preset them.
HBITMAP LoadBitmapFromFile(LPCWSTR path, UINT* width, UINT* height)
{
    if (!FileExists(path))
        return NULL;
    Gdiplus::Bitmap picture(path);
    if (picture.GetLastStatus() != Gdiplus::Ok)
        return NULL;
    if (width)
        *width = picture.GetWidth();
    if (height)
        *height = picture.GetHeight();
    HBITMAP bitmap = NULL;
    if (picture.GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &bitmap) != Gdiplus::Ok)
        return NULL;
    return bitmap;
}

// Unlike LoadBitmapFromFile, this sets both sizes to 0 on failure.
void GetImageFileSize(LPCWSTR path, UINT* width, UINT* height)
{
    UINT w = 0, h = 0;
    if (FileExists(path))
    {
        Gdiplus::Image picture(path);
        if (picture.GetLastStatus() == Gdiplus::Ok)
        {
            w = picture.GetWidth();
            h = picture.GetHeight();
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void GetBitmapSize(HBITMAP bitmap, UINT* width, UINT* height)
{
    BITMAP bm = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof(bm), &bm))
        bm.bmWidth = bm.bmHeight = 0;
    if (width)
        *width = (UINT)abs(bm.bmWidth);
    if (height)
        *height = (UINT)abs(bm.bmHeight);
}

HBITMAP CopyBitmapRect(HBITMAP source, int x, int y, int width, int height, BOOL bottomUp)
{
    if (!source || width == 0 || height == 0)
        return NULL;
    HBITMAP copy = NULL;
    if (!CreateDIB32(width, bottomUp ? height : -height, &copy, NULL))
        return NULL;
    {
        // The block ends both DCs before the return, so the caller gets a bitmap that is free to
        // be selected elsewhere.
        CMemoryDC from(source), to(copy);
        if (from.IsValid() && to.IsValid())
            BitBlt(to, 0, 0, width, height, from, x, y, SRCCOPY);
    }
    GdiFlush();
    return copy;
}

// A null source measures 0 x 0, which CopyBitmapRect answers with NULL.
HBITMAP CopyBitmap(HBITMAP source, BOOL bottomUp)
{
    UINT w = 0, h = 0;
    GetBitmapSize(source, &w, &h);
    return CopyBitmapRect(source, 0, 0, (int)w, (int)h, bottomUp);
}

HBITMAP CreateSolidBitmap(COLORREF fill, int cx, int cy, BOOL frame, COLORREF frameColor)
{
    if (cx <= 0 || cy <= 0)
        return NULL;
    HDC screen = GetDC(NULL);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, cx, cy);
    if (bitmap)
    {
        CMemoryDC dc(bitmap, screen);
        RECT rc = {0, 0, cx, cy};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
        if (frame)
        {
            HBRUSH edge = CreateSolidBrush(frameColor);
            FrameRect(dc, &rc, edge);
            DeleteObject(edge);
        }
    }
    ReleaseDC(NULL, screen);
    return bitmap;
}

HBITMAP TileBitmap(int width, int height, HBITMAP tile)
{
    if (width <= 0 || height <= 0)
        return NULL;
    HDC screen = GetDC(NULL);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    UINT tw = 0, th = 0;
    GetBitmapSize(tile, &tw, &th);
    // The size check also keeps the loops below from stepping by zero. Tiles are clipped at the
    // right and bottom edges: with width 100 and a 30 pixel tile, the one at x = 90 shows 10
    // columns.
    if (bitmap && tile && tw && th)
    {
        CMemoryDC to(bitmap, screen), from(tile, screen);
        for (int y = 0; y < height; y += (int)th)
            for (int x = 0; x < width; x += (int)tw)
                BitBlt(to, x, y, (int)tw, (int)th, from, 0, 0, SRCCOPY);
    }
    ReleaseDC(NULL, screen);
    return bitmap;
}

void SetLayoutImageLoader(PFN_LAYOUT_IMAGE_LOADER loader, void* context)
{
    g_layoutImageLoader = loader;
    g_layoutImageContext = context;
}

// An installed loader decides alone: its result is returned as is, with no fallback to the file.
// The flag matters only to the loader.
LONG LoadLayoutImage(LPCWSTR name, HBITMAP& out, int flag)
{
    out = NULL;
    if (g_layoutImageLoader)
        return g_layoutImageLoader(name, out, flag, g_layoutImageContext);
    out = LoadBitmapFromFile(name, NULL, NULL);
    return out ? S_OK : E_FAIL;
}

void PremultiplyAlpha(HBITMAP bitmap)
{
    DIBSECTION dib = {};
    // GetObjectW fills a whole DIBSECTION only for DIB sections; other bitmaps have no pixels to
    // reach here and are left unchanged.
    if (!bitmap || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib))
        return;
    if (dib.dsBm.bmBitsPixel != 32 || !dib.dsBm.bmBits)
        return;
    GdiFlush();
    BYTE* row = (BYTE*)dib.dsBm.bmBits;
    int rows = abs(dib.dsBm.bmHeight);
    for (int y = 0; y < rows; ++y, row += dib.dsBm.bmWidthBytes)
    {
        BYTE* p = row;
        for (int x = 0; x < dib.dsBm.bmWidth; ++x, p += 4)
        {
            // Works in place, so call it once per bitmap; a second pass darkens the colours again.
            // A value of 200 with alpha 128 becomes 25600 / 255 = 100.
            UINT a = p[3];
            p[0] = (BYTE)(p[0] * a / 255);
            p[1] = (BYTE)(p[1] * a / 255);
            p[2] = (BYTE)(p[2] * a / 255);
        }
    }
}

// The source is left as it is and the result is a new bitmap. Angles other than 90, 180 and 270
// give an unrotated copy.
HBITMAP RotateBitmap(HBITMAP bitmap, int degrees)
{
    if (!bitmap)
        return NULL;
    Gdiplus::Bitmap* picture = Gdiplus::Bitmap::FromHBITMAP(bitmap, NULL);
    if (!picture)
        return NULL;
    HBITMAP result = NULL;
    if (picture->GetLastStatus() == Gdiplus::Ok)
    {
        Gdiplus::Status status = Gdiplus::Ok;
        if (degrees == 90)
            status = picture->RotateFlip(Gdiplus::Rotate90FlipNone);
        else if (degrees == 270)
            status = picture->RotateFlip(Gdiplus::Rotate270FlipNone);
        else if (degrees == 180)
            status = picture->RotateFlip(Gdiplus::Rotate180FlipX);
        if (status == Gdiplus::Ok)
            picture->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &result);
    }
    delete picture;
    return result;
}

HBITMAP ScaleBitmap(HBITMAP source, const RECT* sourceRect, int cx, int cy, BOOL limitArea, UINT maxArea)
{
    int width = 0, height = 0;
    if (!source || !sourceRect || !ScaledSize(cx, cy, limitArea, maxArea, &width, &height))
        return NULL;
    HBITMAP scaled = NULL;
    if (!CreateDIB32(width, -height, &scaled, NULL))
        return NULL;
    {
        CMemoryDC dc(scaled);
        if (dc.IsValid())
            DrawImageScaled(dc, source, 0, 0, width, height, FALSE, sourceRect->left, sourceRect->top,
                            sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top);
    }
    GdiFlush();
    return scaled;
}

HBITMAP LoadBitmapScaled(LPCWSTR path, int cx, int cy)
{
    HBITMAP picture = LoadBitmapFromFile(path, NULL, NULL);
    if (!picture)
        return NULL;
    UINT width = 0, height = 0;
    GetBitmapSize(picture, &width, &height);
    RECT whole = {0, 0, (LONG)width, (LONG)height};
    HBITMAP scaled = (width && height) ? ScaleBitmap(picture, &whole, cx, cy, FALSE, 0) : NULL;
    DeleteObject(picture);
    return scaled;
}

// Width and height name both the part taken from the source's top left corner and the target size,
// so only limitArea makes the result smaller.
HBITMAP ScaleBitmapToSize(HBITMAP source, int width, int height, BOOL limitArea, UINT maxArea)
{
    // A whole 32-bit DIB section is resampled in memory: GDI+'s stretching is far slower
    // under some systems.
    UINT sourceWidth = 0, sourceHeight = 0;
    GetBitmapSize(source, &sourceWidth, &sourceHeight);
    int cx = 0, cy = 0;
    // The fast path needs the source to be exactly that size, since it takes no source rectangle.
    // A NULL from it leads on to ScaleBitmap.
    if (source && (int)sourceWidth == width && (int)sourceHeight == height &&
        ScaledSize(width, height, limitArea, maxArea, &cx, &cy))
    {
        HBITMAP scaled = ResampleBitmap32(source, cx, cy);
        if (scaled)
            return scaled;
    }
    RECT rc = {0, 0, width, height};
    return ScaleBitmap(source, &rc, width, height, limitArea, maxArea);
}

BOOL IsTopDownDib(HBITMAP dib, HDC selectedInto)
{
    DIBSECTION section = {};
    if (!dib || GetObjectW(dib, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        return FALSE;
    if (section.dsBmih.biHeight < 0)
        return TRUE;
    int rows = abs(section.dsBm.bmHeight);
    if (rows <= 1 || (section.dsBm.bmBitsPixel != 32 && section.dsBm.bmBitsPixel != 24))
        return FALSE;
    // Some systems report a positive height for top-down sections: mark the
    // first pixel in memory for a moment and see which row GDI finds it in.
    GdiFlush();
    BYTE* first = (BYTE*)section.dsBm.bmBits;
    BYTE* last = first + (size_t)(rows - 1) * section.dsBm.bmWidthBytes;
    BYTE saved[3] = {first[0], first[1], first[2]};
    // The mark inverts each byte of the last row's first pixel, so the two ends cannot look alike:
    // 0x10 there gives 0xEF here. GDI finds the mark at 0, 0 only if the first row in memory is
    // the top one. Nothing else may use the pixels meanwhile.
    BYTE mark[3] = {(BYTE)~last[0], (BYTE)~last[1], (BYTE)~last[2]};
    memcpy(first, mark, 3);
    BOOL topDown = FALSE;
    // A bitmap already selected into a DC cannot go into a second one, so the caller passes that
    // DC to be read instead.
    if (selectedInto)
        topDown = GetPixel(selectedInto, 0, 0) == RGB(mark[2], mark[1], mark[0]);
    else
    {
        CMemoryDC dc(dib);
        if (dc.IsValid())
            topDown = GetPixel(dc, 0, 0) == RGB(mark[2], mark[1], mark[0]);
    }
    GdiFlush();
    memcpy(first, saved, 3);
    return topDown;
}

// The returned object uses the section's own pixels without copying them: dib must outlive it, and
// the caller deletes it.
Gdiplus::Bitmap* CreateGdipBitmapFromHBITMAP(HBITMAP dib)
{
    DIBSECTION section = {};
    if (!dib || GetObjectW(dib, sizeof(section), &section) != sizeof(section))
        return NULL;
    if (section.dsBm.bmBitsPixel != 32 || !section.dsBm.bmBits)
        return NULL;
    GdiFlush();
    int width = section.dsBm.bmWidth;
    int rows = abs(section.dsBm.bmHeight);
    int stride = section.dsBm.bmWidthBytes;
    BYTE* bits = (BYTE*)section.dsBm.bmBits;
    Gdiplus::Bitmap* picture;
    // GDI+ wants the top row first. In a bottom-up section that is the last row in memory, walked
    // backwards: with 3 rows of 16 bytes it starts at offset 32 with stride -16.
    if (IsTopDownDib(dib))
        picture = new Gdiplus::Bitmap(width, rows, stride, PixelFormat32bppARGB, bits);
    else
        picture = new Gdiplus::Bitmap(width, rows, -stride, PixelFormat32bppARGB, bits + (rows - 1) * stride);
    if (picture->GetLastStatus() != Gdiplus::Ok)
    {
        delete picture;
        return NULL;
    }
    return picture;
}
