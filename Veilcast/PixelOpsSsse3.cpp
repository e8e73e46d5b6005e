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

__attribute__((force_align_arg_pointer)) void PixelRowPack32To24Ssse3(const BYTE* src, BYTE* dst, int width)
{
    const int n = width & ~15;
    __m128i v[4];
    for (int x = 0; x < n; x += 16, src += 64, dst += 48)
    {
        for (int k = 0; k < 4; ++k)
            v[k] = _mm_loadu_si128((const __m128i*)(src + 16 * k));
        PixelStoreRgb24x16(dst, v);
    }
    for (int x = n; x < width; ++x, src += 4, dst += 3)
    {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

__attribute__((force_align_arg_pointer)) void PixelRowExpand24To32Ssse3(const BYTE* src, BYTE* dst, int width)
{
    const int n = width & ~15;
    __m128i v[4];
    for (int x = 0; x < n; x += 16, src += 48, dst += 64)
    {
        PixelLoadRgb24x16(src, v);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128((__m128i*)(dst + 16 * k), v[k]);
    }
    for (int x = n; x < width; ++x, src += 3, dst += 4)
    {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}
