// The desaturation kernels, compiled once per SIMD path: a pixel source defines PIXEL_TIER (the
// namespace of its copy), and for the SSSE3 path PIXEL_SSSE3_TIER under #pragma GCC target,
// before it includes this. Only the pixel sources include it.
#pragma once
#include "Veilcast/PixelSimd.h"

namespace PIXEL_TIER
{

inline void DesaturatePixel(const BYTE* s, BYTE* d, int w)
{
    const int l = (2057 * s[1] + 1048 * s[2] + 399 * s[0]) >> 12;
    const int64_t grey = (int64_t)l * (256 - w) * 4768;
    const BYTE b = PixelClamp64(((int64_t)s[0] * w * 4096 + grey) >> 20);
    const BYTE g = PixelClamp64(((int64_t)s[1] * w * 4096 + grey) >> 20);
    const BYTE r = PixelClamp64(((int64_t)s[2] * w * 4096 + grey) >> 20);
    d[0] = b;
    d[1] = g;
    d[2] = r;
}

// Constants of the SSE2 desaturation for one weight (0 <= w <= 256). With
// k = (256 - w) x 298 = 256 kh + kl the formula is (c x w + M) >> 8 with
// M = floor(L x k / 256) = L x kh + ((L x kl) >> 8), and with M = 256 Mh + Ml that is
// Mh + ((c x w + Ml) >> 8), whose sum c x w + Ml never exceeds 65535.
struct DesatConsts
{
    __m128i w, kh, kl;
};

PIXEL_SSE2_INLINE DesatConsts MakeDesat(int w)
{
    const int k = (256 - w) * 298;
    DesatConsts c;
    c.w = _mm_set1_epi16((short)w);
    c.kh = _mm_set1_epi16((short)(k >> 8));
    c.kl = _mm_set1_epi16((short)(k & 255));
    return c;
}

// Four RGB32 pixels desaturated; the alpha bytes of the result are not meaningful.
PIXEL_SSE2_INLINE __m128i DesatQuad(__m128i v, const DesatConsts& c)
{
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i br = _mm_and_si128(v, low), ga = _mm_srli_epi16(v, 8);
    const __m128i l = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(br, PixelPair16(399, 1048)),
        _mm_madd_epi16(ga, PixelPair16(2057, 0))), 12);                  // words L, 0
    const __m128i m = _mm_add_epi16(_mm_mullo_epi16(l, c.kh),
        _mm_srli_epi16(_mm_mullo_epi16(l, c.kl), 8));                   // words M, 0
    const __m128i mm = _mm_or_si128(m, _mm_slli_epi32(m, 16));            // M, M
    const __m128i ml = _mm_and_si128(mm, low), mh = _mm_srli_epi16(mm, 8);
    const __m128i rbr = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(br, c.w), ml), 8), mh);
    const __m128i rga = _mm_add_epi16(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(ga, c.w), ml), 8), mh);
    return _mm_or_si128(rbr, _mm_slli_epi16(rga, 8));
}

// 24 or 32 bits in, 24 or 32 bits out (alpha 255), sixteen pixels a step.
template <int kIn, int kOut>
PIXEL_SSE2_ENTRY void DesaturateRow(const BYTE* s, BYTE* d, int width, int w)
{
    const DesatConsts c = MakeDesat(w);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    const int n = width & ~15;
    __m128i p[4];
    for (int x = 0; x < n; x += 16, s += 16 * kIn, d += 16 * kOut)
    {
        if (kIn == 3)
            PixelLoadRgb24x16(s, p);
        else
            for (int k = 0; k < 4; ++k)
                p[k] = _mm_loadu_si128((const __m128i*)(s + 16 * k));
        for (int k = 0; k < 4; ++k)
            p[k] = DesatQuad(p[k], c);
        if (kOut == 3)
            PixelStoreRgb24x16(d, p);
        else
            for (int k = 0; k < 4; ++k)
                _mm_storeu_si128((__m128i*)(d + 16 * k), _mm_or_si128(p[k], alpha));
    }
    for (int x = n; x < width; ++x, s += kIn, d += kOut)
    {
        DesaturatePixel(s, d, w);
        if (kOut == 4)
            d[3] = 255;
    }
}

}  // namespace PIXEL_TIER
