// The RGB32 frame buffer: where its block comes from, its failures and the four source
// formats with and without flip.
#include <gtest/gtest.h>

#include "Veilcast/FrameBuffer.h"
#include "Veilcast/tests/PixelTestSupport.h"

// Puts CFrameBuffer through allocation, refusal and conversion using its public calls. Create
// picks one of two kinds of memory block and sets the size, stride and RGB32 format that the
// getters report, Free returns the object to empty, and CopyFrom turns source pixels into RGB32
// inside a block that Create has already sized. A failed Create leaves no block behind, while a
// refused CopyFrom leaves the existing pixels as they were. The conversion test runs the same
// checks under each entry of kPixelPaths, with random or patterned sources.
TEST(FrameBuffer, SmallFramesOnTheHeapLargeOnesInAlignedVirtualMemory)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // The sizes below are chosen around a page of 4,096 bytes, so another page size would make
    // their expected kinds meaningless.
    ASSERT_EQ(4096u, info.dwPageSize);
    struct Case { int w, h, kind; };
    // The limit compares the number of pixels, not bytes, with the page size: 60 x 60 is 3,600 and
    // stays kind 0 although its block takes 14,400 bytes.
    const Case cases[] = {
        { 60, 60, 0 },      // 3,600 pixels, below the page size
        { 4095, 1, 0 },
        { 64, 64, 1 },      // 4,096 pixels: not below
        { 320, 240, 1 },
        { 1280, 720, 1 },
    };
    for (const Case& c : cases)
    {
        CFrameBuffer fb;
        EXPECT_EQ(FALSE, fb.IsAllocated());
        ASSERT_EQ(S_OK, fb.Create(c.w, c.h));
        EXPECT_TRUE(fb.IsAllocated());
        EXPECT_EQ(c.kind, fb.GetAllocKind()) << c.w << "x" << c.h;
        EXPECT_EQ(c.w, fb.GetWidth());
        EXPECT_EQ(c.h, fb.GetHeight());
        EXPECT_EQ(c.w * 4, fb.GetStride());
        EXPECT_EQ(E_FRAME_RGB32, fb.GetFormat());
        if (c.kind == 1)
        {
            EXPECT_EQ(0u, (uintptr_t)fb.GetBits() % 32);
            MEMORY_BASIC_INFORMATION mbi;
            ASSERT_NE(0u, VirtualQuery(fb.GetBits(), &mbi, sizeof(mbi)));
            EXPECT_EQ((DWORD)MEM_COMMIT, mbi.State);
        }
        // The whole block is writable.
        memset(fb.GetBits(), 0x33, (size_t)c.w * c.h * 4);
        // Free answers 0 when it released a block and 1 when there was none, so a second call does
        // no harm.
        EXPECT_EQ(0, fb.Free());
        EXPECT_EQ(1, fb.Free());
        EXPECT_EQ(NULL, fb.GetBits());
        EXPECT_EQ(0, fb.GetWidth());
    }
}

TEST(FrameBuffer, FailedCreateLeavesItEmpty)
{
    CFrameBuffer fb;
    ASSERT_EQ(S_OK, fb.Create(8, 8));
    // The 8 x 8 block is given up even though the new size is refused.
    EXPECT_EQ(E_INVALIDARG, fb.Create(-1, 8));
    EXPECT_FALSE(fb.IsAllocated());
    EXPECT_EQ(0, fb.GetWidth());
    // 40,000 x 40,000 x 4 bytes does not fit a 32-bit size.
    EXPECT_EQ(E_OUTOFMEMORY, fb.Create(40000, 40000));
    EXPECT_FALSE(fb.IsAllocated());
    EXPECT_EQ(0, fb.GetStride());
    EXPECT_EQ(NULL, fb.GetBits());
    EXPECT_EQ(1, fb.Free());
}

TEST(FrameBuffer, CopyFromRefusalsChangeNothing)
{
    CFrameBuffer fb;
    ASSERT_EQ(S_OK, fb.Create(4, 2));
    // 4 x 2 pixels of 4 bytes are the 32 bytes that the last loop checks again.
    memset(fb.GetBits(), 0x77, 32);
    BYTE src[64] = { 0 };
    EXPECT_EQ(E_POINTER, fb.CopyFrom(NULL, 4, 2, 16, E_FRAME_RGB32, FALSE));
    EXPECT_EQ(E_INVALIDARG, fb.CopyFrom(src, 4, 3, 16, E_FRAME_RGB32, FALSE));
    EXPECT_EQ(E_INVALIDARG, fb.CopyFrom(src, 2, 2, 16, E_FRAME_RGB24, FALSE));
    EXPECT_EQ(E_FAIL, fb.CopyFrom(src, 4, 2, 16, (FrameFormat)5, FALSE));
    EXPECT_EQ(E_FAIL, fb.CopyFrom(src, 4, 2, 16, (FrameFormat)0, TRUE));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(0x77, fb.GetBits()[i]);
}

TEST(FrameBuffer, CopyFromEachFormatWithAndWithoutFlip)
{
    CNoise noise(9);
    const int w = 37, h = 5;   // odd width: YUY2 rows hold 19 groups
    for (int simd : kPixelPaths)
    {
        CSimdScope scope(simd);
        CFrameBuffer fb;
        ASSERT_EQ(S_OK, fb.Create(w, h));
        for (BOOL flip : { FALSE, TRUE })
        {
            // Maps a source row to where it must land: with flip and h = 5, source row 0 is
            // expected in row 4.
            auto row = [&](int y) { return fb.GetBits() + (flip ? h - 1 - y : y) * fb.GetStride(); };
            // RGB32, rows copied as they are.
            std::vector<BYTE> rgb32 = noise.Bytes(w * 4 * h);
            ASSERT_EQ(S_OK, fb.CopyFrom(rgb32.data(), w, h, w * 4, E_FRAME_RGB32, flip));
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(0, memcmp(row(y), &rgb32[y * w * 4], w * 4));
            // RGB24 read bottom-up (last row, minus the stride): alpha 255.
            const int s24 = (w * 3 + 3) & ~3;
            std::vector<BYTE> rgb24 = noise.Bytes(s24 * h);
            // The pointer starts at the last row in memory and the stride steps backwards, so
            // source row y lies at h - 1 - y.
            ASSERT_EQ(S_OK, fb.CopyFrom(&rgb24[(h - 1) * s24], w, h, -s24, E_FRAME_RGB24, flip));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    ASSERT_EQ(0, memcmp(row(y) + x * 4, &rgb24[(h - 1 - y) * s24 + x * 3], 3));
                    ASSERT_EQ(255, row(y)[x * 4 + 3]);
                }
            // YUY2: black and white groups.
            std::vector<BYTE> yuy2;
            for (int i = 0; i < 19 * h; ++i)
                yuy2.insert(yuy2.end(), { 16, 128, 235, 128 });
            ASSERT_EQ(S_OK, fb.CopyFrom(yuy2.data(), w, h, 19 * 4, E_FRAME_YUY2, flip));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Luma 16 gives black and 235 white, with neutral chroma 128. Pixel 36 is the
                    // first of group 18, so it is black, and that group's second pixel has no
                    // place in the row.
                    const BYTE v = (x & 1) ? 255 : 0;
                    const BYTE want[4] = { v, v, v, 255 };
                    ASSERT_EQ(0, memcmp(row(y) + x * 4, want, 4)) << x;
                }
            // AYUV keeps its alpha.
            std::vector<BYTE> ayuv;
            for (int i = 0; i < w * h; ++i)
                ayuv.insert(ayuv.end(), { 128, 128, 235, (BYTE)i });
            ASSERT_EQ(S_OK, fb.CopyFrom(ayuv.data(), w, h, w * 4, E_FRAME_AYUV, flip));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // 37 x 5 is 185 pixels, so the alpha counter fits a byte without wrapping.
                    const BYTE want[4] = { 255, 255, 255, (BYTE)(y * w + x) };
                    ASSERT_EQ(0, memcmp(row(y) + x * 4, want, 4));
                }
        }
    }
}
