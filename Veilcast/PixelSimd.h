// Shared pieces of the pixel routines: plain per-pixel arithmetic, the SSE2 attributes and
// the SSE2 building blocks. Only the pixel sources include it.
#pragma once
#include <windows.h>
#include <emmintrin.h>
#include <stdint.h>
#ifdef PIXEL_SSSE3_TIER
// A source compiled for the SSSE3 path (after #pragma GCC target("ssse3")).
#include <tmmintrin.h>
#endif

// SSE2 code is compiled per function so that the rest runs on any x86. Entry points realign
// the stack (32-bit callers only keep it 4-byte aligned).
#define PIXEL_SSE2 __attribute__((target("sse2")))
#define PIXEL_SSE2_ENTRY __attribute__((target("sse2"), force_align_arg_pointer, noinline))
#define PIXEL_SSE2_INLINE static inline __attribute__((target("sse2"), always_inline))

static inline BYTE PixelClamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : (BYTE)v);
}

static inline BYTE PixelClamp64(int64_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : (BYTE)v);
}

// Row pointer y of a block with a signed stride.
static inline BYTE* PixelRow(BYTE* base, int y, int stride)
{
    return base + (intptr_t)y * stride;
}
static inline const BYTE* PixelRow(const BYTE* base, int y, int stride)
{
    return base + (intptr_t)y * stride;
}

// Words {a, b} repeated four times.
PIXEL_SSE2_INLINE __m128i PixelPair16(int a, int b)
{
    return _mm_set1_epi32((int)(((unsigned)b << 16) | ((unsigned)a & 0xFFFFu)));
}

// Four RGB24 pixels in the low 12 bytes of c to four RGB32 pixels with alpha 255.
PIXEL_SSE2_INLINE __m128i PixelExpand4(__m128i c)
{
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    __m128i t = _mm_unpacklo_epi64(c, _mm_srli_si128(c, 6));
    __m128i r = _mm_or_si128(_mm_and_si128(t, low), _mm_and_si128(_mm_slli_epi64(t, 8), high));
    return _mm_or_si128(r, alpha);
}

// Sixteen RGB24 pixels (48 bytes) to four vectors of RGB32 pixels with alpha 255.
PIXEL_SSE2_INLINE void PixelLoadRgb24x16(const BYTE* s, __m128i out[4])
{
    __m128i x0 = _mm_loadu_si128((const __m128i*)s);
    __m128i x1 = _mm_loadu_si128((const __m128i*)(s + 16));
    __m128i x2 = _mm_loadu_si128((const __m128i*)(s + 32));
#ifdef PIXEL_SSSE3_TIER
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
    out[0] = _mm_or_si128(_mm_shuffle_epi8(x0, order), alpha);
    out[1] = _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(x1, x0, 12), order), alpha);
    out[2] = _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(x2, x1, 8), order), alpha);
    out[3] = _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(x2, 4), order), alpha);
#else
    out[0] = PixelExpand4(x0);
    out[1] = PixelExpand4(_mm_or_si128(_mm_srli_si128(x0, 12), _mm_slli_si128(x1, 4)));
    out[2] = PixelExpand4(_mm_or_si128(_mm_srli_si128(x1, 8), _mm_slli_si128(x2, 8)));
    out[3] = PixelExpand4(_mm_srli_si128(x2, 4));
#endif
}

// Four RGB32 pixels to their twelve B, G, R bytes in the low 12 bytes (the rest zero).
PIXEL_SSE2_INLINE __m128i PixelPack4(__m128i v)
{
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high = _mm_set_epi32(0x0000FFFF, (int)0xFF000000u, 0x0000FFFF, (int)0xFF000000u);
    // Each 64-bit lane: p0 at bytes 0..2, p1 at bytes 3..5; then the two lanes joined.
    __m128i q = _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi64(v, 8), high));
    return _mm_or_si128(_mm_move_epi64(q), _mm_slli_si128(_mm_srli_si128(q, 8), 6));
}

// Sixteen RGB32 pixels to 48 bytes of RGB24.
PIXEL_SSE2_INLINE void PixelStoreRgb24x16(BYTE* d, const __m128i in[4])
{
#ifdef PIXEL_SSSE3_TIER
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    __m128i r0 = _mm_shuffle_epi8(in[0], order), r1 = _mm_shuffle_epi8(in[1], order);
    __m128i r2 = _mm_shuffle_epi8(in[2], order), r3 = _mm_shuffle_epi8(in[3], order);
#else
    __m128i r0 = PixelPack4(in[0]), r1 = PixelPack4(in[1]);
    __m128i r2 = PixelPack4(in[2]), r3 = PixelPack4(in[3]);
#endif
    _mm_storeu_si128((__m128i*)d, _mm_or_si128(r0, _mm_slli_si128(r1, 12)));
    _mm_storeu_si128((__m128i*)(d + 16), _mm_or_si128(_mm_srli_si128(r1, 4), _mm_slli_si128(r2, 8)));
    _mm_storeu_si128((__m128i*)(d + 32), _mm_or_si128(_mm_srli_si128(r2, 8), _mm_slli_si128(r3, 4)));
}
