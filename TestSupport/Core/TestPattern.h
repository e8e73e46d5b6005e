// The test camera's picture: a known, moving pattern that a test can recompute pixel by pixel.
//
// Logical picture (top-down, y = 0 is the top row, x = 0 the left column), width W, height H:
//
//   Frame-number bar, rows [0, BarHeight):
//     cells of CellWidth x CellHeight pixels, two rows of cells. In each cell row, cell 0 is
//     white (start mark), cells 1..8 are the bits of one byte of the frame number, most
//     significant first (1 = white, 0 = black), cell 9 is black (stop mark), and every pixel
//     right of cell 9 is grey 128. The upper cell row holds bits 15..8, the lower bits 7..0 of
//     the frame number (so the bar counts modulo 65536).
//     White is (255,255,255), black (0,0,0). The bar ignores the picture controls.
//
//   Body, rows [BarHeight, H):
//     R = round(x * 255 / (W - 1))                      (dark left, bright right)
//     G = round((y - BarHeight) * 255 / (H - 1 - BarHeight))   (dark top, bright bottom)
//     B = triangle wave of period 64 along x + y, moving 4 pixels per frame:
//         t = (x + y + 4 * m) mod 64;  B = min(255, t < 32 ? t * 8 : (64 - t) * 8)
//     a white box of 2 x 2 cells, on the cell grid, that moves one cell per frame and bounces
//     between the left and right edges, vertically centred (on the cell grid) in the body;
//     m is the motion frame: the frame number, or 0 while the body is static.
//     Picture controls then apply to each channel c of the body:
//         c' = clamp((c - 128) * contrast / 100 + 128 + brightness + exposureOffset)
//     (C++ integer division, truncating toward zero; clamp to 0..255).
//
// Every sharp edge (bar cells, box) lies on the cell grid: CellWidth is a multiple of 16 and
// CellHeight a multiple of 8 for pictures of at least 160 x 120, so the edges fall on YUY2 pixel
// pairs and on 16 x 8 JPEG MCU borders.
//
// Output orientation: an output with mirror shows logical column W-1-x at column x; with flip,
// logical row H-1-y at row y.
#pragma once

#include <windows.h>
#include <vector>

namespace TestPattern
{

struct Rgb
{
    BYTE r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// What the camera's controls do to the body.
struct PictureControls
{
    int brightness = 0;      // added to each channel
    int contrast = 100;      // percent, around 128
    int exposureOffset = 0;  // added to each channel (manual exposure away from its default)
    bool staticBody = false; // the body does not move (the bar still counts)
    bool mirror = false;     // left and right exchanged in the output
    bool flip = false;       // top and bottom exchanged in the output

    bool IsNeutral() const
    {
        return brightness == 0 && contrast == 100 && exposureOffset == 0;
    }
};

const int kBitsPerRow = 8;
const int kBarCells = kBitsPerRow + 2;

int CellWidth(int width);
int CellHeight(int height);
int BarHeight(int height);

// The logical pixel (orientation not applied).
Rgb LogicalPixel(int x, int y, DWORD frame, int width, int height, const PictureControls& c);

// The pixel at output position (x, y), y = 0 the top row, orientation applied.
Rgb Pixel(int x, int y, DWORD frame, int width, int height, const PictureControls& c = PictureControls());

// The whole output picture, top-down, width * height pixels.
void Render(std::vector<Rgb>& out, DWORD frame, int width, int height,
            const PictureControls& c = PictureControls());

// Reads the frame number from a top-down RGB picture with the orientation given in c
// (mirror/flip). Returns false when the start and stop marks are not where they should be.
bool ReadFrameNumber(const Rgb* picture, int width, int height, DWORD* frame,
                     bool mirror = false, bool flip = false);

// Tells the orientation of a top-down picture from its marks: tries the four orientations.
bool DetectOrientation(const Rgb* picture, int width, int height, bool* mirror, bool* flip);

} // namespace TestPattern
