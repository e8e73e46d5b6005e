// The DV frame layout: the shuffled macroblocks tile the picture exactly once.
#include <gtest/gtest.h>

#include "TestSupport/Doubles/DvEncoder/DvFrame.h"

namespace {

// The parameter is true for 625/50, with 12 sequences, and false for 525/60, with 10.
class DvShuffle : public ::testing::TestWithParam<bool> {};

TEST_P(DvShuffle, MacroblocksCoverThePictureOnce)
{
    CDvFrameBuilder b(GetParam());
    const int w = b.Width(), h = b.Height(), seqs = GetParam() ? 12 : 10;
    // Counts how often each pixel is covered. For 625/50, 12 * 27 * 5 = 1620 macroblocks of 256
    // pixels make 414720, exactly 720 * 576, so one overlap also means a gap elsewhere.
    std::vector<int> cover(static_cast<size_t>(w) * h, 0);
    for (int s = 0; s < seqs; ++s)
        for (int seg = 0; seg < 27; ++seg)
            for (int m = 0; m < 5; ++m) {
                int x, y;
                bool square;
                b.MacroblockOrigin(s, seg, m, &x, &y, &square);
                // Both shapes hold 256 pixels, 16x16 or 32x8.
                const int mw = square ? 16 : 32, mh = square ? 16 : 8;
                // The bounds are asserted first because the loops below write to cover at these
                // positions.
                ASSERT_GE(x, 0);
                ASSERT_GE(y, 0);
                ASSERT_LE(x + mw, w);
                ASSERT_LE(y + mh, h);
                for (int yy = y; yy < y + mh; ++yy)
                    for (int xx = x; xx < x + mw; ++xx) cover[static_cast<size_t>(yy) * w + xx]++;
            }
    for (int c : cover) ASSERT_EQ(1, c);
}

INSTANTIATE_TEST_SUITE_P(Systems, DvShuffle, ::testing::Values(false, true));

TEST(DvFrame, HeaderAndBlockIds)
{
    CDvFrameBuilder pal(true);
    // Grey 0x82 is 130, and 16 + 130 * 219 / 255 is about 128.
    std::vector<uint32_t> rgb(64 * 48, 0xFF828282u);   // studio-range Y 128
    CPictureView v{reinterpret_cast<uint8_t*>(rgb.data()), 64, 48, 256, PIXEL_RGB32};
    std::vector<uint8_t> f(pal.FrameBytes());
    ASSERT_TRUE(pal.Build(v, f.data(), 30));
    EXPECT_EQ(0x1F, f[0]);
    EXPECT_EQ(0x07, f[1]);
    EXPECT_EQ(0xBF, f[3]);   // 625/50
    EXPECT_EQ(0x13, f[80 + 6]);   // time code pack: frame 30 at 25 fps = 00:00:01:05
    EXPECT_EQ(0x05, f[80 + 7]);
    EXPECT_EQ(0x01, f[80 + 8]);
    // Sequence 11, video block 134: section type 4.
    const uint8_t* last = &f[(11 * 150 + 149) * 80];
    // The block starts at byte 143920, the last 80 of 144000. The top three bits of 0x9F are 4,
    // and the high half of 0xB7 below is sequence 11.
    EXPECT_EQ(0x9F, last[0]);
    EXPECT_EQ(0xB7, last[1]);
    EXPECT_EQ(134, last[2]);
    // Mid grey: every DC is 0 (the decoder shows 128 + dc / 2).
    EXPECT_EQ(0x00, last[4]);
    // The top bit ends the nine-bit DC, the next three are mode and class, and 0110 marks the end
    // of the block.
    EXPECT_EQ(0x06, last[5]);
}

}  // namespace
