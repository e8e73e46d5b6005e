/*
 * Converts packed 4:2:2 rows to RGB24 or RGB32 by one of three interchangeable paths.
 * ConvertYuvPicture checks both views, asks YuvPicturePath for the current path and runs the
 * matching row loop. The vector loops take sixteen pixels at a time through Convert16 and
 * Interleave, then store four-byte pixels directly or pack them to three bytes, and leave the end
 * of a row to RowPlain. The path is one process-wide value, detected on first use and replaceable
 * through SetYuvPicturePath.
 */
#include "Outside/VideoRegulator/YuvPicture.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <tmmintrin.h>

// YuvToRgb in 16-bit lanes. With y' = Y - 16, d = U - 128, e = V - 128 the kit computes
// R = (298 y' + 409 e + 128) >> 8 and so on in 32 bits. Taking out whole multiples of 256
// leaves parts that fit in 16 bits for every byte input, with the same floors:
//   R = y' + e  + ((42 y' + 153 e + 128) >> 8)
//   G = y' - e  + ((42 y' - 100 d + 48 e + 128) >> 8)
//   B = y' + 2d + ((42 y' + 4 d + 128) >> 8)
// (the inner sums stay within -20128 .. 29597); the unsigned pack clamps to 0..255.

#define YUV_SSE2 __attribute__((target("sse2"), force_align_arg_pointer, noinline))
// The row functions keep __m128i values on the stack, which needs 16-byte alignment, while a
// 32-bit caller may provide only 4. They realign it on entry, and noinline keeps that entry a real
// call.
#define YUV_SSSE3 __attribute__((target("ssse3"), force_align_arg_pointer, noinline))
// The helpers are always inlined, so they run in the row function's aligned frame. An SSE2 helper
// may be inlined into an SSSE3 function, but not the other way round.
#define YUV_INLINE static inline __attribute__((target("sse2"), always_inline))
#define YUV_INLINE_SSSE3 static inline __attribute__((target("ssse3"), always_inline))

namespace {

// Reads CPUID leaf 1 and returns the highest path this CPU can run; a CPU without that leaf gets
// the plain path.
int DetectPath()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    // All three bits are required together: SSE2 for the integer operations, and FXSAVE because it
    // is the instruction that saves and restores the XMM registers.
    const unsigned need = bit_SSE | bit_SSE2 | bit_FXSAVE;
    if ((d & need) != need) return 0;
    // SSSE3 counts only once SSE2 has passed, since the SSSE3 rows also use the SSE2 helpers.
    return (c & bit_SSSE3) ? 2 : 1;
}

int CpuPath()
{
    static const int path = DetectPath();
    return path;
}

// -1 means not yet chosen; YuvPicturePath replaces it with 0, 1 or 2 on the first request.
volatile LONG g_path = -1;

// One row, plain: pixel x of a group of two uses the group's U and V.
void RowPlain(const uint8_t* s, uint8_t* d, int x, int width, int bytes, bool uyvy)
{
    // x must be even, because a four-byte group holds two pixels. Starting at x = 16 skips 32
    // source bytes and, for RGB24, 48 target bytes.
    s += (x / 2) * 4;
    d += x * bytes;
    for (; x < width; x += 2, s += 4) {
        const int y0 = uyvy ? s[1] : s[0], u = uyvy ? s[0] : s[1];
        const int y1 = uyvy ? s[3] : s[2], v = uyvy ? s[2] : s[3];
        YuvToRgb(y0, u, v, d);
        if (bytes == 4) d[3] = 255;
        d += bytes;
        // With an odd width the last group gives one pixel and its second Y is dropped. The group
        // is still read whole: width 5 reads 12 source bytes and writes 5 pixels.
        if (x + 1 < width) {
            YuvToRgb(y1, u, v, d);
            if (bytes == 4) d[3] = 255;
            d += bytes;
        }
    }
}

// Sixteen pixels (32 source bytes) into the B, G and R bytes of each pixel.
YUV_INLINE void Convert16(const uint8_t* s, bool uyvy, __m128i* b8, __m128i* g8, __m128i* r8)
{
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    __m128i ya, yc, ca, cc;
    if (uyvy) {
        // Each little-endian word holds one Y and one chroma byte. UYVY has Y in the high byte and
        // YUY2 in the low one, so shift and mask trade places.
        ya = _mm_srli_epi16(a, 8); yc = _mm_srli_epi16(c, 8);
        ca = _mm_and_si128(a, low); cc = _mm_and_si128(c, low);
    } else {
        ya = _mm_and_si128(a, low); yc = _mm_and_si128(c, low);
        ca = _mm_srli_epi16(a, 8); cc = _mm_srli_epi16(c, 8);
    }
    // ca, cc hold U, V word pairs of four groups each.
    const __m128i word = _mm_set1_epi32(0xFFFF);
    const __m128i k128 = _mm_set1_epi16(128);
    // The signed pack cannot saturate here, as every value is 0..255. It leaves eight U in pixel
    // order, one for each pair of pixels.
    const __m128i u = _mm_packs_epi32(_mm_and_si128(ca, word), _mm_and_si128(cc, word));
    const __m128i v = _mm_packs_epi32(_mm_srli_epi32(ca, 16), _mm_srli_epi32(cc, 16));
    const __m128i dd = _mm_sub_epi16(u, k128);
    const __m128i ee = _mm_sub_epi16(v, k128);
    // The whole-number parts and the fractional parts are worked out once per chroma sample and
    // shared by both pixels of the pair. The fractional parts already include the 128 used for
    // rounding.
    const __m128i rInt = ee;
    const __m128i gInt = _mm_sub_epi16(_mm_setzero_si128(), ee);
    const __m128i bInt = _mm_add_epi16(dd, dd);
    const __m128i rFrac = _mm_add_epi16(_mm_mullo_epi16(ee, _mm_set1_epi16(153)), k128);
    const __m128i gFrac = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(dd, _mm_set1_epi16(-100)), _mm_mullo_epi16(ee, _mm_set1_epi16(48))), k128);
    const __m128i bFrac = _mm_add_epi16(_mm_slli_epi16(dd, 2), k128);
    const __m128i k16 = _mm_set1_epi16(16);
    const __m128i k42 = _mm_set1_epi16(42);
    __m128i out[3][2];
    for (int half = 0; half < 2; ++half) {
        const __m128i y = _mm_sub_epi16(half ? yc : ya, k16);
        const __m128i y42 = _mm_mullo_epi16(y, k42);
        // Unpacking a vector with itself doubles each word, giving chroma lanes 0,0,1,1,2,2,3,3
        // for pixels 0..7; the high half does the same for pixels 8..15.
        const __m128i ri = half ? _mm_unpackhi_epi16(rInt, rInt) : _mm_unpacklo_epi16(rInt, rInt);
        const __m128i gi = half ? _mm_unpackhi_epi16(gInt, gInt) : _mm_unpacklo_epi16(gInt, gInt);
        const __m128i bi = half ? _mm_unpackhi_epi16(bInt, bInt) : _mm_unpacklo_epi16(bInt, bInt);
        const __m128i rf = half ? _mm_unpackhi_epi16(rFrac, rFrac) : _mm_unpacklo_epi16(rFrac, rFrac);
        const __m128i gf = half ? _mm_unpackhi_epi16(gFrac, gFrac) : _mm_unpacklo_epi16(gFrac, gFrac);
        const __m128i bf = half ? _mm_unpackhi_epi16(bFrac, bFrac) : _mm_unpacklo_epi16(bFrac, bFrac);
        // The shift must be arithmetic, because the sum can be negative and has to round down as
        // the 32-bit formula does. For red with Y = V = 255: y' = 239, e = 127, the inner sum is
        // 10038 + 19431 + 128 = 29597, which shifts to 115, and 239 + 127 + 115 = 481 is clamped
        // to 255.
        out[0][half] = _mm_add_epi16(_mm_add_epi16(y, bi), _mm_srai_epi16(_mm_add_epi16(y42, bf), 8));
        out[1][half] = _mm_add_epi16(_mm_add_epi16(y, gi), _mm_srai_epi16(_mm_add_epi16(y42, gf), 8));
        out[2][half] = _mm_add_epi16(_mm_add_epi16(y, ri), _mm_srai_epi16(_mm_add_epi16(y42, rf), 8));
    }
    // The Y lanes of each half are pixels 0..7 and 8..15 in order; the pack clamps.
    *b8 = _mm_packus_epi16(out[0][0], out[0][1]);
    *g8 = _mm_packus_epi16(out[1][0], out[1][1]);
    *r8 = _mm_packus_epi16(out[2][0], out[2][1]);
}

// B, G, R bytes of sixteen pixels into four vectors of B, G, R, 255.
YUV_INLINE void Interleave(__m128i b8, __m128i g8, __m128i r8, __m128i px[4])
{
    const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i bgLo = _mm_unpacklo_epi8(b8, g8), bgHi = _mm_unpackhi_epi8(b8, g8);
    const __m128i raLo = _mm_unpacklo_epi8(r8, ff), raHi = _mm_unpackhi_epi8(r8, ff);
    // Joining B,G words with R,255 words gives whole pixels; px[0] to px[3] hold pixels 0..3,
    // 4..7, 8..11 and 12..15.
    px[0] = _mm_unpacklo_epi16(bgLo, raLo);
    px[1] = _mm_unpackhi_epi16(bgLo, raLo);
    px[2] = _mm_unpacklo_epi16(bgHi, raHi);
    px[3] = _mm_unpackhi_epi16(bgHi, raHi);
}

// Four B, G, R, A pixels to their twelve B, G, R bytes, the rest zero (SSE2).
YUV_INLINE __m128i Pack4Sse2(__m128i v)
{
    // In each 8-byte half, low keeps bytes 0..2 of the first pixel. After the shift by one byte,
    // high keeps the second pixel's colours at bytes 3..5, so its alpha and the first pixel's both
    // drop out.
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high = _mm_set_epi32(0x0000FFFF, static_cast<int>(0xFF000000u), 0x0000FFFF,
                                       static_cast<int>(0xFF000000u));
    const __m128i q = _mm_or_si128(_mm_and_si128(v, low), _mm_and_si128(_mm_srli_epi64(v, 8), high));
    // Each half now has six used bytes; the upper six are moved down to follow the lower six
    // directly.
    return _mm_or_si128(_mm_move_epi64(q), _mm_slli_si128(_mm_srli_si128(q, 8), 6));
}

YUV_INLINE_SSSE3 __m128i Pack4Ssse3(__m128i v)
{
    // An index of -1 writes a zero. The last four bytes must be zero because YUV_STORE24 ORs
    // neighbouring vectors together.
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm_shuffle_epi8(v, order);
}

// Twelve B, G, R bytes per vector joined into 48 bytes.
#define YUV_STORE24(PACK)                                                                                     \
    const __m128i p0 = PACK(px[0]), p1 = PACK(px[1]), p2 = PACK(px[2]), p3 = PACK(px[3]);                     \
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(p0, _mm_slli_si128(p1, 12)));                \
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8))); \
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)))

// The three stores take 12 + 4, 8 + 8 and 4 + 12 bytes from the packed vectors. That is exactly 48
// bytes for sixteen pixels, so nothing after them is touched.
YUV_INLINE void Store24Sse2(uint8_t* d, const __m128i px[4]) { YUV_STORE24(Pack4Sse2); }
YUV_INLINE_SSSE3 void Store24Ssse3(uint8_t* d, const __m128i px[4]) { YUV_STORE24(Pack4Ssse3); }

// The rows of a picture, sixteen pixels a step, the rest of each row plain.
#define YUV_ROWS(STORE24)                                                                 \
    const int width = src.width;                                                          \
    const int vector = width & ~15;                                                       \
    for (int y = 0; y < src.height; ++y) {                                                \
        const uint8_t* s = src.top + static_cast<ptrdiff_t>(y) * src.stride;              \
        uint8_t* d = dst.top + static_cast<ptrdiff_t>(y) * dst.stride;                    \
        for (int x = 0; x < vector; x += 16) {                                            \
            __m128i b8, g8, r8, px[4];                                                    \
            Convert16(s + x * 2, uyvy, &b8, &g8, &r8);                                    \
            Interleave(b8, g8, r8, px);                                                   \
            if (bytes == 4) {                                                             \
                __m128i* o = reinterpret_cast<__m128i*>(d + x * 4);                       \
                _mm_storeu_si128(o, px[0]);                                               \
                _mm_storeu_si128(o + 1, px[1]);                                           \
                _mm_storeu_si128(o + 2, px[2]);                                           \
                _mm_storeu_si128(o + 3, px[3]);                                           \
            } else {                                                                      \
                STORE24(d + x * 3, px);                                                   \
            }                                                                             \
        }                                                                                 \
        if (vector < width) RowPlain(s, d, vector, width, bytes, uyvy);                   \
    }

// The loop is a macro so that each function compiles it for its own instruction set. Width 50 runs
// 48 pixels in vectors and 2 plain; below 16 the whole row is plain.
YUV_SSE2 void RowsSse2(const CPictureView& src, const CPictureView& dst, bool uyvy, int bytes)
{
    YUV_ROWS(Store24Sse2)
}

YUV_SSSE3 void RowsSsse3(const CPictureView& src, const CPictureView& dst, bool uyvy, int bytes)
{
    YUV_ROWS(Store24Ssse3)
}

}  // namespace

int YuvPicturePath()
{
    LONG path = g_path;
    if (path < 0) {
        // Stores the detected path only if the value is still -1, so a path set by another thread
        // in the meantime survives. The value is then read again to return whichever won.
        InterlockedCompareExchange(&g_path, CpuPath(), -1);
        path = g_path;
    }
    return static_cast<int>(path);
}

int SetYuvPicturePath(int path)
{
    // Reading through YuvPicturePath settles a value of -1 first, so the result is a real path
    // that can be passed back later to restore it.
    const int previous = YuvPicturePath();
    if (path < 0) path = 0;
    // Asking for 2 on a CPU with only SSE2 stores 1, so the switch in ConvertYuvPicture cannot
    // reach instructions the CPU lacks.
    if (path > CpuPath()) path = CpuPath();
    InterlockedExchange(&g_path, path);
    return previous;
}

bool ConvertYuvPicture(const CPictureView& src, const CPictureView& dst)
{
    // Every refusal comes before the first write. Strides may be negative for bottom-up pictures
    // and are used as given, so the caller must supply rows long enough for the width.
    if (src.kind != PIXEL_YUY2 && src.kind != PIXEL_UYVY) return false;
    if (dst.kind != PIXEL_RGB24 && dst.kind != PIXEL_RGB32) return false;
    if (src.width != dst.width || src.height != dst.height || src.width <= 0 || src.height <= 0) return false;
    if (src.top == NULL || dst.top == NULL) return false;
    const bool uyvy = src.kind == PIXEL_UYVY;
    const int bytes = dst.kind == PIXEL_RGB32 ? 4 : 3;
    // The path is read once per picture, so a change made during a conversion applies from the
    // next one.
    switch (YuvPicturePath()) {
    case 2: RowsSsse3(src, dst, uyvy, bytes); break;
    case 1: RowsSse2(src, dst, uyvy, bytes); break;
    default:
        for (int y = 0; y < src.height; ++y)
            RowPlain(src.top + static_cast<ptrdiff_t>(y) * src.stride, dst.top + static_cast<ptrdiff_t>(y) * dst.stride,
                     0, src.width, bytes, uyvy);
        break;
    }
    return true;
}
