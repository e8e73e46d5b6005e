/*
 * Draws a synthetic test picture and reads the frame number back out of a finished one.
 * LogicalPixel and Pixel work out one pixel at a time, while Render builds the whole picture from
 * the same helpers with values computed ahead; both have to agree, so a change to the formula in
 * one belongs in the other. The cell-size functions fix the grid that drawing and reading share.
 * Nothing is kept between calls.
 */
#include "TestSupport/Core/TestPattern.h"

namespace TestPattern
{

namespace
{

const Rgb kWhite = {255, 255, 255};
const Rgb kBlack = {0, 0, 0};
const Rgb kGrey = {128, 128, 128};

BYTE Clamp(int v)
{
    return (BYTE)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Adding half the divisor rounds to nearest, and i = n - 1 gives exactly 255. With n = 160 and i =
// 80: (20400 + 79) / 159 = 128.
int Ramp(int i, int n)
{
    if (n <= 1)
        return 0;
    return (i * 255 + (n - 1) / 2) / (n - 1);
}

int Wave(int t)
{
    t &= 63;
    // t = 32 gives 256, one more than a byte holds, hence the cap below.
    int v = t < 32 ? t * 8 : (64 - t) * 8;
    return v > 255 ? 255 : v;
}

struct Box
{
    int x0, y0, x1, y1; // [x0, x1) x [y0, y1)
};

Box BoxAt(DWORD motion, int width, int height)
{
    int cw = CellWidth(width), ch = CellHeight(height), bar = BarHeight(height);
    int bw = 2 * cw, bh = 2 * ch;
    int steps = (width - bw) / cw;
    int k = 0;
    if (steps > 0)
    {
        // The box goes out and back in 2 * steps frames. At width 640, cw = 64 and steps = 8, so
        // motion 9 gives p = 9 and k = 7, one cell into the way back.
        int p = (int)(motion % (DWORD)(2 * steps));
        k = p <= steps ? p : 2 * steps - p;
    }
    int body = height - bar;
    // Dividing by ch before multiplying snaps the box to the grid. At height 480, ch = 32, bar =
    // 64 and body = 416, so top = 64 + 5 * 32 = 224.
    int top = bar + ((body - bh) / 2 / ch) * ch;
    if (top < bar)
        top = bar;
    return Box{k * cw, top, k * cw + bw, top + bh};
}

Rgb BarPixel(int x, int y, DWORD frame, int width, int height)
{
    int cw = CellWidth(width), ch = CellHeight(height);
    int row = y / ch;
    int cell = x / cw;
    if (cell == 0)
        return kWhite;
    if (cell == kBarCells - 1)
        return kBlack;
    if (cell >= kBarCells)
        return kGrey;
    // Cell 1 holds the top bit of its row, 15 or 7, and cell 8 the lowest, 8 or 0.
    int bit = (row == 0 ? 15 : 7) - (cell - 1);
    return ((frame >> bit) & 1) ? kWhite : kBlack;
}

BYTE Adjust(int c, const PictureControls& pc)
{
    if (pc.IsNeutral())
        return (BYTE)c;
    return Clamp((c - 128) * pc.contrast / 100 + 128 + pc.brightness + pc.exposureOffset);
}

} // namespace

int CellWidth(int width)
{
    // Ten cells fill the bar exactly when the width is a multiple of 160; a width of 700 gives
    // cells of 64 and leaves 60 grey columns.
    if (width >= 160)
        return 16 * (width / 160);
    int w = (width / kBarCells) & ~1;
    return w < 2 ? 2 : w;
}

int CellHeight(int height)
{
    if (height >= 120)
        return 8 * (height / 120);
    int h = height / 15;
    return h < 1 ? 1 : h;
}

int BarHeight(int height)
{
    return 2 * CellHeight(height);
}

Rgb LogicalPixel(int x, int y, DWORD frame, int width, int height, const PictureControls& c)
{
    int bar = BarHeight(height);
    if (y < bar)
        return BarPixel(x, y, frame, width, height);
    DWORD motion = c.staticBody ? 0 : frame;
    Box box = BoxAt(motion, width, height);
    int r, g, b;
    if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1)
    {
        r = g = b = 255;
    }
    else
    {
        r = Ramp(x, width);
        g = Ramp(y - bar, height - bar);
        // The mask keeps 4 * motion inside an int. 4 * 2^24 is a multiple of 64, so the phase of
        // the wave is unaffected.
        b = Wave(x + y + 4 * (int)(motion & 0xFFFFFF));
    }
    return Rgb{Adjust(r, c), Adjust(g, c), Adjust(b, c)};
}

Rgb Pixel(int x, int y, DWORD frame, int width, int height, const PictureControls& c)
{
    int lx = c.mirror ? width - 1 - x : x;
    int ly = c.flip ? height - 1 - y : y;
    return LogicalPixel(lx, ly, frame, width, height, c);
}

void Render(std::vector<Rgb>& out, DWORD frame, int width, int height, const PictureControls& c)
{
    out.resize((size_t)width * height);
    if (width <= 0 || height <= 0)
        return;
    int bar = BarHeight(height);
    DWORD motion = c.staticBody ? 0 : frame;
    Box box = BoxAt(motion, width, height);
    int phase = 4 * (int)(motion & 0xFFFFFF);

    std::vector<BYTE> lut(256);
    // Adjust depends on the level alone, so 256 entries serve the whole body.
    for (int i = 0; i < 256; ++i)
        lut[i] = Adjust(i, c);
    std::vector<BYTE> red(width);
    for (int x = 0; x < width; ++x)
        red[x] = lut[Ramp(x, width)];
    BYTE white = lut[255];

    std::vector<Rgb> row(width);
    for (int ly = 0; ly < height; ++ly)
    {
        if (ly < bar)
        {
            for (int x = 0; x < width; ++x)
                row[x] = BarPixel(x, ly, frame, width, height);
        }
        else
        {
            BYTE g = lut[Ramp(ly - bar, height - bar)];
            bool inBoxRow = ly >= box.y0 && ly < box.y1;
            for (int x = 0; x < width; ++x)
            {
                if (inBoxRow && x >= box.x0 && x < box.x1)
                    row[x] = Rgb{white, white, white};
                else
                    row[x] = Rgb{red[x], g, lut[Wave(x + ly + phase)]};
            }
        }
        int oy = c.flip ? height - 1 - ly : ly;
        Rgb* dst = &out[(size_t)oy * width];
        if (c.mirror)
        {
            for (int x = 0; x < width; ++x)
                dst[width - 1 - x] = row[x];
        }
        else
        {
            for (int x = 0; x < width; ++x)
                dst[x] = row[x];
        }
    }
}

namespace
{

// Mean brightness of a small patch around the centre of a cell, in output coordinates.
int CellLevel(const Rgb* pic, int width, int height, int cell, int row, bool mirror, bool flip)
{
    int cw = CellWidth(width), ch = CellHeight(height);
    int cx = cell * cw + cw / 2;
    int cy = row * ch + ch / 2;
    int sum = 0, n = 0;
    // The patch reaches a quarter cell either side of the centre, away from the edges where
    // scaling or compression mixes neighbouring cells.
    for (int dy = -ch / 4; dy <= ch / 4; ++dy)
    {
        for (int dx = -cw / 4; dx <= cw / 4; ++dx)
        {
            int x = cx + dx, y = cy + dy;
            if (mirror)
                x = width - 1 - x;
            if (flip)
                y = height - 1 - y;
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const Rgb& p = pic[(size_t)y * width + x];
            sum += p.r + p.g + p.b;
            n += 3;
        }
    }
    return n ? sum / n : 0;
}

} // namespace

bool ReadFrameNumber(const Rgb* picture, int width, int height, DWORD* frame, bool mirror, bool flip)
{
    if (!picture || width < kBarCells || height < 4)
        return false;
    DWORD value = 0;
    for (int row = 0; row < 2; ++row)
    {
        if (CellLevel(picture, width, height, 0, row, mirror, flip) < 192 ||
            CellLevel(picture, width, height, kBarCells - 1, row, mirror, flip) > 64)
            return false;
        for (int i = 1; i <= kBitsPerRow; ++i)
        {
            int level = CellLevel(picture, width, height, i, row, mirror, flip);
            // A level from 65 to 191 is neither clearly black nor clearly white, so the read fails
            // rather than guess a bit.
            if (level > 64 && level < 192)
                return false;
            // The upper row is shifted in first and ends as the high byte: rows 0x12 and 0x34 give
            // 0x1234.
            value = (value << 1) | (level >= 128 ? 1u : 0u);
        }
    }
    // DetectOrientation passes null here, as it needs the marks and not the number.
    if (frame)
        *frame = value;
    return true;
}

bool DetectOrientation(const Rgb* picture, int width, int height, bool* mirror, bool* flip)
{
    for (int f = 0; f < 2; ++f)
    {
        for (int m = 0; m < 2; ++m)
        {
            if (ReadFrameNumber(picture, width, height, nullptr, m != 0, f != 0))
            {
                if (mirror)
                    *mirror = m != 0;
                if (flip)
                    *flip = f != 0;
                return true;
            }
        }
    }
    return false;
}

} // namespace TestPattern
