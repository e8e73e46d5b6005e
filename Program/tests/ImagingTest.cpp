/*
 * Tests the program's bitmap helpers against real GDI and GDI+: creating, copying, rotating,
 * scaling, drawing, saving, loading and cutting regions, plus text measuring. A case paints known
 * colours into a Dib, passes its handle to a helper, and reads the result back through PixelOf,
 * Dib::Get or a GDI+ bitmap. Several cases run for both row orders, because top-down and bottom-up
 * sections hold the same picture with their rows reversed in memory. GDI+ has to be running first,
 * which the fixture sees to once for the suite. Bitmaps the helpers return belong to the test,
 * which deletes them.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cmath>
#include <string>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/BitmapDraw.h"
#include "Program/Common/BitmapResample.h"
#include "Program/Common/GdiplusStart.h"
#include "Program/Common/ImageFile.h"
#include "Program/Common/ImageRegion.h"
#include "Program/Common/TextMeasure.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// A 32-bit DIB section whose pixels a test fills and reads by (x, y) from the top.
struct Dib
{
    HBITMAP bitmap = NULL;
    BYTE* bits = NULL;
    int width = 0, height = 0;
    bool topDown = true;

    // A negative height asks CreateDIB32 for a top-down section, a positive one for bottom-up. If
    // creation fails, bits stays NULL and the pixel methods must not be used.
    Dib(int w, int h, bool top = true) : width(w), height(h), topDown(top)
    {
        void* p = NULL;
        if (CreateDIB32(w, top ? -h : h, &bitmap, &p))
            bits = (BYTE*)p;
    }
    // The Dib owns its bitmap. Code that hands the handle on sets bitmap to NULL first, which
    // makes this skip the deletion.
    ~Dib()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
    // Rows of 32-bit pixels need no padding, so the offset is plain arithmetic. In a bottom-up 4 x
    // 4 section (0, 0) lies in memory row 3, at byte (3 * 4 + 0) * 4 = 48.
    BYTE* At(int x, int y) const { return bits + ((topDown ? y : height - 1 - y) * width + x) * 4; }
    // Memory order is blue, green, red, alpha, the reverse of a COLORREF's channels. The colour is
    // stored as given, not multiplied by alpha.
    void Set(int x, int y, COLORREF c, BYTE a = 255) const
    {
        BYTE* p = At(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        p[3] = a;
    }
    // x1 and y1 are exclusive, so neighbouring areas can share a boundary value without
    // overlapping.
    void Fill(int x0, int y0, int x1, int y1, COLORREF c, BYTE a = 255) const
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c, a);
    }
    // Alpha is ignored. After drawing through a DC, call GdiFlush before reading, since GDI may
    // still hold the drawing in its batch.
    COLORREF Get(int x, int y) const
    {
        const BYTE* p = At(x, y);
        return RGB(p[2], p[1], p[0]);
    }
};

// Reads any bitmap's pixel (x, y from the top) as RGB through GetDIBits.
COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    BITMAP bm = {};
    GetObjectW(bitmap, sizeof(bm), &bm);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height makes GetDIBits deliver rows from the top whatever the source's own order
    // is, so the index below needs no flip.
    info.bmiHeader.biHeight = -abs(bm.bmHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::string pixels(bm.bmWidth * abs(bm.bmHeight) * 4, '\0');
    HDC dc = GetDC(NULL);
    // GetDIBits requires that the bitmap is not selected into a DC, so take it out of its DC
    // before calling PixelOf.
    GetDIBits(dc, bitmap, 0, abs(bm.bmHeight), &pixels[0], &info, DIB_RGB_COLORS);
    ReleaseDC(NULL, dc);
    const BYTE* p = (const BYTE*)&pixels[(y * bm.bmWidth + x) * 4];
    return RGB(p[2], p[1], p[0]);
}

// The largest difference in a single channel, not a sum: RGB(250, 3, 0) is 5 away from pure red. A
// tolerance in these tests therefore bounds each channel separately.
int Distance(COLORREF a, COLORREF b)
{
    return std::max(std::max(abs(GetRValue(a) - GetRValue(b)), abs(GetGValue(a) - GetGValue(b))),
                    abs(GetBValue(a) - GetBValue(b)));
}

const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
               kBlack = RGB(0, 0, 0), kMagenta = RGB(255, 0, 255);

// Four quadrants: red, green / blue, white.
void Quadrants(const Dib& d)
{
    // Halves are rounded down, so with an odd size the right and lower parts get the extra pixel:
    // a width of 1601 gives 800 red columns and 801 green ones.
    d.Fill(0, 0, d.width / 2, d.height / 2, kRed);
    d.Fill(d.width / 2, 0, d.width, d.height / 2, kGreen);
    d.Fill(0, d.height / 2, d.width / 2, d.height, kBlue);
    d.Fill(d.width / 2, d.height / 2, d.width, d.height, kWhite);
}

// A layout double with the picture tags the functions ask for.
struct FakeLayout
{
    HBITMAP (*make)() = nullptr;
    int calls = 0;
    // Succeeds for the tag IDP_KNOWN alone, and then only if make is set and returns a bitmap. out
    // is cleared first, so a failure leaves NULL. Each success makes a new bitmap that passes to
    // the caller.
    long LoadImageTag(LPCWSTR tag, HBITMAP& out)
    {
        ++calls;
        out = NULL;
        if (!make || wcscmp(tag, L"IDP_KNOWN") != 0)
            return E_FAIL;
        out = make();
        return out ? S_OK : E_FAIL;
    }
};

// Whether GDI draws row 0 into the first row of the section's memory.
bool FirstMemoryRowIsTop(HBITMAP b, void* bits)
{
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, b);
    // RGB(1, 2, 3) lies in memory as the bytes 3, 2, 1, so a match also proves the channel order.
    // In a bottom-up section the pixel lands in the last memory row and the first bytes stay zero.
    SetPixelV(dc, 0, 0, RGB(1, 2, 3));
    // Without the flush the pixel could still be waiting in GDI's batch when the memory is read.
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    const BYTE* p = (const BYTE*)bits;
    return p[0] == 3 && p[1] == 2 && p[2] == 1;
}

class ImagingTest : public ::testing::Test
{
protected:
    // Runs once before the first case of the suite, while m_folder is made anew for each case.
    static void SetUpTestSuite() { StartGdiplus(); }
    CScratchFolder m_folder;
};

} // namespace

TEST_F(ImagingTest, CreateDIB32RowOrderAndSizes)
{
    HBITMAP b = NULL;
    void* bits = NULL;
    ASSERT_TRUE(CreateDIB32(20, -10, &b, &bits));
    DIBSECTION dib = {};
    ASSERT_EQ(GetObjectW(b, sizeof(dib), &dib), (int)sizeof(dib));
    EXPECT_TRUE(FirstMemoryRowIsTop(b, bits)) << "top-down";
    EXPECT_TRUE(IsTopDownDib(b));
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    // 20 * 10 pixels of 4 bytes make 800, counted from the absolute height.
    EXPECT_EQ(dib.dsBmih.biSizeImage, 800u);
    EXPECT_EQ(dib.dsBm.bmBits, bits);
    DeleteObject(b);
    ASSERT_TRUE(CreateDIB32(20, 10, &b, &bits));
    EXPECT_FALSE(FirstMemoryRowIsTop(b, bits)) << "bottom-up";
    EXPECT_FALSE(IsTopDownDib(b));
    DeleteObject(b);
    EXPECT_FALSE(CreateDIB32(0, 10, &b, &bits));
    // b still held the deleted handle from above, so this shows that a refused size clears the
    // output.
    EXPECT_EQ(b, nullptr);
    EXPECT_FALSE(CreateDIB32(10, 0, &b, &bits));
    // The true size is 40,000,000,000 bytes. In 32 bits the product would wrap to 1,345,294,336,
    // which looks like a possible size, so the check has to be made in wider arithmetic.
    EXPECT_FALSE(CreateDIB32(100000, 100000, &b, &bits)) << "40 GB refused";
}

TEST_F(ImagingTest, PremultiplyAlphaOnlyTouches32BitSections)
{
    Dib d(2, 1);
    BYTE* p = d.At(0, 0);
    // Each colour becomes colour * alpha / 255: 200 * 128 / 255 is 100.4 and gives 100, 100 gives
    // 50 and 50 gives 25. Alpha itself is unchanged.
    p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 128;
    // With alpha 0 the colour is multiplied away, so this pixel must turn black.
    d.Set(1, 0, RGB(10, 20, 30), 0);
    PremultiplyAlpha(d.bitmap);
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(d.Get(1, 0), kBlack);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = NULL;
    HBITMAP b24 = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    ASSERT_NE(b24, nullptr);
    // Two pixels of three bytes are 6 bytes. With no alpha channel there is nothing to multiply
    // by, so the bytes must stay 200.
    memset(bits, 200, 6);
    PremultiplyAlpha(b24);
    EXPECT_EQ(((BYTE*)bits)[0], 200);
    EXPECT_EQ(((BYTE*)bits)[5], 200);
    DeleteObject(b24);
}

TEST_F(ImagingTest, FitRectToAspect)
{
    // The order is left, right, top, bottom, not that of a RECT.
    const float unit[4] = {0, 1, 0, 1};
    struct Case
    {
        // The fitted area is centred and given as fractions. For 16:9 in 640 x 480 the full width
        // needs 360 rows, or 0.75 of the height, which leaves 0.125 above and below.
        float aspect, w, h;
        float l, r, t, b;
    } cases[] = {
        {2.0f, 4, 4, 0, 1, 0.25f, 0.75f},
        {0.5f, 4, 4, 0.25f, 0.75f, 0, 1},
        {1.0f, 4, 4, 0, 1, 0, 1},
        {4.0f / 3.0f, 640, 480, 0, 1, 0, 1},
        {16.0f / 9.0f, 640, 480, 0, 1, 0.125f, 0.875f},
    };
    for (const Case& c : cases)
    {
        float out[4];
        EXPECT_EQ(FitRectToAspect(out, c.aspect, c.w, c.h, unit), out);
        EXPECT_NEAR(out[0], c.l, 1e-5) << c.aspect;
        EXPECT_NEAR(out[1], c.r, 1e-5) << c.aspect;
        EXPECT_NEAR(out[2], c.t, 1e-5) << c.aspect;
        EXPECT_NEAR(out[3], c.b, 1e-5) << c.aspect;
    }
    float out[4];
    // With no height there is no ratio to compute, and the bottom edge stays at 1 as in the input.
    FitRectToAspect(out, 2.0f, 4, 0, unit);
    EXPECT_EQ(out[3], 1.0f) << "no division by a zero height";
}

TEST_F(ImagingTest, RotationAndTheVerticalFlipOf180)
{
    Dib d(8, 4);
    d.Fill(0, 0, 8, 4, kBlack);
    d.Set(0, 0, kRed);
    // An angle of 180 mirrors top to bottom and does not turn the picture: red at (0, 0) of the 8
    // x 4 source goes to (0, 3), where a true half turn would put it at (7, 3).
    HBITMAP flipped = RotateBitmap(d.bitmap, 180);
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(PixelOf(flipped, 0, 3), kRed) << "top and bottom swap";
    EXPECT_EQ(PixelOf(flipped, 7, 3), kBlack) << "left and right stay";
    DeleteObject(flipped);

    // Width and height trade places, 8 x 4 becoming 4 x 8, and (0, 0) moves to the last column, x
    // = 3.
    HBITMAP turned = RotateBitmap(d.bitmap, 90);
    UINT w = 0, h = 0;
    GetBitmapSize(turned, &w, &h);
    EXPECT_EQ(w, 4u);
    EXPECT_EQ(h, 8u);
    EXPECT_EQ(PixelOf(turned, 3, 0), kRed) << "clockwise: top-left goes top-right";
    DeleteObject(turned);

    // An angle that is no quarter turn gives the picture back unrotated. The test deletes the
    // result apart from the source, so it counts on a handle of its own.
    HBITMAP same = RotateBitmap(d.bitmap, 45);
    GetBitmapSize(same, &w, &h);
    EXPECT_EQ(w, 8u);
    EXPECT_EQ(PixelOf(same, 0, 0), kRed);
    DeleteObject(same);
}

TEST_F(ImagingTest, CopiesSolidsAndTiles)
{
    Dib d(16, 12);
    Quadrants(d);
    // The last argument selects the row order of the copy: FALSE gives top-down, TRUE bottom-up.
    // The area starts at (8, 6), exactly where the white quadrant begins.
    HBITMAP part = CopyBitmapRect(d.bitmap, 8, 6, 8, 6, FALSE);
    EXPECT_TRUE(IsTopDownDib(part));
    EXPECT_EQ(PixelOf(part, 0, 0), kWhite);
    DeleteObject(part);
    HBITMAP whole = CopyBitmap(d.bitmap, TRUE);
    EXPECT_FALSE(IsTopDownDib(whole));
    EXPECT_EQ(PixelOf(whole, 0, 0), kRed);
    EXPECT_EQ(PixelOf(whole, 15, 11), kWhite);
    DeleteObject(whole);
    EXPECT_EQ(CopyBitmapRect(d.bitmap, 0, 0, 0, 5, TRUE), nullptr);

    // TRUE switches on a frame in the last colour, so the corners are red while the middle keeps
    // the blue fill.
    HBITMAP solid = CreateSolidBitmap(kBlue, 10, 6, TRUE, kRed);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(PixelOf(solid, 0, 0), kRed);
    EXPECT_EQ(PixelOf(solid, 9, 5), kRed);
    EXPECT_EQ(PixelOf(solid, 5, 3), kBlue);
    DeleteObject(solid);

    FakeLayout layout;
    // The lambda captures nothing, which lets it convert to the plain function pointer in
    // FakeLayout. It clears tile.bitmap so that the Dib's destructor leaves the returned handle
    // alive.
    layout.make = [] {
        Dib tile(2, 2);
        tile.Fill(0, 0, 2, 2, kGreen);
        tile.Set(0, 0, kRed);
        HBITMAP b = tile.bitmap;
        tile.bitmap = NULL;
        return b;
    };
    // 5 is no multiple of the tile's 2, so the last column and row show half a tile. Red falls on
    // even x and even y, nine pixels in total.
    HBITMAP tiled = TileLayoutImage(5, 5, &layout, L"IDP_KNOWN");
    ASSERT_NE(tiled, nullptr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelOf(tiled, x, y), (x % 2 == 0 && y % 2 == 0) ? kRed : kGreen) << x << "," << y;
    DeleteObject(tiled);
    HBITMAP unfilled = TileLayoutImage(5, 5, &layout, L"IDP_MISSING");
    EXPECT_NE(unfilled, nullptr) << "returned unfilled";
    DeleteObject(unfilled);
}

TEST_F(ImagingTest, ScalingLimitsTheAreaAndKeepsProportions)
{
    Dib big(1280, 960);
    Quadrants(big);
    // 1280 * 960 is 1,228,800 pixels, four times the limit of 307,200. Both sides shrink by the
    // square root of that, 2, which gives 640 x 480.
    HBITMAP scaled = ScaleBitmapToSize(big.bitmap, 1280, 960, TRUE, 307200);
    UINT w = 0, h = 0;
    GetBitmapSize(scaled, &w, &h);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    EXPECT_LE(Distance(PixelOf(scaled, 100, 100), kRed), 2);
    EXPECT_LE(Distance(PixelOf(scaled, 540, 380), kWhite), 2);
    DeleteObject(scaled);

    RECT part = {640, 0, 1280, 480};
    // With FALSE and a limit of 0 the size asked for is used as it is. The result must come from
    // the given rectangle alone, which covers the green quadrant exactly.
    HBITMAP preview = ScaleBitmap(big.bitmap, &part, 80, 60, FALSE, 0);
    GetBitmapSize(preview, &w, &h);
    EXPECT_EQ(w, 80u);
    EXPECT_EQ(h, 60u);
    EXPECT_LE(Distance(PixelOf(preview, 40, 30), kGreen), 2) << "the green quadrant stretched";
    DeleteObject(preview);

    // 300 * 200 is 60,000 pixels, under the limit. The source is 4:3 and the request 3:2, so the
    // requested shape wins over the source's.
    HBITMAP small = ScaleBitmapToSize(big.bitmap, 300, 200, TRUE, 307200);
    GetBitmapSize(small, &w, &h);
    EXPECT_EQ(w, 300u) << "below the limit nothing shrinks";
    EXPECT_EQ(h, 200u);
    DeleteObject(small);
    EXPECT_EQ(ScaleBitmapToSize(big.bitmap, 300, 0, TRUE, 307200), nullptr);
}

TEST_F(ImagingTest, DrawingScaledFittedAndBlended)
{
    Dib wide(40, 20);
    wide.Fill(0, 0, 40, 20, kRed);
    Dib target(40, 40);
    target.Fill(0, 0, 40, 40, kBlack);
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, target.bitmap);
    // The last TRUE keeps the proportions: 40 x 20 fits into 40 x 40 as rows 10 to 29, and the
    // rows above and below stay black.
    DrawImageScaled(dc, wide.bitmap, 0, 0, 40, 40, TRUE);
    GdiFlush();
    EXPECT_EQ(target.Get(20, 2), kBlack) << "the band above the fitted picture";
    EXPECT_LE(Distance(target.Get(20, 20), kRed), 2);
    EXPECT_EQ(target.Get(20, 37), kBlack);

    // Per-pixel alpha over premultiplied pixels: half-transparent white on black.
    Dib overlay(10, 10);
    overlay.Fill(0, 0, 10, 10, kWhite, 128);
    // AlphaBlend with per-pixel alpha expects colours already multiplied. White at alpha 128
    // becomes 128 per channel, and black behind it adds nothing, hence the expected grey of 128.
    PremultiplyAlpha(overlay.bitmap);
    target.Fill(0, 0, 40, 40, kBlack);
    EXPECT_TRUE(AlphaBlendWhole(dc, 0, 0, 10, 10, overlay.bitmap));
    GdiFlush();
    EXPECT_LE(Distance(target.Get(5, 5), RGB(128, 128, 128)), 2);

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = NULL;
    HBITMAP b24 = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    // A 24-bit source carries no alpha to blend with, so the call has to report failure.
    EXPECT_FALSE(AlphaBlendBitmap(dc, 0, 0, 4, 4, b24, 0, 0, 4, 4, NULL));
    DeleteObject(b24);

    // High-quality drawing of a section keeps its orientation.
    Dib up(20, 20, false);
    Quadrants(up);
    target.Fill(0, 0, 40, 40, kBlack);
    // The 20 x 20 bottom-up section is doubled in size. Read in the wrong row order it would show
    // blue instead of red at (5, 5).
    DrawBitmapScaledHQ(dc, up.bitmap, 0, 0, 40, 40);
    GdiFlush();
    EXPECT_LE(Distance(target.Get(5, 5), kRed), 2);
    EXPECT_LE(Distance(target.Get(35, 35), kWhite), 2);

    // The same through a file.
    Dib blue(10, 30);
    blue.Fill(0, 0, 10, 30, kBlue);
    std::wstring path = m_folder.File(L"tall.png");
    ASSERT_HRESULT_SUCCEEDED(SavePngFile(blue.bitmap, path.c_str()));
    target.Fill(0, 0, 40, 40, kBlack);
    // 10 x 30 grows to about 13 x 40 and sits centred, from about x = 13 to 27. So x = 2 is in the
    // empty band and x = 20 in the picture.
    DrawImageFileScaled(dc, path.c_str(), 0, 0, 40, 40, TRUE);
    GdiFlush();
    EXPECT_EQ(target.Get(2, 20), kBlack) << "left of the fitted tall picture";
    EXPECT_LE(Distance(target.Get(20, 20), kBlue), 2);

    // target's bitmap must leave the DC before the Dib's destructor deletes it, because GDI does
    // not delete a selected bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
}

TEST_F(ImagingTest, GdipWrapperFollowsTheRowOrderOfTheSection)
{
    for (bool topDown : {true, false})
    {
        Dib d(4, 4, topDown);
        d.Fill(0, 0, 4, 4, kBlack, 255);
        // Set goes by the picture's coordinates, so red is the visible top-left corner in both
        // rounds although its memory row differs. A wrapper that ignored the order would return
        // black for the bottom-up one.
        d.Set(0, 0, kRed, 255);
        Gdiplus::Bitmap* g = CreateGdipBitmapFromHBITMAP(d.bitmap);
        ASSERT_NE(g, nullptr);
        Gdiplus::Color c;
        g->GetPixel(0, 0, &c);
        EXPECT_EQ(c.GetR(), 255) << (topDown ? "top-down" : "bottom-up");
        EXPECT_EQ(c.GetB(), 0);
        delete g;
    }
    HBITMAP ddb = CreateSolidBitmap(kRed, 4, 4, FALSE, 0);
    EXPECT_EQ(CreateGdipBitmapFromHBITMAP(ddb), nullptr) << "not a DIB section";
    DeleteObject(ddb);
}

namespace {

// tolerance is the largest channel difference accepted after reading back: 0 for formats that keep
// these four colours exactly, more for JPEG.
struct Format
{
    const wchar_t* file;
    int code;        // -1: through the extension
    const wchar_t* mime;
    int tolerance;
};

// Reads a saved picture back through GDI+ and compares its quadrants.
void CheckQuadrants(const std::wstring& path, int w, int h, int tolerance, const wchar_t* mime)
{
    // GDI+ keeps the file open as long as this object lives, so the file is free again once the
    // function returns.
    Gdiplus::Bitmap picture(path.c_str());
    // In a helper a failed ASSERT leaves just the helper; the calling test goes on with its next
    // format.
    ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok) << path.c_str();
    EXPECT_EQ((int)picture.GetWidth(), w);
    EXPECT_EQ((int)picture.GetHeight(), h);
    GUID format;
    picture.GetRawFormat(&format);
    CLSID encoder;
    ASSERT_GE(GetEncoderClsid(mime, &encoder), 0);
    const struct
    {
        // The probes are the quadrants' centres, for 64 x 48 the points (16, 12), (48, 12), (16,
        // 36) and (48, 36). They lie far from the colour edges, where JPEG smears.
        int x, y;
        COLORREF c;
    } probes[] = {{w / 4, h / 4, kRed}, {3 * w / 4, h / 4, kGreen}, {w / 4, 3 * h / 4, kBlue}, {3 * w / 4, 3 * h / 4, kWhite}};
    for (const auto& p : probes)
    {
        Gdiplus::Color c;
        picture.GetPixel(p.x, p.y, &c);
        EXPECT_LE(Distance(RGB(c.GetR(), c.GetG(), c.GetB()), p.c), tolerance)
            << path.c_str() << " at " << p.x << "," << p.y << ": " << (int)c.GetR() << " " << (int)c.GetG() << " "
            << (int)c.GetB();
        EXPECT_EQ(c.GetA(), 255);
    }
}

} // namespace

TEST_F(ImagingTest, PicturesAreSavedInFiveFormatsAndReadBack)
{
    const Format formats[] = {
        {L"a.bmp", IMAGE_FORMAT_BMP, L"image/bmp", 0},
        {L"a.jpg", IMAGE_FORMAT_JPEG, L"image/jpeg", 24},
        {L"a.png", IMAGE_FORMAT_PNG, L"image/png", 0},
        {L"a.gif", IMAGE_FORMAT_GIF, L"image/gif", 0},
        {L"a.tif", -1, L"image/tiff", 0},
        {L"b.jpeg", -1, L"image/jpeg", 24},
        {L"b.gif", -1, L"image/gif", 0},
    };
    for (bool topDown : {true, false})
    {
        Dib d(64, 48, topDown);
        Quadrants(d);
        for (const Format& f : formats)
        {
            // The prefix keeps the bottom-up round from writing over the files of the top-down
            // one.
            std::wstring path = m_folder.File((topDown ? L"t_" : L"u_") + std::wstring(f.file));
            HRESULT hr = f.code < 0 ? SaveBitmapByExtension(d.bitmap, path.c_str())
                                    : SaveBitmapToFile(NULL, d.bitmap, path.c_str(), f.code);
            ASSERT_HRESULT_SUCCEEDED(hr) << path.c_str();
            CheckQuadrants(path, 64, 48, f.tolerance, f.mime);
        }
    }

    // A picture that is not a section (a screen bitmap) in every format as well.
    HBITMAP screen = CreateSolidBitmap(kGreen, 32, 16, FALSE, 0);
    for (int code : {IMAGE_FORMAT_BMP, IMAGE_FORMAT_JPEG, IMAGE_FORMAT_PNG, IMAGE_FORMAT_GIF})
    {
        // The name has no extension, so the format can come from the code alone.
        std::wstring path = m_folder.File(L"ddb" + std::to_wstring(code));
        ASSERT_HRESULT_SUCCEEDED(SaveBitmapToFile(NULL, screen, path.c_str(), code));
        Gdiplus::Bitmap back(path.c_str());
        ASSERT_EQ(back.GetLastStatus(), Gdiplus::Ok);
        Gdiplus::Color c;
        back.GetPixel(16, 8, &c);
        EXPECT_LE(Distance(RGB(c.GetR(), c.GetG(), c.GetB()), kGreen), code == IMAGE_FORMAT_JPEG ? 24 : 0) << code;
    }
    DeleteObject(screen);

    // JPEG through the screen DC.
    Dib d(64, 48);
    Quadrants(d);
    ASSERT_HRESULT_SUCCEEDED(SaveJpegFile(d.bitmap, m_folder.File(L"s.jpg").c_str()));
    CheckQuadrants(m_folder.File(L"s.jpg"), 64, 48, 24, L"image/jpeg");
}

TEST_F(ImagingTest, PngKeepsAlphaAndGdiDrawnSectionsStayVisible)
{
    Dib d(8, 8);
    d.Fill(0, 0, 8, 8, kRed, 255);
    // The left half is fully transparent and the right half opaque. This mix marks the alpha as
    // meant, so it has to survive saving.
    d.Fill(0, 0, 4, 8, RGB(0, 0, 0), 0);
    std::wstring path = m_folder.File(L"alpha.png");
    ASSERT_HRESULT_SUCCEEDED(SaveBitmapToFile(NULL, d.bitmap, path.c_str(), IMAGE_FORMAT_PNG));
    {
        Gdiplus::Bitmap back(path.c_str());
        Gdiplus::Color c;
        back.GetPixel(1, 1, &c);
        EXPECT_EQ(c.GetA(), 0);
        back.GetPixel(6, 6, &c);
        EXPECT_EQ(c.GetA(), 255);
        EXPECT_EQ(c.GetR(), 255);
    }
    // GDI leaves alpha 0 everywhere: saved opaque, not as an invisible picture.
    Dib g(8, 8);
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, g.bitmap);
    RECT rc = {0, 0, 8, 8};
    HBRUSH brush = CreateSolidBrush(kBlue);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    std::wstring gdi = m_folder.File(L"gdi.png");
    // FillRect leaves the fourth byte at 0. Alpha that is 0 in the whole section is taken as
    // unused, unlike the picture above, where half the pixels have alpha 255.
    ASSERT_HRESULT_SUCCEEDED(SavePngFile(g.bitmap, gdi.c_str()));
    Gdiplus::Bitmap back(gdi.c_str());
    Gdiplus::Color c;
    back.GetPixel(4, 4, &c);
    EXPECT_EQ(c.GetA(), 255);
    EXPECT_EQ(c.GetB(), 255);
}

TEST_F(ImagingTest, SaveFailuresAreReported)
{
    Dib d(8, 8);
    Quadrants(d);
    // 5 stands for no known format. The refusal must come before a file is created, which the next
    // check confirms.
    EXPECT_EQ(SaveBitmapToFile(NULL, d.bitmap, m_folder.File(L"x.img").c_str(), 5), E_FAIL);
    EXPECT_FALSE(m_folder.Exists(L"x.img"));
    // The folder no\such does not exist, so each encoder fails when it opens the file, and that
    // failure has to reach the result.
    for (int code : {IMAGE_FORMAT_BMP, IMAGE_FORMAT_JPEG, IMAGE_FORMAT_PNG, IMAGE_FORMAT_GIF})
        EXPECT_FALSE(SUCCEEDED(SaveBitmapToFile(NULL, d.bitmap, m_folder.File(L"no\\such\\x.img").c_str(), code)))
            << "a picture that was not written is no success: " << code;
    EXPECT_FALSE(SUCCEEDED(SaveBitmapToFile(NULL, NULL, m_folder.File(L"null.bmp").c_str(), IMAGE_FORMAT_BMP)));
    // An unknown extension is reported as a bad argument, unlike the E_FAIL for an unknown format
    // code.
    EXPECT_EQ(SaveBitmapByExtension(d.bitmap, m_folder.File(L"x.txt").c_str()), E_INVALIDARG);

    CLSID clsid;
    // The result is the encoder's index, 0 or more, or -1 if there is no match; callers have to
    // test for a negative value, not for zero.
    EXPECT_EQ(GetEncoderClsid(L"image/PNG", &clsid), -1) << "exact comparison";
    EXPECT_GE(GetEncoderClsid(L"image/png", &clsid), 0);
    EXPECT_EQ(GetEncoderClsid(L"image/webp", &clsid), -1);
}

TEST_F(ImagingTest, LoadingPicturesAndTheirSizes)
{
    Dib d(30, 20);
    Quadrants(d);
    std::wstring path = m_folder.File(L"p.png");
    ASSERT_HRESULT_SUCCEEDED(SavePngFile(d.bitmap, path.c_str()));
    UINT w = 0, h = 0;
    // The width pointer may be NULL when the caller wants just the height.
    HBITMAP loaded = LoadBitmapFromFile(path.c_str(), NULL, &h);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(h, 20u) << "the height alone is reported";
    EXPECT_EQ(PixelOf(loaded, 0, 0), kRed);
    EXPECT_EQ(PixelOf(loaded, 29, 19), kWhite);
    DeleteObject(loaded);
    GetImageFileSize(path.c_str(), &w, &h);
    EXPECT_EQ(w, 30u);
    EXPECT_EQ(h, 20u);

    EXPECT_EQ(LoadBitmapFromFile(m_folder.File(L"none.png").c_str(), &w, &h), nullptr);
    // The content starts like a PNG but is none, so the loader has to notice a failed decode and
    // not go by the name or the first bytes.
    ASSERT_TRUE(m_folder.Write(L"junk.png", "\x89PNG not really"));
    EXPECT_EQ(LoadBitmapFromFile(m_folder.File(L"junk.png").c_str(), &w, &h), nullptr);
    // On failure both sizes are set to 0, so a caller can test them without a return value.
    GetImageFileSize(m_folder.File(L"junk.png").c_str(), &w, &h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);

    HBITMAP viaLayout = NULL;
    EXPECT_EQ(LoadLayoutImage(path.c_str(), viaLayout, 1), S_OK) << "no layout manager: straight from the file";
    EXPECT_NE(viaLayout, nullptr);
    DeleteObject(viaLayout);
}

TEST_F(ImagingTest, SkinRegionsLeaveOutKeyColouredBorders)
{
    // 100 x 60, magenta corners (6 x 6), a magenta middle, magenta 20 pixels in from the right.
    Dib skin(100, 60);
    skin.Fill(0, 0, 100, 60, kBlue);
    skin.Fill(0, 0, 6, 6, kMagenta);
    skin.Fill(94, 0, 100, 6, kMagenta);
    skin.Fill(0, 54, 6, 60, kMagenta);
    skin.Fill(94, 54, 100, 60, kMagenta);
    skin.Fill(45, 25, 55, 35, kMagenta);
    // The examined strip at the right covers x = 68 to 99, so this patch is cut out, while the one
    // at 45 to 54 lies beyond the strips and stays part of the region.
    skin.Fill(78, 30, 80, 32, kMagenta);
    HRGN region = CreateRegionFromBitmap(skin.bitmap, kSkinRegionKey);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, 98, 1));
    EXPECT_FALSE(PtInRegion(region, 1, 58));
    EXPECT_FALSE(PtInRegion(region, 98, 58));
    EXPECT_TRUE(PtInRegion(region, 7, 7)) << "just inside the corner";
    EXPECT_TRUE(PtInRegion(region, 50, 30)) << "the inside is not examined";
    EXPECT_FALSE(PtInRegion(region, 79, 31)) << "the right strip is 32 pixels wide";
    EXPECT_TRUE(PtInRegion(region, 50, 59));
    RECT box;
    // The box ends are exclusive, so 100 and 60 show that the region still reaches the last column
    // and row between the cut corners.
    GetRgnBox(region, &box);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 60);
    DeleteObject(region);

    // Colour runs of an area, through a bottom-up section on a DC.
    Dib up(10, 4, false);
    up.Fill(0, 0, 10, 4, kBlack);
    // Row 1 from the top is memory row 2 in this bottom-up section. A scan that missed the flip
    // would find the runs at y = 2 and fail the checks at y = 1.
    up.Fill(2, 1, 5, 2, kMagenta);
    up.Fill(7, 1, 9, 2, kMagenta);
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, up.bitmap);
    COLORREF key = kMagenta;
    RECT area = {0, 0, 10, 4};
    // Here the region consists of the key-coloured pixels, the reverse of CreateRegionFromBitmap,
    // which leaves them out.
    HRGN runs = CreateRegionFromColorRuns(dc, &key, &area);
    SelectObject(dc, old);
    DeleteDC(dc);
    ASSERT_NE(runs, nullptr);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PtInRegion(runs, x, 1) != 0, (x >= 2 && x < 5) || (x >= 7 && x < 9)) << x;
    EXPECT_FALSE(PtInRegion(runs, 3, 0));
    DeleteObject(runs);

    // The layout's window shape, copied for each window.
    FakeLayout layout;
    layout.make = [] {
        Dib s(40, 40);
        s.Fill(0, 0, 40, 40, kBlue);
        s.Fill(0, 0, 4, 4, kMagenta);
        HBITMAP b = s.bitmap;
        s.bitmap = NULL;
        return b;
    };
    CLayoutRegion shape(&layout, L"IDP_KNOWN");
    // A window region belongs to the system once it is set, so each window needs its own copy and
    // the shape keeps the original. That is also why copy is not deleted here.
    HRGN copy = shape.Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shape.GetRegion());
    EXPECT_FALSE(PtInRegion(copy, 1, 1));
    EXPECT_TRUE(PtInRegion(copy, 20, 20));
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 40, 40, NULL, NULL, NULL, NULL);
    EXPECT_TRUE(SetWindowRgn(window, copy, FALSE)) << "the window takes the copy over";
    DestroyWindow(window);
    CLayoutRegion none(&layout, L"IDP_MISSING");
    EXPECT_EQ(none.Copy(), nullptr);
}

TEST_F(ImagingTest, TextMeasureAndFontList)
{
    SIZE one = {}, two = {};
    MeasureTextGdiplus(&one, L"Snapshot", L"Arial", 12, 1000, 100, NULL);
    // The area of 1000 x 100 is wide enough for both texts on one line, which is why their heights
    // have to agree.
    MeasureTextGdiplus(&two, L"Snapshot Snapshot", L"Arial", 12, 1000, 100, NULL);
    EXPECT_GT(one.cx, 20);
    EXPECT_GT(one.cy, 8);
    // Twice the word plus a space must be clearly wider: if one.cx were 60, two.cx would have to
    // exceed 90.
    EXPECT_GT(two.cx, one.cx + one.cx / 2);
    EXPECT_EQ(two.cy, one.cy);

    CFont font;
    // A negative height sets the em size rather than the cell height, so -12 matches the size 12
    // passed above and both ways have to measure the same.
    ASSERT_TRUE(font.Attach(CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial")));
    SIZE viaFont = {};
    MeasureTextWithFont(&viaFont, L"Snapshot", &font, 1000, 100, NULL);
    EXPECT_EQ(viaFont.cx, one.cx);
    EXPECT_EQ(viaFont.cy, one.cy);
    // The size starts at 5 so that the 0 below proves the call wrote it even without a font.
    SIZE none = {5, 5};
    MeasureTextWithFont(&none, L"Snapshot", (CFont*)NULL, 1000, 100, NULL);
    EXPECT_EQ(none.cx, 0);

    const std::vector<CString>& names = GetInstalledFontNames();
    ASSERT_FALSE(names.empty());
    // Equal addresses mean that both calls return the same list by reference, not a list built
    // anew.
    EXPECT_EQ(&names, &GetInstalledFontNames()) << "kept for the run";
    for (const CString& n : names)
        EXPECT_FALSE(n.IsEmpty());
}

// Resampling in memory at the sizes a picture import meets, from either row order: flat areas
// keep their exact colour, the quadrants stay where they were, the edge between them moves with
// the scale.
TEST_F(ImagingTest, ResamplingKeepsColoursAndPlaces)
{
    struct
    {
        // The ratio decides the path: 1600 / 640 is 2.5 and takes in two-pixel blocks, 2013 / 525
        // is 3.8 and takes in three-pixel ones.
        int width, height, cx, cy;
        bool topDown;
    } cases[] = {
        {1600, 1200, 640, 480, false},  // averaged in two-pixel blocks first
        {1600, 1200, 640, 480, true},
        {1601, 1203, 639, 480, false},  // no whole blocks
        {2013, 2241, 525, 584, true},   // three-pixel blocks
        {300, 2000, 214, 1426, false},
        {1000, 100, 1000, 100, true},   // the same size
        {10, 8, 25, 20, false},         // larger
    };
    for (const auto& c : cases)
    {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + (c.topDown ? " top-down" : "");
        Dib source(c.width, c.height, c.topDown);
        Quadrants(source);
        HBITMAP scaled = ResampleBitmap32(source.bitmap, c.cx, c.cy);
        ASSERT_NE(scaled, nullptr) << name;
        UINT w = 0, h = 0;
        GetBitmapSize(scaled, &w, &h);
        EXPECT_EQ((UINT)c.cx, w) << name;
        EXPECT_EQ((UINT)c.cy, h) << name;
        // The quadrants' centres are compared exactly, with no tolerance: averaging equal pixels
        // must not lose a step to rounding.
        EXPECT_EQ(kRed, PixelOf(scaled, c.cx / 4, c.cy / 4)) << name;
        EXPECT_EQ(kGreen, PixelOf(scaled, c.cx * 3 / 4, c.cy / 4)) << name;
        EXPECT_EQ(kBlue, PixelOf(scaled, c.cx / 4, c.cy * 3 / 4)) << name;
        EXPECT_EQ(kWhite, PixelOf(scaled, c.cx * 3 / 4, c.cy * 3 / 4)) << name;
        // The first column nearer green than red lies where the source's middle lands.
        int edge = 0;
        // Between red and green the distance from red grows from 0 to 255, so passing 128 means
        // more than half green. The bound on edge ends the loop if green never comes.
        while (edge < c.cx && Distance(PixelOf(scaled, edge, c.cy / 4), kRed) <= 128)
            ++edge;
        // The source changes colour at width / 2. For 1600 to 640 that lands at 640 * 800 / 1600 =
        // 320, for 2013 to 525 at 525 * 1006 / 2013 = 262.4, each allowed one pixel either way.
        EXPECT_NEAR((double)c.cx * (c.width / 2) / c.width, edge, 1.0) << name;
        DeleteObject(scaled);
    }
}

// Detail finer than the target's pixels averages out instead of coming back as a coarser
// pattern: a one-pixel checkerboard becomes an even grey.
TEST_F(ImagingTest, ResamplingAveragesAwayDetailFinerThanItsPixels)
{
    struct
    {
        int width, height, cx, cy;
    } cases[] = {{1600, 1200, 640, 480}, {1601, 1203, 639, 480}, {2013, 2241, 525, 584}};
    for (const auto& c : cases)
    {
        Dib source(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                source.Set(x, y, (x + y) % 2 ? kWhite : kBlack);
        HBITMAP scaled = ResampleBitmap32(source.bitmap, c.cx, c.cy);
        ASSERT_NE(scaled, nullptr);
        // PixelOf fetches the whole bitmap for each pixel it returns, too slow for 640 * 480 =
        // 307,200 of them. Copying once into a Dib lets Get read the memory directly.
        Dib copy(c.cx, c.cy);
        HDC dc = CreateCompatibleDC(NULL);
        HGDIOBJ old = SelectObject(dc, scaled);
        HDC to = CreateCompatibleDC(NULL);
        HGDIOBJ oldTo = SelectObject(to, copy.bitmap);
        // Going from DC to DC makes the copy independent of the row order of scaled.
        BitBlt(to, 0, 0, c.cx, c.cy, dc, 0, 0, SRCCOPY);
        GdiFlush();
        SelectObject(to, oldTo);
        DeleteDC(to);
        SelectObject(dc, old);
        DeleteDC(dc);
        int worst = 0;
        for (int y = 0; y < c.cy; ++y)
            for (int x = 0; x < c.cx; ++x)
                worst = std::max(worst, Distance(copy.Get(x, y), RGB(128, 128, 128)));
        // The worst pixel counts, not the mean, because a coarse pattern could still average to
        // grey. Within 16 of 128 means each channel lies between 112 and 144.
        EXPECT_LE(worst, 16) << c.width << "x" << c.height;
        DeleteObject(scaled);
    }
}

TEST_F(ImagingTest, ResamplingRefusesWhatIsNotAThirtyTwoBitSection)
{
    Dib source(40, 30);
    EXPECT_EQ(nullptr, ResampleBitmap32(NULL, 20, 15));
    EXPECT_EQ(nullptr, ResampleBitmap32(source.bitmap, 0, 15));
    // A negative height is refused here, unlike in CreateDIB32, where it selects the row order.
    EXPECT_EQ(nullptr, ResampleBitmap32(source.bitmap, 20, -1));
    HDC screen = GetDC(NULL);
    // A bitmap made for the screen is device-dependent and exposes no pixel memory, so there is
    // nothing to resample from even though its size is fine.
    HBITMAP device = CreateCompatibleBitmap(screen, 40, 30);
    ReleaseDC(NULL, screen);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(nullptr, ResampleBitmap32(device, 20, 15));
    DeleteObject(device);
    // The import's scaling of a whole section goes this way; of a part, through GDI+ as before.
    Quadrants(source);
    // 40 * 30 is 1200 pixels against a limit of 300, so both sides halve to 20 x 15. White then
    // starts at x = 10 and y = 7.5, which puts the probe at (15, 11) well inside it.
    HBITMAP whole = ScaleBitmapToSize(source.bitmap, 40, 30, TRUE, 300);
    UINT w = 0, h = 0;
    GetBitmapSize(whole, &w, &h);
    EXPECT_EQ(20u, w);
    EXPECT_EQ(15u, h);
    EXPECT_EQ(kWhite, PixelOf(whole, 15, 11));
    DeleteObject(whole);
}
