// The SSSE3 path of the converter family's 3-byte YUY2 rows: the same kernels as the SSE2
// path, compiled with byte shuffles for the RGB24 loads and stores. Called only where the CPU
// has SSSE3 (PixelSimdLevel() >= 2).
#pragma GCC target("ssse3")
#define PIXEL_SSSE3_TIER 1
#define PIXEL_TIER pixel_ssse3
#include "Veilcast/PixelFamilyKernels.h"
#include "Veilcast/PixelRows.h"

void PixelRgb24ToYuy2RowSsse3(const BYTE* src, BYTE* dst, int width, int weight)
{
    if (weight == 256)
        pixel_ssse3::Rgb24ToYuy2RowSse2<false>(src, dst, width, weight);
    else
        pixel_ssse3::Rgb24ToYuy2RowSse2<true>(src, dst, width, weight);
}

void PixelYuy2ToRgb24RowSsse3(const BYTE* src, BYTE* dst, int width, int weight)
{
    if (weight == 256)
        pixel_ssse3::Yuy2ToRgb24RowSse2<false>(src, dst, width, weight);
    else
        pixel_ssse3::Yuy2ToRgb24RowSse2<true>(src, dst, width, weight);
}
