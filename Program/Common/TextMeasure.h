// Text measuring through GDI+ and the list of installed font families.
#pragma once

#include <windows.h>
#include <vector>

#include "Platform/Afx/AfxFont.h"
#include "Platform/Afx/AfxString.h"

// Bounding box of text in a font of face (regular, points in UnitPoint), far
// alignment, inside the box 0, 0, layoutWidth, layoutHeight; dc NULL: the desktop's.
void MeasureTextGdiplus(SIZE* out, LPCWSTR text, LPCWSTR face, int points, int layoutWidth, int layoutHeight,
                        HDC dc);
// The same with a font's face name and the absolute value of its height as the size.
void MeasureTextWithFont(SIZE* out, LPCWSTR text, CFont* font, int layoutWidth, int layoutHeight, HDC dc);
void MeasureTextWithHFont(SIZE* out, LPCWSTR text, HFONT font, int layoutWidth, int layoutHeight, HDC dc);

// Family names of the installed fonts in the collection's order, kept for the run.
const std::vector<CString>& GetInstalledFontNames();
