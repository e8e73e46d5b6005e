// Row kernels shared between the pixel sources. Each takes the SSE2 path when enabled.
#pragma once
#include <windows.h>

void PixelRowExpand24To32(const BYTE* src, BYTE* dst, int width);
void PixelRowPack32To24(const BYTE* src, BYTE* dst, int width);
// B, G, R of each pixel moved towards its grey by weight; the destination's alpha bytes
// are left as they are. src may equal dst.
void PixelRowDesaturate32(const BYTE* src, BYTE* dst, int width, int weight);
// The same for RGB24 pixels.
void PixelRowDesaturate24(const BYTE* src, BYTE* dst, int width, int weight);
// 32 bits in, 24 out.
void PixelRowDesaturate32To24(const BYTE* src, BYTE* dst, int width, int weight);
// 24 bits in, 32 out with alpha 255.
void PixelRowDesaturate24To32(const BYTE* src, BYTE* dst, int width, int weight);

// The SSSE3 copies of the 3-byte desaturation rows (PixelOpsSsse3.cpp); callers check
// PixelSimdLevel() >= 2 and a weight in 0..256. Digits: bytes per pixel in, out.
void PixelDesaturateRowSsse3_33(const BYTE* src, BYTE* dst, int width, int weight);
void PixelDesaturateRowSsse3_43(const BYTE* src, BYTE* dst, int width, int weight);
void PixelDesaturateRowSsse3_34(const BYTE* src, BYTE* dst, int width, int weight);

// The SSSE3 copies of the converter family's 3-byte YUY2 rows (PixelConverterSsse3.cpp), for
// any weight their SSE2 rows take; callers check PixelSimdLevel() >= 2.
void PixelRgb24ToYuy2RowSsse3(const BYTE* src, BYTE* dst, int width, int weight);
void PixelYuy2ToRgb24RowSsse3(const BYTE* src, BYTE* dst, int width, int weight);

// The SSSE3 copies of the RGB24/RGB32 packing rows (PixelOpsSsse3.cpp); callers check
// PixelSimdLevel() >= 2.
void PixelRowPack32To24Ssse3(const BYTE* src, BYTE* dst, int width);
void PixelRowExpand24To32Ssse3(const BYTE* src, BYTE* dst, int width);
