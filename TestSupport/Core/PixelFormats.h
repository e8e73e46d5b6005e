// Pixel formats of the test camera and the exact conversions between them and top-down RGB.
//
// RGB24: bottom-up DIB, rows of (width * 3 + 3) & ~3 bytes, B, G, R.
// RGB32: bottom-up DIB, rows of width * 4 bytes, B, G, R, 255.
// YUY2:  top-down, rows of width * 2 bytes, Y0 U Y1 V per pixel pair.
// I420:  top-down planes Y (width x height), U, V ((width / 2) x (height / 2)).
// MJPG:  one baseline JPEG per frame (see JpegEncoder.h).
//
// YUV is BT.601 limited range (Y 16..235, U/V 16..240), in integer arithmetic (>> is a floor):
//     Y = ((  66 R + 129 G +  25 B + 128) >> 8) + 16
//     U = (( -38 R -  74 G + 112 B + 128) >> 8) + 128
//     V = (( 112 R -  94 G -  18 B + 128) >> 8) + 128
// The chroma of a YUY2 pair (or an I420 2 x 2 block) is computed from the rounded mean of the
// pixels' R, G and B. Back to RGB, with C = Y - 16, D = U - 128, E = V - 128:
//     R = clamp((298 C + 409 E + 128) >> 8)
//     G = clamp((298 C - 100 D - 208 E + 128) >> 8)
//     B = clamp((298 C + 516 D + 128) >> 8)
// A round trip of the pattern stays within a few levels except at colour edges; the pattern keeps
// its sharp edges on even columns, so YUY2 pairs never straddle one.
#pragma once

#include "TestSupport/Core/TestPattern.h"

#include <windows.h>

namespace TestPattern
{

enum class PixelFormat
{
    RGB24,
    RGB32,
    YUY2,
    MJPG,
    I420,
    Unknown
};

const wchar_t* FormatName(PixelFormat f);
PixelFormat FormatFromName(const wchar_t* name); // "RGB24", "YUY2" ... (case-insensitive)
PixelFormat FormatFromSubtype(const GUID& subtype);
const GUID& FormatSubtype(PixelFormat f);
WORD FormatBitCount(PixelFormat f);
DWORD FormatCompression(PixelFormat f); // BI_RGB or the FOURCC
int FormatStride(PixelFormat f, int width); // bytes per row of the first plane; 0 for MJPG
// Bytes of one uncompressed frame; for MJPG the largest frame the camera produces.
DWORD FormatFrameBytes(PixelFormat f, int width, int height);

inline BYTE ClampByte(int v)
{
    return (BYTE)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void RgbToYuv(int r, int g, int b, BYTE* y, BYTE* u, BYTE* v)
{
    *y = (BYTE)(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *u = (BYTE)(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *v = (BYTE)(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

inline Rgb YuvToRgb(int y, int u, int v)
{
    int c = y - 16, d = u - 128, e = v - 128;
    return Rgb{ClampByte((298 * c + 409 * e + 128) >> 8),
               ClampByte((298 * c - 100 * d - 208 * e + 128) >> 8),
               ClampByte((298 * c + 516 * d + 128) >> 8)};
}

// Writes a top-down RGB picture into a frame buffer of an uncompressed format (not MJPG).
// Returns the bytes written, 0 when the buffer is too small or the format is not uncompressed.
DWORD PackFrame(PixelFormat f, const Rgb* picture, int width, int height, BYTE* dst, DWORD capacity);

// Reads an uncompressed frame buffer back into a top-down RGB picture. False when the buffer is
// shorter than the format needs.
bool UnpackFrame(PixelFormat f, const BYTE* src, DWORD length, int width, int height, Rgb* picture);

} // namespace TestPattern
