// The bilinear scaler's step tables and pixels, and the two scale-and-convert objects.
#include <gtest/gtest.h>

#include <memory>

#include "Veilcast/BilinearScaler.h"
#include "Veilcast/FrameBuffer.h"
#include "Veilcast/PixelConvert.h"
#include "Veilcast/RegulatorConverter.h"
#include "Veilcast/ScaleConverter.h"
#include "Veilcast/tests/PixelTestSupport.h"

namespace
{
// One entry of the reference table: the left (or upper) of two neighbouring source pixels and the
// weight of the other one in 1/128.
struct RefStep
{
    int pos;
    int fraction;
};

// The table rule: destination pixel i at i x 256 x s / n in 1/256 pixels, the fraction
// halved to 7 bits, the last source pixel read as 127/128 of itself with the one before.
std::vector<RefStep> RefTable(int s, int n)
{
    std::vector<RefStep> t(n);
    for (int i = 0; i < n; ++i)
    {
        // For 4 pixels stretched to 8, entry 3 gives 3 x 256 x 4 / 8 = 384: position 1, and (384
        // >> 1) & 127 = 64, halfway to pixel 2.
        const int64_t p = (int64_t)i * 256 * s / n;
        t[i].fraction = (int)((p >> 1) & 127);
        t[i].pos = (int)(p >> 8);
        // The last source pixel has no right neighbour, so the entry moves one back and puts
        // 127/128 on the second of the pair. With 4 to 8, entries 6 and 7 both become position 2,
        // fraction 127. A single-pixel source has no pair either and keeps position 0 with
        // fraction 0.
        if (t[i].pos == s - 1)
        {
            t[i].pos = s >= 2 ? s - 2 : 0;
            t[i].fraction = s >= 2 ? 127 : 0;
        }
    }
    return t;
}

void RefScale(const BYTE* src, int sx, int sy, int sw, int sh, int sstride,
    BYTE* dst, int dx, int dy, int dw, int dh, int dstride)
{
    const std::vector<RefStep> cols = RefTable(sw, dw), rows = RefTable(sh, dh);
    // The row offset is computed signed and pointer-wide, so a negative stride walks upwards from
    // src.
    auto at = [&](int x, int y, int c) { return (int)src[(intptr_t)(sy + y) * sstride + (sx + x) * 4 + c]; };
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i)
            for (int c = 0; c < 4; ++c)
            {
                const int fx = cols[i].fraction, fy = rows[j].fraction;
                const int x = cols[i].pos, y = rows[j].pos;
                // Blends horizontally first and cuts to whole bytes before the vertical blend, so
                // the order of the two passes affects the rounding: 10 and 21 at fraction 64 give
                // 1984 >> 7 = 15. At fraction 0 the neighbour isn't read, which matters for
                // one-pixel sources where it lies outside the area.
                auto h = [&](int yy) {
                    return fx ? (at(x, yy, c) * (128 - fx) + at(x + 1, yy, c) * fx) >> 7 : at(x, yy, c);
                };
                const int top = h(y);
                // The same rule for rows: the row below is read when its weight is not zero, so a
                // one-row source never asks for a second row.
                const int out = fy ? (top * (128 - fy) + h(y + 1) * fy) >> 7 : top;
                dst[(intptr_t)(dy + j) * dstride + (dx + i) * 4 + c] = (BYTE)out;
            }
}

// Memory whose last usable byte is followed, or whose first is preceded, by a page that
// cannot be touched, so that any read past the block ends the test.
class CFencedBlock
{
public:
    CFencedBlock(size_t bytes, bool fenceAfter)
    {
        const size_t page = 4096;
        // Whole pages for the data plus one fence page at each end. A block of 1024 bytes takes
        // three pages.
        m_nPages = (bytes + page - 1) / page + 2;
        m_pBase = (BYTE*)VirtualAlloc(NULL, m_nPages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        DWORD old;
        VirtualProtect(m_pBase, page, PAGE_NOACCESS, &old);
        VirtualProtect(m_pBase + (m_nPages - 1) * page, page, PAGE_NOACCESS, &old);
        // The block touches the fence on the chosen side alone; on the other side, rounding up to
        // whole pages may leave accessible bytes. For 1024 bytes with the fence after, the block
        // starts at 8192 - 1024 = 7168 from the base and ends right at the last page.
        m_pBytes = fenceAfter ? m_pBase + (m_nPages - 1) * page - bytes : m_pBase + page;
    }
    // MEM_RELEASE needs the address VirtualAlloc returned and a size of 0, which is why the base
    // is kept apart from the data pointer.
    ~CFencedBlock() { VirtualFree(m_pBase, 0, MEM_RELEASE); }
    BYTE* Bytes() const { return m_pBytes; }

private:
    BYTE* m_pBase;
    BYTE* m_pBytes;
    size_t m_nPages;
};
}

TEST(ScalerTables, TheStepRule)
{
    CBilinearScaler scaler;
    EXPECT_EQ(NULL, scaler.GetColumnSteps());
    // Stretching 4 to 8 advances half a source pixel per entry. nStep is the distance from the
    // previous entry's position, so it is 1 where a new source pixel begins and 0 at entries 6 and
    // 7, which the last-pixel rule holds at position 2.
    scaler.PrepareColumnTable(4, 8);
    const ScaleStep* t = scaler.GetColumnSteps();
    ASSERT_TRUE(t);
    const int fraction[8] = { 0, 64, 0, 64, 0, 64, 127, 127 };
    const int step[8] = { 0, 0, 1, 0, 1, 0, 0, 0 };
    const int pos[8] = { 0, 0, 1, 1, 2, 2, 2, 2 };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(fraction[i], t[i].nFraction) << i;
        EXPECT_EQ(step[i], t[i].nStep) << i;
        EXPECT_EQ(pos[i], t[i].nPosition) << i;
    }
    // Same lengths: fraction 0 everywhere but the last entry, 127 of the last source pixel.
    scaler.PrepareRowTable(5, 5);
    const ScaleStep* r = scaler.GetRowSteps();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(0, r[i].nFraction);
        EXPECT_EQ(i, r[i].nPosition);
    }
    EXPECT_EQ(127, r[4].nFraction);
    EXPECT_EQ(3, r[4].nPosition);
    // Entry 3 is already at position 3, so the last entry moved back from 4 to 3 has no distance
    // left to go.
    EXPECT_EQ(0, r[4].nStep);
    // Against the rule for many pairs.
    for (int s : { 1, 2, 3, 7, 100, 641, 1280 })
        for (int n : { 1, 2, 5, 99, 480, 1281 })
        {
            scaler.PrepareColumnTable(s, n);
            const ScaleStep* c = scaler.GetColumnSteps();
            const std::vector<RefStep> ref = RefTable(s, n);
            // Starting from 0 demands that the first step equals the first position.
            int previous = 0;
            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ(ref[i].pos, c[i].nPosition) << s << "->" << n << " at " << i;
                ASSERT_EQ(ref[i].fraction, c[i].nFraction);
                ASSERT_EQ(ref[i].pos - previous, c[i].nStep);
                ASSERT_GE(c[i].nPosition, 0);
                // The right neighbour counts as read when the fraction is not zero. This bound
                // keeps both pixels of a pair inside the source, also for a source length of 1.
                ASSERT_LE(c[i].nPosition + (c[i].nFraction ? 1 : 0), s - 1);
                previous = ref[i].pos;
            }
        }
}

TEST(ScalerTables, StepsAbove255KeepTheirPositions)
{
    CBilinearScaler scaler;
    scaler.PrepareColumnTable(1000, 2);
    const ScaleStep* t = scaler.GetColumnSteps();
    // Entry 1 is at 1 x 256 x 1000 / 2 = 128000, which is position 500 with fraction 0. The step
    // doesn't fit into a byte.
    EXPECT_EQ(500, t[1].nStep);
    EXPECT_EQ(500, t[1].nPosition);
    // The picture: destination pixel 1 is source pixel 500, not 255.
    std::vector<BYTE> src(1000 * 4 * 2);
    for (int x = 0; x < 1000; ++x)
        for (int y = 0; y < 2; ++y)
        {
            // The column number is stored in the two low bytes, so an output pixel tells which
            // column it came from. Both rows are equal, which keeps the vertical step out of the
            // result.
            DWORD v = 0xFF000000u | (DWORD)x;
            memcpy(&src[(y * 1000 + x) * 4], &v, 4);
        }
    for (int simd : kPixelPaths)
    {
        CSimdScope scope(simd);
        DWORD out[2] = { 0, 0 };
        scaler.Scale(src.data(), 0, 0, 1000, 2, 4000, (BYTE*)out, 0, 0, 2, 1, 8);
        EXPECT_EQ(0xFF000000u | 0, out[0]);
        EXPECT_EQ(0xFF000000u | (500 & 255) | ((500 >> 8) << 8), out[1]);
    }
}

TEST(ScalerTables, BuiltOncePerPairAndGrownOnlyWhenNeeded)
{
    CBilinearScaler scaler;
    scaler.PrepareColumnTable(100, 50);
    const ScaleStep* first = scaler.GetColumnSteps();
    // Marking an entry shows whether the table was rebuilt.
    const_cast<ScaleStep*>(first)[3].nReserved = 77;
    scaler.PrepareColumnTable(100, 50);
    EXPECT_EQ(77, scaler.GetColumnSteps()[3].nReserved);
    // A shorter table fits the same block; it is rebuilt.
    scaler.PrepareColumnTable(100, 20);
    // The same address shows that the block for 50 entries was reused for 20, and the cleared mark
    // in the next line that its entries were written anew. This needs the longer table to come
    // first.
    EXPECT_EQ(first, scaler.GetColumnSteps());
    EXPECT_EQ(0, scaler.GetColumnSteps()[3].nReserved);
    scaler.Release();
    EXPECT_EQ(NULL, scaler.GetColumnSteps());
    EXPECT_EQ(NULL, scaler.GetRowSteps());
}

TEST(Scaler, SameSizeCopiesAllButTheLastColumnAndRow)
{
    CNoise noise(17);
    const int w = 19, h = 7;
    std::vector<BYTE> src = noise.Bytes(w * h * 4);
    for (int simd : kPixelPaths)
    {
        CSimdScope scope(simd);
        CBilinearScaler scaler;
        std::vector<BYTE> dst(w * h * 4);
        // At equal sizes all fractions are 0 except in the last column and row, so the rest must
        // come out as a plain copy.
        EXPECT_EQ(0, scaler.Scale(src.data(), 0, 0, w, h, w * 4, dst.data(), 0, 0, w, h, w * 4));
        for (int y = 0; y < h - 1; ++y)
        {
            ASSERT_EQ(0, memcmp(&dst[y * w * 4], &src[y * w * 4], (w - 1) * 4)) << y;
            // The last column is 1/128 of its neighbour plus 127/128 of itself: 255 beside 0
            // becomes 32385 >> 7 = 253. The corner pixel, where both directions blend, is in
            // neither of the two loops.
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ((src[(y * w + w - 2) * 4 + c] + src[(y * w + w - 1) * 4 + c] * 127) >> 7,
                    dst[(y * w + w - 1) * 4 + c]);
        }
        for (int x = 0; x < w - 1; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ((src[((h - 2) * w + x) * 4 + c] + src[((h - 1) * w + x) * 4 + c] * 127) >> 7,
                    dst[((h - 1) * w + x) * 4 + c]);
    }
}

// Sizes up and down, single-pixel sources, offsets inside the blocks and both row orders:
// both paths give the reference pixels and write nothing outside the destination area.
TEST(Scaler, BothPathsMatchTheReference)
{
    struct Case { int sw, sh, dw, dh; };
    const Case cases[] = {
        { 2, 2, 5, 3 }, { 1, 1, 7, 5 }, { 1, 5, 4, 4 }, { 5, 1, 3, 8 }, { 17, 13, 17, 13 },
        { 33, 17, 1, 1 }, { 3, 3, 1, 9 }, { 160, 120, 320, 240 }, { 321, 239, 160, 120 },
        { 100, 80, 37, 91 }, { 7, 600, 9, 3 }, { 1000, 3, 3, 2 }, { 64, 48, 640, 480 },
    };
    CNoise noise(23);
    CBilinearScaler shared;   // one scaler for all: its tables follow the sizes
    for (const Case& c : cases)
    {
        for (bool up : { false, true })
        {
            // Offsets differ between source and destination, so a mix-up of the two shifts the
            // picture and fails the comparison.
            const int sx = 3, sy = 2, dx = 1, dy = 4;
            const int sstride = (c.sw + sx + 2) * 4, dstride = (c.dw + dx + 3) * 4;
            const int srows = c.sh + sy + 1, drows = c.dh + dy + 2;
            std::vector<BYTE> src = noise.Bytes((size_t)sstride * srows);
            std::vector<BYTE> start = noise.Bytes((size_t)dstride * drows);
            // Bottom-up: block pointers on the last row, negative strides.
            const BYTE* s = up ? src.data() + (size_t)(srows - 1) * sstride : src.data();
            const int ss = up ? -sstride : sstride;
            // The reference is drawn over a copy of the same noise the scaler starts from.
            // Comparing whole buffers therefore checks the pixels and, at once, that the margins
            // around the area are unchanged.
            std::vector<BYTE> want = start;
            BYTE* w = up ? want.data() + (size_t)(drows - 1) * dstride : want.data();
            const int ds = up ? -dstride : dstride;
            RefScale(s, sx, sy, c.sw, c.sh, ss, w, dx, dy, c.dw, c.dh, ds);
            PathResults r = RunBothPaths(start, [&](std::vector<BYTE>& v) {
                BYTE* d = up ? v.data() + (size_t)(drows - 1) * dstride : v.data();
                shared.Scale(s, sx, sy, c.sw, c.sh, ss, d, dx, dy, c.dw, c.dh, ds);
            });
            ASSERT_EQ(-1, FirstDifference(want, r.plain)) << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh;
            ASSERT_EQ(-1, FirstDifference(want, r.simd)) << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh
                                                         << " up " << up;
        }
    }
}

// Source areas that end (or begin) at an inaccessible page: no read goes past them.
TEST(Scaler, NeverReadsOutsideTheSource)
{
    struct Case { int sw, sh, dw, dh; };
    const Case cases[] = { { 1, 1, 5, 5 }, { 1, 3, 4, 9 }, { 3, 1, 9, 4 }, { 2, 2, 2, 2 },
        { 16, 16, 33, 33 }, { 640, 480, 320, 240 }, { 320, 240, 640, 480 }, { 5, 5, 5, 5 } };
    for (const Case& c : cases)
    {
        // Exactly the bytes of the pixels with no padding, so the fence adjoins the area itself.
        const size_t bytes = (size_t)c.sw * 4 * c.sh;
        for (bool after : { true, false })
        {
            CFencedBlock block(bytes, after);
            // A constant picture stays constant under any weights, as (64 x (128 - f) + 64 x f) >>
            // 7 is 64. The output check is thus independent of the sizes, and a stray read ends
            // the test by an access violation.
            memset(block.Bytes(), 0x40, bytes);
            std::vector<BYTE> out((size_t)c.dw * 4 * c.dh);
            for (int simd : kPixelPaths)
            {
                CSimdScope scope(simd);
                CBilinearScaler scaler;
                // Top-down when the fence is after the block, bottom-up when it is before.
                const BYTE* s = after ? block.Bytes() : block.Bytes() + bytes - c.sw * 4;
                scaler.Scale(s, 0, 0, c.sw, c.sh, after ? c.sw * 4 : -c.sw * 4,
                    out.data(), 0, 0, c.dw, c.dh, c.dw * 4);
                for (BYTE b : out)
                    ASSERT_EQ(0x40, b);
            }
        }
    }
}

TEST(Scaler, EmptyAreasDoNothing)
{
    CBilinearScaler scaler;
    BYTE src[16] = { 1 }, dst[16] = { 9, 9, 9, 9 };
    // The return value is 0 here as it is after a real run, so the untouched destination byte
    // checked at the end is what shows that no scaling took place.
    EXPECT_EQ(0, scaler.Scale(src, 0, 0, 0, 2, 8, dst, 0, 0, 2, 2, 8));
    EXPECT_EQ(0, scaler.Scale(src, 0, 0, 2, 2, 8, dst, 0, 0, 2, -1, 8));
    EXPECT_EQ(0, scaler.Scale(NULL, 0, 0, 2, 2, 8, dst, 0, 0, 2, 2, 8));
    EXPECT_EQ(9, dst[0]);
}

TEST(Scaler, WorkBlockIsAlignedAndReleased)
{
    CBilinearScaler scaler;
    ASSERT_EQ(S_OK, scaler.CreateWorkBlock(10, 5));
    EXPECT_EQ(0u, (uintptr_t)scaler.GetWorkBits() % 32);
    EXPECT_EQ(40, scaler.GetWorkStride());
    EXPECT_EQ(10, scaler.GetWorkWidth());
    EXPECT_EQ(5, scaler.GetWorkHeight());
    // Fills all 5 rows of 40 bytes to show that the whole block can be written.
    memset(scaler.GetWorkBits(), 1, 200);
    EXPECT_EQ(E_INVALIDARG, scaler.CreateWorkBlock(0, 5));
    // A second block is requested without releasing the first, then Init must leave the scaler
    // without one.
    ASSERT_EQ(S_OK, scaler.CreateWorkBlock(3, 3));
    scaler.Init();
    EXPECT_EQ(NULL, scaler.GetWorkBits());
}

// The four depth pairs equal expand / scale / pack done by hand, across size changes and
// with a bottom-up 24-bit source read from its last row.
TEST(ScaleConverter, DepthPairsComposeExpandScaleAndPack)
{
    CNoise noise(31);
    CScaleConverter converter;
    struct Case { int sw, sh, dw, dh; };
    // One converter goes through growing, shrinking and growing again, so a buffer or table left
    // from the previous size would spoil the next picture.
    const Case cases[] = { { 40, 30, 80, 60 }, { 80, 60, 40, 30 }, { 40, 30, 80, 60 }, { 13, 7, 13, 7 } };
    for (const Case& c : cases)
    {
        for (int sb : { 3, 4 })
            for (int db : { 3, 4 })
            {
                const int sstride = (c.sw * sb + 3) & ~3, dstride = (c.dw * db + 3) & ~3;
                std::vector<BYTE> src = noise.Bytes((size_t)sstride * c.sh);
                // Source as a bottom-up bitmap read upwards.
                const BYTE* s = src.data() + (size_t)(c.sh - 1) * sstride;
                // By hand: RGB32 top-down copy of the source, scaled, then packed.
                std::vector<BYTE> s32((size_t)c.sw * 4 * c.sh);
                for (int y = 0; y < c.sh; ++y)
                    for (int x = 0; x < c.sw; ++x)
                    {
                        const BYTE* p = s - (intptr_t)y * sstride + x * sb;
                        BYTE* q = &s32[(y * c.sw + x) * 4];
                        memcpy(q, p, 3);
                        // Expanding 24 bits sets alpha to 255, and blending equal values keeps it
                        // at 255 through the scaling. A 32-bit source keeps its own alpha, which
                        // is scaled like the colours.
                        q[3] = sb == 4 ? p[3] : 255;
                    }
                std::vector<BYTE> d32((size_t)c.dw * 4 * c.dh);
                RefScale(s32.data(), 0, 0, c.sw, c.sh, c.sw * 4, d32.data(), 0, 0, c.dw, c.dh, c.dw * 4);
                std::vector<BYTE> start = noise.Bytes((size_t)dstride * c.dh);
                std::vector<BYTE> want = start;
                // Packing copies the first db bytes of a pixel, so alpha is dropped for 24 bits.
                // The row padding keeps the noise from start and is compared too.
                for (int y = 0; y < c.dh; ++y)
                    for (int x = 0; x < c.dw; ++x)
                        memcpy(&want[y * dstride + x * db], &d32[(y * c.dw + x) * 4], db);
                PathResults r = RunBothPaths(start, [&](std::vector<BYTE>& v) {
                    EXPECT_EQ(S_OK, converter.Convert(s, c.sw, c.sh, sb, -sstride, v.data(), c.dw, c.dh,
                        db, dstride));
                });
                ASSERT_EQ(-1, FirstDifference(want, r.plain)) << sb << "->" << db << " " << c.sw << "->" << c.dw;
                ASSERT_EQ(-1, FirstDifference(want, r.simd)) << sb << "->" << db << " " << c.sw << "->" << c.dw;
            }
    }
    BYTE px[16];
    EXPECT_EQ(E_POINTER, converter.Convert(NULL, 2, 2, 4, 8, px, 2, 2, 4, 8));
    EXPECT_EQ(E_INVALIDARG, converter.Convert(px, 0, 2, 4, 8, px, 2, 2, 4, 8));
    converter.Release();
}

namespace
{
// A regulator that records its calls and copies its source with nearest pixels.
class CFakeRegulator : public IZVFrameRegulator
{
public:
    // The count starts at 1 for the test's own reference. Release does not delete, because the
    // object is a local variable of the test.
    LONG refs = 1;
    int config[10] = { 0 };
    int configures = 0;
    int processes = 0;
    HRESULT processResult = S_OK;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IZVFrameRegulator)
        {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = NULL;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // Process relies on this order: arguments 1 to 3 are source width, height and stride, 6 to 8
    // the same for the destination. The other four are just stored for the test to compare.
    HRESULT STDMETHODCALLTYPE Configure(int a, int b, int c, int d, int e, int f, int g, int h,
        int i, int j) override
    {
        const int v[10] = { a, b, c, d, e, f, g, h, i, j };
        memcpy(config, v, sizeof(v));
        ++configures;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCropMode(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCropMode(int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetScaleMode(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetScaleMode(int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetHorizontalFlip(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetHorizontalFlip(int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetVerticalFlip(int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetVerticalFlip(int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetSourceOffset(int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSourceOffset(int*, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTargetOffset(int, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTargetOffset(int*, int*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Process(const BYTE* src, BYTE* dst) override
    {
        ++processes;
        if (FAILED(processResult))
            return processResult;
        // Uses the sizes of the last Configure call, so that call must come first. Pixels are
        // copied as 4 bytes on both sides; a 24-bit picture has to be expanded before and packed
        // after.
        const int sw = config[1], sh = config[2], ss = config[3], dw = config[6], dh = config[7], ds = config[8];
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x)
                memcpy(dst + (intptr_t)y * ds + x * 4, src + (intptr_t)(y * sh / dh) * ss + (x * sw / dw) * 4, 4);
        return S_OK;
    }
};
}

// The regulator's configure arguments for each depth pair, and the data around it.
TEST(RegulatorConverter, ConfiguresAndFeedsTheRegulator)
{
    CNoise noise(41);
    CFakeRegulator fake;
    {
        // The inner scope destroys the converter before the last check, which expects the count
        // back at 1 after the converter has given up its reference.
        CRegulatorConverter converter(&fake);
        EXPECT_TRUE(converter.HasRegulator());
        EXPECT_EQ(2, fake.refs);
        const int sw = 6, sh = 4, dw = 3, dh = 2;
        for (int sb : { 3, 4 })
            for (int db : { 3, 4 })
            {
                // The extra 4 bytes make the destination stride 16, distinct from the 12 bytes of
                // a tight 32-bit row, so the test can tell which of the two reached the regulator.
                const int sstride = (sw * sb + 3) & ~3, dstride = ((dw * db + 3) & ~3) + 4;
                std::vector<BYTE> src = noise.Bytes((size_t)sstride * sh);
                std::vector<BYTE> dst(dstride * dh, 0xEE);
                // The 32-bit source is passed bottom-up to see its signed stride arrive.
                const BYTE* s = sb == 4 ? src.data() + (sh - 1) * sstride : src.data();
                const int ss = sb == 4 ? -sstride : sstride;
                ASSERT_EQ(S_OK, converter.Convert(s, sw, sh, sb, ss, dst.data(), dw, dh, db, dstride));
                // A 32-bit side passes the caller's stride through, sign included; a 24-bit side
                // goes through a tight 32-bit picture. For the source that means 24 instead of the
                // caller's 20 bytes per row.
                const int want[10] = { 2, sw, sh, sb == 3 ? sw * 4 : ss, 1, 2, dw, dh,
                    db == 3 ? dw * 4 : dstride, 1 };
                for (int i = 0; i < 10; ++i)
                    EXPECT_EQ(want[i], fake.config[i]) << sb << "->" << db << " argument " << i;
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x)
                    {
                        // The fake's nearest-pixel rule again, applied to the caller's own data:
                        // halving 6 x 4 picks columns 0, 2, 4 and rows 0, 2.
                        const BYTE* p = s + (intptr_t)(y * sh / dh) * ss + (x * sw / dw) * sb;
                        const BYTE* q = &dst[y * dstride + x * db];
                        ASSERT_EQ(0, memcmp(p, q, 3)) << sb << "->" << db;
                        if (db == 4)
                        {
                            ASSERT_EQ(sb == 4 ? p[3] : 255, q[3]);
                        }
                    }
            }
        // A failing process leaves the destination as it was.
        fake.processResult = E_FAIL;
        std::vector<BYTE> src(64, 1), dst(64, 0xEE);
        // The destination is 24-bit, so there is a packing step after the regulator; it must not
        // run once Process has failed.
        EXPECT_EQ(E_FAIL, converter.Convert(src.data(), 4, 4, 4, 16, dst.data(), 4, 4, 3, 12));
        for (BYTE b : dst)
            ASSERT_EQ(0xEE, b);
    }
    EXPECT_EQ(1, fake.refs);
}

// Without the class registered the converter holds no regulator and does nothing.
TEST(RegulatorConverter, WithoutTheRegulatorNothingHappens)
{
    CRegulatorConverter converter;
    std::vector<BYTE> src(4 * 4 * 4, 0x20), dst(4 * 4 * 4, 0xEE);
    // The outcome depends on the machine: with the class registered the real object is used, so
    // the test asks for nothing beyond a solid picture.
    if (converter.HasRegulator())
    {
        // A regulator is installed in this prefix: a same-size solid picture stays solid.
        EXPECT_EQ(S_OK, converter.Convert(src.data(), 4, 4, 4, 16, dst.data(), 4, 4, 4, 16));
        for (BYTE b : dst)
            EXPECT_EQ(0x20, b);
        return;
    }
    EXPECT_EQ(E_FAIL, converter.Convert(src.data(), 4, 4, 4, 16, dst.data(), 4, 4, 4, 16));
    for (BYTE b : dst)
        ASSERT_EQ(0xEE, b);
    // An explicit null must behave like a missing class, and with 24 bits on both sides as well.
    CRegulatorConverter none(NULL);
    EXPECT_FALSE(none.HasRegulator());
    EXPECT_EQ(E_FAIL, none.Convert(src.data(), 4, 4, 3, 12, dst.data(), 4, 4, 3, 12));
}
