// Definitions of the program: window and size limits, product name and
// title, time conversions, screen clamping, desktop composition, UI fonts,
// and point helpers.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxFont.h"
#include "Platform/Afx/AfxString.h"

// ---- names and limits ----

// Prod_Name (machine-wide, product-name subkey), else "Vistelle"; read once.
const CString& GetProductName();
// String 160 of the resource module (the window title); read once it exists.
const CString& GetAppTitle();

struct WindowSizeLimits
{
    SIZE szWindow;      // the main window's default size, 800 x 545
    SIZE szMaxVideo;    // the largest video size (no cap)
};
SIZE GetMaxVideoSize();
const WindowSizeLimits& GetWindowSizeLimits();

// right = left + cx, bottom = top + cy, then shifted back left / up so that
// it ends inside the screen; a rectangle that starts off the screen's left or
// top edge is not moved.
void ClampRectToScreen(RECT* rc, int cx, int cy);

// ---- time ----
LONGLONG SecondsToHundredNs(const double* seconds);
LONGLONG SecondsToMicroseconds(const double* seconds);
LONGLONG HundredNsToSeconds(const LONGLONG* t);
LONGLONG MicrosecondsToSeconds(const LONGLONG* t);
void HundredNsToHMS(const LONGLONG* t, int* hours, int* minutes, int* seconds);
inline void HundredNsToHMS(LONGLONG t, int* hours, int* minutes, int* seconds)
{
    HundredNsToHMS(&t, hours, minutes, seconds);
}

// TRUE when the desktop window manager composes (FALSE without dwmapi.dll).
BOOL IsCompositionEnabled();

// ---- fonts ----

// Font height in logical units for a point size on a 96-dpi screen.
inline int PointsToFontHeight(int points) { return -(points * 96 / 72); }
// A new font (*out, owned by the caller) whose face is string faceId and whose
// point size is the decimal value of string sizeId of the resource module.
BOOL CreateFontFromResource(CFont** out, UINT faceId, UINT sizeId, int weight);
BOOL CreateFontByName(CFont** out, LPCWSTR face, int points, int weight);
// The two UI fonts, made once for the run and owned here.
CFont* GetBoldFont();
CFont* GetNormalFont();

// ---- points ----
void CopyPoint(POINT* dst, const POINT* src);
void ClientToScreenPoint(HWND hWnd, POINT* dst, const POINT* src);
void ScreenToClientPoint(HWND hWnd, POINT* dst, const POINT* src);
