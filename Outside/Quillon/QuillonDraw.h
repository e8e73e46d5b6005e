// Drawing helpers of the control library: a 32-bit canvas the size of a
// control, and copies between bitmaps and pixel vectors.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

struct QuillonPixels;

struct QuillonCanvas
{
    QuillonCanvas(HDC reference, int cx, int cy);
    ~QuillonCanvas();
    // Copies the canvas to dc at (0, 0).
    void Present(HDC dc);

    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    DWORD* pixels;
    int cx, cy;
};

// The pixels of a bitmap as 32-bit top-down BGRA (alpha as stored; 255 for bitmaps without alpha).
void QuillonReadBitmap(HBITMAP bitmap, std::vector<DWORD>& pixels, int& w, int& h);
// Reads the bitmap once for every control over it (NULL for no bitmap or one that cannot be read).
std::shared_ptr<const QuillonPixels> QuillonReadBackground(HBITMAP bitmap);
// Copies the part of a background at offset into the canvas.
void QuillonCopyBackground(DWORD* pixels, int cx, int cy, const QuillonPixels& bk, POINT offset);
void QuillonFill(DWORD* pixels, int cx, int cy, COLORREF color);
void QuillonFillRect(DWORD* pixels, int cx, int cy, const RECT& rc, COLORREF color, BYTE alpha = 255);
COLORREF QuillonParseColor(LPCWSTR text, COLORREF fallback);
