/*
 * Turns picture files into 32-bit pixels and draws them in software. A decoded picture keeps a
 * straight-alpha copy, as bitmaps for callers need it, and a premultiplied copy for drawing.
 * Drawing goes from the nine-part split through a clipped, scaled copy of each part to a per-pixel
 * blend, which expects both source and canvas to be premultiplied already. The exported functions
 * at the end check their pointers and sizes and then use the same path.
 */
#include "Outside/Tessary/TessaryPicture.h"
#include "Outside/Tessary/Tessary.h"

#include <algorithm>
#include <objidl.h>
#include <gdiplus.h>

namespace {

// The function-local static runs the startup once, on the first call; GDI+ needs it before a
// Bitmap is created, so the decoder calls this first.
void StartGdiplus()
{
    static ULONG_PTR s_token = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartup(&token, &input, NULL);
        return token;
    }();
    (void)s_token;
}

// Scales each colour by alpha, rounding down: 0x80FF0000 has a = 128, so red becomes 255 * 128 /
// 255 = 128 and the result is 0x80800000.
inline DWORD Premultiply(DWORD p)
{
    DWORD a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    DWORD b = (p & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, r = ((p >> 16) & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Source-over for premultiplied pixels: src + dst * (255 - a) / 255 per channel. 0x80800000 over
// 0xFF0000FF gives red 128, blue 127 and alpha 128 + 127 = 255, so 0xFF80007F.
inline DWORD Over(DWORD dst, DWORD src)
{
    DWORD a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    DWORD inv = 255 - a;
    DWORD rb = ((dst & 0x00FF00FF) * inv / 255) & 0x00FF00FF; // per channel below
    (void)rb;
    DWORD b = (src & 0xFF) + (dst & 0xFF) * inv / 255;
    DWORD g = ((src >> 8) & 0xFF) + ((dst >> 8) & 0xFF) * inv / 255;
    DWORD r = ((src >> 16) & 0xFF) + ((dst >> 16) & 0xFF) * inv / 255;
    DWORD al = a + (dst >> 24) * inv / 255;
    return (std::min<DWORD>(al, 255) << 24) | (std::min<DWORD>(r, 255) << 16) | (std::min<DWORD>(g, 255) << 8) |
           std::min<DWORD>(b, 255);
}

// Bilinear sample of a premultiplied picture at (fx, fy) within the clamp rectangle.
inline DWORD Sample(const DWORD* p, int pw, float fx, float fy, const RECT& clampRc)
{
    // The limits come from the source rectangle, not the whole picture, so filtering at an edge
    // does not pull in pixels of a neighbouring state or slice.
    float maxX = (float)(clampRc.right - 1), maxY = (float)(clampRc.bottom - 1);
    if (fx < clampRc.left) fx = (float)clampRc.left;
    if (fy < clampRc.top) fy = (float)clampRc.top;
    if (fx > maxX) fx = maxX;
    if (fy > maxY) fy = maxY;
    int x0 = (int)fx, y0 = (int)fy;
    // On the last column or row the second sample is the same pixel as the first, which keeps the
    // reads inside the rectangle.
    int x1 = std::min(x0 + 1, (int)maxX), y1 = std::min(y0 + 1, (int)maxY);
    float tx = fx - x0, ty = fy - y0;
    DWORD c00 = p[y0 * pw + x0], c10 = p[y0 * pw + x1];
    DWORD c01 = p[y1 * pw + x0], c11 = p[y1 * pw + x1];
    DWORD out = 0;
    for (int s = 0; s < 32; s += 8)
    {
        float a = (float)((c00 >> s) & 0xFF) * (1 - tx) + (float)((c10 >> s) & 0xFF) * tx;
        float b = (float)((c01 >> s) & 0xFF) * (1 - tx) + (float)((c11 >> s) & 0xFF) * tx;
        DWORD v = (DWORD)(a * (1 - ty) + b * ty + 0.5f);
        out |= std::min<DWORD>(v, 255) << s;
    }
    return out;
}

void DrawScaled(DWORD* canvas, int cw, int ch, const RECT& dst, const DWORD* pix, int pw, const RECT& src)
{
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    int sw = src.right - src.left, sh = src.bottom - src.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // At equal size the pixels are taken one to one, without filtering.
    bool same = dw == sw && dh == sh;
    float kx = (float)sw / dw, ky = (float)sh / dh;
    // The loops run over the part of dst inside the canvas, while source positions are still
    // measured from the unclipped dst, so a picture hanging over the edge is cut off and not
    // shifted.
    for (int y = std::max(0, (int)dst.top); y < std::min(ch, (int)dst.bottom); ++y)
    {
        // The halves map pixel centre to pixel centre. With 10 rows drawn over 20, ky is 0.5: the
        // first row gives -0.25, clamped to the top, and the second gives 0.25.
        float fy = src.top + (y - dst.top + 0.5f) * ky - 0.5f;
        for (int x = std::max(0, (int)dst.left); x < std::min(cw, (int)dst.right); ++x)
        {
            DWORD s;
            if (same)
                s = pix[(src.top + y - dst.top) * pw + src.left + x - dst.left];
            else
                s = Sample(pix, pw, src.left + (x - dst.left + 0.5f) * kx - 0.5f, fy, src);
            DWORD& d = canvas[y * cw + x];
            d = Over(d, s);
        }
    }
}

} // namespace

void PremultiplyPixels(DWORD* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = Premultiply(p[i]);
}

std::shared_ptr<TessaryPixels> DecodePictureFile(LPCWSTR path)
{
    if (!path || ::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    StartGdiplus();
    std::unique_ptr<Gdiplus::Bitmap> bmp(Gdiplus::Bitmap::FromFile(path, FALSE));
    if (!bmp || bmp->GetLastStatus() != Gdiplus::Ok || bmp->GetWidth() == 0 || bmp->GetHeight() == 0)
        return nullptr;
    auto pic = std::make_shared<TessaryPixels>();
    pic->width = (int)bmp->GetWidth();
    pic->height = (int)bmp->GetHeight();
    Gdiplus::Rect rc(0, 0, pic->width, pic->height);
    Gdiplus::BitmapData data;
    if (bmp->LockBits(&rc, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return nullptr;
    pic->straight.resize((size_t)pic->width * pic->height);
    // Rows are copied one by one because the locked data advances by Stride, which need not equal
    // width * 4.
    for (int y = 0; y < pic->height; ++y)
        memcpy(&pic->straight[(size_t)y * pic->width], (const BYTE*)data.Scan0 + (size_t)y * data.Stride,
               (size_t)pic->width * 4);
    bmp->UnlockBits(&data);
    pic->premultiplied.resize(pic->straight.size());
    pic->premultiplied = pic->straight;
    PremultiplyPixels(pic->premultiplied.data(), pic->premultiplied.size());
    return pic;
}

BITMAPINFO TopDownInfo32(int width, int height)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, the order of the canvas and of the decoded
    // pixels.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

HBITMAP CreateBitmapFromPixels(const DWORD* pixels, int width, int height)
{
    if (width <= 0 || height <= 0)
        return NULL;
    BITMAPINFO bi = TopDownInfo32(width, height);
    void* bits = nullptr;
    HBITMAP h = ::CreateDIBSection(NULL, &bi, DIB_RGB_COLORS, &bits, NULL, 0);
    if (h && bits && pixels)
        memcpy(bits, pixels, (size_t)width * height * 4);
    return h;
}

void FillCanvas(DWORD* canvas, int cw, int ch, const RECT& rc, COLORREF color)
{
    // COLORREF keeps red in its low byte and the canvas keeps blue there, so the channels are
    // reassembled: RGB(16, 32, 48) becomes 0xFF102030. Full alpha makes the value valid as
    // premultiplied too.
    DWORD v = 0xFF000000 | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    for (int y = std::max(0, (int)rc.top); y < std::min(ch, (int)rc.bottom); ++y)
        for (int x = std::max(0, (int)rc.left); x < std::min(cw, (int)rc.right); ++x)
            canvas[y * cw + x] = v;
}

void DrawPictureSliced(DWORD* canvas, int cw, int ch, const RECT& dst, const TessaryPixels& pic, const RECT& src,
                       const RECT& slice)
{
    DrawPixelsSliced(canvas, cw, ch, dst, pic.premultiplied.data(), pic.width, pic.height, src, slice);
}

void DrawPixelsSliced(DWORD* canvas, int cw, int ch, const RECT& dst, const DWORD* pix, int pw, int ph, const RECT& src0,
                      const RECT& slice)
{
    RECT src = src0;
    if (src.left < 0) src.left = 0;
    if (src.top < 0) src.top = 0;
    if (src.right > pw) src.right = pw;
    if (src.bottom > ph) src.bottom = ph;
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    int sw = src.right - src.left, sh = src.bottom - src.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    int l = slice.left, t = slice.top, r = slice.right, b = slice.bottom;
    // Borders that leave no middle in the source cannot be split into nine parts, so they fall
    // back to a plain stretch, as zero borders do.
    if (l + r >= sw || t + b >= sh || (l | t | r | b) == 0)
    {
        DrawScaled(canvas, cw, ch, dst, pix, pw, src);
        return;
    }
    // Borders shrink together when the destination is smaller than they are.
    if (l + r > dw)
    {
        // Borders of 2 and 2 over a width of 3 give l = 3 * 2 / 4 = 1 and r = 3 - 1 = 2, so they
        // meet without a gap or overlap.
        l = dw * l / (l + r);
        r = dw - l;
    }
    if (t + b > dh)
    {
        t = dh * t / (t + b);
        b = dh - t;
    }
    // The source cuts use the unreduced borders, so a shrunken corner shows its whole picture
    // squeezed.
    int sl = slice.left, st = slice.top, sr = slice.right, sb = slice.bottom;
    // For a source 40 wide with borders of 2 and a destination 200 wide from 0, sx is 0, 2, 38, 40
    // and dx is 0, 2, 198, 200.
    int sx[4] = {(int)src.left, (int)src.left + sl, (int)src.right - sr, (int)src.right};
    int sy[4] = {(int)src.top, (int)src.top + st, (int)src.bottom - sb, (int)src.bottom};
    int dx[4] = {(int)dst.left, (int)dst.left + l, (int)dst.right - r, (int)dst.right};
    int dy[4] = {(int)dst.top, (int)dst.top + t, (int)dst.bottom - b, (int)dst.bottom};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            RECT d = {dx[i], dy[j], dx[i + 1], dy[j + 1]};
            RECT s = {sx[i], sy[j], sx[i + 1], sy[j + 1]};
            // A part with no width or height, as when one border is 0, is skipped inside
            // DrawScaled.
            DrawScaled(canvas, cw, ch, d, pix, pw, s);
        }
}

extern "C" void TessaryBlendPixels(DWORD* canvas, int cw, int ch, const RECT* dst, const DWORD* premultiplied, int pw,
                                   int ph, const RECT* src, const RECT* slice)
{
    if (!canvas || !dst || !premultiplied || pw <= 0 || ph <= 0)
        return;
    RECT whole = {0, 0, pw, ph};
    RECT none = {0, 0, 0, 0};
    DrawPixelsSliced(canvas, cw, ch, *dst, premultiplied, pw, ph, src ? *src : whole, slice ? *slice : none);
}

extern "C" void TessaryPremultiply(DWORD* pixels, int count)
{
    // The sign is tested before the cast, since a negative count would become a huge size_t.
    if (pixels && count > 0)
        PremultiplyPixels(pixels, (size_t)count);
}
