// The SSSE3 path of the pixel routines with 3-byte pixels: the same kernels as the SSE2 path,
// compiled with byte shuffles for the RGB24 loads and stores. Called only where the CPU has
// SSSE3 (PixelSimdLevel() >= 2).
#pragma GCC target("ssse3")
#define PIXEL_SSSE3_TIER 1
#define PIXEL_TIER pixel_ssse3
#include "Veilcast/PixelDesaturate.h"
#include "Veilcast/PixelRows.h"

void PixelDesaturateRowSsse3_33(const BYTE* src, BYTE* dst, int width, int weight)
{
    pixel_ssse3::DesaturateRow<3, 3>(src, dst, width, weight);
}

void PixelDesaturateRowSsse3_43(const BYTE* src, BYTE* dst, int width, int weight)
{
    pixel_ssse3::DesaturateRow<4, 3>(src, dst, width, weight);
}

void PixelDesaturateRowSsse3_34(const BYTE* src, BYTE* dst, int width, int weight)
{
    pixel_ssse3::DesaturateRow<3, 4>(src, dst, width, weight);
}
