/*
 * Moves 32-bit pixels between GDI bitmaps, plain vectors and an off-screen canvas. Callers paint
 * by writing into the canvas pixels with the fill and copy functions, then Present sends the
 * result to a window. Rows run top-down without padding, so pixel (x, y) is at index y * cx + x
 * throughout.
 */
#include "Outside/Quillon/QuillonDraw.h"

#include <algorithm>
#include <wchar.h>

#include "Outside/Quillon/Quillon.h"

QuillonCanvas::QuillonCanvas(HDC reference, int w, int h)
    : dc(NULL), bitmap(NULL), old(NULL), pixels(nullptr), cx(w), cy(h)
{
    // An empty size leaves dc, bitmap and pixels null, and Present then does nothing.
    if (w <= 0 || h <= 0)
        return;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows; with a positive one the image would be upside
    // down.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap = ::CreateDIBSection(reference, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!bitmap)
        return;
    dc = ::CreateCompatibleDC(reference);
    old = ::SelectObject(dc, bitmap);
    pixels = (DWORD*)bits;
}

QuillonCanvas::~QuillonCanvas()
{
    // The bitmap has to be deselected before it can be deleted, hence the saved old object.
    if (dc)
    {
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
}

void QuillonCanvas::Present(HDC target)
{
    if (!dc)
        return;
    ::GdiFlush();
    ::BitBlt(target, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
}

void QuillonReadBitmap(HBITMAP bitmap, std::vector<DWORD>& pixels, int& w, int& h)
{
    pixels.clear();
    w = h = 0;
    BITMAP bm = {};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0)
        return;
    w = bm.bmWidth;
    h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    pixels.resize((size_t)w * h);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(NULL);
    int got = ::GetDIBits(screen, bitmap, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(NULL, screen);
    // A partial read is discarded, so callers can take an empty vector as failure.
    if (got != h)
    {
        pixels.clear();
        w = h = 0;
        return;
    }
    // Sources below 32 bits carry no alpha, so their pixels are made opaque here.
    if (bm.bmBitsPixel != 32)
        for (auto& p : pixels)
            p |= 0xFF000000;
}

std::shared_ptr<const QuillonPixels> QuillonReadBackground(HBITMAP bitmap)
{
    if (!bitmap)
        return nullptr;
    auto bk = std::make_shared<QuillonPixels>();
    QuillonReadBitmap(bitmap, bk->pixels, bk->width, bk->height);
    if (bk->pixels.empty())
        return nullptr;
    return bk;
}

// With offset (10, 20), canvas pixel (0, 0) takes background pixel (10, 20). Positions outside the
// background get a fixed opaque colour, so every canvas pixel is written.
void QuillonCopyBackground(DWORD* pixels, int cx, int cy, const QuillonPixels& background, POINT offset)
{
    const std::vector<DWORD>& bk = background.pixels;
    const int bw = background.width, bh = background.height;
    for (int y = 0; y < cy; ++y)
    {
        int sy = y + offset.y;
        for (int x = 0; x < cx; ++x)
        {
            int sx = x + offset.x;
            DWORD v = 0xFF282C34;
            if (sx >= 0 && sy >= 0 && sx < bw && sy < bh)
                v = bk[(size_t)sy * bw + sx] | 0xFF000000;
            pixels[(size_t)y * cx + x] = v;
        }
    }
}

void QuillonFill(DWORD* pixels, int cx, int cy, COLORREF c)
{
    // COLORREF keeps red in the low byte, the pixels keep blue there: RGB(255, 128, 0) becomes
    // 0xFFFF8000.
    DWORD v = 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    std::fill(pixels, pixels + (size_t)cx * cy, v);
}

void QuillonFillRect(DWORD* pixels, int cx, int cy, const RECT& rc, COLORREF c, BYTE alpha)
{
    DWORD r = GetRValue(c), g = GetGValue(c), b = GetBValue(c), a = alpha;
    // Clipping to the canvas lets rc reach past its edges.
    for (int y = std::max(0, (int)rc.top); y < std::min(cy, (int)rc.bottom); ++y)
        for (int x = std::max(0, (int)rc.left); x < std::min(cx, (int)rc.right); ++x)
        {
            DWORD& d = pixels[(size_t)y * cx + x];
            DWORD db = d & 0xFF, dg = (d >> 8) & 0xFF, dr = (d >> 16) & 0xFF;
            // Alpha 128 turns 0 under a source of 255 into 128; alpha 255 gives exactly the
            // source.
            db = (b * a + db * (255 - a)) / 255;
            dg = (g * a + dg * (255 - a)) / 255;
            dr = (r * a + dr * (255 - a)) / 255;
            d = 0xFF000000 | (dr << 16) | (dg << 8) | db;
        }
}

// Accepts only '#' and six digits in RRGGBB order: "#FF8000" gives RGB(255, 128, 0).
COLORREF QuillonParseColor(LPCWSTR text, COLORREF fallback)
{
    if (!text || text[0] != L'#' || wcslen(text) != 7)
        return fallback;
    wchar_t* end = nullptr;
    unsigned long v = wcstoul(text + 1, &end, 16);
    if (!end || *end)
        return fallback;
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}
