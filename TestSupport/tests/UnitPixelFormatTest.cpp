/*
 * Sends the test pattern through the pixel formats and back: Render draws it, PackFrame or the
 * JPEG encoder writes the bytes, DecodeFrame rebuilds a picture and CheckPatternFrame compares it
 * within the format's tolerance. Fixed colour values and the byte order of RGB24 are checked apart
 * from the round trip, because a packer and a decoder with the same mistake would still agree. The
 * encoder's transform is likewise compared with the formula it implements.
 */
#include "TestSupport/Core/JpegEncoder.h"
#include "TestSupport/Core/PixelFormats.h"
#include "TestSupport/Lib/PatternCheck.h"

#include <gtest/gtest.h>
#include <math.h>

using namespace TestPattern;
using TestSupport::CheckPatternFrame;
using TestSupport::DecodeFrame;
using TestSupport::Picture;
using TestSupport::ToleranceFor;

TEST(PixelFormats, Bt601LimitedRangeReferenceValues)
{
    // Limited range puts black at Y 16 and white at 235, and greys have both chroma values at 128.
    struct Case
    {
        Rgb rgb;
        BYTE y, u, v;
    } cases[] = {
        {{255, 255, 255}, 235, 128, 128},
        {{0, 0, 0}, 16, 128, 128},
        {{255, 0, 0}, 82, 90, 240},
        {{0, 255, 0}, 144, 54, 34},
        {{0, 0, 255}, 41, 240, 110},
        {{128, 128, 128}, 126, 128, 128},
    };
    for (const Case& c : cases)
    {
        BYTE y, u, v;
        RgbToYuv(c.rgb.r, c.rgb.g, c.rgb.b, &y, &u, &v);
        EXPECT_EQ(c.y, y) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
        EXPECT_EQ(c.u, u);
        EXPECT_EQ(c.v, v);
        Rgb back = YuvToRgb(y, u, v);
        // Y, U and V are rounded to whole bytes, so the way back may miss by a few levels.
        EXPECT_NEAR(c.rgb.r, back.r, 3);
        EXPECT_NEAR(c.rgb.g, back.g, 3);
        EXPECT_NEAR(c.rgb.b, back.b, 3);
    }
}

// Bottom-up DIB: the first row in memory is the bottom row of the picture, B G R order.
TEST(PixelFormats, Rgb24IsBottomUpBgr)
{
    const int w = 160, h = 120;
    std::vector<Rgb> pic;
    Render(pic, 9, w, h);
    std::vector<BYTE> buf(FormatFrameBytes(PixelFormat::RGB24, w, h));
    // A row of 160 pixels is 480 bytes, already a multiple of 4, so no row padding enters these
    // offsets.
    ASSERT_EQ(buf.size(), PackFrame(PixelFormat::RGB24, pic.data(), w, h, buf.data(), (DWORD)buf.size()));
    const Rgb& bottomLeft = pic[(size_t)(h - 1) * w];
    EXPECT_EQ(bottomLeft.b, buf[0]);
    EXPECT_EQ(bottomLeft.g, buf[1]);
    EXPECT_EQ(bottomLeft.r, buf[2]);
    // The result is the byte count, and 0 stands for a buffer even one byte short.
    EXPECT_EQ(0u, PackFrame(PixelFormat::RGB24, pic.data(), w, h, buf.data(), (DWORD)buf.size() - 1));
}

struct RoundTripCase
{
    PixelFormat format;
    int width, height;
};

std::string CaseName(const ::testing::TestParamInfo<RoundTripCase>& info)
{
    // Test names may hold only letters, digits and underscores, so the parts are joined with _ and
    // x; FormatName gives wide text, hence %ls.
    char buf[64];
    snprintf(buf, sizeof(buf), "%ls_%dx%d", FormatName(info.param.format), info.param.width, info.param.height);
    return buf;
}

class PixelFormatRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// Every uncompressed format gives the pattern back within its tolerance.
TEST_P(PixelFormatRoundTrip, PatternSurvives)
{
    const RoundTripCase& c = GetParam();
    PictureControls pc;
    pc.brightness = -20;
    std::vector<Rgb> pic;
    Render(pic, 321, c.width, c.height, pc);
    std::vector<BYTE> buf(FormatFrameBytes(c.format, c.width, c.height));
    ASSERT_EQ(buf.size(), PackFrame(c.format, pic.data(), c.width, c.height, buf.data(), (DWORD)buf.size()));
    Picture out;
    ASSERT_TRUE(DecodeFrame(c.format, c.width, c.height, buf.data(), (DWORD)buf.size(), &out));
    DWORD frame = 0;
    auto r = CheckPatternFrame(out, pc, ToleranceFor(c.format), &frame);
    EXPECT_TRUE(r.match) << FormatName(c.format) << ": " << r.Describe();
    EXPECT_EQ(321u, frame);
    // A frame missing its last byte must be refused, not decoded as far as it goes.
    EXPECT_FALSE(DecodeFrame(c.format, c.width, c.height, buf.data(), (DWORD)buf.size() - 1, &out));
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatRoundTrip,
                         ::testing::Values(RoundTripCase{PixelFormat::RGB24, 176, 144},
                                           RoundTripCase{PixelFormat::RGB32, 320, 240},
                                           RoundTripCase{PixelFormat::YUY2, 160, 120},
                                           RoundTripCase{PixelFormat::YUY2, 1280, 720},
                                           RoundTripCase{PixelFormat::I420, 352, 288}),
                         CaseName);

TEST(JpegEncoder, TablesAreComplete)
{
    EXPECT_TRUE(CJpegEncoder::SelfCheck());
}

// The fast DCT equals the definition of the 2-D DCT-II used by JPEG.
TEST(JpegEncoder, ForwardDctMatchesDefinition)
{
    float in[64], out[64];
    // Gives a scattered but repeatable block between -128 and 126, within JPEG's centred sample
    // range; i = 7 gives 259 % 255 - 128 = -124.
    for (int i = 0; i < 64; ++i)
        in[i] = (float)(((i * 37) % 255) - 128);
    CJpegEncoder::ForwardDct(in, out);
    const double pi = 3.14159265358979323846;
    for (int u = 0; u < 8; ++u)
    {
        for (int v = 0; v < 8; ++v)
        {
            // x and u run down the rows, y and v along them, matching the index x * 8 + y. The
            // factor 1/sqrt(2) applies to the zero frequencies, so a flat block of value a gives
            // 0.25 * 0.5 * 64a = 8a at out[0].
            double s = 0;
            for (int x = 0; x < 8; ++x)
                for (int y = 0; y < 8; ++y)
                    s += in[x * 8 + y] * cos((2 * x + 1) * u * pi / 16) * cos((2 * y + 1) * v * pi / 16);
            double cu = u ? 1 : 1 / sqrt(2.0), cv = v ? 1 : 1 / sqrt(2.0);
            EXPECT_NEAR(0.25 * cu * cv * s, out[u * 8 + v], 0.05) << u << "," << v;
        }
    }
}

class JpegRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// GDI+'s decoder (an independent one) reads our frames back as the pattern, within JPEG's error.
TEST_P(JpegRoundTrip, GdiplusDecodesThePattern)
{
    const RoundTripCase& c = GetParam();
    std::vector<Rgb> pic;
    Render(pic, 4242, c.width, c.height);
    CJpegEncoder enc;
    std::vector<BYTE> buf(FormatFrameBytes(PixelFormat::MJPG, c.width, c.height));
    DWORD n = enc.Encode(pic.data(), c.width, c.height, buf.data(), (DWORD)buf.size());
    ASSERT_GT(n, 0u);
    EXPECT_LT(n, (DWORD)(c.width * c.height)); // compresses the smooth pattern well
    // A whole JPEG stream opens with the start marker FF D8 and closes with the end marker FF D9,
    // so this also shows that n ends at the last byte of the frame.
    EXPECT_EQ(0xFF, buf[0]);
    EXPECT_EQ(0xD8, buf[1]);
    EXPECT_EQ(0xFF, buf[n - 2]);
    EXPECT_EQ(0xD9, buf[n - 1]);
    Picture out;
    ASSERT_TRUE(DecodeFrame(PixelFormat::MJPG, c.width, c.height, buf.data(), n, &out));
    DWORD frame = 0;
    auto r = CheckPatternFrame(out, PictureControls(), ToleranceFor(PixelFormat::MJPG), &frame);
    EXPECT_TRUE(r.match) << r.Describe();
    EXPECT_EQ(4242u, frame);
    // A buffer that is too small gives nothing rather than a cut frame.
    EXPECT_EQ(0u, enc.Encode(pic.data(), c.width, c.height, buf.data(), n / 2));
}

// 100x75 is a multiple of 8 in neither direction (12 blocks and 4 columns, 9 blocks and 3 rows),
// so the encoder has to handle partial blocks at the right and bottom.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegRoundTrip,
                         ::testing::Values(RoundTripCase{PixelFormat::MJPG, 160, 120},
                                           RoundTripCase{PixelFormat::MJPG, 176, 144},
                                           RoundTripCase{PixelFormat::MJPG, 640, 480},
                                           RoundTripCase{PixelFormat::MJPG, 800, 600},
                                           RoundTripCase{PixelFormat::MJPG, 1280, 720},
                                           RoundTripCase{PixelFormat::MJPG, 100, 75}),
                         CaseName);
