#include "Program/Common/BitmapResample.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "Program/Common/BitmapAux.h"

namespace {

const int kWeightBits = 14;  // fixed-point weights: 1 << kWeightBits is one
const int kMidBits = 6;      // fraction bits of the rows between the two passes
const int kChannels = 3;     // blue, green, red; the result is opaque

// Catmull-Rom cubic: sharp, without the blur of a B-spline or the ringing of a wider kernel.
double Cubic(double x)
{
    x = fabs(x);
    if (x < 1)
        return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2)
        return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

// Edges repeat mirrored, so the border pixels keep their colour.
int Mirror(int i, int length)
{
    while (i < 0 || i >= length)
        i = i < 0 ? -i - 1 : 2 * length - i - 1;
    return i;
}

// For every target position along one axis, a run of source positions from first on with
// their weights (summing to one exactly, so a flat area stays flat). The run may reach past
// either edge by up to m_nMargin positions.
struct CTaps
{
    int m_nPerTarget = 0;
    int m_nMargin = 0;
    std::vector<int> m_first;
    std::vector<int> m_weight;

    CTaps(int source, int target)
    {
        const double scale = (double)source / target;
        const double stretch = scale > 1 ? scale : 1;  // a reduction widens the filter
        const double reach = 2 * stretch;
        m_nPerTarget = (int)ceil(2 * reach) + 1;
        m_nMargin = (int)ceil(reach) + 2;
        m_first.resize(target);
        m_weight.resize((size_t)target * m_nPerTarget);
        std::vector<double> weights(m_nPerTarget);
        for (int t = 0; t < target; ++t)
        {
            const double centre = (t + 0.5) * scale;
            const int first = (int)floor(centre - reach);
            double sum = 0;
            for (int k = 0; k < m_nPerTarget; ++k)
            {
                weights[k] = Cubic((first + k + 0.5 - centre) / stretch);
                sum += weights[k];
            }
            m_first[t] = first;
            int* weight = &m_weight[(size_t)t * m_nPerTarget];
            int total = 0, largest = 0;
            for (int k = 0; k < m_nPerTarget; ++k)
            {
                weight[k] = (int)floor(weights[k] / sum * (1 << kWeightBits) + 0.5);
                total += weight[k];
                if (weight[k] > weight[largest])
                    largest = k;
            }
            weight[largest] += (1 << kWeightBits) - total;
        }
    }
};

// Rows of 32-bit pixels, top row first.
struct CPixelRows
{
    const BYTE* m_pTop = NULL;
    ptrdiff_t m_nStride = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

    const BYTE* Row(int y) const { return m_pTop + y * m_nStride; }
};

// A reduction by two or more first averages whole blocks of pixels (cheaply), leaving the
// filter at most a reduction of 2.5 to do; only where the blocks tile the axis exactly.
int BlockSize(int source, int target)
{
    const int block = (int)((double)source / target / 1.25);
    return block >= 2 && source % block == 0 ? block : 1;
}

// The mean of every block of blockX x blockY pixels of rows.
void AverageBlocks(const CPixelRows& rows, int blockX, int blockY, std::vector<BYTE>& out, CPixelRows& reduced)
{
    const int width = rows.m_nWidth / blockX, height = rows.m_nHeight / blockY;
    out.resize((size_t)width * height * 4);
    const int count = blockX * blockY;
    const unsigned reciprocal = ((1u << 24) + count / 2) / count;
    std::vector<unsigned> sums((size_t)width * kChannels);
    for (int y = 0; y < height; ++y)
    {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < blockY; ++dy)
        {
            const BYTE* p = rows.Row(y * blockY + dy);
            unsigned* sum = &sums[0];
            for (int x = 0; x < width; ++x, sum += kChannels)
                for (int dx = 0; dx < blockX; ++dx, p += 4)
                {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
        }
        BYTE* q = &out[(size_t)y * width * 4];
        for (int i = 0; i < width * kChannels; i += kChannels, q += 4)
        {
            q[0] = (BYTE)((sums[i] * reciprocal + (1u << 23)) >> 24);
            q[1] = (BYTE)((sums[i + 1] * reciprocal + (1u << 23)) >> 24);
            q[2] = (BYTE)((sums[i + 2] * reciprocal + (1u << 23)) >> 24);
            q[3] = 255;
        }
    }
    reduced.m_pTop = &out[0];
    reduced.m_nStride = (ptrdiff_t)width * 4;
    reduced.m_nWidth = width;
    reduced.m_nHeight = height;
}

BYTE Clamp(int value)
{
    return (BYTE)(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Fills the top-down width x height pixels of target from rows.
void Resample(const CPixelRows& source, int width, int height, BYTE* target)
{
    CPixelRows rows(source);
    std::vector<BYTE> blocks;
    const int blockX = BlockSize(rows.m_nWidth, width), blockY = BlockSize(rows.m_nHeight, height);
    if (blockX > 1 || blockY > 1)
        AverageBlocks(source, blockX, blockY, blocks, rows);
    const int sourceWidth = rows.m_nWidth;
    const int sourceHeight = rows.m_nHeight;

    // Across first, every source row to the target width; then down.
    const CTaps across(sourceWidth, width), down(sourceHeight, height);
    const int rowLength = width * kChannels;
    std::vector<short> mid((size_t)sourceHeight * rowLength);
    const int acrossRound = 1 << (kWeightBits - kMidBits - 1);
    // Each source row with mirrored margins, so that every run of taps is contiguous.
    const int margin = across.m_nMargin;
    std::vector<BYTE> padded((size_t)(sourceWidth + 2 * margin) * 4);
    for (int y = 0; y < sourceHeight; ++y)
    {
        const BYTE* in = rows.Row(y);
        memcpy(&padded[(size_t)margin * 4], in, (size_t)sourceWidth * 4);
        for (int i = 0; i < margin; ++i)
        {
            memcpy(&padded[(size_t)(margin - 1 - i) * 4], in + Mirror(-1 - i, sourceWidth) * 4, 4);
            memcpy(&padded[(size_t)(margin + sourceWidth + i) * 4], in + Mirror(sourceWidth + i, sourceWidth) * 4, 4);
        }
        short* out = &mid[(size_t)y * rowLength];
        const int* weight = &across.m_weight[0];
        for (int x = 0; x < width; ++x, weight += across.m_nPerTarget)
        {
            const BYTE* p = &padded[(size_t)(across.m_first[x] + margin) * 4];
            int b = 0, g = 0, r = 0;
            for (int k = 0; k < across.m_nPerTarget; ++k, p += 4)
            {
                b += weight[k] * p[0];
                g += weight[k] * p[1];
                r += weight[k] * p[2];
            }
            out[0] = (short)((b + acrossRound) >> (kWeightBits - kMidBits));
            out[1] = (short)((g + acrossRound) >> (kWeightBits - kMidBits));
            out[2] = (short)((r + acrossRound) >> (kWeightBits - kMidBits));
            out += kChannels;
        }
    }

    std::vector<int> sums(rowLength);
    const int downShift = kWeightBits + kMidBits;
    const int downRound = 1 << (downShift - 1);
    for (int y = 0; y < height; ++y)
    {
        std::fill(sums.begin(), sums.end(), 0);
        const int* weight = &down.m_weight[(size_t)y * down.m_nPerTarget];
        for (int k = 0; k < down.m_nPerTarget; ++k)
        {
            const int w = weight[k];
            if (!w)
                continue;
            const short* in = &mid[(size_t)Mirror(down.m_first[y] + k, sourceHeight) * rowLength];
            for (int i = 0; i < rowLength; ++i)
                sums[i] += w * in[i];
        }
        BYTE* out = target + (size_t)y * width * 4;
        for (int x = 0; x < width; ++x, out += 4)
        {
            out[0] = Clamp((sums[x * 3] + downRound) >> downShift);
            out[1] = Clamp((sums[x * 3 + 1] + downRound) >> downShift);
            out[2] = Clamp((sums[x * 3 + 2] + downRound) >> downShift);
            out[3] = 255;
        }
    }
}

}  // namespace

HBITMAP ResampleBitmap32(HBITMAP source, int width, int height)
{
    DIBSECTION dib = {};
    if (!source || width <= 0 || height <= 0 || GetObjectW(source, sizeof(dib), &dib) != sizeof(dib) ||
        dib.dsBm.bmBitsPixel != 32 || !dib.dsBm.bmBits || dib.dsBm.bmWidth <= 0)
        return NULL;
    CPixelRows rows;
    rows.m_nWidth = dib.dsBm.bmWidth;
    rows.m_nHeight = abs(dib.dsBm.bmHeight);
    if (rows.m_nHeight == 0)
        return NULL;
    const BOOL topDown = IsTopDownDib(source);
    GdiFlush();
    rows.m_nStride = topDown ? dib.dsBm.bmWidthBytes : -(ptrdiff_t)dib.dsBm.bmWidthBytes;
    rows.m_pTop = (const BYTE*)dib.dsBm.bmBits + (topDown ? 0 : (size_t)(rows.m_nHeight - 1) * dib.dsBm.bmWidthBytes);

    HBITMAP result = NULL;
    void* resultBits = NULL;
    if (!CreateDIB32(width, -height, &result, &resultBits))
        return NULL;
    try
    {
        Resample(rows, width, height, (BYTE*)resultBits);
    }
    catch (const std::bad_alloc&)
    {
        DeleteObject(result);
        return NULL;
    }
    return result;
}
