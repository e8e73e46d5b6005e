/*
 * Holds the test picture to its rules: Render must match the per-pixel function, the frame number
 * drawn in the picture must read back, and the orientation must be recoverable. Brightness and the
 * static switch act on the body from BarHeight down, while the bar above still changes with the
 * frame number. The PatternCheck tests then alter a single pixel, the frame or the orientation to
 * show that the comparer notices the difference.
 */
#include "TestSupport/Core/TestPattern.h"
#include "TestSupport/Lib/PatternCheck.h"

#include <gtest/gtest.h>

using namespace TestPattern;
using TestSupport::CheckPatternFrame;
using TestSupport::CompareOptions;
using TestSupport::ExpectedPicture;
using TestSupport::Picture;

namespace
{

struct SizeCase
{
    int width, height;
};

const SizeCase kSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480}, {800, 600}, {1280, 720}};

} // namespace

// The fast renderer and the per-pixel reference agree everywhere, in every orientation.
TEST(TestPattern, RenderEqualsPixelFunction)
{
    // Entry 0 keeps the defaults; the last two combine a flip with level changes, so Render and
    // Pixel must also agree on how these work together.
    PictureControls variants[4];
    variants[1].mirror = true;
    variants[2].flip = true;
    variants[2].brightness = 30;
    variants[3].mirror = variants[3].flip = true;
    variants[3].contrast = 150;
    variants[3].exposureOffset = -40;
    for (const SizeCase& s : {kSizes[0], kSizes[1], kSizes[4]})
    {
        for (const PictureControls& c : variants)
        {
            for (DWORD frame : {0u, 1u, 17u, 300u})
            {
                std::vector<Rgb> pic;
                Render(pic, frame, s.width, s.height, c);
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        ASSERT_EQ(pic[(size_t)y * s.width + x], Pixel(x, y, frame, s.width, s.height, c))
                            << s.width << "x" << s.height << " frame " << frame << " at " << x << "," << y;
            }
        }
    }
}

TEST(TestPattern, FrameNumberReadsBackAtEverySize)
{
    for (const SizeCase& s : kSizes)
    {
        // The values cross the byte boundary at 255 and 256 and end at 65535, the largest 16-bit
        // number.
        for (DWORD frame : {0u, 1u, 2u, 255u, 256u, 4660u, 65535u})
        {
            std::vector<Rgb> pic;
            Render(pic, frame, s.width, s.height);
            // None of the frames above has this value, so a read that reports success without
            // writing its result fails the comparison.
            DWORD read = 12345678;
            ASSERT_TRUE(ReadFrameNumber(pic.data(), s.width, s.height, &read)) << s.width << "x" << s.height;
            EXPECT_EQ(frame, read);
        }
    }
}

// A mirrored or flipped picture does not read as the upright one, and its orientation is found.
TEST(TestPattern, OrientationIsDetectable)
{
    const int w = 320, h = 240;
    for (int m = 0; m < 2; ++m)
    {
        for (int f = 0; f < 2; ++f)
        {
            PictureControls c;
            c.mirror = m != 0;
            c.flip = f != 0;
            std::vector<Rgb> pic;
            Render(pic, 1234, w, h, c);
            // Both start as the opposite of the right answer, so DetectOrientation must write them
            // to pass.
            bool mirror = !c.mirror, flip = !c.flip;
            ASSERT_TRUE(DetectOrientation(pic.data(), w, h, &mirror, &flip));
            EXPECT_EQ(c.mirror, mirror);
            EXPECT_EQ(c.flip, flip);
            DWORD frame = 0;
            // Read as upright, the number is found only in the picture that is neither mirrored
            // nor flipped; the other three must be refused.
            EXPECT_EQ(!c.mirror && !c.flip, ReadFrameNumber(pic.data(), w, h, &frame));
            ASSERT_TRUE(ReadFrameNumber(pic.data(), w, h, &frame, c.mirror, c.flip));
            EXPECT_EQ(1234u, frame);
        }
    }
}

// Left is dark red, right bright red; top of the body has no green, bottom full green.
TEST(TestPattern, SidesDiffer)
{
    const int w = 640, h = 480;
    int mid = h / 2 + 40;
    // Away from the moving box (frame 0: the box is at the left; use a row below it).
    int lowRow = h - 2;
    // Red rises from left to right and green from the first body row to the last. The limits leave
    // some slack, since 0 to 7 and 248 to 255 pass.
    EXPECT_LT(Pixel(0, lowRow, 0, w, h).r, 8);
    EXPECT_GT(Pixel(w - 1, lowRow, 0, w, h).r, 247);
    EXPECT_LT(Pixel(w / 2, BarHeight(h), 0, w, h).g, 8);
    EXPECT_GT(Pixel(w / 2, h - 1, 0, w, h).g, 247);
    (void)mid;
}

TEST(TestPattern, BodyMovesUnlessStatic)
{
    const int w = 320, h = 240;
    std::vector<Rgb> a, b;
    Render(a, 10, w, h);
    Render(b, 11, w, h);
    int bar = BarHeight(h);
    // The body comparisons start bar * w pixels in, because the bar differs between frames 10 and
    // 11 even when the body stands still.
    EXPECT_FALSE(std::equal(a.begin() + (size_t)bar * w, a.end(), b.begin() + (size_t)bar * w));

    PictureControls still;
    still.staticBody = true;
    Render(a, 10, w, h, still);
    Render(b, 11, w, h, still);
    EXPECT_TRUE(std::equal(a.begin() + (size_t)bar * w, a.end(), b.begin() + (size_t)bar * w));
    EXPECT_FALSE(std::equal(a.begin(), a.begin() + (size_t)bar * w, b.begin()));
}

// Brightness moves every body channel by its value (clamped); the bar ignores it.
TEST(TestPattern, ControlsChangeTheBodyOnly)
{
    const int w = 320, h = 240;
    PictureControls bright;
    bright.brightness = 40;
    int bar = BarHeight(h);
    for (int y = 0; y < h; y += 7)
    {
        for (int x = 0; x < w; x += 5)
        {
            Rgb p = Pixel(x, y, 3, w, h);
            Rgb q = Pixel(x, y, 3, w, h, bright);
            if (y < bar)
            {
                EXPECT_EQ(p, q);
                continue;
            }
            // The sum is formed as int before the clamp, so 240 + 40 = 280 is expected as 255 and
            // does not wrap to 24.
            EXPECT_EQ(std::min(255, p.r + 40), q.r);
            EXPECT_EQ(std::min(255, p.g + 40), q.g);
            EXPECT_EQ(std::min(255, p.b + 40), q.b);
        }
    }
}

// The sharp edges of the pattern lie on even columns and on 8-row bands, so chroma pairs and
// JPEG blocks never straddle one.
TEST(TestPattern, SharpEdgesOnTheGrid)
{
    for (const SizeCase& s : kSizes)
    {
        EXPECT_EQ(0, CellWidth(s.width) % 16) << s.width;
        EXPECT_EQ(0, CellHeight(s.height) % 8) << s.height;
        for (DWORD frame : {0u, 5u, 9u})
        {
            std::vector<Rgb> pic;
            Render(pic, frame, s.width, s.height);
            for (int y = 0; y < s.height; ++y)
            {
                // Odd x gives the pairs (0,1), (2,3) and so on, the pixels that share one chroma
                // sample. The allowance of 8 lets a smooth gradient pass but not a sharp step.
                for (int x = 1; x < s.width; x += 2)
                {
                    const Rgb& a = pic[(size_t)y * s.width + x - 1];
                    const Rgb& b = pic[(size_t)y * s.width + x];
                    int d = std::max({abs(a.r - b.r), abs(a.g - b.g), abs(a.b - b.b)});
                    ASSERT_LE(d, 8) << "edge inside a pixel pair at " << x << "," << y << " of " << s.width << "x"
                                    << s.height;
                }
            }
        }
    }
}

TEST(PatternCheck, ExactPictureMatchesAndReportsFirstMismatch)
{
    Picture pic = ExpectedPicture(77, 320, 240);
    DWORD frame = 0;
    auto r = CheckPatternFrame(pic, PictureControls(), CompareOptions(), &frame);
    EXPECT_TRUE(r.match) << r.Describe();
    EXPECT_EQ(77u, frame);

    // Flipping bit 6 moves green by exactly 64 up or down whatever its value, so maxError is known
    // beforehand.
    pic.At(100, 200).g ^= 0x40;
    r = CheckPatternFrame(pic, PictureControls(), CompareOptions());
    EXPECT_FALSE(r.match);
    EXPECT_EQ(1, r.mismatches);
    EXPECT_EQ(100, r.firstX);
    EXPECT_EQ(200, r.firstY);
    EXPECT_EQ(0x40, r.maxError);
}

TEST(PatternCheck, WrongFrameOrOrientationFails)
{
    Picture pic = ExpectedPicture(40, 320, 240);
    Picture other = ExpectedPicture(41, 320, 240);
    EXPECT_FALSE(TestSupport::ComparePictures(pic, other, CompareOptions()).match);

    PictureControls mirrored;
    mirrored.mirror = true;
    Picture m = ExpectedPicture(40, 320, 240, mirrored);
    // The same picture fails or passes by the controls it is checked against, so a caller has to
    // pass the ones it was drawn with.
    EXPECT_FALSE(CheckPatternFrame(m, PictureControls(), CompareOptions()).match);
    EXPECT_TRUE(CheckPatternFrame(m, mirrored, CompareOptions()).match);
}
