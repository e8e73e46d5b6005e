// The picture, codec and container pieces of the stand-ins, without a graph.
#include <gtest/gtest.h>

#include <math.h>

#include "Outside/MediaKit/BitWriter.h"
#include "Outside/MediaKit/MpegAudioEncoder.h"
#include "Outside/MediaKit/MpegPsWriter.h"
#include "Outside/MediaKit/MpegVideoEncoder.h"
#include "Outside/MediaKit/PixelFormats.h"

namespace {

TEST(BitWriter, WritesMsbFirstAndExpGolomb)
{
    std::vector<uint8_t> out;
    CBitWriter bw(&out);
    bw.Put(0x5, 3);     // 101
    bw.PutUE(0);        // 1
    // Exp-Golomb codes value + 1 in binary after one zero fewer than it has bits: 4 + 1 is 101,
    // giving 00101.
    bw.PutUE(4);        // 00101
    bw.AlignZero();     // 101 1 0010 1 -> 10110010 1(0000000)
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(0xB2, out[0]);
    EXPECT_EQ(0x80, out[1]);
    bw.PutStartCode(0xB3);
    EXPECT_EQ((std::vector<uint8_t>{0xB2, 0x80, 0, 0, 1, 0xB3}), out);
    // The full 32-bit width is an edge case for shifts and masks. The low byte of the word must
    // come out last.
    bw.Put(0xDEADBEEF, 32);
    EXPECT_EQ(0xEF, out.back());
}

TEST(PixelFormats, StudioRangeYuy2AndLosslessRgb)
{
    // Byte order is Y0 U Y1 V, so the pixels are black, white, white, black. For Y 235 the sum is
    // 219 * 298 + 128 = 65390, and 65390 >> 8 is 255.
    uint8_t yuy2[8] = {16, 128, 235, 128, 235, 128, 16, 128};
    uint8_t rgb[16] = {};
    CPictureView s{yuy2, 4, 1, 8, PIXEL_YUY2}, d{rgb, 4, 1, 16, PIXEL_RGB32};
    ASSERT_TRUE(ConvertToRGB32(s, d));
    EXPECT_EQ(0, rgb[0]);
    EXPECT_EQ(255, rgb[4]);
    EXPECT_EQ(255, rgb[8 + 2]);
    EXPECT_EQ(0, rgb[12 + 1]);

    std::vector<uint8_t> src(6 * 5 * 3), back(6 * 5 * 3), mid(6 * 5 * 4);
    // 37 is odd, so the 90 values stay distinct modulo 256 and a swapped channel or misplaced row
    // shows up. The 18-byte stride also proves that views need no padding to 4 bytes.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 37);
    CPictureView a{src.data(), 6, 5, 18, PIXEL_RGB24}, m{mid.data(), 6, 5, 24, PIXEL_RGB32}, b{back.data(), 6, 5, 18, PIXEL_RGB24};
    ASSERT_TRUE(ConvertToRGB32(a, m));
    ASSERT_TRUE(ConvertFromRGB32(m, b));
    EXPECT_EQ(src, back);
    CPictureView wrong{back.data(), 5, 5, 18, PIXEL_RGB24};
    EXPECT_FALSE(ConvertFromRGB32(m, wrong));
}

TEST(PixelFormats, ScalingKeepsFlatColourAndBottomUpViewsFlip)
{
    // The uneven ratios 10 to 37 and 10 to 23 give many different blend weights. Blending equal
    // pixels must still return exactly the same value, top byte included, so rounding must not
    // lose a step.
    std::vector<uint32_t> src(10 * 10, 0xFF336699u), dst(37 * 23, 0);
    CPictureView s{reinterpret_cast<uint8_t*>(src.data()), 10, 10, 40, PIXEL_RGB32};
    CPictureView d{reinterpret_cast<uint8_t*>(dst.data()), 37, 23, 37 * 4, PIXEL_RGB32};
    ScaleRGB32(s, d);
    for (uint32_t v : dst) ASSERT_EQ(0xFF336699u, v);

    BITMAPINFOHEADER bih = {sizeof(bih), 2, 2, 1, 24, BI_RGB};
    uint8_t bits[16] = {};
    CPictureView v = ViewOfBitmap(bits, bih);
    EXPECT_EQ(bits + 8, v.top);   // rows padded to 8 bytes; the top row is the last one
    EXPECT_EQ(-8, v.stride);
    bih.biHeight = -2;
    EXPECT_EQ(bits, ViewOfBitmap(bits, bih).top);
}

TEST(MpegVideoEncoder, RefusesWhatTheStreamCannotCarryAndSteersTheRate)
{
    CMpegVideoEncoder e;
    // Refused in turn: a picture that is too small, one that is too wide, a zero frame rate, a
    // negative bitrate and an unknown standard.
    EXPECT_FALSE(e.Open(MpegVideoSettings{MPEG_VIDEO_MPEG1, 8, 8, 25, 0, 50}));
    EXPECT_FALSE(e.Open(MpegVideoSettings{MPEG_VIDEO_MPEG1, 5000, 100, 25, 0, 50}));
    EXPECT_FALSE(e.Open(MpegVideoSettings{MPEG_VIDEO_MPEG2, 320, 240, 0, 0, 50}));
    EXPECT_FALSE(e.Open(MpegVideoSettings{MPEG_VIDEO_MPEG2, 320, 240, 25, -1, 50}));
    EXPECT_FALSE(e.Open(MpegVideoSettings{static_cast<MpegVideoStandard>(3), 320, 240, 25, 0, 50}));
    ASSERT_TRUE(e.Open(MpegVideoSettings{MPEG_VIDEO_MPEG1, 320, 240, 29.97, 2000000, 50}));
    // Code 4 of the MPEG frame rate table is 30000/1001, the nearest entry to 29.97.
    EXPECT_EQ(4, e.FrameRateCode());
    std::vector<uint8_t> rgb(320 * 240 * 4);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
    CPictureView v{rgb.data(), 320, 240, 320 * 4, PIXEL_RGB32};
    // Only the size of the last frame is judged, which gives the rate control eleven frames to
    // settle.
    size_t last = 0;
    for (int f = 0; f < 12; ++f) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(e.Encode(v, &out));
        last = out.size();
    }
    // The target is about 8342 bytes a frame, so the last one must lie between about 4171 and
    // 13347 bytes.
    const double target = 2000000 / 29.97 / 8;
    EXPECT_GT(last, target * 0.5);
    EXPECT_LT(last, target * 1.6);
}

// A layer II frame holds 1152 samples, hence 144 * bitrate / rate bytes, rounded down: 144 *
// 128000 / 44100 gives 417. Refused cases carry 0, which is not compared.
struct AudioCase { int rate, channels, bitrate; bool ok; int frameBytes; };
class MpegAudioSupport : public ::testing::TestWithParam<AudioCase> {};
TEST_P(MpegAudioSupport, Table)
{
    const AudioCase c = GetParam();
    CMpegAudioEncoder e;
    EXPECT_EQ(c.ok, e.Open(c.rate, c.channels, c.bitrate));
    if (c.ok) {
        EXPECT_EQ(c.frameBytes, e.FrameBytes());
    }
}
INSTANTIATE_TEST_SUITE_P(Rates, MpegAudioSupport,
                         ::testing::Values(AudioCase{48000, 2, 192000, true, 576}, AudioCase{44100, 2, 128000, true, 417},
                                           AudioCase{32000, 1, 64000, true, 288}, AudioCase{48000, 2, 64000, false, 0},
                                           AudioCase{22050, 2, 128000, false, 0}, AudioCase{48000, 3, 192000, false, 0},
                                           AudioCase{48000, 1, 224000, false, 0}, AudioCase{48000, 2, 200000, false, 0}));

TEST(MpegAudioEncoder, PadsFortyFourKiloHertzToTheMeanRate)
{
    CMpegAudioEncoder e;
    ASSERT_TRUE(e.Open(44100, 2, 128000));
    // One second of interleaved stereo: 88200 values, passed to Encode as 44100 samples per
    // channel.
    std::vector<int16_t> pcm(44100 * 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * sin(i * 0.05));
    std::vector<uint8_t> out;
    e.Encode(pcm.data(), 44100, &out);
    // 44100 / 1152 is about 38 frames. Without padding the mean would be 417 and miss the
    // tolerance below by far, while a single byte over 38 frames moves it by only 0.026.
    ASSERT_GT(e.FramesWritten(), 30);
    // Frames of 417 and 418 bytes average 144 x 128000 / 44100 = 417.96.
    EXPECT_NEAR(417.959, static_cast<double>(out.size()) / e.FramesWritten(), 0.05);
    EXPECT_EQ(0xFF, out[0]);
    EXPECT_EQ(0xFD, out[1]);   // MPEG-1, layer II, no CRC
}

// Walks the packs of a program stream: each at most 2048 bytes, clocks never going back.
void CheckPacks(const std::vector<uint8_t>& s, bool mpeg2)
{
    // p is the start of the current pack and q walks the packets inside it. A failing ASSERT
    // leaves only this helper, not the test that called it.
    size_t p = 0;
    int packs = 0;
    int64_t lastScr = -1;
    while (p + 4 <= s.size() && s[p + 3] == 0xBA) {
        ASSERT_EQ(0, s[p]);
        ASSERT_EQ(0, s[p + 1]);
        ASSERT_EQ(1, s[p + 2]);
        int64_t scr;
        size_t q;
        if (mpeg2) {
            ASSERT_EQ(0x40, s[p + 4] & 0xC0);
            // The 33 clock bits are split by marker bits, which the masks skip: bits 32-30 and
            // 29-28 come from the first byte, then 27-20, 19-15, 14-13, 12-5 and 4-0.
            scr = (static_cast<int64_t>(s[p + 4] & 0x38) << 27) | (static_cast<int64_t>(s[p + 4] & 3) << 28) |
                  (static_cast<int64_t>(s[p + 5]) << 20) | (static_cast<int64_t>(s[p + 6] & 0xF8) << 12) |
                  (static_cast<int64_t>(s[p + 6] & 3) << 13) | (static_cast<int64_t>(s[p + 7]) << 5) | (s[p + 8] >> 3);
            // 14 bytes is an MPEG-2 pack header without stuffing; the MPEG-1 header below has 12.
            q = p + 14;
        } else {
            ASSERT_EQ(0x20, s[p + 4] & 0xF0);
            // The MPEG-1 layout splits the same clock into bits 32-30, 29-22, 21-15, 14-7 and 6-0.
            scr = (static_cast<int64_t>(s[p + 4] & 0x0E) << 29) | (static_cast<int64_t>(s[p + 5]) << 22) |
                  (static_cast<int64_t>(s[p + 6] >> 1) << 15) | (static_cast<int64_t>(s[p + 7]) << 7) | (s[p + 8] >> 1);
            q = p + 12;
        }
        EXPECT_GE(scr, lastScr);
        lastScr = scr;
        // System headers, maps and PES packets up to the next pack or the end code.
        while (q + 6 <= s.size() && s[q + 3] != 0xBA && s[q + 3] != 0xB9) {
            ASSERT_EQ(1, s[q + 2]);
            // The length field counts the bytes after itself, so 6 is added for the start code and
            // the field.
            q += 6 + ((s[q + 4] << 8) | s[q + 5]);
        }
        EXPECT_LE(q - p, 2048u);
        p = q;
        ++packs;
    }
    // The loop also ends at once on data that does not start with a pack, so a minimum count is
    // needed. After the last pack only the 4-byte end code may remain.
    EXPECT_GT(packs, 2);
    ASSERT_EQ(p + 4, s.size());
    EXPECT_EQ(0xB9, s[p + 3]);
}

TEST(MpegPsWriter, PacksFitAndClocksRise)
{
    for (bool mpeg2 : {false, true}) {
        CMpegPsWriter w(mpeg2);
        int v = w.AddStream(mpeg2 ? MPEG_PS_VIDEO_MPEG2 : MPEG_PS_VIDEO_MPEG1, 4000000);
        MpegLpcmFormat lpcm{48000, 2};
        int a = w.AddStream(MPEG_PS_AUDIO_LPCM, 1536000, &lpcm);
        // A 10000-byte frame cannot fit in one 2048-byte pack and must be split. The 3200 audio
        // bytes are 800 stereo samples, or 1500 ticks of 90 kHz.
        std::vector<uint8_t> out, frame(10000, 0x55), audio(3200, 0x11);
        // Video advances 3003 ticks a turn and audio 1500, so audio stamps fall behind video
        // stamps already written. The pack clocks must rise all the same.
        for (int i = 0; i < 5; ++i) {
            w.Write(v, frame.data(), frame.size(), 45000 + i * 3003, CMpegPsWriter::NO_TIME, &out);
            w.Write(a, audio.data(), audio.size(), 45000 + i * 1500, CMpegPsWriter::NO_TIME, &out);
        }
        w.Finish(&out);
        CheckPacks(out, mpeg2);
    }
}

}  // namespace
