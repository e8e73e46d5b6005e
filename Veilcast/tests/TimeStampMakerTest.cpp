// The time-stamp maker on its own: text composition from the format record, the stamp drawn at
// its place and in its colour into 24- and 32-bit frames of either row order, bad records and
// frames refused without overruns, and the class created from the registered module.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <math.h>
#include <process.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "TestSupport/Lib/LastRelease.h"
#include "Veilcast/ITimeStampMaker.h"
#include "Veilcast/TimeStampMaker.h"
#include "Veilcast/VeilcastIds.h"
#include "Veilcast/tests/DrawingTestSupport.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

// Drives the time stamp maker through its interface and checks the composed text and the pixels it
// draws. The helpers build an object and its format and font records; a test then sets the
// records, calls UpdateText to compose the text from the clock, and reads it with GetText or
// stamps it with Draw. Test frames report the box of changed pixels and whether the bytes around
// the picture are intact. The last argument of Draw forces the stamp while the maker is disabled.
// Tests end by checking that their pointer was the last reference.
CComPtr<ITimeStampMaker> NewMaker()
{
    HRESULT hr = S_OK;
    CUnknown* object = CTimeStampMaker::CreateInstance(NULL, &hr);
    CComPtr<ITimeStampMaker> maker;
    if (object == NULL)
        return maker;
    // No reference has been taken yet, so an object whose construction reported failure is deleted
    // directly instead of released.
    if (FAILED(hr)) {
        delete object;
        return maker;
    }
    // The count starts at zero and this query takes the first reference, so the returned pointer
    // is the sole owner and no extra Release is needed.
    object->NonDelegatingQueryInterface(IID_ITimeStampMaker, reinterpret_cast<void**>(&maker));
    return maker;
}

TimeStampFormat Format(const wchar_t* date, const wchar_t* time, const wchar_t* separator, BYTE dateFirst,
                       LCID locale = 1033)
{
    TimeStampFormat f;
    // Clearing the whole record terminates the texts, since the copies below stop one short of the
    // 32 and 8 characters. It also gives unused bytes a fixed value for the memcmp of whole
    // records.
    memset(&f, 0, sizeof(f));
    wcsncpy(f.dateFormat, date, 31);
    wcsncpy(f.timeFormat, time, 31);
    wcsncpy(f.separator, separator, 7);
    f.dateFirst = dateFirst;
    f.locale = locale;
    return f;
}

TimeStampFont Font(Gdiplus::ARGB colour, float points, int alignment = Gdiplus::StringAlignmentNear,
                   const wchar_t* face = L"Arial")
{
    TimeStampFont f = CTimeStampMaker::DefaultFont();
    // The default face name is wiped first, so nothing of it remains behind a shorter name.
    memset(f.faceName, 0, sizeof(f.faceName));
    wcsncpy(f.faceName, face, 255);
    f.colour = colour;
    f.size = points;
    f.alignment = alignment;
    return f;
}

std::wstring Text(ITimeStampMaker* maker)
{
    WCHAR text[128];
    // The filler holds no terminator, so the end of the text must come from GetText, and a buffer
    // left untouched cannot pass for an empty text.
    wmemset(text, L'#', 128);
    maker->GetText(text);
    return std::wstring(text);
}

// What the system formats now for the picture, the way the maker does.
std::wstring Formatted(bool date, const wchar_t* picture, LCID locale = 1033)
{
    // Starts empty, so a formatting call that fails yields an empty string. The NULL time passed
    // below means the current local time.
    WCHAR out[128] = L"";
    if (date)
        GetDateFormatW(locale, 0, NULL, picture, out, 128);
    else
        GetTimeFormatW(locale, 0, NULL, picture, out, 128);
    return out;
}

// A maker with a time-only stamp in the given colour and size at pos, its text made.
CComPtr<ITimeStampMaker> StampMaker(Gdiplus::ARGB colour, float points, float x, float y,
                                    int alignment = Gdiplus::StringAlignmentNear)
{
    CComPtr<ITimeStampMaker> maker = NewMaker();
    if (!maker)
        return maker;
    // Without date and separator the text is eight characters such as 09:05:30, which keeps the
    // stamp's size nearly constant whatever the time.
    TimeStampFormat format = Format(L"", L"HH':'mm':'ss", L"", 1);
    maker->SetFormat(&format);
    TimeStampFont font = Font(colour, points, alignment);
    // The checks here are EXPECT because a fatal ASSERT needs a function returning void.
    EXPECT_EQ(S_OK, maker->SetFont(&font));
    const float pos[2] = { x, y };
    EXPECT_EQ(S_OK, maker->SetPosition(pos));
    // The text is composed here and then stays until the next UpdateText, so later draws from this
    // maker show the same time. The maker is still disabled, which is why callers force Draw or
    // enable it first.
    EXPECT_EQ(S_OK, maker->UpdateText());
    return maker;
}

Gdiplus::PixelFormat FormatOf(int bytesPerPixel, bool alpha)
{
    // The alpha flag has no effect on 24-bit frames.
    if (bytesPerPixel == 3)
        return PixelFormat24bppRGB;
    return alpha ? PixelFormat32bppARGB : PixelFormat32bppRGB;
}

// Pixels per point on the frames' 96-dpi bitmaps.
const float kPixelsPerPoint = 96.0f / 72.0f;

}  // namespace

TEST(TimeStampMaker, ComposesDateAndTimeInTheRecordsOrder)
{
    CComPtr<ITimeStampMaker> maker = NewMaker();
    ASSERT_TRUE(maker);
    const struct
    {
        const char* name;
        const wchar_t* date;
        const wchar_t* time;
        const wchar_t* separator;
        BYTE dateFirst;
    } cases[] = {
        { "time, blank, date", L"yyyy'/'MM'/'dd", L"hh':'mm':'ss", L" ", 0 },
        { "date, dash, time", L"dd'/'MM'/'yyyy", L"HH':'mm", L" - ", 1 },
        { "date alone", L"yyyy'-'MM'-'dd", L"", L"", 1 },
        { "time alone, separator kept", L"", L"HH'h'mm", L"|", 0 },
        { "longest pictures and separator", L"dddd dddd dddd dddd dddd dddd d", L"HH':'mm':'ss HH':'mm':'ss tt HH",
          L"1234567", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeStampFormat format = Format(c.date, c.time, c.separator, c.dateFirst);
        maker->SetFormat(&format);
        // Formatting on either side of a second's change differs: try again then.
        std::wstring expected, text;
        // The expected text is formatted before the maker reads the clock. If the second changes
        // in between, the next pass compares two fresh texts; a real mismatch fails all three
        // passes.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // An empty picture must contribute nothing, so the system is not asked to format it.
            std::wstring date = c.date[0] ? Formatted(true, c.date) : L"";
            std::wstring time = c.time[0] ? Formatted(false, c.time) : L"";
            ASSERT_EQ(S_OK, maker->UpdateText());
            text = Text(maker);
            // The separator is added even when one side is empty: a time of 14h05 with "|" and no
            // date must give "14h05|".
            expected = c.dateFirst ? date + c.separator + time : time + c.separator + date;
            if (text == expected)
                break;
        }
        EXPECT_EQ(Narrow(expected), Narrow(text));
        // The text buffer has 128 characters including the terminator, so 127 is the longest text
        // allowed.
        EXPECT_LT(text.size(), 128u);
    }

    // The time, a blank and the date, as digits.
    TimeStampFormat format = Format(L"yyyy'/'MM'/'dd", L"hh':'mm':'ss", L" ", 0);
    maker->SetFormat(&format);
    ASSERT_EQ(S_OK, maker->UpdateText());
    std::wstring text = Text(maker);
    // Eight characters of time, one blank and ten of date make 19.
    ASSERT_EQ(19u, text.size()) << Narrow(text);
    for (size_t i = 0; i < text.size(); ++i) {
        // A 0 in this pattern stands for any digit and the other characters must match exactly, so
        // the check does not depend on the clock.
        const wchar_t expect = L"00:00:00 0000/00/00"[i];
        if (expect == L'0')
            EXPECT_TRUE(iswdigit(text[i])) << i;
        else
            EXPECT_EQ(expect, text[i]) << i;
    }

    // Both pictures empty: the separator alone; everything empty: no text, and Draw has nothing.
    format = Format(L"", L"", L" - ", 1);
    maker->SetFormat(&format);
    ASSERT_EQ(S_OK, maker->UpdateText());
    EXPECT_EQ(L" - ", Text(maker));
    format = Format(L"", L"", L"", 1);
    maker->SetFormat(&format);
    ASSERT_EQ(S_OK, maker->UpdateText());
    EXPECT_EQ(L"", Text(maker));
    CTestFrame frame(64, 48, 4, false);
    // S_FALSE separates "no text to draw" from a stamp that was drawn, and the frame must stay
    // unchanged.
    EXPECT_EQ(S_FALSE, maker->Draw(frame.Bits(), 64, 48, PixelFormat32bppRGB, 0, 1));
    EXPECT_EQ(0, frame.ChangedBox().count);
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

TEST(TimeStampMaker, RefusesUnterminatedTextsAndBadLocalesAndEmptiesTheText)
{
    CComPtr<ITimeStampMaker> maker = NewMaker();
    ASSERT_TRUE(maker);
    TimeStampFormat good = Format(L"yyyy", L"HH", L" ", 1);

    TimeStampFormat openDate = good;
    // Fills all 32 characters, leaving no room for a terminator inside the field.
    wmemset(openDate.dateFormat, L'y', 32);
    TimeStampFormat openTime = good;
    wmemset(openTime.timeFormat, L'H', 32);
    // A separator without its terminator would run on into the flag and locale bytes.
    TimeStampFormat openSeparator = good;
    wmemset(openSeparator.separator, L'-', 8);
    TimeStampFormat allOpen;
    // No 16-bit unit of the record is zero, so none of the three texts ends, and the flag and
    // locale hold odd values as well.
    memset(&allOpen, 0x41, sizeof(allOpen));
    TimeStampFormat badLocale = good;
    badLocale.locale = 0x7FFFFFFF;

    const struct
    {
        const char* name;
        TimeStampFormat format;
        HRESULT expected;
    } cases[] = {
        { "date picture without terminator", openDate, E_INVALIDARG },
        { "time picture without terminator", openTime, E_INVALIDARG },
        { "separator without terminator", openSeparator, E_INVALIDARG },
        { "every byte set", allOpen, E_INVALIDARG },
        { "unknown locale", badLocale, E_INVALIDARG },
    };
    CTestFrame frame(64, 48, 4, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good text is made first, so the empty text found later shows that the refused record
        // cleared it, not that there was none.
        maker->SetFormat(&good);
        ASSERT_EQ(S_OK, maker->UpdateText());
        ASSERT_NE(L"", Text(maker));
        // SetFormat stores even a bad record, and GetFormat must return it byte for byte. The
        // refusal comes from UpdateText.
        maker->SetFormat(&c.format);
        TimeStampFormat back;
        maker->GetFormat(&back);
        EXPECT_EQ(0, memcmp(&back, &c.format, sizeof(back)));
        EXPECT_EQ(HrText(c.expected), HrText(maker->UpdateText()));
        EXPECT_EQ(L"", Text(maker));
        // Until a good record comes back there is nothing to draw.
        EXPECT_EQ(S_FALSE, maker->Draw(frame.Bits(), 64, 48, PixelFormat32bppRGB, 0, 1));
    }
    // All five cases share this frame, so one check at the end covers every refused draw.
    EXPECT_EQ(0, frame.ChangedBox().count);
    EXPECT_TRUE(frame.Intact());
    // A refused record does not disable the maker for good: a valid one followed by UpdateText
    // brings the stamp back.
    maker->SetFormat(&good);
    EXPECT_EQ(S_OK, maker->UpdateText());
    EXPECT_EQ(S_OK, maker->Draw(frame.Bits(), 64, 48, PixelFormat32bppRGB, 0, 1));
    EXPECT_GT(frame.ChangedBox().count, 0);
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

// The stamp lands at the position's fractions of the frame, below and right of it, in the font's
// colour, for every pixel format and both row orders; rows, padding and guard bytes outside the
// picture stay untouched.
TEST(TimeStampMaker, DrawsTheStampAtItsPlaceInItsColour)
{
    const struct
    {
        // Widths 162 and 167 at three bytes a pixel need padding: 486 bytes become 488 and 501
        // become 504. A stamp drawn with the unpadded row length would slant.
        int width, height, bpp;
        bool alpha, bottomUp;
        float x, y;
    } cases[] = {
        { 160, 120, 3, false, true, 0.25f, 0.5f },  { 176, 144, 3, false, true, 0.1f, 0.2f },
        { 320, 240, 3, false, true, 0.5f, 0.75f },  { 352, 288, 3, false, false, 0.01f, 0.01f },
        { 640, 480, 3, false, true, 0.6f, 0.1f },   { 162, 120, 3, false, true, 0.2f, 0.3f },
        { 167, 101, 3, false, false, 0.3f, 0.4f },  { 320, 240, 4, false, true, 0.3f, 0.6f },
        { 320, 240, 4, false, false, 0.0f, 0.0f },  { 320, 240, 4, true, false, 0.4f, 0.25f },
        { 101, 77, 4, true, true, 0.1f, 0.1f },
    };
    const float points = 14.0f;
    const Gdiplus::ARGB red = 0xFFFF0000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bpp " << c.bpp << (c.alpha ? " argb" : "")
                                        << (c.bottomUp ? " bottom-up" : " top-down") << " at " << c.x << ","
                                        << c.y);
        CComPtr<ITimeStampMaker> maker = StampMaker(red, points, c.x, c.y);
        // A failed ASSERT leaves the test at once, before the ReleaseLast at the end of the loop;
        // this guard is there for that exit.
        TestSupport::CReleaseLastAtExit<ITimeStampMaker> released(maker, "the time stamp maker");
        ASSERT_TRUE(maker);
        CTestFrame frame(c.width, c.height, c.bpp, c.bottomUp);
        ASSERT_EQ(S_OK, maker->Draw(frame.Bits(), c.width, c.height, FormatOf(c.bpp, c.alpha), c.bottomUp ? 1 : 0,
                                    1));
        EXPECT_TRUE(frame.Intact());
        CTestFrame::Box box = frame.ChangedBox();
        ASSERT_GT(box.count, 20);
        // The position is a fraction of the frame: 0.25 and 0.5 of 160 by 120 give left 40 and top
        // 60.
        const int left = static_cast<int>(c.width * c.x);
        const int top = static_cast<int>(c.height * c.y);
        EXPECT_GE(box.left, left);
        EXPECT_GE(box.top, top);
        // "00:00:00" of a 14-point font: about 19 pixels high and at least 40 wide.
        EXPECT_LE(box.top, top + 8);
        EXPECT_LE(box.left, left + 8);
        // 14 points are about 18.7 pixels; times 1.6 and truncated this allows 29 rows, so a stamp
        // starting at row 60 must end by row 89.
        EXPECT_LE(box.bottom, top + static_cast<int>(points * kPixelsPerPoint * 1.6f));
        EXPECT_GE(box.Height(), 8);
        EXPECT_GE(box.Width(), 40);
        // Red on black: no green or blue, and solid red in the strokes.
        int strongest = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                const BYTE* p = frame.At(x, y);
                // Smoothed edges blend red with black, which darkens red but adds no blue or
                // green. The margin of 8 leaves room for rounding.
                EXPECT_LE(p[0], 8) << x << "," << y;
                EXPECT_LE(p[1], 8) << x << "," << y;
                strongest = std::max(strongest, static_cast<int>(p[2]));
                // In an ARGB frame a partly covered pixel shows its coverage in alpha, so its red
                // must not fade towards black. Pixels with alpha 0 are skipped as not drawn.
                if (c.alpha && p[3] != 0) {
                    EXPECT_GE(p[2], 200) << "a drawn ARGB pixel keeps the text colour";
                }
            }
        EXPECT_GE(strongest, 240);
        EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
    }
}

TEST(TimeStampMaker, BothRowOrdersGiveTheSamePicture)
{
    for (int bpp : { 3, 4 }) {
        SCOPED_TRACE(bpp);
        CComPtr<ITimeStampMaker> maker = StampMaker(0xFF20C0FF, 18.0f, 0.2f, 0.3f);
        TestSupport::CReleaseLastAtExit<ITimeStampMaker> released(maker, "the time stamp maker");
        ASSERT_TRUE(maker);
        // The frames are filled with 0x40 instead of black, so the blending of smoothed edges with
        // a background is compared as well.
        CTestFrame topDown(200, 150, bpp, false, 0x40);
        CTestFrame bottomUp(200, 150, bpp, true, 0x40);
        ASSERT_EQ(S_OK, maker->Draw(topDown.Bits(), 200, 150, FormatOf(bpp, false), 0, 1));
        // The row order flag is 0x101 rather than 1: values other than 1 must also count as
        // bottom-up. The text is not updated between the two draws, so a clock tick cannot make
        // them differ.
        ASSERT_EQ(S_OK, maker->Draw(bottomUp.Bits(), 200, 150, FormatOf(bpp, false), 0x101, 1));
        // Two frames without a stamp would also be equal, so the stamp's presence is checked
        // first.
        ASSERT_GT(topDown.ChangedBox().count, 0);
        EXPECT_TRUE(topDown.TopDownPixels() == bottomUp.TopDownPixels());
        EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
    }
}

TEST(TimeStampMaker, AlignmentAndSizeShapeTheStamp)
{
    const int width = 400, height = 100;
    // Each call makes its own maker and text, so two boxes may show different seconds. The
    // comparisons between them therefore allow a few pixels.
    auto boxOf = [&](float points, int alignment, float x) {
        CComPtr<ITimeStampMaker> maker = StampMaker(0xFFFFFFFF, points, x, 0.1f, alignment);
        CTestFrame frame(width, height, 4, true);
        EXPECT_EQ(S_OK, maker->Draw(frame.Bits(), width, height, PixelFormat32bppRGB, 1, 1));
        EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
        return frame.ChangedBox();
    };
    CTestFrame::Box nearBox = boxOf(16.0f, Gdiplus::StringAlignmentNear, 0.0f);
    CTestFrame::Box centreBox = boxOf(16.0f, Gdiplus::StringAlignmentCenter, 0.0f);
    CTestFrame::Box farBox = boxOf(16.0f, Gdiplus::StringAlignmentFar, 0.0f);
    CTestFrame::Box bigBox = boxOf(32.0f, Gdiplus::StringAlignmentNear, 0.0f);
    ASSERT_GT(nearBox.count, 0);
    EXPECT_LT(nearBox.left, 10);
    // With x = 0 the layout rectangle spans all 400 pixels, so centred text has its middle near
    // 200.
    EXPECT_NEAR((centreBox.left + centreBox.right) / 2.0, width / 2.0, 6.0);
    EXPECT_GT(farBox.right, width - 12);
    EXPECT_NEAR(centreBox.Width(), nearBox.Width(), 3);
    // Twice the points: about twice the height and width.
    EXPECT_NEAR(bigBox.Height() / static_cast<double>(nearBox.Height()), 2.0, 0.35);
    EXPECT_NEAR(bigBox.Width() / static_cast<double>(nearBox.Width()), 2.0, 0.35);
    // Centred text in a rectangle that starts at the middle lies in the right half.
    CTestFrame::Box rightHalf = boxOf(16.0f, Gdiplus::StringAlignmentCenter, 0.5f);
    // The rectangle runs from the position to the right edge. Starting at 0.5 it covers 200 to
    // 400, which puts the middle of the text near 300.
    EXPECT_GE(rightHalf.left, width / 2);
    EXPECT_NEAR((rightHalf.left + rightHalf.right) / 2.0, width * 0.75, 6.0);
}

TEST(TimeStampMaker, DrawsOnlyWhenEnabledOrForcedAndInsideTheFrame)
{
    CComPtr<ITimeStampMaker> maker = StampMaker(0xFF00FF00, 12.0f, 0.1f, 0.1f);
    ASSERT_TRUE(maker);
    CTestFrame frame(160, 120, 3, true);
    // Disabled and not forced: nothing, even for a frame that would be refused.
    EXPECT_EQ(S_OK, maker->Draw(frame.Bits(), 160, 120, PixelFormat24bppRGB, 1, 0));
    // The enabled check comes before the checks of the frame, so a disabled maker returns S_OK
    // even for NULL bits and a format it would refuse.
    EXPECT_EQ(S_OK, maker->Draw(NULL, -1, 0, PixelFormat8bppIndexed, 1, 0));
    EXPECT_EQ(0, frame.ChangedBox().count);
    maker->Enable(TRUE);
    EXPECT_EQ(1, maker->IsEnabled());
    EXPECT_EQ(S_OK, maker->Draw(frame.Bits(), 160, 120, PixelFormat24bppRGB, 1, 0));
    EXPECT_GT(frame.ChangedBox().count, 0);
    // Disabled but forced (the snapshot path) draws too.
    maker->Enable(FALSE);
    CTestFrame forced(160, 120, 3, true);
    EXPECT_EQ(S_OK, maker->Draw(forced.Bits(), 160, 120, PixelFormat24bppRGB, 1, 1));
    // Both draws use the text made at the start, so the forced stamp must equal the enabled one
    // pixel for pixel.
    EXPECT_TRUE(forced.TopDownPixels() == frame.TopDownPixels());

    // A position on the right or bottom edge is accepted and draws nothing; beyond it is refused.
    const struct { float x, y; HRESULT set; } edges[] = {
        { 1.0f, 0.5f, S_OK }, { 0.5f, 1.0f, S_OK }, { 1.01f, 0.5f, E_INVALIDARG }, { 0.5f, -0.01f, E_INVALIDARG },
        { INFINITY, 0.0f, E_INVALIDARG },
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
        // Every pass starts from a known position, so a refused call can be seen to leave it as it
        // was.
        const float before[2] = { 0.1f, 0.1f };
        ASSERT_EQ(S_OK, maker->SetPosition(before));
        const float pos[2] = { e.x, e.y };
        EXPECT_EQ(HrText(e.set), HrText(maker->SetPosition(pos)));
        float now[2] = {};
        maker->GetPosition(now);
        // A refusal must keep both coordinates. With { 0.5, -0.01 } the x value alone would be
        // valid, yet 0.1 has to remain.
        EXPECT_FLOAT_EQ(e.set == S_OK ? e.x : 0.1f, now[0]);
        EXPECT_FLOAT_EQ(e.set == S_OK ? e.y : 0.1f, now[1]);
        if (e.set == S_OK) {
            CTestFrame edge(160, 120, 3, true);
            EXPECT_EQ(S_OK, maker->Draw(edge.Bits(), 160, 120, PixelFormat24bppRGB, 1, 1));
            // At 1.0 the stamp would start at column 160 or row 120, just outside the frame, so no
            // pixel is left to draw.
            EXPECT_EQ(0, edge.ChangedBox().count);
        }
    }
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

TEST(TimeStampMaker, RefusesBadFramesWithoutTouchingThem)
{
    CComPtr<ITimeStampMaker> maker = StampMaker(0xFF00FF00, 12.0f, 0.0f, 0.0f);
    ASSERT_TRUE(maker);
    CTestFrame frame(16, 16, 4, false);
    // The oversized cases pass this same 16 by 16 buffer, so they must be refused before anything
    // is written.
    BYTE* bits = frame.Bits();
    const struct
    {
        const char* name;
        BYTE* bits;
        // At four bytes a pixel, a width of 1 << 20 gives rows of 4 MB that fit an int, but 4096
        // of them make 16 GB. A width of 0x40000000 gives 2^32 bytes a row, which a 32-bit product
        // would turn into 0.
        int width, height;
        Gdiplus::PixelFormat format;
        // Bad pointers and sizes answer E_INVALIDARG, while a good frame in an unsupported pixel
        // format answers E_NOTIMPL.
        HRESULT expected;
    } cases[] = {
        { "NULL bits", NULL, 16, 16, PixelFormat32bppRGB, E_INVALIDARG },
        { "width 0", bits, 0, 16, PixelFormat32bppRGB, E_INVALIDARG },
        { "height 0", bits, 16, 0, PixelFormat32bppRGB, E_INVALIDARG },
        { "negative width", bits, -16, 16, PixelFormat32bppRGB, E_INVALIDARG },
        { "negative height", bits, 16, -16, PixelFormat24bppRGB, E_INVALIDARG },
        { "rows beyond 2 GB", bits, 1 << 20, 1 << 12, PixelFormat32bppRGB, E_INVALIDARG },
        { "row bytes overflow an int", bits, 0x40000000, 2, PixelFormat32bppARGB, E_INVALIDARG },
        { "8-bit", bits, 16, 16, PixelFormat8bppIndexed, E_NOTIMPL },
        { "16-bit", bits, 16, 16, PixelFormat16bppRGB565, E_NOTIMPL },
        { "premultiplied", bits, 16, 16, PixelFormat32bppPARGB, E_NOTIMPL },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drawing is forced, because the maker is disabled and would otherwise return S_OK without
        // looking at the frame.
        EXPECT_EQ(HrText(c.expected), HrText(maker->Draw(c.bits, c.width, c.height, c.format, 0, 1)));
    }
    EXPECT_EQ(0, frame.ChangedBox().count);
    EXPECT_TRUE(frame.Intact());
    // A frame smaller than the text is drawn only inside itself.
    EXPECT_EQ(S_OK, maker->Draw(bits, 16, 16, PixelFormat32bppRGB, 0, 1));
    EXPECT_GT(frame.ChangedBox().count, 0);
    EXPECT_TRUE(frame.Intact());
    // The smallest frame, one pixel in a row padded to four bytes. Whether that pixel is touched
    // depends on the glyph, so just the surrounding bytes are checked.
    CTestFrame tiny(1, 1, 3, true);
    EXPECT_EQ(S_OK, maker->Draw(tiny.Bits(), 1, 1, PixelFormat24bppRGB, 1, 1));
    EXPECT_TRUE(tiny.Intact());
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

TEST(TimeStampMaker, FontRecordsThatCannotBeMadeLeaveTheOldFont)
{
    CComPtr<ITimeStampMaker> maker = NewMaker();
    ASSERT_TRUE(maker);
    TimeStampFont good = Font(0xFF0000FF, 20.0f);
    // A known font is set first, so the checks below can tell "kept" from "replaced by a default".
    ASSERT_EQ(S_OK, maker->SetFont(&good));

    TimeStampFont openFace = good;
    for (WCHAR& c : openFace.faceName)
        c = L'A';
    TimeStampFont zero = good;
    zero.size = 0.0f;
    TimeStampFont negative = good;
    negative.size = -4.0f;
    TimeStampFont notANumber = good;
    // NaN compares false with every number, so a plain test for size <= 0 would let it through.
    notANumber.size = NAN;
    TimeStampFont huge = good;
    huge.size = 1.0e7f;
    const struct
    {
        const char* name;
        TimeStampFont font;
    } refused[] = {
        { "face name without terminator", openFace }, { "size 0", zero }, { "negative size", negative },
        { "size NaN", notANumber },                   { "size 10 million points", huge },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(HrText(E_FAIL), HrText(maker->SetFont(&r.font)));
        TimeStampFont back;
        maker->GetFont(&back);
        // The whole record must equal the last accepted font, so no field of a refused one may be
        // stored.
        EXPECT_EQ(0, memcmp(&back, &good, sizeof(back)));
    }
    // A missing record is told apart from a bad one: E_POINTER instead of E_FAIL.
    EXPECT_EQ(HrText(E_POINTER), HrText(maker->SetFont(NULL)));

    // An unknown face falls back to the generic sans-serif family and still draws, in the new colour.
    TimeStampFont unknown = Font(0xFF0000FF, 20.0f, Gdiplus::StringAlignmentNear, L"No Such Face 1234");
    ASSERT_EQ(S_OK, maker->SetFont(&unknown));
    TimeStampFont back;
    maker->GetFont(&back);
    // The record keeps the name that was asked for, not the name of the family used in its place.
    EXPECT_STREQ(L"No Such Face 1234", back.faceName);
    TimeStampFormat format = Format(L"", L"HH':'mm", L"", 1);
    maker->SetFormat(&format);
    ASSERT_EQ(S_OK, maker->UpdateText());
    CTestFrame frame(120, 60, 4, false);
    ASSERT_EQ(S_OK, maker->Draw(frame.Bits(), 120, 60, PixelFormat32bppRGB, 0, 1));
    CTestFrame::Box box = frame.ChangedBox();
    ASSERT_GT(box.count, 10);
    int blue = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            // The colour is pure blue on an unlit frame, so red, the third byte, must stay near
            // zero while blue, the first, gets close to full.
            EXPECT_LE(frame.At(x, y)[2], 8);
            blue = std::max(blue, static_cast<int>(frame.At(x, y)[0]));
        }
    EXPECT_GE(blue, 240);
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

namespace {

// Shared by the drawing test and its worker thread. The maker pointer holds no reference, so the
// worker has to end before the test releases the maker or leaves the scope of this record. The
// test sets stop once and the worker polls it.
struct RaceState
{
    ITimeStampMaker* maker;
    volatile LONG stop;
};

// Replaces font, format and position in a loop until told to stop, while the test draws. Results
// are ignored here; the drawing side does the checking.
unsigned __stdcall ChangeFontsAndFormats(void* context)
{
    auto* state = static_cast<RaceState*>(context);
    int i = 0;
    while (!state->stop) {
        // Sizes run from 8 to 27 points and the two faces alternate, so consecutive passes always
        // ask for a different font.
        TimeStampFont font = Font(0xFF000000 | (i * 0x10101), 8.0f + (i % 20), Gdiplus::StringAlignmentNear,
                                  (i & 1) ? L"Arial" : L"Tahoma");
        state->maker->SetFont(&font);
        // Bit 1 of the counter adds the year and bit 0 puts the date first: i = 3 gives the year,
        // a blank and the time, i = 2 the time, a blank and the year.
        TimeStampFormat format = Format((i & 2) ? L"yyyy" : L"", L"HH':'mm':'ss", L" ", static_cast<BYTE>(i & 1));
        state->maker->SetFormat(&format);
        // x runs from 0 to 0.9 and y from 0 to 6/7, both within the range that SetPosition
        // accepts.
        const float pos[2] = { (i % 10) / 10.0f, (i % 7) / 7.0f };
        state->maker->SetPosition(pos);
        ++i;
    }
    return 0;
}

}  // namespace

// The setters arrive on other threads while frames are stamped: each call sees a whole font.
TEST(TimeStampMaker, SettersWhileDrawingOnAnotherThread)
{
    CComPtr<ITimeStampMaker> maker = StampMaker(0xFFFFFFFF, 12.0f, 0.1f, 0.1f);
    ASSERT_TRUE(maker);
    // The loop below draws without forcing, so the maker has to be enabled or nothing would be
    // stamped.
    maker->Enable(TRUE);
    RaceState state = { maker, 0 };
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, ChangeFontsAndFormats, &state, 0, NULL));
    // _beginthreadex returns 0 on failure, which becomes a null handle here.
    ASSERT_NE(nullptr, thread);
    CTestFrame frame(320, 240, 3, true);
    for (int i = 0; i < 150; ++i) {
        maker->UpdateText();
        WCHAR text[128];
        maker->GetText(text);
        // Whatever the worker has just set, the text that is copied out must be terminated within
        // the 128 characters.
        EXPECT_LT(wcslen(text), 128u);
        HRESULT hr = maker->Draw(frame.Bits(), 320, 240, PixelFormat24bppRGB, 1, 0);
        EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << HrText(hr);
    }
    // The order matters: signal the worker, wait for it, and release the maker after that, because
    // the worker uses both the maker and the record on this stack.
    InterlockedExchange(&state.stop, 1);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 10000));
    CloseHandle(thread);
    // The picture itself depends on timing, so the check is that no draw wrote outside it,
    // wherever the position had moved.
    EXPECT_TRUE(frame.Intact());
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

TEST(TimeStampMaker, TheRegisteredModuleCreatesTheClassOnItsOwn)
{
    // CoCreateInstance finds the module through its registration, so a missing one is reported
    // here with a clear message.
    ASSERT_FALSE(RegisteredModulePath(CLSID_ZVTimeStampMaker).empty()) << "Veilcast.ax is not registered";
    CComPtr<ITimeStampMaker> maker;
    // Goes through COM and the registered module, whereas NewMaker calls the class's own
    // CreateInstance.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZVTimeStampMaker, NULL, CLSCTX_INPROC_SERVER, IID_ITimeStampMaker,
                                     reinterpret_cast<void**>(&maker)));
    CComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, maker->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    CComPtr<IUnknown> other;
    EXPECT_EQ(E_NOINTERFACE, maker->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&other)));

    // The defaults of a new maker, then a stamp drawn through the module's object.
    TimeStampFont font;
    // Read before any setter is called, so these are the values a new object starts with.
    maker->GetFont(&font);
    EXPECT_STREQ(L"Arial", font.faceName);
    EXPECT_EQ(0xFF00FF00u, font.colour);
    float pos[2] = {};
    maker->GetPosition(pos);
    EXPECT_FLOAT_EQ(0.01f, pos[0]);
    EXPECT_FLOAT_EQ(0.01f, pos[1]);
    TimeStampFormat format = Format(L"yyyy'/'MM'/'dd", L"HH':'mm", L" ", 1);
    maker->SetFormat(&format);
    ASSERT_EQ(S_OK, maker->UpdateText());
    // Ten characters of date, one blank and five of time make 16.
    EXPECT_EQ(16u, Text(maker).size());
    CTestFrame frame(320, 240, 3, true);
    ASSERT_EQ(S_OK, maker->Draw(frame.Bits(), 320, 240, PixelFormat24bppRGB, 1, 1));
    CTestFrame::Box box = frame.ChangedBox();
    EXPECT_GT(box.count, 50);
    // The default position of 0.01 puts the stamp at 3.2 and 2.4 pixels of a 320 by 240 frame,
    // truncated to 3 and 2.
    EXPECT_GE(box.left, 3);
    EXPECT_GE(box.top, 2);
    // Opaque green by default.
    int green = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            green = std::max(green, static_cast<int>(frame.At(x, y)[1]));
    EXPECT_GE(green, 240);

    // The class factory answers aggregation with IUnknown only.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_ZVTimeStampMaker, CLSCTX_INPROC_SERVER, NULL, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    CComPtr<ITimeStampMaker> second;
    ASSERT_EQ(S_OK, factory->CreateInstance(NULL, IID_ITimeStampMaker, reinterpret_cast<void**>(&second)));
    // The factory must make a new object for each request instead of handing out a shared one.
    EXPECT_NE(static_cast<ITimeStampMaker*>(second), static_cast<ITimeStampMaker*>(maker));
    EXPECT_TRUE(TestSupport::ReleaseLast(second, "the second time stamp maker"));
    factory.Release();
    // This pointer holds a reference to the first maker, so it has to go before ReleaseLast can
    // find the last one.
    unknown.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(maker, "the time stamp maker"));
}

// The filter's own ITimeStampMaker reaches its embedded maker: a stamp set up through the filter
// is drawn through it.
TEST(TimeStampMaker, TheFiltersInterfaceStampsWithItsEmbeddedMaker)
{
    CComPtr<IUnknown> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZVWebCamSource, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&filter)));
    CComPtr<ITimeStampMaker> maker;
    // The interface is asked of the filter, so this pointer keeps the filter alive too, and it is
    // released before the filter at the end.
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_ITimeStampMaker, reinterpret_cast<void**>(&maker)));
    TimeStampFormat format = Format(L"", L"HH':'mm", L"", 1);
    maker->SetFormat(&format);
    TimeStampFont font = Font(0xFFFF0000, 12.0f);
    ASSERT_EQ(S_OK, maker->SetFont(&font));
    const float pos[2] = { 0.5f, 0.5f };
    ASSERT_EQ(S_OK, maker->SetPosition(pos));
    maker->Enable(TRUE);
    EXPECT_EQ(1, maker->IsEnabled());
    ASSERT_EQ(S_OK, maker->UpdateText());
    EXPECT_EQ(5u, Text(maker).size());
    CTestFrame frame(160, 120, 3, true);
    // The stamp is not forced, so it appears because Enable through the filter's interface reached
    // the maker that draws.
    ASSERT_EQ(S_OK, maker->Draw(frame.Bits(), 160, 120, PixelFormat24bppRGB, 1, 0));
    CTestFrame::Box box = frame.ChangedBox();
    EXPECT_GT(box.count, 10);
    // Half of 160 by 120 is 80 and 60, so the stamp must lie in the lower right quarter. The
    // default of 0.01 would put it near the top left.
    EXPECT_GE(box.left, 80);
    EXPECT_GE(box.top, 60);
    EXPECT_TRUE(frame.Intact());
    maker.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(filter, kTheFilter));
}
