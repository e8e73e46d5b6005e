/*
 * Converts blocks of pixel rows between YUY2, AYUV, RGB32 and RGB24. Each block routine checks its
 * sizes and hands its row functions to ConvertRows, which picks the plain, SSE2 or SSSE3 one by
 * the level from PixelSimdLevel and runs it over the rows at signed strides. The SSE2 rows work in
 * batches of 4, 8 or 16 pixels and leave the remainder to the plain row, so the two must compute
 * alike or the right edge would show a seam. Two more entry points convert a single RGB24 or RGB32
 * row.
 */
#include "Veilcast/PixelConvert.h"

#include <string.h>

#include "Veilcast/PixelCpu.h"
#include "Veilcast/PixelRows.h"
#include "Veilcast/PixelSimd.h"

namespace
{
typedef void (*RowFn)(const BYTE* src, BYTE* dst, int width);

// ---- plain rows ----------------------------------------------------------------------

// BT.601 studio range in 12-bit fixed point; the 2048 rounds halves up.
inline void Yuv12ToBgr(int y, int u, int v, BYTE* d)
{
    // White, y 235 with neutral chroma, gives (219 * 4768 + 2048) >> 12 = 255, and y 16 gives 0.
    // At y 255 the result is 278, hence PixelClamp on each channel.
    const int yy = (y - 16) * 4768 + 2048;
    const int uu = u - 128, vv = v - 128;
    d[0] = PixelClamp((yy + 8265 * uu) >> 12);
    d[1] = PixelClamp((yy - 1602 * uu - 3330 * vv) >> 12);
    d[2] = PixelClamp((yy + 6537 * vv) >> 12);
}

void Yuy2ToRgb32Row(const BYTE* s, BYTE* d, int width)
{
    int x = 0;
    for (; x + 1 < width; x += 2, s += 4, d += 8)
    {
        Yuv12ToBgr(s[0], s[1], s[3], d);
        d[3] = 255;
        Yuv12ToBgr(s[2], s[1], s[3], d + 4);
        d[7] = 255;
    }
    if (x < width)
    {
        Yuv12ToBgr(s[0], s[1], s[3], d);
        d[3] = 255;
    }
}

void AyuvToRgb32Row(const BYTE* s, BYTE* d, int width)
{
    for (int x = 0; x < width; ++x, s += 4, d += 4)
    {
        Yuv12ToBgr(s[2], s[1], s[0], d);
        d[3] = s[3];
    }
}

void Yuy2ToAyuvRow(const BYTE* s, BYTE* d, int width)
{
    int x = 0;
    for (; x + 1 < width; x += 2, s += 4, d += 8)
    {
        d[0] = s[3]; d[1] = s[1]; d[2] = s[0]; d[3] = 255;
        d[4] = s[3]; d[5] = s[1]; d[6] = s[2]; d[7] = 255;
    }
    if (x < width)
    {
        d[0] = s[3]; d[1] = s[1]; d[2] = s[0]; d[3] = 255;
    }
}

void Pack32To24Row(const BYTE* s, BYTE* d, int width)
{
    for (int x = 0; x < width; ++x, s += 4, d += 3)
    {
        d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
    }
}

// The destination runs ahead of the source, so the two must not overlap: in place, writing pixel 0
// to bytes 0 to 3 would destroy the blue of pixel 1 at byte 3.
void Expand24To32Row(const BYTE* s, BYTE* d, int width)
{
    for (int x = 0; x < width; ++x, s += 3, d += 4)
    {
        d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255;
    }
}

// ---- SSE2 rows -----------------------------------------------------------------------

// Offsets of Y - 16, U - 128, V - 128 and the rounding, folded into one constant each.
const int kYuv12B = 2048 - 16 * 4768 - 128 * 8265;
// Green's chroma factors are negative, so taking 128 off U and V adds 128 * 1602 + 128 * 3330; the
// sum is 557056. For y 16, u 128, v 128 the products come to -555008, which leaves 2048 and shifts
// to 0.
const int kYuv12G = 2048 - 16 * 4768 + 128 * 1602 + 128 * 3330;
const int kYuv12R = 2048 - 16 * 4768 - 128 * 6537;

// B G R A bytes of four pixels from their B, G, R and A values in 32-bit lanes.
PIXEL_SSE2_INLINE __m128i PackBgra4(__m128i b, __m128i g, __m128i r, __m128i a)
{
    // B0..3 R0..3 G0..3 A0..3, then interleaved to B G R A per pixel.
    const __m128i x = _mm_packus_epi16(_mm_packs_epi32(b, r), _mm_packs_epi32(g, a));
    // Bytes of x eight apart belong together: the first step pairs B with G and R with A, the
    // second joins those pairs into whole pixels.
    const __m128i y = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
    return _mm_unpacklo_epi16(y, _mm_srli_si128(y, 8));
}

// Eight YUY2 pixels to eight RGB32 pixels (alpha 255). Even and odd pixels are worked in
// separate lanes, so that each pair's chroma terms serve both of its pixels.
PIXEL_SSE2_ENTRY void Yuy2ToRgb32RowSse2(const BYTE* s, BYTE* d, int width)
{
    const __m128i ff = _mm_set1_epi16(255);
    const __m128i kb = _mm_set1_epi32(kYuv12B), kg = _mm_set1_epi32(kYuv12G), kr = _mm_set1_epi32(kYuv12R);
    // Width 21 gives n 16; s and d have moved past those pixels when the plain row takes the other
    // 5.
    const int n = width & ~7;
    for (int x = 0; x < n; x += 8, s += 16, d += 32)
    {
        const __m128i v = _mm_loadu_si128((const __m128i*)s);
        const __m128i y = _mm_and_si128(v, ff);     // Y0 .. Y7
        const __m128i c = _mm_srli_epi16(v, 8);     // U V of each pair
        // The multiply-add gives one 32-bit sum per pair of words; the zero factor drops the other
        // pixel's Y, so ye has Y0, Y2, Y4, Y6 and yo the odd ones.
        const __m128i ye = _mm_madd_epi16(y, PixelPair16(4768, 0));
        const __m128i yo = _mm_madd_epi16(y, PixelPair16(0, 4768));
        const __m128i bc = _mm_add_epi32(_mm_madd_epi16(c, PixelPair16(8265, 0)), kb);
        const __m128i gc = _mm_add_epi32(_mm_madd_epi16(c, PixelPair16(-1602, -3330)), kg);
        const __m128i rc = _mm_add_epi32(_mm_madd_epi16(c, PixelPair16(0, 6537)), kr);
        // The shift is arithmetic because sums can be negative. The two saturating packs, to
        // signed words here and to unsigned bytes below, then do the work of PixelClamp.
        const __m128i bw = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(ye, bc), 12),
            _mm_srai_epi32(_mm_add_epi32(yo, bc), 12));
        const __m128i gw = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(ye, gc), 12),
            _mm_srai_epi32(_mm_add_epi32(yo, gc), 12));
        const __m128i rw = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(ye, rc), 12),
            _mm_srai_epi32(_mm_add_epi32(yo, rc), 12));
        // Words B0 B2 B4 B6 B1 B3 B5 B7 and so on, then bytes, then pixels back in order.
        const __m128i br = _mm_packus_epi16(bw, rw);
        const __m128i ga = _mm_packus_epi16(gw, ff);
        // bg holds B G pairs and ra R A pairs, with pixels 0 2 4 6 in the low half and 1 3 5 7 in
        // the high half. The word unpacks therefore yield whole even and odd pixels, and the last
        // unpacks restore 0 1 2 3 and 4 5 6 7.
        const __m128i bg = _mm_unpacklo_epi8(br, ga);
        const __m128i ra = _mm_unpackhi_epi8(br, ga);
        const __m128i evens = _mm_unpacklo_epi16(bg, ra);
        const __m128i odds = _mm_unpackhi_epi16(bg, ra);
        _mm_storeu_si128((__m128i*)d, _mm_unpacklo_epi32(evens, odds));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_unpackhi_epi32(evens, odds));
    }
    if (n < width)
        Yuy2ToRgb32Row(s, d, width - n);
}

// V U Y A pixels: the words {V, Y} and {U, A} of each pixel give B, G and R directly.
PIXEL_SSE2_ENTRY void AyuvToRgb32RowSse2(const BYTE* s, BYTE* d, int width)
{
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i kb = _mm_set1_epi32(kYuv12B), kg = _mm_set1_epi32(kYuv12G), kr = _mm_set1_epi32(kYuv12R);
    const int n = width & ~3;
    for (int x = 0; x < n; x += 4, s += 16, d += 16)
    {
        const __m128i v = _mm_loadu_si128((const __m128i*)s);
        const __m128i vy = _mm_and_si128(v, low);
        // The upper bytes U and A move down into words; each factor paired with A is 0, so alpha
        // never enters the colour.
        const __m128i ua = _mm_srli_epi16(v, 8);
        const __m128i b = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(vy, PixelPair16(0, 4768)),
            _mm_madd_epi16(ua, PixelPair16(8265, 0))), kb);
        const __m128i g = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(vy, PixelPair16(-3330, 4768)),
            _mm_madd_epi16(ua, PixelPair16(-1602, 0))), kg);
        const __m128i r = _mm_add_epi32(_mm_madd_epi16(vy, PixelPair16(6537, 4768)), kr);
        _mm_storeu_si128((__m128i*)d, PackBgra4(_mm_srai_epi32(b, 12), _mm_srai_epi32(g, 12),
            _mm_srai_epi32(r, 12), _mm_srli_epi32(v, 24)));
    }
    if (n < width)
        AyuvToRgb32Row(s, d, width - n);
}

// Works on each YUY2 group as a little-endian 32-bit value V Y1 U Y0. For 0x80604020 common is
// 0xFF004080, with V brought down to the low byte and U left in place; adding Y0 or Y1 in the
// third byte gives 0xFF204080 and 0xFF604080.
PIXEL_SSE2_ENTRY void Yuy2ToAyuvRowSse2(const BYTE* s, BYTE* d, int width)
{
    const __m128i maskU = _mm_set1_epi32(0x0000FF00);
    const __m128i maskY = _mm_set1_epi32(0x00FF0000);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    const int n = width & ~7;
    for (int x = 0; x < n; x += 8, s += 16, d += 32)
    {
        const __m128i g = _mm_loadu_si128((const __m128i*)s);
        const __m128i common = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(g, 24),
            _mm_and_si128(g, maskU)), alpha);
        const __m128i p0 = _mm_or_si128(common, _mm_and_si128(_mm_slli_epi32(g, 16), maskY));
        const __m128i p1 = _mm_or_si128(common, _mm_and_si128(g, maskY));
        _mm_storeu_si128((__m128i*)d, _mm_unpacklo_epi32(p0, p1));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_unpackhi_epi32(p0, p1));
    }
    if (n < width)
        Yuy2ToAyuvRow(s, d, width - n);
}

PIXEL_SSE2_ENTRY void Pack32To24RowSse2(const BYTE* s, BYTE* d, int width)
{
    // Sixteen pixels are the smallest batch whose 3-byte form fills whole registers: 16 * 3 = 48
    // bytes.
    const int n = width & ~15;
    __m128i v[4];
    for (int x = 0; x < n; x += 16, s += 64, d += 48)
    {
        v[0] = _mm_loadu_si128((const __m128i*)s);
        v[1] = _mm_loadu_si128((const __m128i*)(s + 16));
        v[2] = _mm_loadu_si128((const __m128i*)(s + 32));
        v[3] = _mm_loadu_si128((const __m128i*)(s + 48));
        PixelStoreRgb24x16(d, v);
    }
    if (n < width)
        Pack32To24Row(s, d, width - n);
}

PIXEL_SSE2_ENTRY void Expand24To32RowSse2(const BYTE* s, BYTE* d, int width)
{
    const int n = width & ~15;
    __m128i v[4];
    for (int x = 0; x < n; x += 16, s += 48, d += 64)
    {
        // The alpha bytes are stored as PixelLoadRgb24x16 returns them, so it has to supply the
        // 255 that the plain row writes.
        PixelLoadRgb24x16(s, v);
        _mm_storeu_si128((__m128i*)d, v[0]);
        _mm_storeu_si128((__m128i*)(d + 16), v[1]);
        _mm_storeu_si128((__m128i*)(d + 32), v[2]);
        _mm_storeu_si128((__m128i*)(d + 48), v[3]);
    }
    if (n < width)
        Expand24To32Row(s, d, width - n);
}

// ---- blocks --------------------------------------------------------------------------

bool SizesAgree(const void* src, int width, int height, const void* dst, int dstWidth,
    int dstHeight)
{
    return src && dst && width > 0 && height > 0 && width == dstWidth && height == dstHeight;
}

// The row of the path in use: ssse3 (when given) on that path, sse2 on the SIMD paths.
void ConvertRows(RowFn plain, RowFn sse2, const BYTE* src, int width, int height,
    int srcStride, BYTE* dst, int dstStride, RowFn ssse3 = NULL)
{
    // Read once, so a call to SetPixelSimdLevel during the loop does not change paths within a
    // block.
    const int level = PixelSimdLevel();
    // Level 2 without an SSSE3 row falls back to SSE2, as in the YUY2 and AYUV converters.
    const RowFn row = level >= 2 && ssse3 != NULL ? ssse3 : (level >= 1 ? sse2 : plain);
    for (int y = 0; y < height; ++y)
        row(PixelRow(src, y, srcStride), PixelRow(dst, y, dstStride), width);
}
}

// Takes one row without checking pointers or width; the caller answers for both.
void PixelRowExpand24To32(const BYTE* src, BYTE* dst, int width)
{
    const int level = PixelSimdLevel();
    (level >= 2 ? PixelRowExpand24To32Ssse3 : (level >= 1 ? Expand24To32RowSse2 : Expand24To32Row))(src, dst, width);
}

void PixelRowPack32To24(const BYTE* src, BYTE* dst, int width)
{
    const int level = PixelSimdLevel();
    (level >= 2 ? PixelRowPack32To24Ssse3 : (level >= 1 ? Pack32To24RowSse2 : Pack32To24Row))(src, dst, width);
}

void ConvertYUY2ToRGB32(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride)
{
    if (SizesAgree(src, width, height, dst, dstWidth, dstHeight))
        ConvertRows(Yuy2ToRgb32Row, Yuy2ToRgb32RowSse2, src, width, height, srcStride, dst, dstStride);
}

void ConvertAYUVToRGB32(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride)
{
    if (SizesAgree(src, width, height, dst, dstWidth, dstHeight))
        ConvertRows(AyuvToRgb32Row, AyuvToRgb32RowSse2, src, width, height, srcStride, dst, dstStride);
}

void ConvertYUY2ToAYUV(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride)
{
    if (SizesAgree(src, width, height, dst, dstWidth, dstHeight))
        ConvertRows(Yuy2ToAyuvRow, Yuy2ToAyuvRowSse2, src, width, height, srcStride, dst, dstStride);
}

void PackRGB32ToRGB24(const BYTE* src, int width, int height, int srcStride,
    BYTE* dst, int dstWidth, int dstHeight, int dstStride)
{
    if (SizesAgree(src, width, height, dst, dstWidth, dstHeight))
        ConvertRows(Pack32To24Row, Pack32To24RowSse2, src, width, height, srcStride, dst, dstStride,
            PixelRowPack32To24Ssse3);
}

void ExpandRGB24ToRGB32(int width, int height, int srcStride, const BYTE* src,
    int dstStride, BYTE* dst)
{
    // width and height are passed twice, as there is no destination size to compare, so only the
    // pointer and positive-size tests can fail.
    if (SizesAgree(src, width, height, dst, width, height))
        ConvertRows(Expand24To32Row, Expand24To32RowSse2, src, width, height, srcStride, dst, dstStride,
            PixelRowExpand24To32Ssse3);
}
