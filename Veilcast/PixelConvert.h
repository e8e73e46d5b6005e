// Row converters between the camera formats and RGB32, and the RGB24/RGB32 packing.
// Pixel blocks are a start pointer and a signed stride in bytes; a negative stride with the
// pointer on the last row walks the rows upwards. Layouts in memory order:
//   RGB32 B, G, R, A; RGB24 B, G, R; YUY2 Y0, U, Y1, V (two pixels); AYUV V, U, Y, A.
// Each routine does nothing when the source and destination sizes differ, when a size is
// not positive or when a pointer is NULL. Odd widths are taken: a YUY2 row of an odd width
// holds (width + 1) / 2 groups, and its last pixel uses its group's U and V.
#pragma once
#include <windows.h>

// BT.601 studio range, 12-bit fixed point, rounded; written B, G, R, 255.
void ConvertYUY2ToRGB32(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride);
// The same formulas per pixel; the source's alpha is kept.
void ConvertAYUVToRGB32(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride);
// Each Y0 U Y1 V group becomes V, U, Y0, 255 and V, U, Y1, 255.
void ConvertYUY2ToAYUV(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride);
// B, G, R of every pixel; alpha dropped.
void PackRGB32ToRGB24(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride);
// B, G, R and 255.
void ExpandRGB24ToRGB32(int width, int height, int srcStride, const BYTE* src,
    int dstStride, BYTE* dst);
