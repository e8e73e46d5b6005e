// The converter family's row kernels (plain and SIMD), compiled once per SIMD path: a pixel
// source defines PIXEL_TIER (the namespace of its copy), and for the SSSE3 path
// PIXEL_SSSE3_TIER under #pragma GCC target, before it includes this. Only the pixel sources
// include it.
#pragma once
#include <string.h>

#include "Veilcast/PixelSimd.h"

namespace PIXEL_TIER
{
// ---- plain arithmetic ----------------------------------------------------------------

inline BYTE FastY(const BYTE* p)
{
    // The weights add up to 56064 / 65536, so full-range RGB lands between 16 and 234: white gives
    // 56064 x 255 >> 16 = 218, plus 16.
    return PixelClamp(((6391 * p[0] + 32910 * p[1] + 16763 * p[2]) >> 16) + 16);
}

// The same luma with 12-bit weights, 3504 / 4096 in sum, which is the ratio of FastY. Each weight
// is rounded on its own, so the two can differ by one: B = 195 with G = R = 0 gives 35 from FastY
// and 34 here. They are therefore not interchangeable where paths must agree bit for bit.
inline BYTE WeightedY(const BYTE* p)
{
    return PixelClamp(((399 * p[0] + 2057 * p[1] + 1048 * p[2]) >> 12) + 16);
}

// Y0 U Y1 V of a pair (p1 may equal p0).
void RgbPairToYuy2(const BYTE* p0, const BYTE* p1, BYTE* d, int w)
{
    // One U and one V stand for both pixels, so they come from the pair's average, rounded down.
    // The vector path has to round the same way.
    const int b = (p0[0] + p1[0]) >> 1;
    const int g = (p0[1] + p1[1]) >> 1;
    const int r = (p0[2] + p1[2]) >> 1;
    // w scales the chroma alone; luma does not depend on it. In both branches the chroma weights
    // add up to zero, so a grey pair gives exactly 128.
    if (w == 256)
    {
        d[0] = FastY(p0);
        d[1] = PixelClamp(((28672 * b - 18981 * g - 9691 * r) >> 16) + 128);
        d[2] = FastY(p1);
        d[3] = PixelClamp(((28672 * r - 24027 * g - 4645 * b) >> 16) + 128);
    }
    else
    {
        d[0] = WeightedY(p0);
        // 64 bits are needed because 1792 x 255 x w leaves the int range once w exceeds 4699. With
        // w = 0 both U and V become 128.
        d[1] = PixelClamp64((((int64_t)(1792 * b - 1186 * g - 606 * r) * w) >> 20) + 128);
        d[2] = WeightedY(p1);
        d[3] = PixelClamp64((((int64_t)(1792 * r - 1502 * g - 290 * b) * w) >> 20) + 128);
    }
}

// Output goes out in whole four-byte groups, so the destination needs 4 x ((width + 1) / 2) bytes:
// width 5 makes two pairs and a single pixel, 12 bytes in all.
template <int kBytes>
void RgbToYuy2Row(const BYTE* s, BYTE* d, int width, int w)
{
    int x = 0;
    for (; x + 1 < width; x += 2, s += 2 * kBytes, d += 4)
        RgbPairToYuy2(s, s + kBytes, d, w);
    // An odd last pixel is paired with itself: both Y bytes get its luma, the chroma is its own,
    // and nothing past the row is read.
    if (x < width)
        RgbPairToYuy2(s, s, d, w);
}

// Besides being the plain path, this finishes the tails of both RGB to YUY2 vector rows. It is not
// inline, so two sources of one program that include this header must not share a PIXEL_TIER.
void Rgb32ToYuy2Row(const BYTE* s, BYTE* d, int width, int w)
{
    RgbToYuy2Row<4>(s, d, width, w);
}

void Rgb24ToYuy2Row(const BYTE* s, BYTE* d, int width, int w)
{
    RgbToYuy2Row<3>(s, d, width, w);
}

// B, G, R of one pixel; the fourth byte is not written.
void Yuy2PixelToBgr(int y, int u, int v, BYTE* d, int w)
{
    // Y = 235 gives 219 x 76293 >> 16 = 254 with neutral chroma. Y below 16 makes the luma term
    // negative, which is left to the clamp.
    if (w == 256)
    {
        const int yy = (y - 16) * 76293;
        const int uu = u - 128, vv = v - 128;
        d[0] = PixelClamp((yy + 132240 * uu) >> 16);
        d[1] = PixelClamp((yy - 53312 * vv - 25654 * uu) >> 16);
        d[2] = PixelClamp((yy + 104581 * vv) >> 16);
    }
    else
    {
        // 1220608 is 256 x 4768: it brings luma to the scale of the chroma products, which already
        // carry w, so that one shift by 20 serves both. With w = 0 the three channels come out
        // equal.
        const int64_t yy = (int64_t)(y - 16) * 1220608;
        const int64_t uu = (int64_t)(u - 128) * w, vv = (int64_t)(v - 128) * w;
        d[0] = PixelClamp64((yy + 8265 * uu) >> 20);
        d[1] = PixelClamp64((yy - 1603 * uu - 3332 * vv) >> 20);
        d[2] = PixelClamp64((yy + 6536 * vv) >> 20);
    }
}

// Both pixels of a group are converted with the same U and V; chroma is not interpolated between
// groups.
template <int kBytes>
void Yuy2ToRgbRow(const BYTE* s, BYTE* d, int width, int w)
{
    int x = 0;
    for (; x + 1 < width; x += 2, s += 4, d += 2 * kBytes)
    {
        Yuy2PixelToBgr(s[0], s[1], s[3], d, w);
        Yuy2PixelToBgr(s[2], s[1], s[3], d + kBytes, w);
    }
    // The last group is read up to its V in byte 3, so the source must hold that group whole even
    // when the width is odd. Its second Y is ignored.
    if (x < width)
        Yuy2PixelToBgr(s[0], s[1], s[3], d, w);
}

void Yuy2ToRgb32Row(const BYTE* s, BYTE* d, int width, int w)
{
    Yuy2ToRgbRow<4>(s, d, width, w);
}

void Yuy2ToRgb24Row(const BYTE* s, BYTE* d, int width, int w)
{
    Yuy2ToRgbRow<3>(s, d, width, w);
}

// Scales the distance from neutral 128: c = 200 with w = 128 gives (72 x 128 >> 8) + 128 = 164.
// The shift rounds down, so c = 127 with the same w stays 127.
inline BYTE ScaleChroma(int c, int w)
{
    return PixelClamp64((((int64_t)(c - 128) * w) >> 8) + 128);
}

// Each output byte depends only on the input byte at the same place, so s and d may be the same
// row.
void Yuy2ChromaRow(const BYTE* s, BYTE* d, int groups, int w)
{
    for (int i = 0; i < groups; ++i, s += 4, d += 4)
    {
        d[0] = s[0];
        d[1] = ScaleChroma(s[1], w);
        d[2] = s[2];
        d[3] = ScaleChroma(s[3], w);
    }
}

// ---- SSE2 ----------------------------------------------------------------------------

PIXEL_SSE2_INLINE __m128i MulLo32(__m128i a, __m128i b)
{
    // _mm_mul_epu32 multiplies lanes 0 and 2 only, so lanes 1 and 3 are shifted down for a second
    // product. An unsigned multiply serves signed operands because the low 32 bits are the same
    // either way.
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    // Gathers the low halves and interleaves them back into lane order. The true product must fit
    // a signed 32-bit lane; in RgbOctToYuy2 the extreme, 456960 x 4096 = 1871708160, still does.
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
        _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Eight RGB32 pixels (two vectors) to sixteen bytes of YUY2. weighted: |w| <= 4096.
// Channels are split into {B, R} and {G, A} word pairs, so that one multiply-add gives a
// pixel's sum; pair averages are taken on bytes.
template <bool kWeighted>
PIXEL_SSE2_INLINE __m128i RgbOctToYuy2(__m128i v0, __m128i v1, __m128i vw)
{
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i br0 = _mm_and_si128(v0, low), ga0 = _mm_srli_epi16(v0, 8);
    const __m128i br1 = _mm_and_si128(v1, low), ga1 = _mm_srli_epi16(v1, 8);
    __m128i y0, y1;
    if (kWeighted)
    {
        // The zero weight keeps the source's fourth byte out of the sums.
        const __m128i cbr = PixelPair16(399, 1048), cga = PixelPair16(2057, 0);
        // The offset 16 is added before the shift, scaled by the same 4096. As a whole multiple of
        // the divisor it does not disturb the rounding, so the result equals that of WeightedY.
        const __m128i k = _mm_set1_epi32(16 << 12);
        y0 = _mm_add_epi32(_mm_madd_epi16(br0, cbr), _mm_madd_epi16(ga0, cga));
        y1 = _mm_add_epi32(_mm_madd_epi16(br1, cbr), _mm_madd_epi16(ga1, cga));
        y0 = _mm_srai_epi32(_mm_add_epi32(y0, k), 12);
        y1 = _mm_srai_epi32(_mm_add_epi32(y1, k), 12);
    }
    else
    {
        // 32910 G as 2 x 16455 G so that every factor fits a signed word.
        const __m128i cbr = PixelPair16(6391, 16763), cga = PixelPair16(16455, 0);
        const __m128i k = _mm_set1_epi32(16 << 16);
        y0 = _mm_add_epi32(_mm_madd_epi16(br0, cbr), _mm_slli_epi32(_mm_madd_epi16(ga0, cga), 1));
        y1 = _mm_add_epi32(_mm_madd_epi16(br1, cbr), _mm_slli_epi32(_mm_madd_epi16(ga1, cga), 1));
        y0 = _mm_srai_epi32(_mm_add_epi32(y0, k), 16);
        y1 = _mm_srai_epi32(_mm_add_epi32(y1, k), 16);
    }
    // (c0 + c1) >> 1 of each pair: the rounding-up average minus the odd bit.
    const __m128 f0 = _mm_castsi128_ps(v0), f1 = _mm_castsi128_ps(v1);
    // Moves whole 32-bit pixels without arithmetic: pixels 0 2 4 6 here and 1 3 5 7 below, so that
    // equal lanes hold the two partners of a pair.
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1)));
    // For bytes 10 and 13 the average is 12 and the odd bit 1, which leaves 11 = 23 >> 1, as in
    // RgbPairToYuy2.
    const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(even, odd),
        _mm_and_si128(_mm_xor_si128(even, odd), _mm_set1_epi8(1)));
    const __m128i bra = _mm_and_si128(avg, low), gaa = _mm_srli_epi16(avg, 8);
    __m128i u, v;
    if (kWeighted)
    {
        u = _mm_add_epi32(_mm_madd_epi16(bra, PixelPair16(1792, -606)),
            _mm_madd_epi16(gaa, PixelPair16(-1186, 0)));
        v = _mm_add_epi32(_mm_madd_epi16(bra, PixelPair16(-290, 1792)),
            _mm_madd_epi16(gaa, PixelPair16(-1502, 0)));
        const __m128i k = _mm_set1_epi32(128);
        // The product with w needs all 32 bits before the shift by 20, and SSE2 has no multiply
        // that keeps the low 32 bits of each lane, hence MulLo32.
        u = _mm_add_epi32(_mm_srai_epi32(MulLo32(u, vw), 20), k);
        v = _mm_add_epi32(_mm_srai_epi32(MulLo32(v, vw), 20), k);
    }
    else
    {
        u = _mm_add_epi32(_mm_madd_epi16(bra, PixelPair16(28672, -9691)),
            _mm_madd_epi16(gaa, PixelPair16(-18981, 0)));
        v = _mm_add_epi32(_mm_madd_epi16(bra, PixelPair16(-4645, 28672)),
            _mm_madd_epi16(gaa, PixelPair16(-24027, 0)));
        const __m128i k = _mm_set1_epi32(128 << 16);
        u = _mm_srai_epi32(_mm_add_epi32(u, k), 16);
        v = _mm_srai_epi32(_mm_add_epi32(v, k), 16);
    }
    // The saturating packs, first to signed words and then to unsigned bytes, take the place of
    // PixelClamp.
    const __m128i yw = _mm_packs_epi32(y0, y1);
    // Gives words U0 V0 U1 V1 and so on; interleaved with Y0 Y1 Y2 Y3 they fall into the order Y0
    // U0 Y1 V0 that YUY2 wants.
    const __m128i cw = _mm_packs_epi32(_mm_unpacklo_epi32(u, v), _mm_unpackhi_epi32(u, v));
    return _mm_packus_epi16(_mm_unpacklo_epi16(yw, cw), _mm_unpackhi_epi16(yw, cw));
}

// kWeighted has to be true exactly when w is not 256. The blocks choose their formula by the
// template argument but the tail chooses by w, so a mismatch would mix two formulas in one row.
template <bool kWeighted>
PIXEL_SSE2_ENTRY void Rgb32ToYuy2RowSse2(const BYTE* s, BYTE* d, int width, int w)
{
    const __m128i vw = _mm_set1_epi32(w);
    // A multiple of 8 is even, so the tail starts on a pair boundary and no pair is split between
    // the two paths.
    const int n = width & ~7;
    for (int x = 0; x < n; x += 8, s += 32, d += 16)
        _mm_storeu_si128((__m128i*)d, RgbOctToYuy2<kWeighted>(_mm_loadu_si128((const __m128i*)s),
            _mm_loadu_si128((const __m128i*)(s + 16)), vw));
    if (n < width)
        Rgb32ToYuy2Row(s, d, width - n, w);
}

template <bool kWeighted>
PIXEL_SSE2_ENTRY void Rgb24ToYuy2RowSse2(const BYTE* s, BYTE* d, int width, int w)
{
    const __m128i vw = _mm_set1_epi32(w);
    const int n = width & ~15;
    __m128i p[4];
    for (int x = 0; x < n; x += 16, s += 48, d += 32)
    {
        PixelLoadRgb24x16(s, p);
        _mm_storeu_si128((__m128i*)d, RgbOctToYuy2<kWeighted>(p[0], p[1], vw));
        _mm_storeu_si128((__m128i*)(d + 16), RgbOctToYuy2<kWeighted>(p[2], p[3], vw));
    }
    if (n < width)
    {
        // At most 15 pixels are left, 60 bytes once widened. The filler byte does not affect the
        // result, since the plain row reads three bytes of each pixel.
        BYTE temp[64];
        const int rest = width - n;
        for (int i = 0; i < rest; ++i)
        {
            memcpy(temp + i * 4, s + i * 3, 3);
            temp[i * 4 + 3] = 255;
        }
        Rgb32ToYuy2Row(temp, d, rest, w);
    }
}

// Eight YUY2 pixels (sixteen bytes) to eight RGB32 pixels with alpha bytes 0. Even and
// odd pixels are worked in separate lanes so that each pair's chroma terms serve both.
// weighted: -255 <= w <= 256 (the scaled chroma fits a signed word).
template <bool kWeighted>
PIXEL_SSE2_INLINE void Yuy2OctToBgr(__m128i v, __m128i vw, __m128i& out0, __m128i& out1)
{
    const __m128i y = _mm_and_si128(v, _mm_set1_epi16(0xFF));                  // Y0 .. Y7
    const __m128i c = _mm_sub_epi16(_mm_srli_epi16(v, 8), _mm_set1_epi16(128)); // U V per pair
    __m128i be, bo, ge, go, re, ro;
    if (kWeighted)
    {
        // (256 x 4768 Y' + t) >> 20 == (4768 Y' + (t >> 8)) >> 12.
        const __m128i ye = _mm_madd_epi16(y, PixelPair16(4768, 0));
        const __m128i yo = _mm_madd_epi16(y, PixelPair16(0, 4768));
        // -128 x 256 = -32768 just fits a signed word, while w = -256 would give 32768 and wrap.
        // This is what limits w.
        const __m128i cw = _mm_mullo_epi16(c, vw);
        // Carries the 16 of Y - 16 into the chroma terms, which are computed once per pair and
        // then added to the even and the odd luma.
        const __m128i k = _mm_set1_epi32(-16 * 4768);
        const __m128i bc = _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(cw, PixelPair16(8265, 0)), 8), k);
        const __m128i gc = _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(cw, PixelPair16(-1603, -3332)), 8), k);
        const __m128i rc = _mm_add_epi32(_mm_srai_epi32(_mm_madd_epi16(cw, PixelPair16(0, 6536)), 8), k);
        be = _mm_srai_epi32(_mm_add_epi32(ye, bc), 12);
        bo = _mm_srai_epi32(_mm_add_epi32(yo, bc), 12);
        ge = _mm_srai_epi32(_mm_add_epi32(ye, gc), 12);
        go = _mm_srai_epi32(_mm_add_epi32(yo, gc), 12);
        re = _mm_srai_epi32(_mm_add_epi32(ye, rc), 12);
        ro = _mm_srai_epi32(_mm_add_epi32(yo, rc), 12);
    }
    else
    {
        // 76293 Y = 19073 x 4Y + Y; 132240 U = 16530 x 8U; 53312 V + 25654 U = 26656 x 2V
        // + 12827 x 2U; 104581 V = 26145 x 4V + V.
        const __m128i y4 = _mm_slli_epi16(y, 2);
        // 4Y is at most 1020, so it stays a valid signed word. The mask supplies the one remaining
        // Y for even pixels, the shift by 16 does so for odd ones.
        const __m128i ye = _mm_add_epi32(_mm_madd_epi16(y4, PixelPair16(19073, 0)),
            _mm_and_si128(y, _mm_set1_epi32(0xFFFF)));
        const __m128i yo = _mm_add_epi32(_mm_madd_epi16(y4, PixelPair16(0, 19073)),
            _mm_srli_epi32(y, 16));
        const __m128i k = _mm_set1_epi32(-16 * 76293);
        const __m128i bc = _mm_add_epi32(_mm_madd_epi16(_mm_slli_epi16(c, 3), PixelPair16(16530, 0)), k);
        const __m128i gc = _mm_add_epi32(_mm_madd_epi16(_mm_slli_epi16(c, 1), PixelPair16(-12827, -26656)), k);
        const __m128i rc = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_slli_epi16(c, 2),
            PixelPair16(0, 26145)), _mm_madd_epi16(c, PixelPair16(0, 1))), k);
        // With neutral chroma and Y = 128 each channel is (128 - 16) x 76293 >> 16 = 130, the same
        // as in Yuy2PixelToBgr.
        be = _mm_srai_epi32(_mm_add_epi32(ye, bc), 16);
        bo = _mm_srai_epi32(_mm_add_epi32(yo, bc), 16);
        ge = _mm_srai_epi32(_mm_add_epi32(ye, gc), 16);
        go = _mm_srai_epi32(_mm_add_epi32(yo, gc), 16);
        re = _mm_srai_epi32(_mm_add_epi32(ye, rc), 16);
        ro = _mm_srai_epi32(_mm_add_epi32(yo, rc), 16);
    }
    // Words B0 B2 B4 B6 B1 B3 B5 B7 and so on, then bytes, then pixels back in order.
    const __m128i br = _mm_packus_epi16(_mm_packs_epi32(be, bo), _mm_packs_epi32(re, ro));
    const __m128i g8 = _mm_packus_epi16(_mm_packs_epi32(ge, go), _mm_setzero_si128());
    const __m128i bg = _mm_unpacklo_epi8(br, g8);
    // The zero bytes become the fourth byte of each pixel. Yuy2ToRgb32RowSse2 relies on them when
    // it ORs in the destination's alpha.
    const __m128i r0 = _mm_unpackhi_epi8(br, _mm_setzero_si128());
    const __m128i evens = _mm_unpacklo_epi16(bg, r0);   // p0 p2 p4 p6
    const __m128i odds = _mm_unpackhi_epi16(bg, r0);    // p1 p3 p5 p7
    out0 = _mm_unpacklo_epi32(evens, odds);
    out1 = _mm_unpackhi_epi32(evens, odds);
}

template <bool kWeighted>
PIXEL_SSE2_ENTRY void Yuy2ToRgb32RowSse2(const BYTE* s, BYTE* d, int width, int w)
{
    // w is cut to 16 bits here, so the caller has to keep it within the range given for
    // Yuy2OctToBgr before choosing this path.
    const __m128i vw = _mm_set1_epi16((short)w);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    const int n = width & ~7;
    for (int x = 0; x < n; x += 8, s += 16, d += 32)
    {
        __m128i p0, p1;
        Yuy2OctToBgr<kWeighted>(_mm_loadu_si128((const __m128i*)s), vw, p0, p1);
        // The destination is read first because its alpha bytes survive, as in the plain row,
        // which does not write the fourth byte.
        const __m128i keep0 = _mm_and_si128(_mm_loadu_si128((const __m128i*)d), alpha);
        const __m128i keep1 = _mm_and_si128(_mm_loadu_si128((const __m128i*)(d + 16)), alpha);
        _mm_storeu_si128((__m128i*)d, _mm_or_si128(p0, keep0));
        _mm_storeu_si128((__m128i*)(d + 16), _mm_or_si128(p1, keep1));
    }
    if (n < width)
        Yuy2ToRgb32Row(s, d, width - n, w);
}

template <bool kWeighted>
PIXEL_SSE2_ENTRY void Yuy2ToRgb24RowSse2(const BYTE* s, BYTE* d, int width, int w)
{
    const __m128i vw = _mm_set1_epi16((short)w);
    const int n = width & ~15;
    __m128i p[4];
    for (int x = 0; x < n; x += 16, s += 32, d += 48)
    {
        Yuy2OctToBgr<kWeighted>(_mm_loadu_si128((const __m128i*)s), vw, p[0], p[1]);
        Yuy2OctToBgr<kWeighted>(_mm_loadu_si128((const __m128i*)(s + 16)), vw, p[2], p[3]);
        PixelStoreRgb24x16(d, p);
    }
    if (n < width)
    {
        BYTE temp[64];
        const int rest = width - n;
        // The plain row leaves the fourth byte of each temp pixel unset; the copy below takes
        // three bytes and never touches it. At most 15 pixels use 60 of the 64 bytes.
        Yuy2ToRgb32Row(s, temp, rest, w);
        for (int i = 0; i < rest; ++i)
            memcpy(d + i * 3, temp + i * 4, 3);
    }
}

// Works on four groups, eight pixels, a step. w has to fit a signed word, since it is cut to 16
// bits for the multiply.
PIXEL_SSE2_ENTRY void Yuy2ChromaRowSse2(const BYTE* s, BYTE* d, int groups, int w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i vw = _mm_set1_epi16((short)w);
    const __m128i bias = _mm_set1_epi16(128);
    // Once widened, each 32-bit lane holds a luma word below a chroma word. The mask picks the
    // chroma, and luma passes through unscaled.
    const __m128i odd = _mm_set1_epi32((int)0xFFFF0000u);
    const int n = groups & ~3;
    for (int i = 0; i < n; i += 4, s += 16, d += 16)
    {
        const __m128i v = _mm_loadu_si128((const __m128i*)s);
        __m128i half[2] = { _mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero) };
        for (int k = 0; k < 2; ++k)
        {
            // ((c - 128) x w) >> 8 from the product's two halves.
            const __m128i c = _mm_sub_epi16(half[k], bias);
            // Joins bits 8 to 23 of the product. For c - 128 = -1 and w = 300 the product is -300:
            // the high half gives 0xFF00, the low half 0xFE, together -2, which is -300 >> 8.
            const __m128i t = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(c, vw), 8),
                _mm_srli_epi16(_mm_mullo_epi16(c, vw), 8));
            half[k] = _mm_or_si128(_mm_andnot_si128(odd, half[k]),
                _mm_and_si128(odd, _mm_add_epi16(t, bias)));
        }
        // Unsigned saturation clamps the scaled chroma to 0 to 255, as ScaleChroma does.
        _mm_storeu_si128((__m128i*)d, _mm_packus_epi16(half[0], half[1]));
    }
    if (n < groups)
        Yuy2ChromaRow(s, d, groups - n, w);
}

}  // namespace PIXEL_TIER
