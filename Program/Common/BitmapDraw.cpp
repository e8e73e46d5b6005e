/*
 * Draws HBITMAPs and picture files onto a device context, either by plain GDI calls or through
 * GDI+. The blit and alpha-blend functions select the source into a temporary memory DC held by
 * CSelectedBitmap; the scaled functions wrap the picture in a GDI+ bitmap and end in DrawPicture,
 * so GDI+ must be running by then. With keepAspect set, the target rectangle first goes through
 * FitDestination and FitRectToAspect. The int results are 0 on every path and say nothing about
 * success.
 */
#include "Program/Common/BitmapDraw.h"

#include <gdiplus.h>
#include <vector>

#include "Program/Common/BitmapAux.h"

namespace {

// Keeps a bitmap selected into a private memory DC for the object's lifetime. GDI allows a bitmap
// in only one DC at a time, so a bitmap the caller still has selected elsewhere fails here and
// IsValid gives FALSE.
class CSelectedBitmap
{
public:
    explicit CSelectedBitmap(HBITMAP bitmap) : m_hOld(NULL)
    {
        m_hDC = CreateCompatibleDC(NULL);
        if (m_hDC)
            m_hOld = SelectObject(m_hDC, bitmap);
    }
    ~CSelectedBitmap()
    {
        if (m_hDC)
        {
            // The DC's own bitmap goes back before the DC is deleted, which leaves the caller's
            // bitmap free to be selected or deleted again.
            if (m_hOld)
                SelectObject(m_hDC, m_hOld);
            DeleteDC(m_hDC);
        }
    }
    // A copy would delete the same DC twice.
    CSelectedBitmap(const CSelectedBitmap&) = delete;
    CSelectedBitmap& operator=(const CSelectedBitmap&) = delete;
    operator HDC() const { return m_hDC; }
    BOOL IsValid() const { return m_hDC && m_hOld; }

private:
    HDC m_hDC;
    HGDIOBJ m_hOld;
};

// Fits (x, y, w, h) to the aspect of an iw x ih picture, centred.
void FitDestination(int iw, int ih, int& x, int& y, int& w, int& h)
{
    if (iw <= 0 || ih <= 0 || w <= 0 || h <= 0)
        return;
    float aspect = (float)iw / (float)ih;
    // Equal proportions leave the integer rectangle untouched, free of rounding.
    if (aspect == (float)w / (float)h)
        return;
    const float unit[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float r[4];
    // Works in fractions of the target: a 200 x 100 picture in a 100 x 100 target at (0, 0) gives
    // r = {0, 1, 0.25, 0.75}, hence top 25, bottom 75 and height 50.
    FitRectToAspect(r, aspect, (float)w, (float)h, unit);
    int left = x + (int)(w * r[0]);
    int right = x + (int)(w * r[1]);
    int top = y + (int)(h * r[2]);
    int bottom = y + (int)(h * r[3]);
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
}

void DrawPicture(HDC dest, Gdiplus::Image& picture, int x, int y, int w, int h, int sx, int sy, int sw, int sh)
{
    // Zero extents select the whole picture, and any sx and sy passed with them are dropped.
    if (sw == 0 && sh == 0)
    {
        sx = sy = 0;
        sw = (int)picture.GetWidth();
        sh = (int)picture.GetHeight();
    }
    Gdiplus::Graphics graphics(dest);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    // Pixel centres are taken at half coordinates, so a scaled picture is not shifted by half a
    // pixel.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    // Mirrored edges keep the border pixels from fading into the background.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    Gdiplus::Rect target(x, y, w, h);
    graphics.DrawImage(&picture, target, sx, sy, sw, sh, Gdiplus::UnitPixel, &attributes);
}

} // namespace

void BlitBitmap(HDC dest, int x, int y, int w, int h, HBITMAP source, int sx, int sy, DWORD rop)
{
    if (!dest || !source)
        return;
    CSelectedBitmap from(source);
    if (from.IsValid())
        BitBlt(dest, x, y, w, h, from, sx, sy, rop);
}

BOOL AlphaBlendBitmap(HDC dest, int x, int y, int w, int h, HBITMAP source, int sx, int sy, int sw, int sh,
                      const BLENDFUNCTION* blend)
{
    BITMAP bm = {};
    if (!dest || !source || !GetObjectW(source, sizeof(bm), &bm) || bm.bmBitsPixel != 32)
        return FALSE;
    // A constant alpha of 255 leaves the per-pixel alpha alone in charge.
    BLENDFUNCTION fn = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (blend)
        fn = *blend;
    CSelectedBitmap from(source);
    if (from.IsValid())
        AlphaBlend(dest, x, y, w, h, from, sx, sy, sw, sh, fn);
    // TRUE means that the source qualified, not that AlphaBlend drew.
    return TRUE;
}

BOOL AlphaBlendWhole(HDC dest, int x, int y, int w, int h, HBITMAP source, const BLENDFUNCTION* blend, int sx,
                     int sy)
{
    UINT bw = 0, bh = 0;
    GetBitmapSize(source, &bw, &bh);
    return AlphaBlendBitmap(dest, x, y, w, h, source, sx, sy, (int)bw, (int)bh, blend);
}

int DrawImageScaled(HDC dest, HBITMAP image, int x, int y, int w, int h, BOOL keepAspect, int sx, int sy, int sw,
                    int sh)
{
    if (!dest || !image)
        return 0;
    if (keepAspect)
    {
        UINT iw = 0, ih = 0;
        GetBitmapSize(image, &iw, &ih);
        FitDestination((int)iw, (int)ih, x, y, w, h);
    }
    HPALETTE palette = NULL;
    if ((GetDeviceCaps(dest, RASTERCAPS) & RC_PALETTE) && GetDeviceCaps(dest, SIZEPALETTE) > 0)
    {
        int count = GetDeviceCaps(dest, SIZEPALETTE);
        if (count > 256)
            count = 256;
        // LOGPALETTE already contains one entry, so the buffer has room for one more than count.
        std::vector<BYTE> buffer(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
        LOGPALETTE* log = (LOGPALETTE*)&buffer[0];
        log->palVersion = 0x300;
        log->palNumEntries = (WORD)count;
        GetSystemPaletteEntries(dest, 0, count, log->palPalEntry);
        palette = CreatePalette(log);
    }
    // FromHBITMAP ignores an alpha channel; pictures with alpha go through DrawBitmapScaledHQ
    // instead.
    Gdiplus::Bitmap* picture = Gdiplus::Bitmap::FromHBITMAP(image, palette);
    if (picture && picture->GetLastStatus() == Gdiplus::Ok)
        DrawPicture(dest, *picture, x, y, w, h, sx, sy, sw, sh);
    delete picture;
    if (palette)
        DeleteObject(palette);
    return 0;
}

int DrawImageFileScaled(HDC dest, LPCWSTR path, int x, int y, int w, int h, BOOL keepAspect, int sx, int sy, int sw,
                        int sh)
{
    if (!dest || !path || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    Gdiplus::Bitmap picture(path);
    if (picture.GetLastStatus() != Gdiplus::Ok)
        return 0;
    if (keepAspect)
        FitDestination((int)picture.GetWidth(), (int)picture.GetHeight(), x, y, w, h);
    DrawPicture(dest, picture, x, y, w, h, sx, sy, sw, sh);
    return 0;
}

int DrawBitmapScaledHQ(HDC dest, HBITMAP dib, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh)
{
    if (!dest)
        return 0;
    // The GDI+ bitmap shares the pixels of dib, so it is deleted here, while the caller still owns
    // the section.
    Gdiplus::Bitmap* picture = CreateGdipBitmapFromHBITMAP(dib);
    if (picture)
    {
        DrawPicture(dest, *picture, dx, dy, dw, dh, sx, sy, sw, sh);
        delete picture;
    }
    return 0;
}

float* FitRectToAspect(float* out, float aspect, float width, float height, const float* rect)
{
    if (!out || !rect)
        return out;
    // Starting from a copy means that degenerate sizes return rect unchanged.
    for (int i = 0; i < 4; ++i)
        out[i] = rect[i];
    if (height == 0.0f || width == 0.0f || aspect <= 0.0f)
        return out;
    float k = width / height;
    float rw = rect[1] - rect[0];
    float rh = rect[3] - rect[2];
    if (aspect < k)
    {
        // Turns a fraction of the height into one of the width: aspect 1 in a 200 x 100 area with
        // the unit rect gives nw = 0.5, so out is {0.25, 0.75, 0, 1}, a 100 x 100 square.
        float nw = rh * height / width * aspect;
        out[0] = rect[0] + rw * 0.5f - nw * 0.5f;
        out[1] = out[0] + nw;
    }
    else if (aspect > k)
    {
        float nh = rw * width / aspect / height;
        out[2] = rect[2] + rh * 0.5f - nh * 0.5f;
        out[3] = out[2] + nh;
    }
    return out;
}
