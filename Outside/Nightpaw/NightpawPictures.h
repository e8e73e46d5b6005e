// Pictures of the host: loading with GDI+ and drawing scaled into a 32-bit canvas.
#pragma once
#include <windows.h>
#include <vector>

// A top-down 32-bit B, G, R, A picture.
struct NightpawPicture
{
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// Loads any picture GDI+ reads as straight 32-bit ARGB; false when it cannot be read.
bool LoadPicture(LPCWSTR path, NightpawPicture* picture);

// How a source is put onto the canvas.
enum DrawMode
{
    kDrawOpaque,   // source pixels replace the canvas (alpha ignored)
    kDrawBlend,    // source over canvas by the source's alpha
};

// Source rows (top-down, stride bytes apart, bytesPerPixel 3 or 4) scaled by nearest pixel
// into the canvas rectangle [x0, x1) x [y0, y1) (clipped to the canvas). mirror reverses columns.
void DrawScaled(BYTE* canvas, int canvasWidth, int canvasHeight, const BYTE* src, int srcWidth, int srcHeight,
                int srcStride, int bytesPerPixel, int x0, int y0, int x1, int y1, DrawMode mode, bool mirror);

// A one-pixel outline of a rectangle.
void DrawOutline(BYTE* canvas, int canvasWidth, int canvasHeight, int x0, int y0, int x1, int y1, DWORD bgra);
