// Bitmap and VIDEOINFO helpers that mingw-w64's amvideo.h lacks.
#pragma once

#include <stddef.h>
#include <windows.h>
#include <strmif.h>
#include <amvideo.h>

#ifndef WIDTHBYTES
// Rounds a row up to whole DWORDs: three 24-bit pixels are 72 bits, which become 96 bits or 12
// bytes.
#define WIDTHBYTES(bits) ((DWORD)(((bits) + 31) & (~31)) / 8)
#endif
#ifndef DIBWIDTHBYTES
#define DIBWIDTHBYTES(bi) (DWORD)WIDTHBYTES((DWORD)(bi).biWidth * (DWORD)(bi).biBitCount)
#endif
#ifndef _DIBSIZE
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * (DWORD)(bi).biHeight)
#endif
#ifndef DIBSIZE
// A top-down bitmap has a negative biHeight. The unsigned product wraps and the factor -1 wraps it
// back: 4 by -2 pixels at 32 bits still give 32 bytes.
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))
#endif

#ifndef HEADER
#define HEADER(pVideoInfo) (&(((VIDEOINFOHEADER*)(pVideoInfo))->bmiHeader))
#endif
#ifndef SIZE_PREHEADER
// Counts the bytes of VIDEOINFOHEADER that come before the bitmap header.
#define SIZE_PREHEADER (offsetof(VIDEOINFOHEADER, bmiHeader))
#endif
#ifndef SIZE_VIDEOHEADER
#define SIZE_VIDEOHEADER (sizeof(BITMAPINFOHEADER) + SIZE_PREHEADER)
#endif
#ifndef SIZE_MASKS
#define SIZE_MASKS (iMASK_COLORS * sizeof(DWORD))
#endif
#ifndef SIZE_PALETTE
#define SIZE_PALETTE (iPALETTE_COLORS * sizeof(RGBQUAD))
#endif
#ifndef TRUECOLOR
// Steps over biSize bytes rather than a fixed struct size, so an extended header is skipped too.
#define TRUECOLOR(pVideoInfo) ((TRUECOLORINFO*)(((LPBYTE)&((pVideoInfo)->bmiHeader)) + (pVideoInfo)->bmiHeader.biSize))
#endif
#ifndef BITMASKS
#define BITMASKS(pVideoInfo) TRUECOLOR(pVideoInfo)->dwBitMasks
#endif
#ifndef COLORS
#define COLORS(pVideoInfo) ((RGBQUAD*)(((LPBYTE)&((pVideoInfo)->bmiHeader)) + (pVideoInfo)->bmiHeader.biSize))
#endif
#ifndef PALETTISED
#define PALETTISED(pVideoInfo) ((pVideoInfo)->bmiHeader.biBitCount <= iPALETTE)
#endif
#ifndef PALETTE_ENTRIES
// Derived from the depth alone, without looking at biClrUsed: 8 bits give 256.
#define PALETTE_ENTRIES(pVideoInfo) ((DWORD)1 << (pVideoInfo)->bmiHeader.biBitCount)
#endif

// The RGB subtype of an uncompressed bitmap header (GUID_NULL when it has none).
const GUID GetBitmapSubtype(const BITMAPINFOHEADER* pbmiHeader);
// The VIDEOINFO size a bitmap header needs (header plus masks or palette).
LONG GetBitmapFormatSize(const BITMAPINFOHEADER* pHeader);
