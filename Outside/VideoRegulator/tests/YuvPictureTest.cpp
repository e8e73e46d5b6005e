// The regulator's one-pass 4:2:2 conversion gives the kit's bytes on every path.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <vector>

#include "Outside/VideoRegulator/YuvPicture.h"

namespace {

struct PathGuard
{
    int previous = SetYuvPicturePath(2);
    ~PathGuard() { SetYuvPicturePath(previous); }
};

std::vector<uint8_t> Noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return v;
}

// The kit's own two-pass conversion: 4:2:2 into RGB32, then into the destination kind.
std::vector<uint8_t> Reference(const CPictureView& src, PixelKind kind, int stride)
{
    std::vector<uint8_t> rgb32(static_cast<size_t>(src.width) * src.height * 4);
    CPictureView mid{rgb32.data(), src.width, src.height, src.width * 4, PIXEL_RGB32};
    EXPECT_TRUE(ConvertToRGB32(src, mid));
    std::vector<uint8_t> out(static_cast<size_t>(stride) * src.height, 0xCD);
    CPictureView dst{out.data(), src.width, src.height, stride, kind};
    EXPECT_TRUE(ConvertFromRGB32(mid, dst));
    return out;
}

}  // namespace

// Every Y, U, V byte triple through every path the CPU has, both source orders, both
// destination kinds; the bytes past each row's pixels are left alone.
TEST(YuvPicture, EveryByteTripleOnEveryPathAsTheKit)
{
    PathGuard guard;
    const int width = 512, height = 128;   // 65536 groups: each (Y, U, V) once as Y0 and once as Y1
    for (PixelKind srcKind : {PIXEL_YUY2, PIXEL_UYVY}) {
        std::vector<uint8_t> in(static_cast<size_t>(width) * 2 * height);
        for (int g = 0; g < width / 2 * height; ++g) {
            uint8_t* p = &in[static_cast<size_t>(g) * 4];
            const uint8_t y0 = static_cast<uint8_t>(g), y1 = static_cast<uint8_t>(255 - g);
            const uint8_t u = static_cast<uint8_t>(g >> 8), v = static_cast<uint8_t>((g >> 8) * 7 + g);
            if (srcKind == PIXEL_YUY2) { p[0] = y0; p[1] = u; p[2] = y1; p[3] = v; }
            else { p[0] = u; p[1] = y0; p[2] = v; p[3] = y1; }
        }
        for (int pass = 0; pass < 256; ++pass) {   // V runs through all values against each (Y, U)
            CPictureView src{in.data(), width, height, width * 2, srcKind};
            if (pass > 0)
                for (int g = 0; g < width / 2 * height; ++g) ++in[static_cast<size_t>(g) * 4 + (srcKind == PIXEL_YUY2 ? 3 : 2)];
            for (PixelKind kind : {PIXEL_RGB24, PIXEL_RGB32}) {
                const int stride = (width * PixelBytes(kind) + 3 + 8) & ~3;
                const std::vector<uint8_t> want = Reference(src, kind, stride);
                for (int path = YuvPicturePath(); path >= 0; --path) {
                    SetYuvPicturePath(path);
                    std::vector<uint8_t> got(want.size(), 0xCD);
                    CPictureView dst{got.data(), width, height, stride, kind};
                    ASSERT_TRUE(ConvertYuvPicture(src, dst));
                    ASSERT_EQ(want, got) << "path " << path << " kind " << kind << " pass " << pass;
                }
                SetYuvPicturePath(2);
            }
        }
    }
}

// Widths around the sixteen-pixel step (odd ones too), a bottom-up destination.
TEST(YuvPicture, WidthsAroundTheStepAndBottomUpRowsAsTheKit)
{
    PathGuard guard;
    for (int width = 1; width <= 50; ++width) {
        const int height = 3;
        const int srcStride = ((width + 1) / 2) * 4 + 4;
        std::vector<uint8_t> in = Noise(static_cast<size_t>(srcStride) * height, static_cast<uint32_t>(width));
        CPictureView src{in.data(), width, height, srcStride, PIXEL_YUY2};
        for (PixelKind kind : {PIXEL_RGB24, PIXEL_RGB32}) {
            const int stride = DibStride(kind, width);
            std::vector<uint8_t> want = Reference(src, kind, stride);
            for (int path = YuvPicturePath(); path >= 0; --path) {
                SetYuvPicturePath(path);
                std::vector<uint8_t> got(want.size(), 0xCD);
                // Written upwards from the last row, read back top row first.
                CPictureView dst{got.data() + static_cast<size_t>(height - 1) * stride, width, height, -stride, kind};
                ASSERT_TRUE(ConvertYuvPicture(src, dst));
                for (int y = 0; y < height; ++y)
                    ASSERT_EQ(0, memcmp(&want[static_cast<size_t>(y) * stride],
                                        &got[static_cast<size_t>(height - 1 - y) * stride], width * PixelBytes(kind)))
                        << "width " << width << " path " << path << " row " << y;
            }
            SetYuvPicturePath(2);
        }
    }
}

TEST(YuvPicture, RefusesOtherKindsAndSizes)
{
    uint8_t in[64] = {}, out[128] = {};
    CPictureView yuy2{in, 4, 2, 8, PIXEL_YUY2};
    EXPECT_FALSE(ConvertYuvPicture(yuy2, CPictureView{out, 4, 3, 16, PIXEL_RGB32}));
    EXPECT_FALSE(ConvertYuvPicture(yuy2, CPictureView{out, 4, 2, 8, PIXEL_YUY2}));
    EXPECT_FALSE(ConvertYuvPicture(CPictureView{in, 4, 2, 16, PIXEL_RGB32}, CPictureView{out, 4, 2, 12, PIXEL_RGB24}));
    EXPECT_FALSE(ConvertYuvPicture(CPictureView{NULL, 4, 2, 8, PIXEL_YUY2}, CPictureView{out, 4, 2, 12, PIXEL_RGB24}));
    EXPECT_TRUE(ConvertYuvPicture(yuy2, CPictureView{out, 4, 2, 12, PIXEL_RGB24}));
}
