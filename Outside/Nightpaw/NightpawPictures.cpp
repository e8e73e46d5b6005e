/*
 * Decodes a picture into tightly packed 32-bit pixels, and paints scaled sources and outlines into
 * a canvas of the same layout. The rows of a loaded picture lie width * 4 bytes apart, which is
 * the stride to give DrawScaled for it. The functions share no state, but GDI+ must be started
 * before a picture is loaded. Drawing clips to the canvas size passed in, so the canvas must
 * really hold width * height * 4 bytes.
 */
#include "Outside/Nightpaw/NightpawPictures.h"

#include <gdiplus.h>
#include <string.h>
#include <vector>

bool LoadPicture(LPCWSTR path, NightpawPicture* picture)
{
    // Emptied first, so a failing return leaves a picture whose Empty() is true.
    picture->width = 0;
    picture->height = 0;
    picture->pixels.clear();
    if (path == NULL || path[0] == L'\0')
        return false;
    Gdiplus::Bitmap bitmap(path);
    if (bitmap.GetLastStatus() != Gdiplus::Ok)
        return false;
    int w = static_cast<int>(bitmap.GetWidth()), h = static_cast<int>(bitmap.GetHeight());
    if (w < 1 || h < 1 || w > 4096 || h > 4096)
        return false;
    Gdiplus::Rect rect(0, 0, w, h);
    Gdiplus::BitmapData data;
    if (bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return false;
    picture->pixels.resize(static_cast<size_t>(w) * h * 4);
    // GDI+ rows may be padded or run bottom-up with a negative Stride, so they are copied one by
    // one into packed rows.
    for (int y = 0; y < h; ++y)
        memcpy(&picture->pixels[static_cast<size_t>(y) * w * 4], static_cast<const BYTE*>(data.Scan0) + y * data.Stride,
               static_cast<size_t>(w) * 4);
    bitmap.UnlockBits(&data);
    picture->width = w;
    picture->height = h;
    return true;
}

void DrawScaled(BYTE* canvas, int canvasWidth, int canvasHeight, const BYTE* src, int srcWidth, int srcHeight,
                int srcStride, int bytesPerPixel, int x0, int y0, int x1, int y1, DrawMode mode, bool mirror)
{
    if (canvas == NULL || src == NULL || srcWidth < 1 || srcHeight < 1 || x1 <= x0 || y1 <= y0)
        return;
    const int rw = x1 - x0, rh = y1 - y0;
    const int cx0 = x0 < 0 ? 0 : x0, cy0 = y0 < 0 ? 0 : y0;
    const int cx1 = x1 > canvasWidth ? canvasWidth : x1, cy1 = y1 > canvasHeight ? canvasHeight : y1;
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    // Source byte offset of each canvas column drawn.
    std::vector<int> columns(cx1 - cx0);
    for (int x = cx0; x < cx1; ++x) {
        // Measured from the unclipped x0, so clipping does not shift the picture: with x0 -10, x1
        // 30 and 20 source columns, canvas column 0 reads source column 10 * 20 / 40 = 5, or 14
        // when mirrored.
        int sx = static_cast<int>(static_cast<LONGLONG>(x - x0) * srcWidth / rw);
        if (mirror)
            sx = srcWidth - 1 - sx;
        columns[x - cx0] = sx * bytesPerPixel;
    }
    const bool opaque = mode == kDrawOpaque || bytesPerPixel == 3;
    // Source and canvas columns match one to one from the left edge, so a row can be copied whole;
    // rows may still be scaled.
    const bool straight = opaque && bytesPerPixel == 4 && !mirror && rw == srcWidth && x0 == cx0;
    for (int y = cy0; y < cy1; ++y) {
        int sy = static_cast<int>(static_cast<LONGLONG>(y - y0) * srcHeight / rh);
        const BYTE* srow = src + static_cast<size_t>(sy) * srcStride;
        BYTE* d = canvas + (static_cast<size_t>(y) * canvasWidth + cx0) * 4;
        if (straight) {
            memcpy(d, srow, static_cast<size_t>(cx1 - cx0) * 4);
            for (int x = cx0; x < cx1; ++x, d += 4)
                d[3] = 255;
            continue;
        }
        for (int i = 0; i < cx1 - cx0; ++i, d += 4) {
            const BYTE* s = srow + columns[i];
            if (opaque) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
                continue;
            }
            const unsigned a = s[3];
            if (a == 0)
                continue;
            if (a == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else {
                // Adding 127 rounds to nearest: 255 at alpha 128 over 200 gives 58167 / 255 = 228.
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<BYTE>((s[c] * a + d[c] * (255 - a) + 127) / 255);
            }
            d[3] = 255;
        }
    }
}

void DrawOutline(BYTE* canvas, int canvasWidth, int canvasHeight, int x0, int y0, int x1, int y1, DWORD bgra)
{
    if (canvas == NULL)
        return;
    // Clips point by point, so an outline partly off the canvas keeps its visible sides.
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < canvasWidth && y < canvasHeight)
            memcpy(canvas + (static_cast<size_t>(y) * canvasWidth + x) * 4, &bgra, 4);
    };
    for (int x = x0; x < x1; ++x) {
        put(x, y0);
        put(x, y1 - 1);
    }
    for (int y = y0; y < y1; ++y) {
        put(x0, y);
        put(x1 - 1, y);
    }
}
