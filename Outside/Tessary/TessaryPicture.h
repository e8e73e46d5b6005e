// Decoded pictures and the software drawing of the layout library: pixels
// are 32-bit BGRA, rows top-down.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

struct TessaryPixels
{
    int width = 0;
    int height = 0;
    std::vector<DWORD> straight;      // as stored in the file (straight alpha)
    std::vector<DWORD> premultiplied; // for drawing
};

// Decodes a picture file through GDI+; null when it is missing or not a picture.
std::shared_ptr<TessaryPixels> DecodePictureFile(LPCWSTR path);
// The header of a top-down 32-bit picture of the size.
BITMAPINFO TopDownInfo32(int width, int height);
// A new top-down 32-bit DIB section holding the pixels (straight alpha).
HBITMAP CreateBitmapFromPixels(const DWORD* pixels, int width, int height);

// Draws the source rectangle of a premultiplied picture over the destination
// rectangle of a premultiplied canvas, scaled with bilinear filtering;
// slice (left, top, right, bottom) keeps the borders at their size.
void DrawPictureSliced(DWORD* canvas, int cw, int ch, const RECT& dst, const TessaryPixels& pic, const RECT& src,
                       const RECT& slice);
void DrawPixelsSliced(DWORD* canvas, int cw, int ch, const RECT& dst, const DWORD* pix, int pw, int ph, const RECT& src,
                      const RECT& slice);
void PremultiplyPixels(DWORD* p, size_t n);
// Fills a rectangle of the canvas with an opaque colour (COLORREF).
void FillCanvas(DWORD* canvas, int cw, int ch, const RECT& rc, COLORREF color);
