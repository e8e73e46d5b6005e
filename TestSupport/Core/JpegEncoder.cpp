/*
 * Turns an RGB picture into one baseline JPEG stream. The constructor derives the scaled
 * quantisers, the DCT divisors and the Huffman codes from the quality once, and encoding only
 * reads them. Each picture goes out as headers followed by 16 x 8 pixel units, whose blocks pass
 * through colour conversion, DCT, quantisation and entropy coding into a bit writer on top of a
 * bounded byte sink. The sink remembers that it ran out of room, so the writing code needs no
 * check on each byte, and the encoder then returns 0. The header tables and the codes used in the
 * scan come from the same arrays and must stay in step.
 */
#include "TestSupport/Core/JpegEncoder.h"

#include <math.h>
#include <string.h>

namespace TestPattern
{

namespace
{

// Example quantisation tables of the JPEG standard (natural order).
const BYTE kLumaQuant[64] = {
    16, 11, 10, 16, 24, 40, 51, 61,      12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,      14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,    24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,  72, 92, 95, 98, 112, 100, 103, 99};
const BYTE kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99,  18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,  47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,  99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,  99, 99, 99, 99, 99, 99, 99, 99};

// Standard Huffman tables: code counts per length 1..16, then the symbols.
const BYTE kDcLumaBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// A DC symbol is the bit size of the difference to the previous DC value, 0 to 11.
const BYTE kDcLumaVals[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const BYTE kDcChromaBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const BYTE kDcChromaVals[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const BYTE kAcLumaBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// The high nibble of an AC symbol counts the zeros before a coefficient and the low nibble is that
// coefficient's bit size: 0x21 means two zeros, then a 1-bit value. 0x00 ends the block and 0xF0
// stands for sixteen zeros.
const BYTE kAcLumaVals[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};
const BYTE kAcChromaBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const BYTE kAcChromaVals[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0,
    0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26,
    0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5,
    0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa};

// Walks the 15 diagonals on which row + column = s. Odd ones run downwards and even ones upwards,
// so the order starts 0, 1, 8, 16, 9, 2. From s = 8 on, the row limits become s - 7 and 7 to stay
// inside the block.
struct ZigZag
{
    int order[64]; // order[k] = natural index of the k-th coefficient in zig-zag order
    ZigZag()
    {
        int k = 0;
        for (int s = 0; s < 15; ++s)
        {
            if (s & 1)
            {
                for (int r = s < 8 ? 0 : s - 7; r <= (s < 8 ? s : 7); ++r)
                    order[k++] = r * 8 + (s - r);
            }
            else
            {
                for (int r = s < 8 ? s : 7; r >= (s < 8 ? 0 : s - 7); --r)
                    order[k++] = r * 8 + (s - r);
            }
        }
    }
};

const ZigZag& Zig()
{
    static const ZigZag z;
    return z;
}

// Scale factors of the AAN transform: 1 for k = 0, cos(k pi / 16) * sqrt(2) otherwise.
const float* AanScale()
{
    static float s[8];
    static bool init = false;
    if (!init)
    {
        s[0] = 1.0f;
        for (int k = 1; k < 8; ++k)
            s[k] = (float)(cos(k * 3.14159265358979323846 / 16.0) * 1.4142135623730951);
        init = true;
    }
    return s;
}

// One 8-point AAN forward DCT pass over p[0], p[stride], ... (outputs scaled by 8 x AanScale
// over both passes).
inline void Aan8(float* p, int stride)
{
    // All eight inputs are read before any output is stored, so the pass can work in place.
    float d0 = p[0], d1 = p[stride], d2 = p[2 * stride], d3 = p[3 * stride];
    float d4 = p[4 * stride], d5 = p[5 * stride], d6 = p[6 * stride], d7 = p[7 * stride];
    float t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
    float t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;

    // The sums give the even outputs. Eight inputs of 10 make p[0] = 80 and leave the other seven
    // at 0.
    float e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
    p[0] = e10 + e11;
    p[4 * stride] = e10 - e11;
    float z1 = (e12 + e13) * 0.707106781f;
    p[2 * stride] = e13 + z1;
    p[6 * stride] = e13 - z1;

    // The differences give the odd outputs. z5 is shared by two rotations, which keeps the whole
    // pass at five multiplications.
    float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
    float z5 = (o10 - o12) * 0.382683433f;
    float z2 = 0.541196100f * o10 + z5;
    float z4 = 1.306562965f * o12 + z5;
    float z3 = o11 * 0.707106781f;
    float z11 = t7 + z3, z13 = t7 - z3;
    p[5 * stride] = z13 + z2;
    p[3 * stride] = z13 - z2;
    p[1 * stride] = z11 + z4;
    p[7 * stride] = z11 - z4;
}

// Transforms the block in place, rows first and then columns. The results still carry the factor 8
// x AanScale[u] x AanScale[v], which the caller has to divide out.
void AanDct(float b[64])
{
    for (int r = 0; r < 8; ++r)
        Aan8(b + r * 8, 1);
    for (int c = 0; c < 8; ++c)
        Aan8(b + c, 8);
}

// Quality 50 keeps the base table, lower values coarsen it and higher ones refine it. At 90 the
// scale is 20, so a base of 16 becomes (320 + 50) / 100 = 3.
void ScaleQuant(const BYTE* base, int quality, BYTE* out)
{
    if (quality < 1)
        quality = 1;
    if (quality > 100)
        quality = 100;
    int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    for (int i = 0; i < 64; ++i)
    {
        int q = (base[i] * scale + 50) / 100;
        // At quality 100 the scale is 0 and each entry would be 0; the lower limit of 1 keeps the
        // divisors finite. The upper limit fits the 8-bit entries written to the file.
        out[i] = (BYTE)(q < 1 ? 1 : (q > 255 ? 255 : q));
    }
}

// Appends bytes to the caller's buffer, which it does not own, and never writes past the capacity.
// After the first byte that does not fit, the length stays at the capacity and the overflow flag
// stays set.
class CByteSink
{
public:
    CByteSink(BYTE* dst, DWORD capacity) : m_pDst(dst), m_cap(capacity), m_len(0), m_bOverflow(false) {}
    void Put(BYTE b)
    {
        if (m_len < m_cap)
            m_pDst[m_len++] = b;
        else
            m_bOverflow = true;
    }
    // High byte first, as JPEG stores its markers and lengths.
    void Put16(int v)
    {
        Put((BYTE)(v >> 8));
        Put((BYTE)v);
    }
    void Put(const BYTE* p, int n)
    {
        for (int i = 0; i < n; ++i)
            Put(p[i]);
    }
    DWORD Length() const { return m_len; }
    bool Overflow() const { return m_bOverflow; }

private:
    BYTE* m_pDst;
    DWORD m_cap;
    DWORD m_len;
    bool m_bOverflow;
};

// JFIF colour conversion in fixed point: each channel's share of Y, Cb and Cr.
struct ColourTables
{
    int yr[256], yg[256], yb[256];
    int cbr[256], cbg[256], cbb[256];
    int crr[256], crg[256], crb[256];
    ColourTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Rounded per entry, yet the shares still add up: for i = 1 they are 19595 + 38470 +
            // 7471 = 65536, exactly 1.0.
            yr[i] = (int)(0.299 * 65536 * i + 0.5);
            yg[i] = (int)(0.587 * 65536 * i + 0.5);
            yb[i] = (int)(0.114 * 65536 * i + 0.5);
            // The magnitude is rounded before the sign is applied, because the cast truncates
            // towards zero and adding 0.5 to a negative value would round it wrongly.
            cbr[i] = -(int)(0.168736 * 65536 * i + 0.5);
            cbg[i] = -(int)(0.331264 * 65536 * i + 0.5);
            cbb[i] = (int)(0.5 * 65536 * i + 0.5);
            crr[i] = (int)(0.5 * 65536 * i + 0.5);
            crg[i] = -(int)(0.418688 * 65536 * i + 0.5);
            crb[i] = -(int)(0.081312 * 65536 * i + 0.5);
        }
    }
};

const ColourTables& Colour()
{
    static const ColourTables t;
    return t;
}

} // namespace

// Packs codes of varying length into bytes, highest bit first. Between calls fewer than 8 bits
// wait in m_acc, so adding a code of up to 16 bits stays well within 32.
class CJpegEncoder::CBitWriter
{
public:
    explicit CBitWriter(CByteSink& sink) : m_sink(sink), m_acc(0), m_n(0) {}
    void Put(unsigned code, int length)
    {
        m_acc = (m_acc << length) | (code & ((1u << length) - 1));
        m_n += length;
        while (m_n >= 8)
        {
            BYTE b = (BYTE)(m_acc >> (m_n - 8));
            m_sink.Put(b);
            // A 0xFF in the scan data must be followed by a zero byte, or a decoder would take it
            // for the start of a marker.
            if (b == 0xFF)
                m_sink.Put(0);
            m_n -= 8;
        }
        m_acc &= (1u << m_n) - 1;
    }
    // Fills the last byte with 1 bits: with 3 bits waiting, the low 5 bits of 0x7F are added. Does
    // nothing on a byte boundary.
    void Flush()
    {
        if (m_n > 0)
            Put(0x7F, 8 - m_n);
    }

private:
    CByteSink& m_sink;
    unsigned m_acc;
    int m_n;
};

// The quality is stored as given; only ScaleQuant limits it to 1..100, so Quality() can return a
// value outside that range.
CJpegEncoder::CJpegEncoder(int quality) : m_nQuality(quality)
{
    __BuildTables();
}

namespace
{

int CountVals(const BYTE bits[16])
{
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += bits[i];
    return n;
}

} // namespace

// Assigns canonical codes: consecutive numbers within a length, then a shift left for the next
// length. For luma DC, symbol 0 gets 00, symbols 1 to 5 get 010 to 110, and symbol 6 gets 1110.
// Decoders rebuild the same codes from the counts and symbols in the header.
void CJpegEncoder::__BuildHuffman(const BYTE bits[16], const BYTE* vals, HuffTable& table)
{
    // Symbols missing from vals keep length 0, for which the bit writer would emit nothing.
    for (HuffCode& c : table.codes)
        c = HuffCode{0, 0};
    unsigned code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len)
    {
        for (int i = 0; i < bits[len - 1]; ++i)
        {
            table.codes[vals[k]] = HuffCode{(WORD)code, (BYTE)len};
            ++k;
            ++code;
        }
        code <<= 1;
    }
}

void CJpegEncoder::__BuildTables()
{
    ScaleQuant(kLumaQuant, m_nQuality, m_yQuant);
    ScaleQuant(kChromaQuant, m_nQuality, m_cQuant);
    const float* s = AanScale();
    for (int u = 0; u < 8; ++u)
    {
        for (int v = 0; v < 8; ++v)
        {
            // Folds the quantiser and the leftover DCT scale into one multiplication. With a
            // quantiser of 3 the DC divisor is 1/24: a flat block of 100 sums to 6400 and gives
            // 266.67, the same as the true coefficient 800 divided by 3.
            m_yDivisors[u * 8 + v] = 1.0f / (m_yQuant[u * 8 + v] * s[u] * s[v] * 8.0f);
            m_cDivisors[u * 8 + v] = 1.0f / (m_cQuant[u * 8 + v] * s[u] * s[v] * 8.0f);
        }
    }
    __BuildHuffman(kDcLumaBits, kDcLumaVals, m_dcY);
    __BuildHuffman(kAcLumaBits, kAcLumaVals, m_acY);
    __BuildHuffman(kDcChromaBits, kDcChromaVals, m_dcC);
    __BuildHuffman(kAcChromaBits, kAcChromaVals, m_acC);
}

bool CJpegEncoder::SelfCheck()
{
    if (CountVals(kDcLumaBits) != 12 || CountVals(kDcChromaBits) != 12 || CountVals(kAcLumaBits) != 162 ||
        CountVals(kAcChromaBits) != 162)
        return false;
    const BYTE* tables[2] = {kAcLumaVals, kAcChromaVals};
    for (const BYTE* vals : tables)
    {
        int seen[256] = {};
        for (int i = 0; i < 162; ++i)
            seen[vals[i]]++;
        for (int sym = 0; sym < 256; ++sym)
        {
            int run = sym >> 4, size = sym & 15;
            // The two special symbols plus 16 runs times 10 sizes make the 162 expected above.
            // Comparing with exactly 1 also catches duplicates and strays.
            bool needed = sym == 0x00 || sym == 0xF0 || (size >= 1 && size <= 10);
            (void)run;
            if (seen[sym] != (needed ? 1 : 0))
                return false;
        }
    }
    // Canonical codes must not overflow their lengths.
    const BYTE* bitsList[4] = {kDcLumaBits, kDcChromaBits, kAcLumaBits, kAcChromaBits};
    for (const BYTE* bits : bitsList)
    {
        unsigned code = 0;
        for (int len = 1; len <= 16; ++len)
        {
            code += bits[len - 1];
            // Here code is one past the last code of this length, so it may reach 2^len but not
            // exceed it.
            if (code > (1u << len))
                return false;
            code <<= 1;
        }
    }
    return true;
}

// Works on a copy because the transform overwrites its block. Dividing by the same scale as in the
// divisors, without the quantiser, gives plain coefficients.
void CJpegEncoder::ForwardDct(const float in[64], float out[64])
{
    float b[64];
    memcpy(b, in, sizeof(b));
    AanDct(b);
    const float* s = AanScale();
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v)
            out[u * 8 + v] = b[u * 8 + v] / (s[u] * s[v] * 8.0f);
}

namespace
{

// Number of bits in the magnitude: 5 and -5 both give 3. Zero is handled apart because
// __builtin_clz is undefined for it.
inline int Category(int v)
{
    if (v < 0)
        v = -v;
    return v ? 32 - __builtin_clz((unsigned)v) : 0;
}

// Negative values are sent as the complement of their magnitude: with size 3, 5 is 101 and -5
// becomes -5 + 8 - 1 = 2, or 010. A leading 0 thus tells the decoder that the value is negative.
inline unsigned ValueBits(int v, int size)
{
    return v >= 0 ? (unsigned)v : (unsigned)(v + (1 << size) - 1);
}

// The cast truncates, so half is added away from zero: 2.5 gives 3 and -2.5 gives -3.
inline int RoundToInt(float x)
{
    return (int)(x >= 0 ? x + 0.5f : x - 0.5f);
}

} // namespace

// Overwrites block with its transform and updates lastDc, so the blocks of a component must be
// passed in the order in which they appear in the scan.
void CJpegEncoder::__EncodeBlock(CBitWriter& bw, float block[64], const float* divisors, int& lastDc,
                                 const HuffTable& dc, const HuffTable& ac)
{
    AanDct(block);
    int q[64];
    const int* zz = Zig().order;
    for (int k = 0; k < 64; ++k)
    {
        int n = zz[k];
        // n addresses the natural order shared by the block and the divisors, while q is filled in
        // zig-zag order, which gathers the high frequencies, often zero, at the end.
        q[k] = RoundToInt(block[n] * divisors[n]);
    }
    int diff = q[0] - lastDc;
    lastDc = q[0];
    int size = Category(diff);
    bw.Put(dc.codes[size].code, dc.codes[size].length);
    if (size)
        bw.Put(ValueBits(diff, size), size);

    int run = 0;
    for (int k = 1; k < 64; ++k)
    {
        int v = q[k];
        if (v == 0)
        {
            ++run;
            continue;
        }
        // A symbol has room for a run of at most 15. After 20 zeros, a 5 is written as 0xF0 and
        // then symbol 0x43 with the bits 101. Waiting for a non-zero value keeps trailing zeros
        // out of this loop.
        while (run > 15)
        {
            bw.Put(ac.codes[0xF0].code, ac.codes[0xF0].length);
            run -= 16;
        }
        int s = Category(v);
        if (s > 10)
        {
            // Cannot happen for 8-bit input; keep the stream valid anyway.
            s = 10;
            v = v < 0 ? -1023 : 1023;
        }
        int sym = (run << 4) | s;
        bw.Put(ac.codes[sym].code, ac.codes[sym].length);
        bw.Put(ValueBits(v, s), s);
        run = 0;
    }
    // One end-of-block symbol replaces all trailing zeros. It is left out when coefficient 63 is
    // non-zero, since the block is then already complete.
    if (run > 0)
        bw.Put(ac.codes[0x00].code, ac.codes[0x00].length);
}

DWORD CJpegEncoder::Encode(const Rgb* pic, int width, int height, BYTE* dst, DWORD capacity)
{
    // The frame header stores both dimensions in 16 bits, hence the limit of 65535.
    if (!pic || !dst || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 0;
    CByteSink out(dst, capacity);

    // Headers.
    out.Put16(0xFFD8);
    static const BYTE app0[] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
                                0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    out.Put(app0, sizeof(app0));
    out.Put16(0xFFDB);
    // Both tables share one segment: the length field itself, then an id byte and 64 entries for
    // each. The entries go out in zig-zag order although they are stored in natural order.
    out.Put16(2 + 2 * 65);
    const int* zz = Zig().order;
    out.Put(0x00);
    for (int k = 0; k < 64; ++k)
        out.Put(m_yQuant[zz[k]]);
    out.Put(0x01);
    for (int k = 0; k < 64; ++k)
        out.Put(m_cQuant[zz[k]]);
    out.Put16(0xFFC0);
    out.Put16(17);
    out.Put(8);
    out.Put16(height);
    out.Put16(width);
    out.Put(3);
    // Three bytes per component: id, sampling factors and quantisation table. 0x21 gives Y two
    // blocks across and one down per unit, which the scan loop has to match.
    static const BYTE comps[] = {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1};
    out.Put(comps, sizeof(comps));
    struct
    {
        // The high nibble is the class, 0 for DC and 1 for AC; the low nibble is the table id that
        // the scan header refers to, 0 for Y and 1 for chroma.
        BYTE tc;
        const BYTE* bits;
        const BYTE* vals;
    } dht[4] = {{0x00, kDcLumaBits, kDcLumaVals},
                {0x10, kAcLumaBits, kAcLumaVals},
                {0x01, kDcChromaBits, kDcChromaVals},
                {0x11, kAcChromaBits, kAcChromaVals}};
    // Each table adds a class byte, 16 counts and its symbols, so the length is 2 + 4 * 17 + 12 +
    // 162 + 12 + 162 = 418.
    int dhtLength = 2;
    for (auto& t : dht)
        dhtLength += 17 + CountVals(t.bits);
    out.Put16(0xFFC4);
    out.Put16(dhtLength);
    for (auto& t : dht)
    {
        out.Put(t.tc);
        out.Put(t.bits, 16);
        out.Put(t.vals, CountVals(t.bits));
    }
    static const BYTE sos[] = {0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    out.Put(sos, sizeof(sos));

    // Scan: MCUs of 16 x 8 pixels (two Y blocks, one Cb, one Cr).
    CBitWriter bw(out);
    // DC values are coded as differences within a component, so each has its own predictor,
    // starting at 0. Both Y blocks share one.
    int dcY = 0, dcCb = 0, dcCr = 0;
    // Rounded up, so partial units at the right and bottom are coded too. The clamps below fill
    // them by repeating the last column and row: at width 20, the second unit reads column 19 for
    // everything beyond it.
    int mcuCols = (width + 15) / 16, mcuRows = (height + 7) / 8;
    float y0[64], y1[64], cb[64], cr[64];
    const ColourTables& ct = Colour();
    for (int my = 0; my < mcuRows; ++my)
    {
        for (int mx = 0; mx < mcuCols; ++mx)
        {
            for (int r = 0; r < 8; ++r)
            {
                int py = my * 8 + r;
                if (py >= height)
                    py = height - 1;
                const Rgb* row = pic + (size_t)py * width;
                for (int c = 0; c < 8; ++c)
                {
                    int px0 = mx * 16 + c * 2, px1 = px0 + 1;
                    if (px0 >= width)
                        px0 = width - 1;
                    if (px1 >= width)
                        px1 = width - 1;
                    const Rgb& a = row[px0];
                    const Rgb& b = row[px1];
                    // Fixed point, 16 fractional bits.
                    int ya = ct.yr[a.r] + ct.yg[a.g] + ct.yb[a.b];
                    int yb = ct.yr[b.r] + ct.yg[b.g] + ct.yb[b.b];
                    // Chroma is summed over the two pixels and halved when stored below. Two pure
                    // blue pixels give 2 * 8355840, which ends as 127.5.
                    int cbs = ct.cbr[a.r] + ct.cbg[a.g] + ct.cbb[a.b] + ct.cbr[b.r] + ct.cbg[b.g] + ct.cbb[b.b];
                    int crs = ct.crr[a.r] + ct.crg[a.g] + ct.crb[a.b] + ct.crr[b.r] + ct.crg[b.g] + ct.crb[b.b];
                    const float k = 1.0f / 65536.0f;
                    float* yDst = c < 4 ? y0 : y1;
                    // Column within the chosen Y block: c = 5 covers pixels 10 and 11 of the unit,
                    // which are columns 2 and 3 of y1.
                    int lx = (c * 2) & 7;
                    yDst[r * 8 + lx] = ya * k - 128.0f;
                    yDst[r * 8 + lx + 1] = yb * k - 128.0f;
                    // No 128 is subtracted as for Y: these values are already centred on zero,
                    // because the JFIF offset was never added.
                    cb[r * 8 + c] = cbs * (0.5f * k);
                    cr[r * 8 + c] = crs * (0.5f * k);
                }
            }
            // This order, Y left, Y right, Cb, Cr, is fixed by the component list and sampling
            // factors in the headers.
            __EncodeBlock(bw, y0, m_yDivisors, dcY, m_dcY, m_acY);
            __EncodeBlock(bw, y1, m_yDivisors, dcY, m_dcY, m_acY);
            __EncodeBlock(bw, cb, m_cDivisors, dcCb, m_dcC, m_acC);
            __EncodeBlock(bw, cr, m_cDivisors, dcCr, m_dcC, m_acC);
            // Checked once per unit, so a buffer that is too small ends the work early.
            if (out.Overflow())
                return 0;
        }
    }
    // The waiting bits must go out before the end marker, which bypasses the bit writer and has to
    // start on a byte boundary.
    bw.Flush();
    out.Put16(0xFFD9);
    // The flush and the marker can themselves overflow, so the flag is tested once more.
    return out.Overflow() ? 0 : out.Length();
}

// Starts with two bytes per pixel plus 4096, which is 618496 for 640 x 480, and doubles that after
// each failure, for three attempts. The inner call gives 0 for a null picture or an oversized
// dimension as well, so those also use up the attempts and end with an empty vector and false.
bool CJpegEncoder::Encode(const Rgb* pic, int width, int height, std::vector<BYTE>& outBytes)
{
    if (width <= 0 || height <= 0)
        return false;
    DWORD cap = (DWORD)width * height * 2 + 4096;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        outBytes.resize(cap);
        DWORD n = Encode(pic, width, height, outBytes.data(), cap);
        if (n)
        {
            outBytes.resize(n);
            return true;
        }
        cap *= 2;
    }
    outBytes.clear();
    return false;
}

} // namespace TestPattern
