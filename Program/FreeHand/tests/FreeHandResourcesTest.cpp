// The pens, erasers, colours and stamps: table values, swatch pictures, stamp
// paths and pictures, and a stamp file that is missing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Program/Common/GdiplusStart.h"
#include "Program/Common/PathAux.h"
#include "Program/FreeHand/FreeHandResources.h"

namespace
{
// Checks the tables behind the drawing palette against literal values, and the pictures by reading
// them back through GDI. The width test needs no set-up, while both stamp tests start GDI+ and
// reset the stamp folder before they touch a stamp. The stamp entries are shared by the whole
// process and keep their loaded bitmap, so the missing-file test first drops what an earlier test
// may have loaded.
COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    // A bitmap is read through a memory DC. The old object goes back before the DC is deleted, so
    // the bitmap is free to be selected again by the next call.
    HDC dc = ::CreateCompatibleDC(NULL);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    COLORREF c = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return c;
}
} // namespace

TEST(FreeHandResources, WidthTablesHoldTheOfferedWidthsAndTheirCommands)
{
    const float pens[kPenWidthCount] = {6, 10, 14, 18, 22, 26, 30};
    for (int i = 0; i < kPenWidthCount; ++i)
    {
        EXPECT_EQ(PEN_WIDTH_TABLE[i].fWidth, pens[i]) << i;
        // Commands run on from 1121, so the seventh pen (i = 6) has 1127.
        EXPECT_EQ(PEN_WIDTH_TABLE[i].nCommand, 1121u + i) << i;
    }
    const float erasers[kEraserWidthCount] = {1, 3, 6, 10, 15, 21, 28, 36, 45, 55, 66, 78, 91, 105, 120, 136, 151, 160};
    for (int i = 0; i < kEraserWidthCount; ++i)
    {
        EXPECT_EQ(ERASER_WIDTH_TABLE[i].fWidth, erasers[i]) << i;
        // The commands come in two runs: i = 0 to 9 gives 1128 to 1137, then i = 10 restarts at
        // 1164 and i = 17 ends at 1171.
        EXPECT_EQ(ERASER_WIDTH_TABLE[i].nCommand, i < 10 ? 1128u + i : 1164u + (i - 10)) << i;
    }
    // The last three, as the table gives them (not a continued series).
    EXPECT_EQ(ERASER_WIDTH_TABLE[15].fWidth, 136.0f);
    EXPECT_EQ(ERASER_WIDTH_TABLE[16].fWidth, 151.0f);
    EXPECT_EQ(ERASER_WIDTH_TABLE[17].fWidth, 160.0f);
}

TEST(FreeHandResources, SwatchesAreFramedSquaresOfTheirColour)
{
    ASSERT_EQ(GetPenColorCount(), 24);
    struct
    {
        int index;
        // COLORREF is 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 is blue.
        COLORREF colour;
    } cases[] = {{0, 0x0000FF}, {15, 0xFF0000}, {9, 0x00FF06}, {21, 0xFFFFFF}, {23, 0x000000}};
    for (const auto& c : cases)
    {
        const PEN_COLOR_SWATCH& s = GetPenColor(c.index);
        EXPECT_EQ(s.crColor, c.colour) << c.index;
        ASSERT_TRUE(s.hSwatch) << c.index;
        BITMAP bm = {};
        ::GetObjectW(s.hSwatch, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, 24);
        EXPECT_EQ(bm.bmHeight, 24);
        EXPECT_EQ(PixelOf(s.hSwatch, 12, 12), c.colour) << c.index;
        EXPECT_EQ(PixelOf(s.hSwatch, 0, 0), (COLORREF)0xB6B6B6) << c.index;
        // Column 23 is the last of 24, so this reads the right edge of the frame, away from the
        // corner.
        EXPECT_EQ(PixelOf(s.hSwatch, 23, 11), (COLORREF)0xB6B6B6) << c.index;
    }
    // Made once: the same bitmaps on every call.
    EXPECT_EQ(GetPenColorTable(), &GetPenColor(0));
    EXPECT_EQ(GetPenColor(3).hSwatch, GetPenColorTable()[3].hSwatch);
}

TEST(FreeHandResources, StampsAreTheShippedPicturesOfTheStampFolder)
{
    StartGdiplus();
    ResetStampFolder();
    ASSERT_EQ(GetStampShapeCount(), 21);
    CString expectedFolder = GetExeFolder() + L"Cute_Stamp";
    EXPECT_STREQ(GetStampFolder(), expectedFolder);
    for (int i = 0; i < 21; ++i)
    {
        STAMP_SHAPE& shape = GetStampShape(i);
        CString name;
        // File names count from 1: index 0 is shape1.png and index 20 is shape21.png.
        name.Format(L"shape%d.png", i + 1);
        EXPECT_STREQ(shape.strFileName, name);
        CString path;
        GetStampImagePath(shape, path);
        EXPECT_STREQ(path, expectedFolder + L"\\" + name);
        HBITMAP image = LoadStampImage(shape);
        ASSERT_TRUE(image) << "shape " << i + 1;
        EXPECT_EQ(LoadStampImage(shape), image) << "loaded once";
        BITMAP bm = {};
        ::GetObjectW(image, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, 24);
        EXPECT_EQ(bm.bmHeight, 24);
        EXPECT_EQ(bm.bmBitsPixel, 32);
    }
}

TEST(FreeHandResources, AMissingStampHasNoPictureUntilItsFileIsBack)
{
    StartGdiplus();
    ResetStampFolder();
    STAMP_SHAPE& shape = GetStampShape(20);
    // As at the start of a run: not loaded yet.
    if (shape.hImage)
    {
        ::DeleteObject(shape.hImage);
        // A second load returns the stored handle, so a deleted one must not stay here.
        shape.hImage = NULL;
    }
    CString path, aside;
    GetStampImagePath(shape, path);
    aside = path + L".aside";
    ASSERT_TRUE(::MoveFileW(path, aside));
    // Renames the file back even when an assertion leaves the test early, so later runs still find
    // the stamp.
    struct CPutBack
    {
        CString from, to;
        ~CPutBack() { ::MoveFileW(from, to); }
    } putBack{aside, path};
    EXPECT_EQ(LoadStampImage(shape), (HBITMAP)NULL);
    // A failed load stores nothing, which is what lets the later call try again.
    EXPECT_EQ(shape.hImage, (HBITMAP)NULL);
    // The path is still offered.
    CString again;
    GetStampImagePath(shape, again);
    EXPECT_STREQ(again, path);
    ASSERT_TRUE(::MoveFileW(aside, path));
    // With no source name the destructor's rename fails and does nothing. Had the rename above
    // failed, the destructor would have tried once more.
    putBack.from.Empty();
    EXPECT_NE(LoadStampImage(shape), (HBITMAP)NULL) << "tried again and found";
}
