// The output format part: what a connected type and the camera's format make of it, the
// requested size, the colour remap, and the image size the pins size their buffers by.
#include <gtest/gtest.h>

#include "Veilcast/FrameOutputPin.h"
#include "Veilcast/OutputFormat.h"

#include <dvdmedia.h>

namespace {

// Feeds hand-built media types to the output format and to the pin's image size calculation, and
// compares the results with worked values. Two builders make 24-bit RGB types, one for each video
// header, and ExpectFormat reads back the size, the stride, the aspect and three separate frame
// times. A connected type sets all of these, whereas a camera format leaves the output and
// connected times alone. Later tests cover the requested size, the colour remap and the limits on
// buffer sizes.
CMediaType VideoInfoType(LONG width, LONG height, REFERENCE_TIME duration, DWORD sizeImage = 0)
{
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    // The new format block is not cleared by its allocation, so fields not set below would hold
    // random values.
    ZeroMemory(info, sizeof(VIDEOINFOHEADER));
    info->AvgTimePerFrame = duration;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biBitCount = 24;
    // Zero, the default, makes ImageSize work the size out from the rows.
    info->bmiHeader.biSizeImage = sizeImage;
    return type;
}

// Like VideoInfoType but with the header that carries a picture aspect of its own, which need not
// match width to height.
CMediaType VideoInfo2Type(LONG width, LONG height, REFERENCE_TIME duration, DWORD aspectX, DWORD aspectY)
{
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB24);
    type.SetFormatType(&FORMAT_VideoInfo2);
    auto* info = reinterpret_cast<VIDEOINFOHEADER2*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
    ZeroMemory(info, sizeof(VIDEOINFOHEADER2));
    info->AvgTimePerFrame = duration;
    info->dwPictAspectRatioX = aspectX;
    info->dwPictAspectRatioY = aspectY;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biBitCount = 24;
    return type;
}

struct Expected
{
    // The stride is in bytes and includes the row padding; the height is positive even for
    // top-down input.
    int width, height, stride, aspectX, aspectY;
    // In units of 100 ns, so 400000 is 25 frames a second and 333333 about 30.
    REFERENCE_TIME output, connected, sample;
};

void ExpectFormat(const COutputFormat& format, const Expected& e, const char* what)
{
    SCOPED_TRACE(what);
    const OutputFrameSize frame = format.Frame();
    EXPECT_EQ(e.width, frame.width);
    EXPECT_EQ(e.height, frame.height);
    EXPECT_EQ(e.stride, frame.stride);
    int x = 0, y = 0;
    format.GetAspect(&x, &y);
    EXPECT_EQ(e.aspectX, x);
    EXPECT_EQ(e.aspectY, y);
    EXPECT_EQ(e.output, format.OutputFrameDuration());
    EXPECT_EQ(e.connected, format.ConnectedFrameDuration());
    EXPECT_EQ(e.sample, format.SampleFrameDuration());
}

}  // namespace

TEST(OutputFormat, ConnectedTypesSetSizeStrideAspectAndFrameTimes)
{
    struct Case {
        const char* what;
        CMediaType type;
        BOOL fixedRate;
        Expected expected;
    };
    // VideoInfo has no aspect field, so width and height serve unreduced: 640 by 480 gives
    // 640:480. A row is width times 3 rounded up to a multiple of four, so 321 pixels take 963
    // bytes and become 964.
    const Case cases[] = {
        { "no connection yet", CMediaType(), FALSE, { 320, 240, 960, 4, 3, 333333, 333333, 333333 } },
        { "VideoInfo", VideoInfoType(640, 480, 400000), FALSE, { 640, 480, 1920, 640, 480, 400000, 400000, 400000 } },
        { "rows padded to four bytes", VideoInfoType(321, 10, 333333), FALSE,
          { 321, 10, 964, 321, 10, 333333, 333333, 333333 } },
        { "IM mode's fixed rate times the frames, the type keeps its own", VideoInfoType(176, 144, 400000), TRUE,
          { 176, 144, 528, 176, 144, kIMModeFrameDuration, 400000, kIMModeFrameDuration } },
        { "VideoInfo2 brings its picture aspect", VideoInfo2Type(720, 480, 333667, 16, 9), FALSE,
          { 720, 480, 2160, 16, 9, 333667, 333667, 333667 } },
    };
    for (const Case& c : cases) {
        COutputFormat format;
        // An empty CMediaType is not valid, so the first case skips the call and checks the
        // defaults of a new object.
        if (c.type.IsValid())
            format.TakeConnectedType(c.type, c.fixedRate);
        ExpectFormat(format, c.expected, c.what);
    }
}

TEST(OutputFormat, ATypeWithoutVideoHeaderChangesNothing)
{
    COutputFormat format;
    format.TakeConnectedType(VideoInfoType(640, 480, 400000), FALSE);
    // Size and frame time differ from the first type, and the fixed rate is asked for as well, so
    // taking over any part of it would show.
    CMediaType shortBlock = VideoInfoType(800, 600, 1);
    // One byte short of the header. Only the stated length changes; the block itself stays whole.
    shortBlock.cbFormat = sizeof(VIDEOINFOHEADER) - 1;
    format.TakeConnectedType(shortBlock, TRUE);
    CMediaType noBlock;
    noBlock.SetType(&MEDIATYPE_Video);
    noBlock.SetFormatType(&FORMAT_VideoInfo);
    format.TakeConnectedType(noBlock, TRUE);
    ExpectFormat(format, { 640, 480, 1920, 640, 480, 400000, 400000, 400000 }, "after the bad types");
}

TEST(OutputFormat, TheCamerasFormatSetsSizeAndSampleTimeButNotTheConnectionsTimes)
{
    COutputFormat format;
    // A top-down camera format gives its height as a positive size.
    format.TakeCameraFormat(VideoInfoType(352, -288, 666666));
    // Only the sample time follows the camera's 666666; the output and connected times keep their
    // default of 333333. The stride is 352 * 3 = 1056.
    ExpectFormat(format, { 352, 288, 1056, 352, 288, 333333, 333333, 666666 }, "camera format");
    format.TakeCameraFormat(VideoInfo2Type(640, 480, 1, 4, 3));
    ExpectFormat(format, { 352, 288, 1056, 352, 288, 333333, 333333, 666666 }, "VideoInfo2 is not a camera format");
    // Moves the connected time alone, so the output time must still be the default.
    format.SetConnectedFrameDuration(500000);
    EXPECT_EQ(500000, format.ConnectedFrameDuration());
    EXPECT_EQ(333333, format.OutputFrameDuration());
}

TEST(OutputFormat, TheRequestedSizeMatchesOnlyWhileRequested)
{
    COutputFormat format;
    EXPECT_FALSE(format.IsSizeRequested());
    EXPECT_FALSE(format.IsRequestedSize(320, 240)) << "the default size is not a request";
    format.RequestSize(1280, 720);
    EXPECT_TRUE(format.IsSizeRequested());
    EXPECT_TRUE(format.IsRequestedSize(1280, 720));
    EXPECT_FALSE(format.IsRequestedSize(1280, 721));
    // Each side is compared with its own counterpart, so the same numbers swapped are another
    // size.
    EXPECT_FALSE(format.IsRequestedSize(720, 1280));
    format.ClearRequestedSize();
    EXPECT_FALSE(format.IsSizeRequested());
    EXPECT_FALSE(format.IsRequestedSize(1280, 720));
}

TEST(OutputFormat, ColoursAreRemappedOnlyBelowFullColourAndClampedAtFullStrength)
{
    struct Case { int factor; float scale; Gdiplus::ARGB in, out; };
    // Components are truncated: 0xFF * 0.5 = 127.5 becomes 0x7F. At scale 2, 0xFF and 0x80 give
    // 510 and 256, both held at 0xFF, while 0x40 gives 0x80. With factor 256 the scale is ignored.
    const Case cases[] = {
        { 256, 0.5f, 0x80FF8040, 0x80FF8040 },   // full colour: as given
        { 180, 0.5f, 0x80FF8040, 0x807F4020 },   // alpha kept, each component scaled
        { 180, 2.0f, 0xFFFF8040, 0xFFFFFF80 },   // above full strength: clamped
        { 180, 0.0f, 0x12345678, 0x12000000 },
    };
    for (const Case& c : cases) {
        COutputFormat format;
        format.SetColourFactor(c.factor);
        format.SetColourScale(c.scale);
        EXPECT_EQ(c.factor, format.ColourFactor());
        EXPECT_EQ(c.out, format.RemapColour(c.in)) << std::hex << c.in << " factor " << std::dec << c.factor;
    }
}

TEST(FrameOutputPin, ImageSizeFromTheHeaderOrItsRows)
{
    struct Case { const char* what; CMediaType type; DWORD size; };
    CMediaType bits32 = VideoInfoType(10, 3, 1);
    // Changes the bit count in the finished header, so a row is 10 * 4 = 40 bytes and needs no
    // padding.
    reinterpret_cast<VIDEOINFOHEADER*>(bits32.pbFormat)->bmiHeader.biBitCount = 32;
    // A size in the header wins over the rows: 12345 is returned although 640 by 480 would need
    // 921600. Otherwise it is padded row times height without its sign, so 4 by -2 gives 12 * 2 =
    // 24. Zero reports a type with no usable size, including a side just one past kMaxOutputSide.
    const Case cases[] = {
        { "given by the header", VideoInfoType(640, 480, 1, 12345), 12345 },
        { "rows of 24 bits padded", VideoInfoType(321, 10, 1), 964 * 10 },
        { "top-down", VideoInfoType(4, -2, 1), 12 * 2 },
        { "32 bits", bits32, 40 * 3 },
        { "no width", VideoInfoType(0, 10, 1), 0 },
        { "too wide", VideoInfoType(kMaxOutputSide + 1, 10, 1), 0 },
        { "too high", VideoInfoType(10, kMaxOutputSide + 1, 1), 0 },
        { "no format block", CMediaType(), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, CFrameOutputPin::ImageSize(c.type)) << c.what;
}
