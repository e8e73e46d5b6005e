// Bitmaps over GDI and GDI+: 32-bit DIB sections, loading, copies, fills,
// premultiplied alpha, rotation and scaling. Bitmaps returned belong to the
// caller, who deletes them with DeleteObject.
#pragma once

#include <windows.h>

namespace Gdiplus {
class Bitmap;
}

// A 32-bit BI_RGB DIB section (negative height: top-down rows); FALSE for a zero size.
BOOL CreateDIB32(int width, int height, HBITMAP* out, void** bits);
// The picture decoded through GDI+ (background colour 0); NULL when the file is missing.
HBITMAP LoadBitmapFromFile(LPCWSTR path, UINT* width, UINT* height);
// The whole picture of the file scaled into a new cx x cy 32-bit DIB section; NULL
// when it cannot be decoded (GDI+ must be running).
HBITMAP LoadBitmapScaled(LPCWSTR path, int cx, int cy);
// The picture's size through GDI+; 0 when it cannot be loaded.
void GetImageFileSize(LPCWSTR path, UINT* width, UINT* height);
void GetBitmapSize(HBITMAP bitmap, UINT* width, UINT* height);
// A new 32-bit DIB section holding the source rectangle.
HBITMAP CopyBitmapRect(HBITMAP source, int x, int y, int width, int height, BOOL bottomUp);
HBITMAP CopyBitmap(HBITMAP source, BOOL bottomUp);
// A screen-compatible bitmap filled with fill, optionally with a one-pixel frame.
HBITMAP CreateSolidBitmap(COLORREF fill, int cx, int cy, BOOL frame, COLORREF frameColor);
// A screen-compatible bitmap filled by repeating tile from (0, 0); unfilled when tile is NULL.
HBITMAP TileBitmap(int width, int height, HBITMAP tile);

// The layout image named by tag tiled over a bitmap of that size.
template <class TLayout>
HBITMAP TileLayoutImage(int width, int height, TLayout* layout, LPCWSTR tag)
{
    HBITMAP tile = NULL;
    if (layout && tag && layout->LoadImageTag(tag, tile) < 0)
        tile = NULL;
    HBITMAP result = TileBitmap(width, height, tile);
    if (tile)
        DeleteObject(tile);
    return result;
}

// The application's layout manager's image loader: LoadImageW (name, out, flag).
typedef LONG (*PFN_LAYOUT_IMAGE_LOADER)(LPCWSTR name, HBITMAP& out, int flag, void* context);
void SetLayoutImageLoader(PFN_LAYOUT_IMAGE_LOADER loader, void* context);
// Through the installed loader; without one, the file is decoded through GDI+.
LONG LoadLayoutImage(LPCWSTR name, HBITMAP& out, int flag);

// B, G and R of every pixel of a 32-bit DIB section become floor(channel x A / 255).
void PremultiplyAlpha(HBITMAP bitmap);
// 90 and 270 rotate; 180 flips top and bottom (Rotate180FlipX); other values copy.
HBITMAP RotateBitmap(HBITMAP bitmap, int degrees);
// A top-down 32-bit DIB section of cx x cy (or of at most maxArea pixels of the same
// proportions when limitArea) with the source rectangle drawn stretched into it.
HBITMAP ScaleBitmap(HBITMAP source, const RECT* sourceRect, int cx, int cy, BOOL limitArea, UINT maxArea);
HBITMAP ScaleBitmapToSize(HBITMAP source, int width, int height, BOOL limitArea, UINT maxArea);
// TRUE for a DIB section whose first row in memory is its top row; selectedInto:
// the DC the section is selected into, if any.
BOOL IsTopDownDib(HBITMAP dib, HDC selectedInto = NULL);
// A GDI+ ARGB bitmap over the pixels of a 32-bit DIB section, without copying
// (the section must outlive it); NULL for other bitmaps. The caller deletes it.
Gdiplus::Bitmap* CreateGdipBitmapFromHBITMAP(HBITMAP dib);
inline LONG LoadLayoutImage(LPCWSTR name, HBITMAP* out, int flag)
{
    if (!out)
        return E_POINTER;
    return LoadLayoutImage(name, *out, flag);
}
