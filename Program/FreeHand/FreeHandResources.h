// The pens, erasers, colours and stamps the free-hand dialog offers. The
// colour and stamp tables are process-wide, made on first use and freed at
// process end; the width tables are static data.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

// One row of a width table: the width in pixels (before the dialog's scale)
// and the command of its button.
struct FREEHAND_WIDTH_ENTRY
{
    float fWidth;
    UINT nCommand;
};

const int kPenWidthCount = 7;
const int kEraserWidthCount = 18;
extern const FREEHAND_WIDTH_ENTRY PEN_WIDTH_TABLE[kPenWidthCount];
extern const FREEHAND_WIDTH_ENTRY ERASER_WIDTH_TABLE[kEraserWidthCount];

struct PEN_COLOR_SWATCH
{
    HBITMAP hSwatch; // 24 x 24, framed 0xB6B6B6
    COLORREF crColor;
};

struct STAMP_SHAPE
{
    HBITMAP hImage; // loaded on first use; NULL while the file cannot be read
    CString strFileName;
};

int GetPenColorCount();   // 24
int GetStampShapeCount(); // 21
const PEN_COLOR_SWATCH* GetPenColorTable();
STAMP_SHAPE* GetStampShapeTable();
// No range test: the index is below the count.
const PEN_COLOR_SWATCH& GetPenColor(int index);
STAMP_SHAPE& GetStampShape(int index);
// The shape's picture, loaded from the stamp folder when not yet loaded; NULL
// when the file is missing or unreadable (tried again on the next call).
HBITMAP LoadStampImage(STAMP_SHAPE& shape);
// The stamp folder with the shape's file name appended.
void GetStampImagePath(const STAMP_SHAPE& shape, CString& out);
// The program folder's "Cute_Stamp".
const CString& GetStampFolder();
// Forgets the folder so that the next call computes it again (tests).
void ResetStampFolder();
