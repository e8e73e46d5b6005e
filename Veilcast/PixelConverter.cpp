/*
 * Converts blocks between RGB32, RGB24 and YUY2 while scaling the colour. CreatePixelConverter
 * picks a stateless converter class for a FOURCC pair; its Convert, generated by a macro, calls
 * ConvertRows with the row function for that pair. The row functions choose anew for each row
 * between plain and SIMD code, from the weight and the level in PixelCpu.cpp. Converters whose
 * source and destination formats are the same also give a row size, which lets a weight of 256
 * copy bytes instead.
 */
#include "Veilcast/PixelConverter.h"

#include <new>
#include <string.h>

#include "Veilcast/PixelCpu.h"
#include "Veilcast/PixelRows.h"
#include "Veilcast/PixelSimd.h"
// Has to come before the include: the kernels land in the namespace it names, so that the SSSE3
// build of the same header can exist beside this one.
#define PIXEL_TIER pixel_sse2
#include "Veilcast/PixelFamilyKernels.h"

namespace
{
using namespace pixel_sse2;

// The 3-byte rows on the SSSE3 path where the CPU has it (PixelConverterSsse3.cpp).
void Rgb24ToYuy2RowSimd(const BYTE* s, BYTE* d, int width, int w)
{
    // Both paths split by weight, the SSSE3 one inside the called row. The false kernel serves
    // only 256, where the colour needs no scaling.
    if (PixelSimdLevel() >= 2)
        PixelRgb24ToYuy2RowSsse3(s, d, width, w);
    else if (w == 256)
        Rgb24ToYuy2RowSse2<false>(s, d, width, w);
    else
        Rgb24ToYuy2RowSse2<true>(s, d, width, w);
}

void Yuy2ToRgb24RowSimd(const BYTE* s, BYTE* d, int width, int w)
{
    if (PixelSimdLevel() >= 2)
        PixelYuy2ToRgb24RowSsse3(s, d, width, w);
    else if (w == 256)
        Yuy2ToRgb24RowSse2<false>(s, d, width, w);
    else
        Yuy2ToRgb24RowSse2<true>(s, d, width, w);
}

// ---- dispatching rows ----------------------------------------------------------------

typedef void (*RowFunction)(const BYTE* s, BYTE* d, int width, int w);

// The SSE2 row for weight 256 or for another weight within [low, high], else the plain row.
template <RowFunction kPlain, RowFunction kFast, RowFunction kWeighted, int kLow, int kHigh>
void DispatchRow(const BYTE* s, BYTE* d, int width, int w)
{
    // The range test comes first, so 256 must lie within it to reach kFast. With the range -255 to
    // 256 a weight of 512 takes the plain row, while the RGB to YUY2 rows, which go up to 4096,
    // still use SIMD for it.
    if (!PixelSimdEnabled() || w < kLow || w > kHigh)
        kPlain(s, d, width, w);
    else if (w == 256)
        kFast(s, d, width, w);
    else
        kWeighted(s, d, width, w);
}

// The SSE2 paths hold w as a word (YUV to RGB) or in a 32-bit product (RGB to YUV).
const RowFunction RowRgb32ToYuy2 =
    DispatchRow<Rgb32ToYuy2Row, Rgb32ToYuy2RowSse2<false>, Rgb32ToYuy2RowSse2<true>, -4096, 4096>;
// The same function stands for both SIMD cases because it tells weight 256 apart itself.
const RowFunction RowRgb24ToYuy2 =
    DispatchRow<Rgb24ToYuy2Row, Rgb24ToYuy2RowSimd, Rgb24ToYuy2RowSimd, -4096, 4096>;
const RowFunction RowYuy2ToRgb32 =
    DispatchRow<Yuy2ToRgb32Row, Yuy2ToRgb32RowSse2<false>, Yuy2ToRgb32RowSse2<true>, -255, 256>;
const RowFunction RowYuy2ToRgb24 =
    DispatchRow<Yuy2ToRgb24Row, Yuy2ToRgb24RowSimd, Yuy2ToRgb24RowSimd, -255, 256>;

// YUY2 rows of width pixels: the chroma of each group scaled.
void RowYuy2Chroma(const BYTE* s, BYTE* d, int width, int w)
{
    // An odd width still has a full last group: 5 pixels make 3 groups.
    const int groups = (width + 1) / 2;
    if (PixelSimdEnabled() && w >= -32767 && w <= 32767)
        Yuy2ChromaRowSse2(s, d, groups, w);
    else
        Yuy2ChromaRow(s, d, groups, w);
}

// The RGB rows that copy at weight 256 and desaturate otherwise.
void RowRgb24ToRgb32(const BYTE* s, BYTE* d, int width, int w)
{
    if (w == 256)
        PixelRowExpand24To32(s, d, width);
    else
        PixelRowDesaturate24To32(s, d, width, w);
}

void RowRgb32ToRgb24(const BYTE* s, BYTE* d, int width, int w)
{
    if (w == 256)
        PixelRowPack32To24(s, d, width);
    else
        PixelRowDesaturate32To24(s, d, width, w);
}

void RowDesaturate32(const BYTE* s, BYTE* d, int width, int w)
{
    PixelRowDesaturate32(s, d, width, w);
}

void RowDesaturate24(const BYTE* s, BYTE* d, int width, int w)
{
    PixelRowDesaturate24(s, d, width, w);
}

int Yuy2RowBytes(int width)
{
    return ((width + 1) / 2) * 4;
}

bool Usable(BYTE* dst, const BYTE* src, int width, int height)
{
    // 0x1FFFFFFF is the largest width whose 4-byte row size fits an int: times 4 it is 0x7FFFFFFC.
    return dst && src && width > 0 && height > 0 && width <= 0x1FFFFFFF;
}

// Copies rowBytes of each row; one block when both strides are the same and positive.
void CopyRows(BYTE* dst, const BYTE* src, int height, int dstStride, int srcStride, int rowBytes)
{
    // The rows lie in one run here, padding included. The last row counts only rowBytes, since the
    // buffer may end there: height 3, stride 16 and 12 bytes per row copy 2 * 16 + 12 = 44 bytes.
    if (dstStride == srcStride && srcStride >= rowBytes)
    {
        memmove(dst, src, (size_t)(height - 1) * srcStride + rowBytes);
        return;
    }
    for (int y = 0; y < height; ++y)
        memmove(PixelRow(dst, y, dstStride), PixelRow(src, y, srcStride), rowBytes);
}

}

CPixelConverter* CreatePixelConverter(DWORD srcFourCC, DWORD dstFourCC)
{
    const DWORD rg32 = PIXEL_FOURCC_RG32, rg24 = PIXEL_FOURCC_RG24, yuy2 = PIXEL_FOURCC_YUY2;
    if (srcFourCC == rg32 && dstFourCC == yuy2)
        return new (std::nothrow) CRgb32ToYuy2Converter;
    if (srcFourCC == rg24 && dstFourCC == yuy2)
        return new (std::nothrow) CRgb24ToYuy2Converter;
    if (srcFourCC == yuy2 && dstFourCC == rg32)
        return new (std::nothrow) CYuy2ToRgb32Converter;
    if (srcFourCC == yuy2 && dstFourCC == rg24)
        return new (std::nothrow) CYuy2ToRgb24Converter;
    if (srcFourCC == rg24 && dstFourCC == rg32)
        return new (std::nothrow) CRgb24ToRgb32Converter;
    if (srcFourCC == rg32 && dstFourCC == rg24)
        return new (std::nothrow) CRgb32ToRgb24Converter;
    if (srcFourCC == rg32 && dstFourCC == rg32)
        return new (std::nothrow) CRgb32ToRgb32Converter;
    if (srcFourCC == rg24 && dstFourCC == rg24)
        return new (std::nothrow) CRgb24ToRgb24Converter;
    if (srcFourCC == yuy2 && dstFourCC == yuy2)
        return new (std::nothrow) CYuy2ToYuy2Converter;
    return NULL;
}

namespace
{
// Every member: height rows through its row function; with copyBytes > 0 a weight of 256
// copies copyBytes of each row instead.
int ConvertRows(RowFunction row, int (*copyBytes)(int width), BYTE* dst, const BYTE* src, int width, int height,
    int dstStride, int srcStride, int w)
{
    // A refused block also returns 0, so the result says nothing about whether rows were written.
    if (!Usable(dst, src, width, height))
        return 0;
    if (copyBytes != NULL && w == 256)
    {
        CopyRows(dst, src, height, dstStride, srcStride, copyBytes(width));
        return 0;
    }
    for (int y = 0; y < height; ++y)
        row(PixelRow(src, y, srcStride), PixelRow(dst, y, dstStride), width, w);
    return 0;
}

// Usable has bounded width before this runs, so the product cannot overflow.
int Rgb32RowBytes(int width)
{
    return width * 4;
}

int Rgb24RowBytes(int width)
{
    return width * 3;
}

}

// Only the row function and the copy size differ between the classes; the parameter list must
// match the one in PIXEL_CONVERTER_MEMBER.
#define PIXEL_CONVERTER(name, row, copyBytes)                                                        \
    int name::Convert(BYTE* dst, const BYTE* src, int width, int height, int dstStride, int srcStride, \
        int colourWeight)                                                                            \
    {                                                                                                \
        return ConvertRows(row, copyBytes, dst, src, width, height, dstStride, srcStride, colourWeight); \
    }

// NULL marks a change of format, where a weight of 256 still needs the row function.
PIXEL_CONVERTER(CRgb32ToYuy2Converter, RowRgb32ToYuy2, NULL)
PIXEL_CONVERTER(CRgb24ToYuy2Converter, RowRgb24ToYuy2, NULL)
PIXEL_CONVERTER(CYuy2ToRgb32Converter, RowYuy2ToRgb32, NULL)
PIXEL_CONVERTER(CYuy2ToRgb24Converter, RowYuy2ToRgb24, NULL)
PIXEL_CONVERTER(CRgb24ToRgb32Converter, RowRgb24ToRgb32, NULL)
PIXEL_CONVERTER(CRgb32ToRgb24Converter, RowRgb32ToRgb24, NULL)
PIXEL_CONVERTER(CRgb32ToRgb32Converter, RowDesaturate32, Rgb32RowBytes)
PIXEL_CONVERTER(CRgb24ToRgb24Converter, RowDesaturate24, Rgb24RowBytes)
PIXEL_CONVERTER(CYuy2ToYuy2Converter, RowYuy2Chroma, Yuy2RowBytes)
