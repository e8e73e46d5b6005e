/*
 * Resizes pictures of four-byte pixels by blending two neighbouring source pixels along each axis.
 * For each axis a table holds the source position and 7-bit weight of every output position; Scale
 * builds or reuses both tables, scales rows across and then blends two of them downwards. The SSE2
 * path keeps two scaled rows so that neighbouring output rows can share them, and the plain path
 * gives the same bytes without that cache. Tables and cache stay in the object between calls with
 * no lock, so one scaler serves one thread at a time.
 */
#include "Veilcast/BilinearScaler.h"

#include <new>
#include <stdint.h>
#include <string.h>

#include "Veilcast/PixelCpu.h"
#include "Veilcast/PixelSimd.h"

namespace
{
// Longest axis the tables take (keeps i x 256 x s inside 64 bits).
const int kMaxLength = 1 << 24;

// Callers allot 32 bytes more than they need, because rounding up can skip as many as 31.
inline BYTE* AlignUp32(void* p)
{
    return (BYTE*)(((uintptr_t)p + 31) & ~(uintptr_t)31);
}

// The weights add up to 128, so the result stays between a and b: 100 and 200 with f = 32 give
// (9600 + 6400) >> 7 = 125.
inline int Lerp7(int a, int b, int f)
{
    return (a * (128 - f) + b * f) >> 7;
}

// One horizontally scaled pixel (four bytes) of a source row.
inline void ScalePixel(const BYTE* row, const ScaleStep& column, BYTE* out)
{
    const BYTE* p0 = row + column.nPosition * 4;
    const int fx = column.nFraction;
    // With weight 0 the right neighbour is not read, which matters for a source one pixel wide.
    if (fx == 0)
    {
        memcpy(out, p0, 4);
        return;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = (BYTE)Lerp7(p0[c], p0[4 + c], fx);
}

// ---- SSE2 passes ---------------------------------------------------------------------

// A source row scaled horizontally into out (n pixels).
PIXEL_SSE2_ENTRY void ScaleRowSse2(const BYTE* row, int srcWidth, const ScaleStep* columns,
    const WORD* weights, BYTE* out, int n)
{
    // The loop below loads two source pixels at a time, more than a row of one pixel holds.
    if (srcWidth == 1)
    {
        DWORD pixel;
        memcpy(&pixel, row, 4);
        for (int i = 0; i < n; ++i)
            memcpy(out + i * 4, &pixel, 4);
        return;
    }
    if (srcWidth == n)
    {
        // Equal lengths: every column but the last is its source pixel.
        memcpy(out, row, (size_t)(n - 1) * 4);
        // The table gives the last column as pixel n - 2 with weight 127 towards pixel n - 1, so
        // it is blended and not copied, as in the plain path.
        ScalePixel(row, columns[n - 1], out + (n - 1) * 4);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 3 < n; i += 4)
    {
        __m128i r[2];
        for (int k = 0; k < 2; ++k)
        {
            const int a = i + 2 * k, b = a + 1;
            // Eight bytes are the pixel at nPosition and its right neighbour. The table stops at
            // srcWidth - 2, so this load stays inside the row.
            const __m128i pa = _mm_loadl_epi64((const __m128i*)(row + columns[a].nPosition * 4));
            const __m128i pb = _mm_loadl_epi64((const __m128i*)(row + columns[b].nPosition * 4));
            const __m128i x = _mm_unpacklo_epi64(pa, pb);
            const __m128i ma = _mm_mullo_epi16(_mm_unpacklo_epi8(x, zero),
                _mm_load_si128((const __m128i*)(weights + a * 8)));
            const __m128i mb = _mm_mullo_epi16(_mm_unpackhi_epi8(x, zero),
                _mm_load_si128((const __m128i*)(weights + b * 8)));
            // The low halves hold the left pixels and the high halves the right ones, both already
            // weighted. Their sum is at most 255 * 128 = 32640, so 16 bits are enough.
            r[k] = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(ma, mb),
                _mm_unpackhi_epi64(ma, mb)), 7);
        }
        _mm_storeu_si128((__m128i*)(out + i * 4), _mm_packus_epi16(r[0], r[1]));
    }
    for (; i < n; ++i)
        ScalePixel(row, columns[i], out + i * 4);
}

// out = (top x (128 - fy) + bottom x fy) >> 7 for every byte of n pixels.
PIXEL_SSE2_ENTRY void BlendRowsSse2(const BYTE* top, const BYTE* bottom, int fy, BYTE* out, int n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wt = _mm_set1_epi16((short)(128 - fy));
    const __m128i wb = _mm_set1_epi16((short)fy);
    const int bytes = n * 4;
    int i = 0;
    for (; i + 16 <= bytes; i += 16)
    {
        const __m128i t = _mm_loadu_si128((const __m128i*)(top + i));
        const __m128i b = _mm_loadu_si128((const __m128i*)(bottom + i));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), wt),
            _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb)), 7);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), wt),
            _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb)), 7);
        _mm_storeu_si128((__m128i*)(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < bytes; ++i)
        out[i] = (BYTE)Lerp7(top[i], bottom[i], fy);
}
}

CBilinearScaler::CBilinearScaler()
    : m_pRowCache(NULL), m_nRowCacheBytes(0)
{
    memset(&m_columns, 0, sizeof(m_columns));
    memset(&m_rows, 0, sizeof(m_rows));
    memset(&m_work, 0, sizeof(m_work));
}

CBilinearScaler::~CBilinearScaler()
{
    Release();
}

void CBilinearScaler::Init()
{
    Release();
}

void CBilinearScaler::Release()
{
    __FreeTable(m_columns);
    __FreeTable(m_rows);
    if (m_work.pBlock)
        VirtualFree(m_work.pBlock, 0, MEM_RELEASE);
    memset(&m_work, 0, sizeof(m_work));
    if (m_pRowCache)
        VirtualFree(m_pRowCache, 0, MEM_RELEASE);
    m_pRowCache = NULL;
    m_nRowCacheBytes = 0;
}

void CBilinearScaler::__FreeTable(StepTable& table)
{
    if (table.pBlock)
        VirtualFree(table.pBlock, 0, MEM_RELEASE);
    memset(&table, 0, sizeof(table));
}

// Maps n output positions onto s source positions, or keeps the table when both lengths match the
// last call. A block that is large enough is refilled for new lengths instead of being allocated
// again.
bool CBilinearScaler::__PrepareTable(StepTable& table, int s, int n)
{
    if (s <= 0 || n <= 0 || s > kMaxLength || n > kMaxLength)
        return false;
    if (table.pEntries && table.nSrcLength == s && table.nDstLength == n)
        return true;
    if (table.pEntries && table.nCapacity < n + 1)
        __FreeTable(table);
    if (!table.pEntries)
    {
        const SIZE_T bytes = (SIZE_T)(n + 1) * (sizeof(ScaleStep) + 8 * sizeof(WORD)) + 32;
        void* block = VirtualAlloc(NULL, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!block)
            return false;
        table.pBlock = block;
        table.pEntries = (ScaleStep*)AlignUp32(block);
        table.pWeights = (WORD*)(table.pEntries + n + 1);
        table.nCapacity = n + 1;
    }
    int previous = 0;
    for (int i = 0; i < n; ++i)
    {
        // Position in 1/256 pixel: for s = 320, n = 640 and i = 3 it is 384, so pos is 1 and
        // fraction is (384 >> 1) & 127 = 64, halfway to pixel 2.
        const int64_t p = (int64_t)i * 256 * s / n;
        int fraction = (int)((p >> 1) & 127);
        int pos = (int)(p >> 8);
        // With the same lengths, i = 638 falls on pixel 319, the last; it becomes 318 with weight
        // 127, so pixel 319 still gives 127 of 128 parts.
        if (pos == s - 1)
        {
            // Never read past the last source pixel; a single pixel is repeated.
            pos = s >= 2 ? s - 2 : 0;
            fraction = s >= 2 ? 127 : 0;
        }
        ScaleStep& e = table.pEntries[i];
        e.nFraction = fraction;
        e.nStep = pos - previous;
        e.nPosition = pos;
        e.nReserved = 0;
        previous = pos;
        // Four words weight the bytes of the left pixel and four those of the right, the order in
        // which ScaleRowSse2 unpacks them.
        WORD* w = table.pWeights + i * 8;
        for (int k = 0; k < 4; ++k)
        {
            w[k] = (WORD)(128 - fraction);
            w[4 + k] = (WORD)fraction;
        }
    }
    memset(&table.pEntries[n], 0, sizeof(ScaleStep));
    table.nSrcLength = s;
    table.nDstLength = n;
    return true;
}

void CBilinearScaler::PrepareColumnTable(int srcWidth, int dstWidth)
{
    // A failure is not reported here; Scale prepares the table again and stops if that fails.
    __PrepareTable(m_columns, srcWidth, dstWidth);
}

void CBilinearScaler::PrepareRowTable(int srcHeight, int dstHeight)
{
    __PrepareTable(m_rows, srcHeight, dstHeight);
}

bool CBilinearScaler::__ReserveRowCache(int dstWidth)
{
    // Rounding to 32 keeps the second row aligned too; 100 pixels take 416 bytes instead of 400.
    const int bytes = ((dstWidth * 4) + 31) & ~31;
    if (m_pRowCache && m_nRowCacheBytes >= bytes)
        return true;
    if (m_pRowCache)
        VirtualFree(m_pRowCache, 0, MEM_RELEASE);
    m_nRowCacheBytes = 0;
    m_pRowCache = VirtualAlloc(NULL, (SIZE_T)bytes * 2 + 32, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!m_pRowCache)
        return false;
    m_nRowCacheBytes = bytes;
    return true;
}

HRESULT CBilinearScaler::CreateWorkBlock(int width, int height)
{
    // The old block goes first, so a refused size or a failed allocation leaves no work block at
    // all.
    if (m_work.pBlock)
        VirtualFree(m_work.pBlock, 0, MEM_RELEASE);
    memset(&m_work, 0, sizeof(m_work));
    if (width <= 0 || height <= 0)
        return E_INVALIDARG;
    const uint64_t bytes = (uint64_t)width * 4 * (uint64_t)height;
    if (bytes > 0x7FFFFFFFull - 32)
        return E_OUTOFMEMORY;
    m_work.pBlock = VirtualAlloc(NULL, (SIZE_T)bytes + 32, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!m_work.pBlock)
        return E_OUTOFMEMORY;
    m_work.pBits = AlignUp32(m_work.pBlock);
    m_work.nWidth = width;
    m_work.nHeight = height;
    m_work.nStride = width * 4;
    return S_OK;
}

// Returns 0 on every path, so the result does not tell whether anything was drawn. Offsets are in
// pixels, strides in bytes.
int CBilinearScaler::Scale(const BYTE* src, int srcX, int srcY, int srcWidth, int srcHeight,
    int srcStride, BYTE* dst, int dstX, int dstY, int dstWidth, int dstHeight, int dstStride)
{
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return 0;
    if (dstWidth > kMaxLength / 4)
        return 0;
    if (!__PrepareTable(m_columns, srcWidth, dstWidth) || !__PrepareTable(m_rows, srcHeight, dstHeight))
        return 0;
    const BYTE* origin = src + (intptr_t)srcY * srcStride + (intptr_t)srcX * 4;
    BYTE* target = dst + (intptr_t)dstY * dstStride + (intptr_t)dstX * 4;
    const ScaleStep* columns = m_columns.pEntries;
    const ScaleStep* rows = m_rows.pEntries;

    if (!PixelSimdEnabled() || !__ReserveRowCache(dstWidth))
    {
        // Plain path, pixel by pixel.
        const BYTE* row = origin;
        for (int j = 0; j < dstHeight; ++j)
        {
            // nStep is the distance from the source row of the previous output row, so the pointer
            // is moved and not recomputed; shrinking 8 rows to 2 steps by 0 and then 4.
            row += (intptr_t)rows[j].nStep * srcStride;
            const int fy = rows[j].nFraction;
            BYTE* out = target + (intptr_t)j * dstStride;
            if (fy == 0)
            {
                for (int i = 0; i < dstWidth; ++i)
                    ScalePixel(row, columns[i], out + i * 4);
                continue;
            }
            const BYTE* below = row + srcStride;
            for (int i = 0; i < dstWidth; ++i)
            {
                // Both rows are cut to bytes before the vertical blend, as in the SSE2 path, so
                // the two paths give equal pixels.
                BYTE top[4], bottom[4];
                ScalePixel(row, columns[i], top);
                ScalePixel(below, columns[i], bottom);
                for (int c = 0; c < 4; ++c)
                    out[i * 4 + c] = (BYTE)Lerp7(top[c], bottom[c], fy);
            }
        }
        return 0;
    }

    // SSE2 path: rows scaled horizontally once into two cached rows, then blended.
    BYTE* slot[2] = { AlignUp32(m_pRowCache), AlignUp32(m_pRowCache) + m_nRowCacheBytes };
    // Source row held by each slot; -1 marks it empty.
    int tag[2] = { -1, -1 };
    const WORD* weights = m_columns.pWeights;
    auto fetch = [&](int pos, int keep) -> const BYTE* {
        if (tag[0] == pos)
            return slot[0];
        if (tag[1] == pos)
            return slot[1];
        // The row named by keep must survive, since the caller blends it with this one. With rows
        // 4 and 5 cached and 5 and 6 wanted, row 6 replaces row 4.
        const int k = (tag[0] == keep) ? 1 : 0;
        ScaleRowSse2(origin + (intptr_t)pos * srcStride, srcWidth, columns, weights, slot[k], dstWidth);
        tag[k] = pos;
        return slot[k];
    };
    for (int j = 0; j < dstHeight; ++j)
    {
        const int pos = rows[j].nPosition;
        const int fy = rows[j].nFraction;
        BYTE* out = target + (intptr_t)j * dstStride;
        if (fy != 0)
        {
            const BYTE* top = fetch(pos, pos + 1);
            const BYTE* bottom = fetch(pos + 1, pos);
            BlendRowsSse2(top, bottom, fy, out, dstWidth);
            continue;
        }
        if (tag[0] == pos || tag[1] == pos)
        {
            memcpy(out, fetch(pos, -1), (size_t)dstWidth * 4);
            continue;
        }
        // Scaled straight into the destination; kept only when the next row needs it.
        ScaleRowSse2(origin + (intptr_t)pos * srcStride, srcWidth, columns, weights, out, dstWidth);
        if (j + 1 < dstHeight)
        {
            const int next = rows[j + 1].nPosition;
            const bool pair = rows[j + 1].nFraction != 0;
            if (next == pos || (pair && next + 1 == pos))
            {
                // This is the other row the next output needs, or -1 for none; the copy goes into
                // the slot that does not hold it, so a cached neighbour is not scaled twice.
                const int other = next == pos ? (pair ? pos + 1 : -1) : next;
                const int k = tag[0] == other ? 1 : 0;
                memcpy(slot[k], out, (size_t)dstWidth * 4);
                tag[k] = pos;
            }
        }
    }
    return 0;
}
