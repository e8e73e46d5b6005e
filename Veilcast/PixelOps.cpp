/*
 * Works on 24 and 32 bit pixel rows in memory: flipping, mirroring, greying, blending and fitting
 * one size into another. The public routines check their arguments, step through the rows with
 * PixelRow and hand each to a row kernel. Mirror, blend and desaturation kernels come as a plain
 * and an SSE2 version, chosen by PixelSimdEnabled; desaturation with 3-byte pixels also has an
 * SSSE3 version. The vector kernels work in fixed blocks and leave the remainder to plain code
 * that computes the same values, so a change to one formula has to be made in both.
 */
#include "Veilcast/PixelOps.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "Veilcast/BitmapStride.h"
#include "Veilcast/PixelCpu.h"
#include "Veilcast/PixelRows.h"
#include "Veilcast/PixelSimd.h"
// Has to be defined before the include, which uses it as its namespace. The SSSE3 source uses
// another name, so the linker cannot merge the two copies and put SSSE3 instructions into the SSE2
// path.
#define PIXEL_TIER pixel_sse2
#include "Veilcast/PixelDesaturate.h"

using pixel_sse2::DesaturatePixel;
using pixel_sse2::DesatConsts;
using pixel_sse2::MakeDesat;
using pixel_sse2::DesatQuad;

namespace
{
// ---- flips and mirrors ---------------------------------------------------------------

void SwapBytes(BYTE* a, BYTE* b, int count)
{
    // A fixed stack buffer avoids allocation: 2500 bytes go as 1024, 1024 and 452. The two ranges
    // must not overlap, as memcpy requires.
    BYTE temp[1024];
    while (count > 0)
    {
        const int n = count < (int)sizeof(temp) ? count : (int)sizeof(temp);
        memcpy(temp, a, n);
        memcpy(a, b, n);
        memcpy(b, temp, n);
        a += n;
        b += n;
        count -= n;
    }
}

// Reverses pixels [first, last) of an RGB32 row.
void ReverseRgb32(BYTE* row, int first, int last)
{
    // p serves to compute addresses; the pixels themselves move through memcpy, alpha included.
    // With an odd count the middle pixel stays where it is.
    DWORD* p = (DWORD*)row;
    for (int i = first, j = last - 1; i < j; ++i, --j)
    {
        DWORD t;
        memcpy(&t, p + i, 4);
        memcpy(p + i, p + j, 4);
        memcpy(p + j, &t, 4);
    }
}

// The range is half open and counted in pixels, so that the vector mirror can pass its unfinished
// middle straight in.
void ReverseRgb24(BYTE* row, int first, int last)
{
    for (int i = first, j = last - 1; i < j; ++i, --j)
    {
        BYTE* a = row + i * 3;
        BYTE* b = row + j * 3;
        BYTE t0 = a[0], t1 = a[1], t2 = a[2];
        a[0] = b[0]; a[1] = b[1]; a[2] = b[2];
        b[0] = t0; b[1] = t1; b[2] = t2;
    }
}

void MirrorRgb32Row(BYTE* row, int width)
{
    ReverseRgb32(row, 0, width);
}

void MirrorRgb24Row(BYTE* row, int width)
{
    ReverseRgb24(row, 0, width);
}

PIXEL_SSE2_ENTRY void MirrorRgb32RowSse2(BYTE* row, int width)
{
    // Width 10 swaps pixels 0-3 with 6-9 and leaves [4, 6) to ReverseRgb32; below width 8 the
    // scalar loop does everything.
    int i = 0;
    // Four pixels from each end, while the two groups do not overlap.
    for (; i + 4 <= width - 4 - i; i += 4)
    {
        BYTE* a = row + i * 4;
        BYTE* b = row + (width - 4 - i) * 4;
        // Both groups are loaded before either store, because each is written over the other's
        // place.
        const __m128i va = _mm_loadu_si128((const __m128i*)a);
        const __m128i vb = _mm_loadu_si128((const __m128i*)b);
        _mm_storeu_si128((__m128i*)a, _mm_shuffle_epi32(vb, _MM_SHUFFLE(0, 1, 2, 3)));
        _mm_storeu_si128((__m128i*)b, _mm_shuffle_epi32(va, _MM_SHUFFLE(0, 1, 2, 3)));
    }
    ReverseRgb32(row, i, width - i);
}

PIXEL_SSE2_ENTRY void MirrorRgb24RowSse2(BYTE* row, int width)
{
    int i = 0;
    __m128i a[4], b[4], ra[4], rb[4];
    // Needs 16 pixels free at each end: width 40 swaps 0-15 with 24-39 and leaves [16, 24), and
    // below width 32 the scalar code does it all.
    for (; i + 16 <= width - 16 - i; i += 16)
    {
        BYTE* pa = row + i * 3;
        BYTE* pb = row + (width - 16 - i) * 3;
        PixelLoadRgb24x16(pa, a);
        PixelLoadRgb24x16(pb, b);
        for (int k = 0; k < 4; ++k)
        {
            // Taking the vectors in reverse order and reversing the four lanes in each turns round
            // all 16 pixels.
            ra[k] = _mm_shuffle_epi32(b[3 - k], _MM_SHUFFLE(0, 1, 2, 3));
            rb[k] = _mm_shuffle_epi32(a[3 - k], _MM_SHUFFLE(0, 1, 2, 3));
        }
        PixelStoreRgb24x16(pa, ra);
        PixelStoreRgb24x16(pb, rb);
    }
    ReverseRgb24(row, i, width - i);
}

// ---- desaturation --------------------------------------------------------------------

void Desaturate32Row(const BYTE* s, BYTE* d, int width, int w)
{
    for (int x = 0; x < width; ++x, s += 4, d += 4)
        DesaturatePixel(s, d, w);
}

void Desaturate24Row(const BYTE* s, BYTE* d, int width, int w)
{
    for (int x = 0; x < width; ++x, s += 3, d += 3)
        DesaturatePixel(s, d, w);
}

// RGB32 to RGB32, the destination's alpha kept.
PIXEL_SSE2_ENTRY void Desaturate32RowSse2(const BYTE* s, BYTE* d, int width, int w)
{
    const DesatConsts c = MakeDesat(w);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    const int n = width & ~3;
    for (int x = 0; x < n; x += 4, s += 16, d += 16)
    {
        const __m128i keep = _mm_and_si128(_mm_loadu_si128((const __m128i*)d), alpha);
        const __m128i out = DesatQuad(_mm_loadu_si128((const __m128i*)s), c);
        // DesatQuad leaves arbitrary alpha bytes, so they are masked off before the kept ones go
        // in.
        _mm_storeu_si128((__m128i*)d, _mm_or_si128(_mm_andnot_si128(alpha, out), keep));
    }
    if (n < width)
        Desaturate32Row(s, d, width - n, w);
}

// DesatQuad works in unsigned words, which holds just for these weights. At w = 0 the factor kh is
// 298 and the largest L is 218, and 64964 still fits. Other weights take the plain 64-bit path.
bool DesaturateSimdRange(int w)
{
    return w >= 0 && w <= 256;
}

// ---- alpha blend ---------------------------------------------------------------------

void AlphaBlendRow(BYTE* d, const BYTE* s, int width)
{
    for (int x = 0; x < width; ++x, s += 4, d += 4)
    {
        const int a = s[3];
        // Must be left out, not blended: the code below would set the destination's alpha to 255.
        if (a == 0)
            continue;
        // The formula would miss the source: s = 255 over d = 0 gives 255 x 255 >> 8 = 254.
        if (a == 255)
        {
            memcpy(d, s, 4);
            continue;
        }
        for (int c = 0; c < 4; ++c)
            d[c] = PixelClamp(d[c] + (((s[c] - d[c]) * a) >> 8));
        d[3] = 255;
    }
}

// ((s - d) x a) >> 8 of signed words, from the 32-bit product's two halves.
PIXEL_SSE2_INLINE __m128i BlendWords(__m128i s, __m128i d, __m128i a)
{
    // The product can exceed a signed word, so bits 8 to 23 are joined from both halves: -100 x
    // 200 = -20000 gives 0xFF00 | 0xB1 = -79, the same as -20000 >> 8.
    const __m128i diff = _mm_sub_epi16(s, d);
    const __m128i r = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(diff, a), 8),
        _mm_srli_epi16(_mm_mullo_epi16(diff, a), 8));
    return _mm_add_epi16(d, r);
}

PIXEL_SSE2_ENTRY void AlphaBlendRowSse2(BYTE* d, const BYTE* s, int width)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(255);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    const int n = width & ~3;
    for (int x = 0; x < n; x += 4, s += 16, d += 16)
    {
        const __m128i vs = _mm_loadu_si128((const __m128i*)s);
        const __m128i a32 = _mm_srli_epi32(vs, 24);
        const __m128i m0 = _mm_cmpeq_epi32(a32, zero);
        // Four fully transparent pixels need no read or write of the destination.
        if (_mm_movemask_epi8(m0) == 0xFFFF)
            continue;
        const __m128i m255 = _mm_cmpeq_epi32(a32, opaque);
        if (_mm_movemask_epi8(m255) == 0xFFFF)
        {
            _mm_storeu_si128((__m128i*)d, vs);
            continue;
        }
        const __m128i vd = _mm_loadu_si128((const __m128i*)d);
        const __m128i slo = _mm_unpacklo_epi8(vs, zero), shi = _mm_unpackhi_epi8(vs, zero);
        const __m128i dlo = _mm_unpacklo_epi8(vd, zero), dhi = _mm_unpackhi_epi8(vd, zero);
        // Copies each pixel's alpha word over its four channels, to multiply them all by it.
        const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, _MM_SHUFFLE(3, 3, 3, 3)),
            _MM_SHUFFLE(3, 3, 3, 3));
        const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, _MM_SHUFFLE(3, 3, 3, 3)),
            _MM_SHUFFLE(3, 3, 3, 3));
        __m128i blend = _mm_packus_epi16(BlendWords(slo, dlo, alo), BlendWords(shi, dhi, ahi));
        blend = _mm_or_si128(blend, alpha);
        // In mixed groups the masks restore the exact cases of the plain row: source pixels at
        // alpha 255, untouched destination pixels at alpha 0.
        const __m128i mixed = _mm_or_si128(_mm_and_si128(m255, vs), _mm_andnot_si128(m255, blend));
        _mm_storeu_si128((__m128i*)d,
            _mm_or_si128(_mm_and_si128(m0, vd), _mm_andnot_si128(m0, mixed)));
    }
    if (n < width)
        AlphaBlendRow(d, s, width - n);
}
}

// There is no SSSE3 branch because 4-byte pixels need no byte shuffles to load or store.
void PixelRowDesaturate32(const BYTE* src, BYTE* dst, int width, int weight)
{
    if (PixelSimdEnabled() && DesaturateSimdRange(weight))
        Desaturate32RowSse2(src, dst, width, weight);
    else
        Desaturate32Row(src, dst, width, weight);
}

void PixelRowDesaturate24(const BYTE* src, BYTE* dst, int width, int weight)
{
    // The first else belongs to the level test and the second to the outer if; braces are needed
    // before adding a statement here.
    if (PixelSimdEnabled() && DesaturateSimdRange(weight))
        if (PixelSimdLevel() >= 2)
            PixelDesaturateRowSsse3_33(src, dst, width, weight);
        else
            pixel_sse2::DesaturateRow<3, 3>(src, dst, width, weight);
    else
        Desaturate24Row(src, dst, width, weight);
}

void PixelRowDesaturate32To24(const BYTE* src, BYTE* dst, int width, int weight)
{
    if (PixelSimdEnabled() && DesaturateSimdRange(weight))
    {
        if (PixelSimdLevel() >= 2)
            PixelDesaturateRowSsse3_43(src, dst, width, weight);
        else
            pixel_sse2::DesaturateRow<4, 3>(src, dst, width, weight);
        return;
    }
    for (int x = 0; x < width; ++x, src += 4, dst += 3)
        DesaturatePixel(src, dst, weight);
}

// Cannot run in place: the output is wider than the input, so the first pixel's alpha would
// overwrite the second pixel's blue.
void PixelRowDesaturate24To32(const BYTE* src, BYTE* dst, int width, int weight)
{
    if (PixelSimdEnabled() && DesaturateSimdRange(weight))
    {
        if (PixelSimdLevel() >= 2)
            PixelDesaturateRowSsse3_34(src, dst, width, weight);
        else
            pixel_sse2::DesaturateRow<3, 4>(src, dst, width, weight);
        return;
    }
    for (int x = 0; x < width; ++x, src += 3, dst += 4)
    {
        DesaturatePixel(src, dst, weight);
        dst[3] = 255;
    }
}

void FlipRowsInPlace(int rows, int rowBytes, BYTE* bits)
{
    if (!bits || rows < 2 || rowBytes == 0)
        return;
    // With a negative stride the last row is lowest in memory. Starting there makes the stride
    // positive, as the byte count for SwapBytes must be, and a flip is the same from either end.
    if (rowBytes < 0)
    {
        bits = PixelRow(bits, rows - 1, rowBytes);
        rowBytes = -rowBytes;
    }
    // Five rows swap 0 with 4 and 1 with 3; row 2 stays. Whole strides are exchanged, padding
    // included.
    for (int i = 0; i < rows / 2; ++i)
        SwapBytes(PixelRow(bits, i, rowBytes), PixelRow(bits, rows - 1 - i, rowBytes), rowBytes);
}

void MirrorRGB32InPlace(int width, int height, BYTE* bits)
{
    // The width limit keeps width x 4 within int, and INT_MIN is refused because abs cannot
    // represent its positive value.
    if (!bits || width <= 1 || width > INT_MAX / 4 || height == INT_MIN)
        return;
    const int rows = abs(height);
    void (*row)(BYTE*, int) = PixelSimdEnabled() ? MirrorRgb32RowSse2 : MirrorRgb32Row;
    for (int y = 0; y < rows; ++y)
        row(PixelRow(bits, y, width * 4), width);
}

void MirrorRGB24InPlace(int width, int height, BYTE* bits)
{
    if (!bits || width <= 1 || width > INT_MAX / 4 || height == INT_MIN)
        return;
    const int rows = abs(height);
    // Width 5 has 15 bytes of pixels in a 16-byte stride; the padding stays in place, as the
    // kernels get the width in pixels.
    const int stride = Rgb24Stride(width);
    void (*row)(BYTE*, int) = PixelSimdEnabled() ? MirrorRgb24RowSse2 : MirrorRgb24Row;
    for (int y = 0; y < rows; ++y)
        row(PixelRow(bits, y, stride), width);
}

void DesaturateRGB24(BYTE* bits, int width, int height, int rowBytes, int factor)
{
    // Factor 256 can return early because the formula then gives c x 256 x 4096 >> 20 = c.
    if (!bits || width <= 0 || height <= 0 || factor == 256)
        return;
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = PixelRow(bits, y, rowBytes);
        PixelRowDesaturate24(row, row, width, factor);
    }
}

void AlphaBlendRGB32(BYTE* dst, const BYTE* src, int width, int height,
    int dstStride, int srcStride)
{
    if (!dst || !src || width <= 0 || height <= 0)
        return;
    void (*row)(BYTE*, const BYTE*, int) = PixelSimdEnabled() ? AlphaBlendRowSse2 : AlphaBlendRow;
    for (int y = 0; y < height; ++y)
        row(PixelRow(dst, y, dstStride), PixelRow(src, y, srcStride), width);
}

void FitToBox(SIZE* out, int srcWidth, int srcHeight, int boxWidth, int boxHeight)
{
    if (!out)
        return;
    if (srcWidth <= 0 || srcHeight <= 0 || boxWidth <= 0 || boxHeight <= 0)
    {
        out->cx = boxWidth > 1 ? boxWidth : 1;
        out->cy = boxHeight > 1 ? boxHeight : 1;
        return;
    }
    // Compares the aspects by cross products, in 64 bits so that they cannot overflow. 1920 x 1080
    // in a 640 x 640 box gives 1228800 against 691200: the width limits, and the height becomes
    // 1080 x 640 / 1920 = 360.
    const int64_t wide = (int64_t)srcWidth * boxHeight;
    const int64_t tall = (int64_t)srcHeight * boxWidth;
    if (wide > tall)
    {
        const int h = (int)((double)srcHeight * (double)boxWidth / (double)srcWidth);
        out->cx = boxWidth;
        // Truncation can reach 0, as for 4000 x 1 in a 100 x 100 box, so the side is held at 1.
        out->cy = h > 1 ? h : 1;
    }
    else if (wide == tall)
    {
        out->cx = boxWidth;
        out->cy = boxHeight;
    }
    else
    {
        const int w = (int)((double)srcWidth * (double)boxHeight / (double)srcHeight);
        out->cx = w > 1 ? w : 1;
        out->cy = boxHeight;
    }
}
