// RecordProfile: the layout contract, the copy rules and the checks of absurd values.
#include <gtest/gtest.h>

#include <string.h>

#include "Tapewell/Profile/ProfileRules.h"
#include "Tapewell/RecordProfile.h"

namespace
{

// Fills every byte with one pattern, so that after a copy each byte shows whether it came from the
// source or was left alone in the receiver.
RecordProfile Filled(BYTE value)
{
    RecordProfile p;
    memset(&p, value, sizeof(p));
    p.wszOutputFileName[0] = L'a';
    // The terminator sits in the last of the 260 characters, so the path is a valid string that
    // fills its whole array.
    p.wszOutputFileName[259] = 0;
    return p;
}

} // namespace

TEST(RecordProfileLayout, FieldsSitAtTheirOffsets)
{
    RecordProfile p;
    memset(&p, 0, sizeof(p));
    const BYTE* b = reinterpret_cast<const BYTE*>(&p);
    p.VideoType = 0x11223344;
    // Integers are little-endian here, so the byte at a field's offset is its lowest one:
    // 0x11223344 shows 0x44.
    EXPECT_EQ(0x44, b[520]);
    p.nOutputHeight = 0x55;
    EXPECT_EQ(0x55, b[532]);
    // The settings of the different chains overlay one another from offset 536 on. Each field is
    // checked right after it is written, as a later write may change the same bytes.
    p.dwVBitrate = 0x66;
    EXPECT_EQ(0x66, b[536]);
    p.szCustomProfilePath[0] = L'x';
    EXPECT_EQ('x', b[560]);
    p.nABitsPerSample = 0x77;
    EXPECT_EQ(0x77, b[864]);
    p.bDVInfoPresent = 1;
    EXPECT_EQ(1, b[548]);
    p.DVInfo.dwDVAAuxSrc = 0x88;
    EXPECT_EQ(0x88, b[552]);
    EXPECT_EQ(1080u, sizeof(RecordProfile));
}

TEST(RecordProfileCopy, AviCopiesOnlyTheCommonPart)
{
    RecordProfile dst = Filled(0xAA);
    RecordProfile src = Filled(0x55);
    src.VideoType = RP_VIDEO_AVI;
    CopyRecordProfile(&dst, &src, NULL, NULL);
    // The common part is the path, 260 characters of 2 bytes or 520 bytes, and the 16 bytes that
    // follow it.
    EXPECT_EQ(0, memcmp(&dst, &src, 536));
    for (size_t i = 536; i < sizeof(dst); i++)
        ASSERT_EQ(0xAA, reinterpret_cast<const BYTE*>(&dst)[i]) << "byte " << i;
}

TEST(RecordProfileCopy, DvWithoutInformationKeepsTheReceiversDvInfo)
{
    RecordProfile dst = Filled(0xAA);
    RecordProfile src = Filled(0x55);
    src.VideoType = RP_VIDEO_DVAVI;
    src.nVideoFormat = 2000;
    src.nDVFormat = 2007;
    src.nResolution = 2012;
    // The flag itself is copied, but the DV information is only taken over when the flag is set.
    // The receiver's 0xAA bytes must therefore survive this first copy.
    src.bDVInfoPresent = 0;
    CopyRecordProfile(&dst, &src, NULL, NULL);
    EXPECT_EQ(2000, dst.nVideoFormat);
    EXPECT_EQ(2012, dst.nResolution);
    EXPECT_EQ(0, dst.bDVInfoPresent);
    EXPECT_EQ(0xAAAAAAAAu, dst.DVInfo.dwDVAAuxSrc);

    src.bDVInfoPresent = 1;
    src.DVInfo.dwDVAAuxSrc = 7;
    // Copies into the same receiver again, now with the flag set, so the information does replace
    // the old bytes.
    CopyRecordProfile(&dst, &src, NULL, NULL);
    EXPECT_EQ(7u, dst.DVInfo.dwDVAAuxSrc);
}

TEST(RecordProfileCopy, AudioOnlyWindowsMediaCarriesItsSettings)
{
    RecordProfile dst = Filled(0xAA);
    RecordProfile src = Filled(0);
    // There is no video type to choose the variant by, so the Windows Media audio type has to
    // select which settings are copied.
    src.VideoType = RP_VIDEO_NONE;
    src.AudioType = RP_AUDIO_WMA;
    src.dwABitrate = 64000;
    src.dwASampleRate = 32000;
    src.dwAChannels = 1;
    lstrcpyW(src.szCustomProfilePath, L"C:\\p.prx");
    CopyRecordProfile(&dst, &src, NULL, NULL);
    EXPECT_EQ(64000u, dst.dwABitrate);
    EXPECT_EQ(32000u, dst.dwASampleRate);
    EXPECT_EQ(1u, dst.dwAChannels);
    EXPECT_STREQ(L"C:\\p.prx", dst.szCustomProfilePath);
}

TEST(RecordProfileCopy, MpegCopiesEveryMpegFieldAndNothingBeyond)
{
    RecordProfile dst = Filled(0xAA);
    RecordProfile src = Filled(0x11);
    src.VideoType = RP_VIDEO_DVD;
    src.fVFrameRate = 29.97f;
    strcpy(src.szVPattern, "IBBP");
    CopyRecordProfile(&dst, &src, NULL, NULL);
    EXPECT_FLOAT_EQ(29.97f, dst.fVFrameRate);
    EXPECT_STREQ("IBBP", dst.szVPattern);
    // The source holds 0x11 bytes and the receiver 0xAA, so a field left out of the copy would
    // differ here.
    EXPECT_EQ(src.nAChannels, dst.nAChannels);
    EXPECT_EQ(src.bAOriginal, dst.bAOriginal);
    const BYTE* b = reinterpret_cast<const BYTE*>(&dst);
    // The MPEG settings end at offset 872, and what lies behind them must keep the receiver's
    // pattern.
    for (size_t i = 872; i < sizeof(dst); i++)
        ASSERT_EQ(0xAA, b[i]) << "byte " << i;
}

TEST(RecordProfileCopy, UnknownVideoTypeKeepsTheVariant)
{
    RecordProfile dst = Filled(0xAA);
    RecordProfile src = Filled(0x55);
    // No chain uses this number. The common part is still copied, including the number itself, but
    // there is no rule for the variant, which stays as it was.
    src.VideoType = 11;
    CopyRecordProfile(&dst, &src, NULL, NULL);
    EXPECT_EQ(11, dst.VideoType);
    EXPECT_EQ(0xAAAAAAAAu, dst.dwVBitrate);
}

namespace
{

struct CheckCase
{
    const char* name;
    // Changes the good profile for one case. The lambdas in the table capture nothing, so they
    // convert to plain function pointers.
    void (*edit)(RecordProfile&);
    // Recording flags: 2 leaves audio out and 8 leaves video out. The values of a stream that is
    // left out are not checked.
    DWORD flags;
    HRESULT expected;
};

// The baseline must pass the check unchanged, as the first case proves; otherwise the refusals in
// the other cases would say nothing about their edit.
RecordProfile Wmv()
{
    RecordProfile p;
    memset(&p, 0, sizeof(p));
    lstrcpyW(p.wszOutputFileName, L"C:\\out.wmv");
    p.VideoType = RP_VIDEO_WMV;
    p.AudioType = RP_AUDIO_WMA;
    p.nOutputWidth = 640;
    p.nOutputHeight = 480;
    p.dwVBitrate = 694000;
    p.dwVFrameRate = 30;
    p.dwABitrate = 192240;
    p.dwASampleRate = 44100;
    p.dwAChannels = 2;
    return p;
}

// Most MPEG cases clear the variant first, because its bytes still hold the Windows Media numbers
// of the baseline. A bit rate of zero is refused for Windows Media but accepted for MPEG, as the
// resize 3 case shows, while a negative one is refused. The path without end fills all 260
// characters and leaves no room for a terminator.
const CheckCase kCheckCases[] = {
    {"good WMV", [](RecordProfile&) {}, 0, S_OK},
    {"zero frame rate", [](RecordProfile& p) { p.dwVFrameRate = 0; }, 0, E_INVALIDARG},
    {"absurd frame rate", [](RecordProfile& p) { p.dwVFrameRate = 100000; }, 0, E_INVALIDARG},
    {"zero frame rate, no video", [](RecordProfile& p) { p.dwVFrameRate = 0; }, 8, S_OK},
    {"zero width", [](RecordProfile& p) { p.nOutputWidth = 0; }, 0, E_INVALIDARG},
    {"negative height", [](RecordProfile& p) { p.nOutputHeight = -480; }, 0, E_INVALIDARG},
    {"huge size", [](RecordProfile& p) { p.nOutputWidth = 100000; }, 0, E_INVALIDARG},
    {"zero video bit rate", [](RecordProfile& p) { p.dwVBitrate = 0; }, 0, E_INVALIDARG},
    {"absurd audio bit rate", [](RecordProfile& p) { p.dwABitrate = 0xFFFFFFFF; }, 0, E_INVALIDARG},
    {"absurd audio bit rate, no audio", [](RecordProfile& p) { p.dwABitrate = 0xFFFFFFFF; }, 2, S_OK},
    {"zero sample rate", [](RecordProfile& p) { p.dwASampleRate = 0; }, 0, E_INVALIDARG},
    {"no channels", [](RecordProfile& p) { p.dwAChannels = 0; }, 0, E_INVALIDARG},
    {"no path", [](RecordProfile& p) { p.wszOutputFileName[0] = 0; }, 0, E_INVALIDARG},
    {"path without end", [](RecordProfile& p) { for (int i = 0; i < 260; i++) p.wszOutputFileName[i] = L'x'; }, 0, E_INVALIDARG},
    {"AVI ignores the numbers", [](RecordProfile& p) { p.VideoType = RP_VIDEO_AVI; p.AudioType = 2; p.dwVFrameRate = 0; p.nOutputWidth = 0; }, 0, S_OK},
    {"MPEG zero frame rate", [](RecordProfile& p) { p.VideoType = RP_VIDEO_MPEG2; p.AudioType = 4; p.fVFrameRate = 0; }, 0, E_INVALIDARG},
    {"MPEG good", [](RecordProfile& p) { p.VideoType = RP_VIDEO_MPEG2; p.AudioType = 4; memset(p.variantBytes, 0, sizeof(p.variantBytes)); p.fVFrameRate = 25; p.nVBitrate = 4000000; }, 0, S_OK},
    {"MPEG resize 3 ignores the size", [](RecordProfile& p) { p.VideoType = RP_VIDEO_MPEG1; p.AudioType = 3; memset(p.variantBytes, 0, sizeof(p.variantBytes)); p.fVFrameRate = 25; p.nVResize = 3; p.nOutputWidth = 0; }, 0, S_OK},
    {"MPEG negative bit rate", [](RecordProfile& p) { p.VideoType = RP_VIDEO_MPEG1; p.AudioType = 3; memset(p.variantBytes, 0, sizeof(p.variantBytes)); p.fVFrameRate = 25; p.nVBitrate = -5; }, 0, E_INVALIDARG},
};

} // namespace

TEST(RecordProfileCheck, RefusesZeroAndAbsurdValuesOfTheChosenChain)
{
    for (const CheckCase& c : kCheckCases) {
        // Each case starts from a new profile, so no edit carries over into the next one.
        RecordProfile p = Wmv();
        c.edit(p);
        EXPECT_EQ(c.expected, CheckRecordProfile(&p, c.flags)) << c.name;
    }
}
