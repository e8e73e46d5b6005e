// Row converters (YUV to RGB32, RGB24/RGB32 packing) and the FOURCC converter family:
// formulas on small tables, both paths against a reference written from the formulas,
// exhaustive YUV triples, edge widths, signed strides and the copying members' row size.
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "Veilcast/PixelConvert.h"
#include "Veilcast/PixelConverter.h"
#include "Veilcast/tests/PixelTestSupport.h"

namespace
{
// ---- reference formulas ----------------------------------------------------------------

void RefYuv12(int y, int u, int v, BYTE* bgr)
{
    // Fixed point with 12 fraction bits: 4768 / 4096 is about 1.164, and 2048 adds one half before
    // the shift. For Y 235 with neutral chroma, 219 * 4768 + 2048 = 1046240, and shifted by 12
    // that is 255. Without the 2048 it would be 254.
    const int64_t yy = (int64_t)(y - 16) * 4768 + 2048;
    const int64_t uu = u - 128, vv = v - 128;
    bgr[0] = TestClamp((yy + 8265 * uu) >> 12);
    bgr[1] = TestClamp((yy - 1602 * uu - 3330 * vv) >> 12);
    bgr[2] = TestClamp((yy + 6537 * vv) >> 12);
}

void RefFamilyRgb(int y, int u, int v, int w, BYTE* bgr)
{
    // Weight 256 has its own 16-bit coefficients and is not the general formula with w set to 256,
    // so weights 255 and 256 run different arithmetic. Neither branch adds a rounding half, so
    // white (Y 235) comes out as 254 here and as 255 in RefYuv12.
    if (w == 256)
    {
        const int64_t yy = (int64_t)(y - 16) * 76293, uu = u - 128, vv = v - 128;
        bgr[0] = TestClamp((yy + 132240 * uu) >> 16);
        bgr[1] = TestClamp((yy - 53312 * vv - 25654 * uu) >> 16);
        bgr[2] = TestClamp((yy + 104581 * vv) >> 16);
        return;
    }
    // The weight scales chroma only. 1220608 is 4768 * 256, which brings luma to the same 20
    // fraction bits (12 from the coefficients, 8 from the weight). 64-bit values are needed: with
    // w at -40000, 128 * 40000 * 8265 is about 4.2e10.
    const int64_t yy = (int64_t)(y - 16) * 1220608, uu = (int64_t)(u - 128) * w,
                  vv = (int64_t)(v - 128) * w;
    bgr[0] = TestClamp((yy + 8265 * uu) >> 20);
    bgr[1] = TestClamp((yy - 1603 * uu - 3332 * vv) >> 20);
    bgr[2] = TestClamp((yy + 6536 * vv) >> 20);
}

void RefFamilyYuv(const BYTE* p0, const BYTE* p1, int w, BYTE* out)
{
    // Two pixels share one U and one V, taken from their average with the half dropped. Blue {
    // 255, 0, 0 } and green { 0, 255, 0 } give b = 127, g = 127, r = 0. At weight 256, V is -28672
    // * 127 >> 16 = -56, and with 128 added, 72. The shift rounds towards minus infinity; a
    // division would give -55 and 73.
    const int64_t b = (p0[0] + p1[0]) >> 1, g = (p0[1] + p1[1]) >> 1, r = (p0[2] + p1[2]) >> 1;
    if (w == 256)
    {
        out[0] = TestClamp(((6391 * p0[0] + 32910 * p0[1] + 16763 * p0[2]) >> 16) + 16);
        out[1] = TestClamp(((28672 * b - 18981 * g - 9691 * r) >> 16) + 128);
        out[2] = TestClamp(((6391 * p1[0] + 32910 * p1[1] + 16763 * p1[2]) >> 16) + 16);
        out[3] = TestClamp(((28672 * r - 24027 * g - 4645 * b) >> 16) + 128);
        return;
    }
    out[0] = TestClamp(((399 * p0[0] + 2057 * p0[1] + 1048 * p0[2]) >> 12) + 16);
    // Only chroma takes the weight, after the sum and before the shift; luma is the same for all
    // weights in this branch.
    out[1] = TestClamp((((1792 * b - 1186 * g - 606 * r) * w) >> 20) + 128);
    out[2] = TestClamp(((399 * p1[0] + 2057 * p1[1] + 1048 * p1[2]) >> 12) + 16);
    out[3] = TestClamp((((1792 * r - 1502 * g - 290 * b) * w) >> 20) + 128);
}

void RefDesaturate(const BYTE* p, int w, BYTE* out)
{
    // Blends each channel with the pixel's luma. The luma coefficients add up to 3504 / 4096, so
    // 4768 / 4096 stretches the result back. White at weight 0 gives l = 218 and then 218 * 4768
    // >> 12 = 253, not 255, and the converters have to reproduce that.
    const int64_t l = (2057 * p[1] + 1048 * p[2] + 399 * p[0]) >> 12;
    for (int c = 0; c < 3; ++c)
        out[c] = TestClamp(((int64_t)p[c] * w * 4096 + l * (256 - w) * 4768) >> 20);
}

// ---- a frame with signed stride and guard bytes ----------------------------------------

// A block of rows with padding on each row and guard bytes around it; bottomUp gives the
// last row with a negative stride.
struct Frame
{
    std::vector<BYTE> bytes;
    int stride = 0;
    int rowBytes = 0;
    int rows = 0;
    bool bottomUp = false;
    // Bytes kept free on both sides of the rows. They hold noise, so a test compares them with a
    // copy taken before the call and not with a fixed pattern.
    static const int kGuard = 64;

    Frame(int rowBytes_, int rows_, int pad, bool bottomUp_, CNoise& noise)
        : stride(rowBytes_ + pad), rowBytes(rowBytes_), rows(rows_), bottomUp(bottomUp_)
    {
        bytes = noise.Bytes((size_t)stride * rows + 2 * kGuard);
    }
    // Computed from the frame's own vector on each call, so a copied Frame points into its own
    // bytes. With 3 rows of stride 20, a bottom-up frame starts at 64 + 40 = 104 and Row(2) is at
    // 104 - 40 = 64.
    BYTE* Start() { return bytes.data() + kGuard + (bottomUp ? (size_t)(rows - 1) * stride : 0); }
    int Stride() const { return bottomUp ? -stride : stride; }
    // Row y as seen through Start/Stride.
    BYTE* Row(int y) { return Start() + (intptr_t)y * Stride(); }
};

// One converter of the family with what the reference needs to imitate it. The pixel sizes also
// steer RowBytesOf and RefMemberRow.
struct Member
{
    const char* name;
    DWORD src;
    DWORD dst;
    int srcBpp;   // 2 for YUY2 (bytes per pixel in the row-size sense)
    int dstBpp;
};

const Member kMembers[] = {
    { "RG32>YUY2", PIXEL_FOURCC_RG32, PIXEL_FOURCC_YUY2, 4, 2 },
    { "RG24>YUY2", PIXEL_FOURCC_RG24, PIXEL_FOURCC_YUY2, 3, 2 },
    { "YUY2>RG32", PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG32, 2, 4 },
    { "YUY2>RG24", PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG24, 2, 3 },
    { "RG24>RG32", PIXEL_FOURCC_RG24, PIXEL_FOURCC_RG32, 3, 4 },
    { "RG32>RG24", PIXEL_FOURCC_RG32, PIXEL_FOURCC_RG24, 4, 3 },
    { "RG32>RG32", PIXEL_FOURCC_RG32, PIXEL_FOURCC_RG32, 4, 4 },
    { "RG24>RG24", PIXEL_FOURCC_RG24, PIXEL_FOURCC_RG24, 3, 3 },
    { "YUY2>YUY2", PIXEL_FOURCC_YUY2, PIXEL_FOURCC_YUY2, 2, 2 },
};

int RowBytesOf(int bpp, int width)
{
    // A size of 2 stands for YUY2, whose rows consist of four-byte groups for two pixels, so an
    // odd width takes a whole last group: width 3 needs 8 bytes, while RGB24 needs 9.
    return bpp == 2 ? ((width + 1) / 2) * 4 : width * bpp;
}

// What a member writes into one destination row (bytes outside the pixels stay).
void RefMemberRow(const Member& m, const BYTE* s, BYTE* d, int width, int w)
{
    if (m.dst == PIXEL_FOURCC_YUY2 && m.src != PIXEL_FOURCC_YUY2)
    {
        for (int x = 0; x < width; x += 2)
        {
            const BYTE* p0 = s + x * m.srcBpp;
            // At an odd width the last pixel is paired with itself, so the group's second luma
            // repeats the first and the average is the pixel's own colour.
            const BYTE* p1 = x + 1 < width ? p0 + m.srcBpp : p0;
            RefFamilyYuv(p0, p1, w, d + x * 2);
        }
        return;
    }
    if (m.src == PIXEL_FOURCC_YUY2 && m.dst != PIXEL_FOURCC_YUY2)
    {
        for (int x = 0; x < width; ++x)
        {
            // Pixels 2n and 2n + 1 share group n; byte 0 is the even pixel's luma and byte 2 the
            // odd one's. For RGB32 the fourth byte isn't written, so it must keep what the
            // destination held.
            const BYTE* g = s + (x / 2) * 4;
            RefFamilyRgb(g[(x & 1) * 2], g[1], g[3], w, d + x * m.dstBpp);
        }
        return;
    }
    if (m.src == PIXEL_FOURCC_YUY2)
    {
        const int groups = (width + 1) / 2;
        for (int i = 0; i < groups; ++i)
        {
            // Luma is copied, and chroma moves towards 128 with the weight: 240 at weight 180
            // gives 112 * 180 >> 8 = 78, plus 128 is 206. At an odd width the unused second luma
            // of the last group is copied as well.
            d[i * 4] = s[i * 4];
            d[i * 4 + 2] = s[i * 4 + 2];
            for (int k = 1; k < 4; k += 2)
                d[i * 4 + k] = w == 256 ? s[i * 4 + k]
                    : TestClamp((((int64_t)s[i * 4 + k] - 128) * w >> 8) + 128);
        }
        return;
    }
    for (int x = 0; x < width; ++x)
    {
        const BYTE* p = s + x * m.srcBpp;
        BYTE* q = d + x * m.dstBpp;
        if (w == 256)
            memcpy(q, p, 3);
        else
            RefDesaturate(p, w, q);
        if (m.dstBpp == 4)
        {
            // Alpha has three outcomes: 255 when the source has none, a copy at weight 256, and
            // otherwise the destination's old byte stays.
            if (m.srcBpp == 3)
                q[3] = 255;
            else if (w == 256)
                q[3] = p[3];
        }
    }
}
}

TEST(PixelCpu, ThisMachineRunsSse2)
{
    EXPECT_TRUE(PixelCpuHasSse2());
    // CPU support and the switch are separate: with the switch at 0 the SIMD code is off although
    // the processor has SSE2.
    CSimdScope off(0);
    EXPECT_FALSE(PixelSimdEnabled());
    SetPixelSimd(TRUE);
    EXPECT_TRUE(PixelSimdEnabled());
}

TEST(YuvToRgb32, FormulaTable)
{
    struct Case { BYTE y, u, v, b, g, r; };
    // Worked results, independent of the Ref functions. For { 0, 0, 0 }, green is (-76288 + 2048 +
    // 1602 * 128 + 3330 * 128) >> 12 = 136, while blue and red fall below zero and are clamped to
    // 0.
    const Case cases[] = {
        { 16, 128, 128, 0, 0, 0 },        // black
        { 235, 128, 128, 255, 255, 255 }, // white
        { 126, 128, 128, 128, 128, 128 },
        { 81, 90, 240, 0, 0, 254 },       // red
        { 145, 54, 34, 1, 255, 0 },       // green
        { 41, 240, 110, 255, 0, 0 },      // blue
        { 0, 0, 0, 0, 136, 0 },
        { 255, 255, 255, 255, 125, 255 },
        { 100, 200, 50, 243, 133, 0 },
    };
    for (int simd : kPixelPaths)
    {
        CSimdScope scope(simd);
        for (const Case& c : cases)
        {
            // Sixteen equal pixels so that the SSE2 steps are used.
            std::vector<BYTE> yuy2, ayuv, out(64, 7), out2(64, 7);
            // One group holds two pixels as Y, U, Y, V, so eight groups make the 16 pixels and the
            // stride of 32.
            for (int i = 0; i < 8; ++i)
                yuy2.insert(yuy2.end(), { c.y, c.u, c.y, c.v });
            // AYUV lies in memory as V, U, Y, A. Each pixel gets a different alpha, so pixels that
            // change places would show even though their colours are equal.
            for (int i = 0; i < 16; ++i)
                ayuv.insert(ayuv.end(), { c.v, c.u, c.y, (BYTE)(i * 16) });
            ConvertYUY2ToRGB32(yuy2.data(), 16, 1, 32, out.data(), 16, 1, 64);
            ConvertAYUVToRGB32(ayuv.data(), 16, 1, 64, out2.data(), 16, 1, 64);
            for (int i = 0; i < 16; ++i)
            {
                // YUY2 has no alpha and yields 255; AYUV hands its own alpha through.
                const BYTE want[4] = { c.b, c.g, c.r, 255 };
                ASSERT_EQ(0, memcmp(out.data() + i * 4, want, 4)) << "YUY2 " << (int)c.y << " pixel " << i;
                const BYTE want2[4] = { c.b, c.g, c.r, (BYTE)(i * 16) };
                ASSERT_EQ(0, memcmp(out2.data() + i * 4, want2, 4)) << "AYUV " << (int)c.y << " pixel " << i;
            }
        }
    }
}

// Every (Y0, U, Y1, V) value goes through both paths of the frame-buffer conversion and of
// the family's YUY2 to RGB32 member (fast and weighted).
TEST(YuvToRgb32, EveryYuvTripleMatchesTheFormulas)
{
    // One row of 65536 groups, a group for each pair of Y and V. The outer loop supplies U.
    const int width = 65536 * 2;
    std::vector<BYTE> src((size_t)width * 2);
    std::vector<BYTE> dst((size_t)width * 4);
    std::unique_ptr<CPixelConverter> family(CreatePixelConverter(PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG32));
    ASSERT_TRUE(family);
    for (int u = 0; u < 256; u += 1)
    {
        for (int i = 0; i < 65536; ++i)
        {
            BYTE* g = src.data() + i * 4;
            // The low byte of i is the first luma and the high byte is V. The second luma runs the
            // opposite way, so both positions see all 256 values and a swap of the two is noticed
            // at once.
            g[0] = (BYTE)(i & 255);
            g[1] = (BYTE)u;
            g[2] = (BYTE)(255 - (i & 255));
            g[3] = (BYTE)(i >> 8);
        }
        for (int simd : kPixelPaths)
        {
            CSimdScope scope(simd);
            ConvertYUY2ToRGB32(src.data(), width, 1, width * 2, dst.data(), width, 1, width * 4);
            for (int x = 0; x < width; ++x)
            {
                const BYTE* g = src.data() + (x / 2) * 4;
                BYTE want[3];
                RefYuv12(g[(x & 1) * 2], g[1], g[3], want);
                // A plain comparison is used in place of a gtest assertion for each pixel, since a
                // single path covers 256 * 131072 = 33554432 pixels. FAIL leaves the test at the
                // first mismatch.
                if (memcmp(dst.data() + x * 4, want, 3) != 0 || dst[x * 4 + 3] != 255)
                    FAIL() << "12-bit simd " << simd << " at Y " << (int)g[(x & 1) * 2] << " U " << u
                           << " V " << (int)g[3];
            }
            // Leaves 18 values of U, from 0 to 255 in steps of 15, so both ends stay included.
            if (u % 15 != 0)
                continue;   // the family's formulas on a subset of U
            for (int w : { 256, 180 })
            {
                // The family takes the destination first, both as pointer and as stride, whereas
                // the ConvertXToY functions take the source first.
                family->Convert(dst.data(), src.data(), width, 1, width * 4, width * 2, w);
                for (int x = 0; x < width; ++x)
                {
                    const BYTE* g = src.data() + (x / 2) * 4;
                    BYTE want[3];
                    RefFamilyRgb(g[(x & 1) * 2], g[1], g[3], w, want);
                    // Only three bytes are compared because this member leaves the alpha byte
                    // alone.
                    if (memcmp(dst.data() + x * 4, want, 3) != 0)
                        FAIL() << "family w " << w << " simd " << simd << " at Y "
                               << (int)g[(x & 1) * 2] << " U " << u << " V " << (int)g[3];
                }
            }
        }
    }
}

// Edge widths, padded rows and both row orders, against the reference formulas.
TEST(YuvToRgb32, EdgeWidthsAndSignedStrides)
{
    CNoise noise(7);
    for (int width : EdgeWidths())
    {
        for (bool up : { false, true })
        {
            const int groups = (width + 1) / 2;
            // The YUY2 source runs in the order given by up and its RGB32 target in the opposite
            // one, so source and target strides have different signs and neither can be derived
            // from the other.
            Frame yuy2(groups * 4, 3, 4, up, noise), ayuv(width * 4, 3, 8, false, noise);
            for (int simd : kPixelPaths)
            {
                CSimdScope scope(simd);
                Frame out(width * 4, 3, 12, !up, noise), out2(width * 4, 3, 0, up, noise);
                Frame out3(width * 4, 3, 4, false, noise);
                // Taken after the frames are filled and before the conversions, since noise can
                // only be checked against a snapshot.
                const std::vector<BYTE> before = out.bytes, before3 = out3.bytes;
                ConvertYUY2ToRGB32(yuy2.Start(), width, 3, yuy2.Stride(), out.Start(), width, 3, out.Stride());
                ConvertAYUVToRGB32(ayuv.Start(), width, 3, ayuv.Stride(), out2.Start(), width, 3, out2.Stride());
                ConvertYUY2ToAYUV(yuy2.Start(), width, 3, yuy2.Stride(), out3.Start(), width, 3, out3.Stride());
                for (int y = 0; y < 3; ++y)
                {
                    for (int x = 0; x < width; ++x)
                    {
                        const BYTE* g = yuy2.Row(y) + (x / 2) * 4;
                        BYTE want[4] = { 0, 0, 0, 255 };
                        // Writes three bytes only, so the 255 set in want stays as the expected
                        // alpha.
                        RefYuv12(g[(x & 1) * 2], g[1], g[3], want);
                        ASSERT_EQ(0, memcmp(out.Row(y) + x * 4, want, 4)) << width << " " << x << " " << y;
                        const BYTE* a = ayuv.Row(y) + x * 4;
                        // V, U and Y sit at bytes 0, 1 and 2, so the arguments go in backwards.
                        RefYuv12(a[2], a[1], a[0], want);
                        want[3] = a[3];
                        ASSERT_EQ(0, memcmp(out2.Row(y) + x * 4, want, 4)) << width << " " << x;
                        // Going to AYUV involves no arithmetic: both pixels of a group get the
                        // same V and U, their own Y and an alpha of 255.
                        const BYTE want3[4] = { g[3], g[1], g[(x & 1) * 2], 255 };
                        ASSERT_EQ(0, memcmp(out3.Row(y) + x * 4, want3, 4)) << width << " " << x;
                    }
                    // Row padding and guards are not written.
                    const size_t pad = (size_t)(out.Row(y) - out.bytes.data()) + width * 4;
                    ASSERT_EQ(0, memcmp(out.bytes.data() + pad, before.data() + pad, 12));
                }
                // The leading guard is checked on one frame and the trailing guard on another.
                ASSERT_EQ(0, memcmp(out.bytes.data(), before.data(), Frame::kGuard));
                ASSERT_EQ(0, memcmp(out3.bytes.data() + out3.bytes.size() - Frame::kGuard,
                    before3.data() + before3.size() - Frame::kGuard, Frame::kGuard));
            }
        }
    }
}

TEST(YuvToRgb32, SizeMismatchOrNullDoesNothing)
{
    std::vector<BYTE> src(64, 100), dst(128, 9);
    const std::vector<BYTE> before = dst;
    // Each call breaks one precondition: unequal heights or widths, a NULL source, a zero or a
    // negative width. A single comparison at the end covers them all, since none may write a byte.
    ConvertYUY2ToRGB32(src.data(), 8, 2, 16, dst.data(), 8, 3, 32);
    ConvertAYUVToRGB32(src.data(), 8, 2, 32, dst.data(), 4, 2, 32);
    ConvertYUY2ToAYUV(src.data(), 8, 2, 16, dst.data(), 6, 2, 32);
    PackRGB32ToRGB24(src.data(), 8, 2, 32, dst.data(), 8, 1, 24);
    ConvertYUY2ToRGB32(NULL, 8, 2, 16, dst.data(), 8, 2, 32);
    ConvertYUY2ToRGB32(src.data(), 0, 2, 16, dst.data(), 0, 2, 32);
    ExpandRGB24ToRGB32(-4, 2, 12, src.data(), 16, dst.data());
    EXPECT_EQ(before, dst);
}

TEST(RgbPacking, ExpandThenPackIsTheIdentityAndAlphaIs255)
{
    CNoise noise(11);
    for (int width : EdgeWidths())
    {
        // Bitmap rows are rounded up to a multiple of four bytes: width 5 has 15 pixel bytes and a
        // row of 16, width 4 exactly 12.
        const int rgb24 = (width * 3 + 3) & ~3;
        Frame src(rgb24, 4, 0, true, noise);
        for (int simd : kPixelPaths)
        {
            CSimdScope scope(simd);
            Frame mid(width * 4, 4, 4, false, noise), back(rgb24, 4, 0, true, noise);
            const std::vector<BYTE> guard = back.bytes;
            // The argument order differs from the Convert functions: size first, then each stride
            // ahead of its pointer.
            ExpandRGB24ToRGB32(width, 4, src.Stride(), src.Start(), mid.Stride(), mid.Start());
            PackRGB32ToRGB24(mid.Start(), width, 4, mid.Stride(), back.Start(), width, 4, back.Stride());
            for (int y = 0; y < 4; ++y)
            {
                ASSERT_EQ(0, memcmp(src.Row(y), back.Row(y), width * 3)) << width << " row " << y;
                for (int x = 0; x < width; ++x)
                {
                    ASSERT_EQ(0, memcmp(mid.Row(y) + x * 4, src.Row(y) + x * 3, 3));
                    ASSERT_EQ(255, mid.Row(y)[x * 4 + 3]);
                }
                // The bytes of each row after its pixels (bitmap padding) stay.
                const size_t after = (size_t)(back.Row(y) - back.bytes.data()) + width * 3;
                // Zero to three bytes, depending on the width; with zero the comparison passes
                // trivially.
                ASSERT_EQ(0, memcmp(back.bytes.data() + after, guard.data() + after, rgb24 - width * 3));
            }
        }
    }
}

TEST(RgbPacking, PackDropsAlpha)
{
    const BYTE px[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The two 0xEE bytes lie behind the six that belong to the row. Storing the last pixel as four
    // bytes would overwrite the first of them.
    BYTE out[8] = { 0, 0, 0, 0, 0, 0, 0xEE, 0xEE };
    PackRGB32ToRGB24(px, 2, 1, 8, out, 2, 1, 6);
    const BYTE want[8] = { 1, 2, 3, 5, 6, 7, 0xEE, 0xEE };
    EXPECT_EQ(0, memcmp(out, want, 8));
}

TEST(PixelConverterFamily, CreateTable)
{
    struct Pair { DWORD src, dst; const std::type_info* type; };
    const Pair pairs[] = {
        { PIXEL_FOURCC_RG32, PIXEL_FOURCC_YUY2, &typeid(CRgb32ToYuy2Converter) },
        { PIXEL_FOURCC_RG24, PIXEL_FOURCC_YUY2, &typeid(CRgb24ToYuy2Converter) },
        { PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG32, &typeid(CYuy2ToRgb32Converter) },
        { PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG24, &typeid(CYuy2ToRgb24Converter) },
        { PIXEL_FOURCC_RG24, PIXEL_FOURCC_RG32, &typeid(CRgb24ToRgb32Converter) },
        { PIXEL_FOURCC_RG32, PIXEL_FOURCC_RG24, &typeid(CRgb32ToRgb24Converter) },
        { PIXEL_FOURCC_RG32, PIXEL_FOURCC_RG32, &typeid(CRgb32ToRgb32Converter) },
        { PIXEL_FOURCC_RG24, PIXEL_FOURCC_RG24, &typeid(CRgb24ToRgb24Converter) },
        { PIXEL_FOURCC_YUY2, PIXEL_FOURCC_YUY2, &typeid(CYuy2ToYuy2Converter) },
    };
    for (const Pair& p : pairs)
    {
        std::unique_ptr<CPixelConverter> c(CreatePixelConverter(p.src, p.dst));
        ASSERT_TRUE(c);
        // typeid on the dereferenced pointer gives the class of the object, so a factory that
        // returned a different member for the pair would be caught.
        EXPECT_TRUE(typeid(*c) == *p.type) << p.type->name();
    }
    const DWORD uyvy = 0x59565955;
    // One supported side is not enough, whichever side it is; such pairs yield NULL and not a
    // nearest match.
    EXPECT_EQ(NULL, CreatePixelConverter(PIXEL_FOURCC_RG24, uyvy));
    EXPECT_EQ(NULL, CreatePixelConverter(uyvy, PIXEL_FOURCC_RG32));
    EXPECT_EQ(NULL, CreatePixelConverter(0, 0));
    EXPECT_EQ(NULL, CreatePixelConverter(PIXEL_FOURCC_YUY2, 0x30323449 /* I420 */));
}

TEST(PixelConverterFamily, SmallTables)
{
    struct Case { BYTE p0[3], p1[3]; int w; BYTE yuy2[4]; };
    // Pixels are in B, G, R order. Pure red shows the weight: U is 90 at weight 256; at 180 it is
    // -606 * 255 * 180 >> 20 = -27, plus 128 is 101; at 0 it is neutral. Luma stays 81 throughout.
    // White gives 234 and not 235 because nothing is rounded up.
    const Case cases[] = {
        { { 0, 0, 0 }, { 0, 0, 0 }, 256, { 16, 128, 16, 128 } },
        { { 255, 255, 255 }, { 255, 255, 255 }, 256, { 234, 128, 234, 128 } },
        { { 0, 0, 255 }, { 0, 0, 255 }, 256, { 81, 90, 81, 239 } },
        { { 0, 0, 255 }, { 0, 0, 255 }, 180, { 81, 101, 81, 206 } },
        { { 0, 0, 255 }, { 0, 0, 255 }, 0, { 81, 128, 81, 128 } },
        { { 255, 0, 0 }, { 0, 255, 0 }, 256, { 40, 146, 144, 72 } },
        { { 10, 20, 30 }, { 40, 50, 61 }, 180, { 34, 123, 60, 131 } },
    };
    std::unique_ptr<CPixelConverter> to(CreatePixelConverter(PIXEL_FOURCC_RG24, PIXEL_FOURCC_YUY2));
    for (const Case& c : cases)
    {
        BYTE src[6], out[4];
        memcpy(src, c.p0, 3);
        memcpy(src + 3, c.p1, 3);
        EXPECT_EQ(0, to->Convert(out, src, 2, 1, 4, 6, c.w));
        EXPECT_EQ(0, memcmp(out, c.yuy2, 4)) << "weight " << c.w << " got " << (int)out[0] << " "
                                             << (int)out[1] << " " << (int)out[2] << " " << (int)out[3];
    }
    // YUY2 to RGB24, fast and weighted: white is 254 on this scale, red loses colour.
    std::unique_ptr<CPixelConverter> from(CreatePixelConverter(PIXEL_FOURCC_YUY2, PIXEL_FOURCC_RG24));
    // Two groups: a white pair, then lumas 16 and 126, which become 0 and 128.
    const BYTE yuy2[8] = { 235, 128, 235, 128, 16, 128, 126, 128 };
    BYTE rgb[12];
    from->Convert(rgb, yuy2, 4, 1, 12, 8, 256);
    const BYTE want[12] = { 254, 254, 254, 254, 254, 254, 0, 0, 0, 128, 128, 128 };
    EXPECT_EQ(0, memcmp(rgb, want, 12));
    const BYTE red[4] = { 81, 90, 81, 240 };
    from->Convert(rgb, red, 2, 1, 6, 4, 256);
    const BYTE want256[3] = { 0, 0, 254 };
    EXPECT_EQ(0, memcmp(rgb, want256, 3));
    from->Convert(rgb, red, 2, 1, 6, 4, 180);
    // Luma contributes 65 * 1220608 = 79339520. Red adds 6536 * 112 * 180 = 131765760, and the sum
    // shifted by 20 is 201. Compared with { 0, 0, 254 }, the channels have moved towards grey.
    const BYTE want180[3] = { 21, 22, 201 };
    EXPECT_EQ(0, memcmp(rgb, want180, 3));
    from->Convert(rgb, red, 2, 1, 6, 4, 0);
    // At weight 0 only luma is left: 79339520 >> 20 = 75 in each channel.
    const BYTE grey[3] = { 75, 75, 75 };
    EXPECT_EQ(0, memcmp(rgb, grey, 3));
}

// Every member, a range of weights, edge widths and both row orders: both paths give
// exactly the reference rows and touch nothing else.
TEST(PixelConverterFamily, MembersMatchTheFormulasOnBothPaths)
{
    CNoise noise(2024);
    // Weights outside 0 to 256 are included on purpose: they are neither clamped nor refused, and
    // the formula simply continues. -40000 doesn't fit into 16 bits, so a SIMD path that narrows
    // the weight would differ from the reference.
    const int weights[] = { 256, 255, 180, 128, 0, 1, -100, -255, 300, 1000, 4096, 5000, -40000 };
    // Widths on and next to multiples of 8, 16 and 256, where a vector loop hands over to its
    // remainder, and widths too small for a full vector step.
    const int widths[] = { 1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 255, 256, 257, 513 };
    for (const Member& m : kMembers)
    {
        std::unique_ptr<CPixelConverter> c(CreatePixelConverter(m.src, m.dst));
        ASSERT_TRUE(c) << m.name;
        for (int w : weights)
        {
            for (int width : widths)
            {
                // The row order alternates with the parity of the width, so both orders occur
                // without another loop. The destination runs the opposite way.
                const bool up = (width & 1) != 0;
                const int rows = 3;
                Frame src(RowBytesOf(m.srcBpp, width), rows, 4, up, noise);
                Frame start(RowBytesOf(m.dstBpp, width), rows, 8, !up, noise);
                // Expected: the start block with each row's pixels replaced.
                Frame want = start;
                for (int y = 0; y < rows; ++y)
                    RefMemberRow(m, src.Row(y), want.Row(y), width, w);
                for (int simd : kPixelPaths)
                {
                    CSimdScope scope(simd);
                    Frame out = start;
                    EXPECT_EQ(0, c->Convert(out.Start(), src.Start(), width, rows, out.Stride(),
                        src.Stride(), w));
                    // The entire buffers are compared, so guards, row padding and alpha bytes that
                    // should stay are covered together with the pixels.
                    const long at = FirstDifference(want.bytes, out.bytes);
                    ASSERT_EQ(-1, at) << m.name << " weight " << w << " width " << width
                                      << " simd " << simd << " byte " << at;
                }
            }
        }
    }
}

// In place (the filter desaturates its own frames): the same results as out of place.
TEST(PixelConverterFamily, InPlaceDesaturation)
{
    CNoise noise(5);
    for (const Member& m : kMembers)
    {
        // In place works only for equal pixel sizes. From RGB24 to RGB32, the first pixel's fourth
        // byte would land on the second pixel before it was read.
        if (m.srcBpp != m.dstBpp)
            continue;
        std::unique_ptr<CPixelConverter> c(CreatePixelConverter(m.src, m.dst));
        for (int simd : kPixelPaths)
        {
            CSimdScope scope(simd);
            Frame frame(RowBytesOf(m.srcBpp, 301), 2, 0, false, noise);
            Frame copy = frame;
            // The separate destination also starts as a copy of the frame, so bytes that a member
            // leaves alone, such as RGB32 alpha below weight 256, are equal in both results.
            Frame out = frame;
            c->Convert(out.Start(), copy.Start(), 301, 2, out.Stride(), copy.Stride(), 180);
            c->Convert(frame.Start(), frame.Start(), 301, 2, frame.Stride(), frame.Stride(), 180);
            EXPECT_EQ(out.bytes, frame.bytes) << m.name;
        }
    }
}

// The copying members write each row's pixels, never a whole source stride: a destination
// with a tighter stride than the source keeps the bytes after its last row.
TEST(PixelConverterFamily, CopyWritesPixelsNotTheSourceStride)
{
    CNoise noise(3);
    for (const Member& m : kMembers)
    {
        if (m.src != m.dst)
            continue;
        std::unique_ptr<CPixelConverter> c(CreatePixelConverter(m.src, m.dst));
        const int width = 10, rows = 4;
        const int row = RowBytesOf(m.srcBpp, width);
        std::vector<BYTE> src = noise.Bytes((size_t)(row + 64) * rows);
        // The 64 spare bytes equal the difference of the strides. For RGB24 a row is 30 bytes and
        // the source stride 94: copying a whole stride for the last row, from 90 to 184, would
        // fill exactly this tail and be seen without leaving the vector.
        std::vector<BYTE> dst(row * rows + 64, 0xA5);
        c->Convert(dst.data(), src.data(), width, rows, row, row + 64, 256);
        for (int y = 0; y < rows; ++y)
            EXPECT_EQ(0, memcmp(dst.data() + y * row, src.data() + y * (row + 64), row)) << m.name;
        for (int i = row * rows; i < (int)dst.size(); ++i)
            ASSERT_EQ(0xA5, dst[i]) << m.name << " wrote past the destination at " << i;
        // Equal strides take the one-block copy, which stops after the last row's pixels.
        const int stride = row + 64;
        // For RGB24, 3 * 94 + 30 = 312 bytes. A copy of rows * stride would write 376, which is
        // just the size of dst2, so the excess shows up in the 0x5A tail.
        const size_t used = (size_t)(rows - 1) * stride + row;
        std::vector<BYTE> dst2(used + 64, 0x5A);
        c->Convert(dst2.data(), src.data(), width, rows, stride, stride, 256);
        // Only the first and last rows are compared. The padding between rows isn't checked, since
        // a one-block copy carries it along.
        EXPECT_EQ(0, memcmp(dst2.data(), src.data(), row)) << m.name;
        EXPECT_EQ(0, memcmp(dst2.data() + (rows - 1) * stride, src.data() + (rows - 1) * stride, row));
        for (size_t i = used; i < dst2.size(); ++i)
            ASSERT_EQ(0x5A, dst2[i]) << m.name << " wrote past the last row at " << i;
    }
}
