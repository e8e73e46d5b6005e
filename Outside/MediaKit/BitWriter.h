// Most-significant-bit-first bit writer over a growing byte vector.
#pragma once

#include <stdint.h>
#include <vector>

class CBitWriter
{
public:
    explicit CBitWriter(std::vector<uint8_t>* pOut) : m_pOut(pOut), m_acc(0), m_bits(0) {}

    // Writes the low n bits of value (n up to 32).
    void Put(uint32_t value, int n)
    {
        if (n <= 0) return;
        uint64_t v = n == 32 ? value : (value & ((1u << n) - 1));
        m_acc = (m_acc << n) | v;
        m_bits += n;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_pOut->push_back(static_cast<uint8_t>(m_acc >> m_bits));
        }
        m_acc &= (1ull << m_bits) - 1;
    }
    void PutBit(int b) { Put(b ? 1u : 0u, 1); }
    // Pads with zero bits to the next byte boundary.
    void AlignZero()
    {
        if (m_bits) Put(0, 8 - m_bits);
    }
    // Pads with one bits to the next byte boundary.
    void AlignOne()
    {
        if (m_bits) Put(0xFF, 8 - m_bits);
    }
    bool IsAligned() const { return m_bits == 0; }
    // Bits written so far.
    size_t BitCount() const { return m_pOut->size() * 8 + m_bits; }
    void PutStartCode(uint8_t code)
    {
        AlignZero();
        m_pOut->push_back(0);
        m_pOut->push_back(0);
        m_pOut->push_back(1);
        m_pOut->push_back(code);
    }
    // Exp-Golomb codes.
    void PutUE(uint32_t v)
    {
        uint32_t x = v + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        Put(0, len);
        Put(x, len + 1);
    }
    void PutSE(int32_t v) { PutUE(v > 0 ? static_cast<uint32_t>(2 * v - 1) : static_cast<uint32_t>(-2 * v)); }

private:
    std::vector<uint8_t>* m_pOut;
    uint64_t m_acc;
    int m_bits;
};
