// A small baseline JPEG encoder for the test camera's MJPG frames.
//
// Output: SOI, JFIF APP0, two quantisation tables (the standard example tables scaled to the
// quality as libjpeg does), SOF0 with 8-bit Y Cb Cr at 2x1 / 1x1 / 1x1 sampling (4:2:2, as USB
// cameras send), the four standard Huffman tables, one scan, EOI. Colours are JFIF full-range
// BT.601. Any decoder reads it; decoded pixels differ from the source by a few levels on smooth
// areas and more next to sharp edges.
#pragma once

#include "TestSupport/Core/TestPattern.h"

#include <windows.h>
#include <vector>

namespace TestPattern
{

class CJpegEncoder
{
public:
    explicit CJpegEncoder(int quality = 90);

    // Encodes a top-down RGB picture into dst. Returns the bytes written, or 0 when dst is too
    // small (nothing useful is left in dst then) or the size is not positive.
    DWORD Encode(const Rgb* picture, int width, int height, BYTE* dst, DWORD capacity);

    // The same into a vector (grown as needed).
    bool Encode(const Rgb* picture, int width, int height, std::vector<BYTE>& out);

    int Quality() const { return m_nQuality; }

    // Checks the built-in Huffman tables: every symbol a baseline scan needs has one code.
    static bool SelfCheck();

    // The forward DCT used by the encoder on one 8x8 block (row-major, level-shifted input),
    // scaled to true DCT coefficients; exposed for tests.
    static void ForwardDct(const float in[64], float out[64]);

private:
    struct HuffCode
    {
        WORD code;
        BYTE length;
    };
    struct HuffTable
    {
        HuffCode codes[256];
    };

    class CBitWriter;

    static void __BuildHuffman(const BYTE bits[16], const BYTE* vals, HuffTable& table);
    void __BuildTables();
    void __EncodeBlock(CBitWriter& bw, float block[64], const float* divisors, int& lastDc,
                       const HuffTable& dc, const HuffTable& ac);

    int m_nQuality;
    BYTE m_yQuant[64];      // natural order
    BYTE m_cQuant[64];
    float m_yDivisors[64];  // 1 / (quantiser x DCT scale), natural order
    float m_cDivisors[64];
    HuffTable m_dcY, m_acY, m_dcC, m_acC;
};

} // namespace TestPattern
