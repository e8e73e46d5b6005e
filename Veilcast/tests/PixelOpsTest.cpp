// Flips, mirrors, desaturation, alpha blend and the fit into a box.
#include <gtest/gtest.h>

#include "Veilcast/PixelOps.h"
#include "Veilcast/tests/PixelTestSupport.h"

namespace
{
// The expected bytes of one pixel: a brightness l from 12-bit fixed-point weights, then a mix of
// each byte with l in which w = 256 keeps the byte and w = 0 leaves l alone. The weights sum to
// 3504 instead of 4096, so white gives l = 218; the gain of 4768 / 4096 in the mix makes up for
// most of that.
void RefDesaturate(const BYTE* p, int w, BYTE* out)
{
    const int64_t l = (2057 * p[1] + 1048 * p[2] + 399 * p[0]) >> 12;
    // Both terms carry 8 bits of weight and 12 bits of scale, hence the shift by 20. For 0, 0, 255
    // with w = 180, l is 65: byte 2 becomes (255 x 180 x 4096 + 65 x 76 x 4768) >> 20 = 201 and
    // the other two 22. Factors such as 70000 need the 64-bit products, and factors outside 0 to
    // 256 need the clamp.
    for (int c = 0; c < 3; ++c)
        out[c] = TestClamp(((int64_t)p[c] * w * 4096 + l * (256 - w) * 4768) >> 20);
}

void RefBlend(BYTE* d, const BYTE* s)
{
    const int a = s[3];
    if (a == 0)
        return;
    // The general formula divides by 256, so alpha 255 would fall short of the source: 255 over 0
    // gives 255 x 255 >> 8 = 254. Copying makes opaque pixels exact.
    if (a == 255)
    {
        memcpy(d, s, 4);
        return;
    }
    for (int c = 0; c < 4; ++c)
        d[c] = TestClamp(d[c] + (((s[c] - d[c]) * a) >> 8));
    // Replaces what the loop worked out for byte 3, so a partly covered pixel ends opaque whatever
    // alpha it had before.
    d[3] = 255;
}
}

TEST(FlipRows, ExchangesRowsAndKeepsTheMiddle)
{
    CNoise noise(1);
    // With an odd count the middle row maps to itself; with a single row nothing may change at
    // all.
    for (int rows : { 1, 2, 3, 4, 7 })
    {
        for (int rowBytes : { 1, 5, 12, 3000 })
        {
            std::vector<BYTE> bits = noise.Bytes((size_t)rows * rowBytes);
            const std::vector<BYTE> start = bits;
            FlipRowsInPlace(rows, rowBytes, bits.data());
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(0, memcmp(bits.data() + y * rowBytes, start.data() + (rows - 1 - y) * rowBytes,
                    rowBytes)) << rows << " x " << rowBytes;
            // A negative distance with the last row walks the same rows.
            FlipRowsInPlace(rows, -rowBytes, bits.data() + (rows - 1) * rowBytes);
            // The second flip undoes the first, so equality with the start proves that the
            // negative distance reached the same rows.
            ASSERT_EQ(start, bits);
        }
    }
    // Nothing to assert here: the test passes if the call returns without touching the null
    // pointer.
    FlipRowsInPlace(3, 4, NULL);
}

TEST(Mirror, ReversesEachRowOfBothDepths)
{
    CNoise noise(2);
    for (int width : EdgeWidths())
    {
        // A negative height stands for the same number of rows, so -2 must mirror two rows
        // starting at the given pointer.
        for (int height : { 3, -2 })
        {
            const int rows = height < 0 ? -height : height;
            const int stride24 = (width * 3 + 3) & ~3;
            // The 16 extra bytes behind the last row are noise too; the checks after the row loop
            // use them to catch a wide SIMD store that runs over the end.
            std::vector<BYTE> b32 = noise.Bytes((size_t)width * 4 * rows + 16);
            std::vector<BYTE> b24 = noise.Bytes((size_t)stride24 * rows + 16);
            PathResults r32 = RunBothPaths(b32, [&](std::vector<BYTE>& v) { MirrorRGB32InPlace(width, height, v.data()); });
            PathResults r24 = RunBothPaths(b24, [&](std::vector<BYTE>& v) { MirrorRGB24InPlace(width, height, v.data()); });
            // Once the paths are known to agree, the checks below need to look at the SIMD result
            // alone. A deviating SSSE3 result also ends up here, because RunBothPaths then returns
            // a vector of another length.
            ASSERT_EQ(-1, FirstDifference(r32.plain, r32.simd)) << width;
            ASSERT_EQ(-1, FirstDifference(r24.plain, r24.simd)) << width;
            for (int y = 0; y < rows; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    ASSERT_EQ(0, memcmp(&r32.simd[(y * width + x) * 4], &b32[(y * width + width - 1 - x) * 4], 4));
                    ASSERT_EQ(0, memcmp(&r24.simd[y * stride24 + x * 3], &b24[y * stride24 + (width - 1 - x) * 3], 3));
                }
                // Bitmap padding after the pixels stays.
                ASSERT_EQ(0, memcmp(&r24.simd[y * stride24 + width * 3], &b24[y * stride24 + width * 3],
                    stride24 - width * 3));
            }
            ASSERT_EQ(0, memcmp(&r32.simd[width * 4 * rows], &b32[width * 4 * rows], 16));
            ASSERT_EQ(0, memcmp(&r24.simd[stride24 * rows], &b24[stride24 * rows], 16));
        }
    }
}

TEST(Desaturate, Factor180KeepsMostOfTheColour)
{
    struct Case { BYTE in[3]; int w; BYTE out[3]; };
    const Case cases[] = {
        { { 0, 0, 255 }, 180, { 22, 22, 201 } },
        { { 10, 200, 30 }, 180, { 44, 178, 58 } },
        { { 255, 255, 255 }, 180, { 254, 254, 254 } },
        { { 0, 0, 255 }, 0, { 75, 75, 75 } },       // 4768 / 4096 x L, L = 65
        { { 10, 200, 30 }, 0, { 126, 126, 126 } },
        { { 10, 200, 30 }, 256, { 10, 200, 30 } },
    };
    for (int simd : kPixelPaths)
    {
        CSimdScope scope(simd);
        for (const Case& c : cases)
        {
            // 20 pixels so that the SSE2 steps run; row padding must stay.
            std::vector<BYTE> row;
            for (int i = 0; i < 20; ++i)
                row.insert(row.end(), c.in, c.in + 3);
            // Twenty pixels take 60 bytes, so this marker at index 60 is the first byte a store
            // past the row would hit.
            row.push_back(0xCC);
            DesaturateRGB24(row.data(), 20, 1, 64, c.w);
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(0, memcmp(&row[i * 3], c.out, 3)) << "weight " << c.w << " pixel " << i
                    << " got " << (int)row[i * 3] << " " << (int)row[i * 3 + 1] << " " << (int)row[i * 3 + 2];
            ASSERT_EQ(0xCC, row[60]);
        }
    }
}

TEST(Desaturate, BothPathsFollowTheFormulaForAnyFactor)
{
    CNoise noise(3);
    // Beyond the usual 0 to 256 the formula leaves the byte range in either direction, so these
    // factors test the clamping and the width of the intermediate products.
    for (int w : { 255, 180, 100, 1, 0, -1, -300, 257, 512, 70000 })
    {
        for (int width : { 1, 3, 4, 5, 15, 16, 17, 255, 256, 257, 700 })
        {
            const int stride = (width * 3 + 3) & ~3;
            std::vector<BYTE> bits = noise.Bytes((size_t)stride * 3);
            PathResults r = RunBothPaths(bits, [&](std::vector<BYTE>& v) {
                // Rows bottom-up through a negative stride.
                DesaturateRGB24(v.data() + 2 * stride, width, 3, -stride, w);
            });
            for (int y = 0; y < 3; ++y)
            {
                for (int x = 0; x < width; ++x)
                {
                    BYTE want[3];
                    RefDesaturate(&bits[y * stride + x * 3], w, want);
                    ASSERT_EQ(0, memcmp(&r.plain[y * stride + x * 3], want, 3)) << w << " " << width;
                }
                ASSERT_EQ(0, memcmp(&r.plain[y * stride + width * 3], &bits[y * stride + width * 3],
                    stride - width * 3));
            }
            // The plain result has just been checked against the formula, so agreement with it
            // covers the SIMD paths as well.
            ASSERT_EQ(-1, FirstDifference(r.plain, r.simd)) << "factor " << w << " width " << width;
        }
    }
}

TEST(AlphaBlend, RulesOfTheSourceAlpha)
{
    // Alpha 128 over black gives half the source in each channel and alpha 255.
    const BYTE src[16] = { 200, 100, 51, 128, 9, 9, 9, 0, 1, 2, 3, 255, 255, 255, 255, 1 };
    BYTE dst[16] = { 0, 0, 0, 0, 40, 50, 60, 70, 80, 90, 100, 110, 0, 10, 20, 30 };
    for (int simd : kPixelPaths)
    {
        CSimdScope scope(simd);
        BYTE d[16];
        // The blend works in place, so each path needs a fresh copy of the destination.
        memcpy(d, dst, 16);
        AlphaBlendRGB32(d, src, 4, 1, 16, 16);
        const BYTE want[16] = {
            100, 50, 25, 255,   // half of each byte, alpha then 255
            40, 50, 60, 70,     // alpha 0: unchanged, alpha included
            1, 2, 3, 255,       // alpha 255: the source pixel
            0, 10, 20, 255,     // alpha 1: (255 - d) x 1 >> 8 is 0
        };
        EXPECT_EQ(0, memcmp(d, want, 16)) << "simd " << simd;
    }
}

TEST(AlphaBlend, BothPathsMatchOnMixedLayers)
{
    CNoise noise(4);
    for (int width : EdgeWidths())
    {
        const int rows = 3;
        std::vector<BYTE> src = noise.Bytes((size_t)width * 4 * rows);
        // Mostly transparent layers with opaque and partial runs, as a drawing layer is.
        for (int i = 0; i < width * rows; ++i)
        {
            const uint32_t n = noise.Next() % 10;
            // Of ten values five give alpha 0, two give 255 and three keep their random alpha,
            // which mixes the three cases of RefBlend within the steps of a SIMD loop.
            src[i * 4 + 3] = n < 5 ? 0 : (n < 7 ? 255 : src[i * 4 + 3]);
        }
        // Destination rows are 8 bytes longer than their pixels. Those bytes are compared as well,
        // so a write past the row end shows up.
        std::vector<BYTE> dst = noise.Bytes((size_t)(width * 4 + 8) * rows);
        PathResults r = RunBothPaths(dst, [&](std::vector<BYTE>& v) {
            // Destination bottom-up (negative stride), source top-down.
            AlphaBlendRGB32(v.data() + (rows - 1) * (width * 4 + 8), src.data(), width, rows,
                -(width * 4 + 8), width * 4);
        });
        std::vector<BYTE> want = dst;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                RefBlend(&want[(rows - 1 - y) * (width * 4 + 8) + x * 4], &src[(y * width + x) * 4]);
        ASSERT_EQ(-1, FirstDifference(want, r.plain)) << width;
        ASSERT_EQ(-1, FirstDifference(want, r.simd)) << width;
    }
}

TEST(FitToBox, KeepsTheAspect)
{
    struct Case { int sw, sh, bw, bh, w, h; };
    const Case cases[] = {
        { 640, 480, 320, 320, 320, 240 },
        { 10, 1000, 100, 100, 1, 100 },
        { 1000, 10, 100, 100, 100, 1 },
        { 320, 240, 640, 480, 640, 480 },   // equal aspect: the box
        { 333, 100, 320, 240, 320, 96 },    // 100 x 320 / 333 = 96.09
        { 100, 333, 320, 240, 72, 240 },    // 100 x 240 / 333 = 72.07
        { 1, 1, 320, 240, 240, 240 },
        { 2000000, 1400000, 3000, 2000, 2857, 2000 },   // products above 2^31
    };
    for (const Case& c : cases)
    {
        // A start value of -1 shows that both members are written, as no expected size is
        // negative.
        SIZE out = { -1, -1 };
        FitToBox(&out, c.sw, c.sh, c.bw, c.bh);
        EXPECT_EQ(c.w, out.cx) << c.sw << "x" << c.sh;
        EXPECT_EQ(c.h, out.cy) << c.sw << "x" << c.sh;
    }
    SIZE out = { -1, -1 };
    // A source without width has no aspect to keep; the box itself is expected.
    FitToBox(&out, 0, 480, 320, 240);
    EXPECT_EQ(320, out.cx);
    EXPECT_EQ(240, out.cy);
    FitToBox(NULL, 1, 1, 1, 1);
}
