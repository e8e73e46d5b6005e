/*
 * Supplies the width, colour and stamp data and makes the bitmaps on demand. The colour rows are
 * filled together on the first request, swatches included, whereas the stamp rows first get only
 * their file names and LoadStampImage reads each picture when asked for it. Picture paths are
 * built from one cached folder string.
 */
#include "Program/FreeHand/FreeHandResources.h"

#include "Program/Common/BitmapAux.h"
#include "Program/Common/PathAux.h"

// The row index is what gets stored as the pen choice: row 3 is 18 pixels, button 1124, sent as 36
// at scale 2.
const FREEHAND_WIDTH_ENTRY PEN_WIDTH_TABLE[kPenWidthCount] = {
    {6, 1121}, {10, 1122}, {14, 1123}, {18, 1124}, {22, 1125}, {26, 1126}, {30, 1127},
};

// The steps grow by one up to 136 and then shrink. Commands jump from 1137 to 1164 after row 9, so
// an index cannot be had by subtracting one base.
const FREEHAND_WIDTH_ENTRY ERASER_WIDTH_TABLE[kEraserWidthCount] = {
    {1, 1128},   {3, 1129},   {6, 1130},   {10, 1131},  {15, 1132},  {21, 1133},
    {28, 1134},  {36, 1135},  {45, 1136},  {55, 1137},  {66, 1164},  {78, 1165},
    {91, 1166},  {105, 1167}, {120, 1168}, {136, 1169}, {151, 1170}, {160, 1171},
};

namespace
{
const int kColorCount = 24;
const int kStampCount = 21;
const COLORREF kSwatchFrame = 0xB6B6B6;

// COLORREF order is 0x00BBGGRR, so row 0 is red and row 15 (0xFF0000) is blue. Reordering rows
// changes what a stored index means.
const COLORREF kColors[kColorCount] = {
    0x0000FF, 0x7575FC, 0x0101A7, 0x007DFF, 0x83C0FE, 0x045BB6, 0x00FFFF, 0x7FFEFE,
    0x01A5A5, 0x00FF06, 0x7EFD81, 0x019305, 0xFFFF00, 0xFDFD8A, 0x9A9A02, 0xFF0000,
    0xFF8787, 0x980202, 0xFF00FF, 0xFF80FF, 0x930193, 0xFFFFFF, 0x8E8E8E, 0x000000,
};

// The two tables own their bitmaps until the process ends.
struct CColorTable
{
    PEN_COLOR_SWATCH rows[kColorCount] = {};
    bool built = false;
    ~CColorTable()
    {
        for (PEN_COLOR_SWATCH& r : rows)
            if (r.hSwatch)
                ::DeleteObject(r.hSwatch);
    }
};

struct CStampTable
{
    // Static storage is zeroed before construction, so the destructor finds NULL images even when
    // the table was never built.
    STAMP_SHAPE rows[kStampCount];
    bool built = false;
    ~CStampTable()
    {
        for (STAMP_SHAPE& r : rows)
            if (r.hImage)
                ::DeleteObject(r.hImage);
    }
};

CColorTable g_colors;
CStampTable g_stamps;
CString g_strStampFolder;
} // namespace

int GetPenColorCount() { return kColorCount; }

int GetStampShapeCount() { return kStampCount; }

const PEN_COLOR_SWATCH* GetPenColorTable()
{
    if (!g_colors.built)
    {
        for (int i = 0; i < kColorCount; ++i)
        {
            g_colors.rows[i].crColor = kColors[i];
            g_colors.rows[i].hSwatch = CreateSolidBitmap(kColors[i], 24, 24, TRUE, kSwatchFrame);
        }
        g_colors.built = true;
    }
    return g_colors.rows;
}

STAMP_SHAPE* GetStampShapeTable()
{
    if (!g_stamps.built)
    {
        for (int i = 0; i < kStampCount; ++i)
        {
            g_stamps.rows[i].hImage = NULL;
            // File names count from 1: row 0 is shape1.png, row 20 is shape21.png.
            g_stamps.rows[i].strFileName.Format(L"shape%d.png", i + 1);
        }
        g_stamps.built = true;
    }
    return g_stamps.rows;
}

const PEN_COLOR_SWATCH& GetPenColor(int index) { return GetPenColorTable()[index]; }

STAMP_SHAPE& GetStampShape(int index) { return GetStampShapeTable()[index]; }

const CString& GetStampFolder()
{
    if (g_strStampFolder.IsEmpty())
    {
        CString folder = GetExeFolder();
        AppendPath(folder, L"Cute_Stamp");
        g_strStampFolder = folder;
    }
    return g_strStampFolder;
}

void ResetStampFolder() { g_strStampFolder.Empty(); }

void GetStampImagePath(const STAMP_SHAPE& shape, CString& out)
{
    out = GetStampFolder();
    AppendPath(out, shape.strFileName);
}

HBITMAP LoadStampImage(STAMP_SHAPE& shape)
{
    // The handle stays in the table, which deletes it, so callers must not.
    if (!shape.hImage)
    {
        CString path;
        GetStampImagePath(shape, path);
        shape.hImage = LoadBitmapFromFile(path, NULL, NULL);
    }
    return shape.hImage;
}
