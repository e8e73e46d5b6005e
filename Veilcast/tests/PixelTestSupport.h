// Helpers of the pixel tests: seeded noise, a switch between the plain, SSE2 and SSSE3 paths,
// and a runner that gives the same job to each path.
#pragma once
#include <windows.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <vector>

#include "Veilcast/PixelCpu.h"

// Deterministic bytes.
class CNoise
{
public:
    explicit CNoise(uint32_t seed) : m_state(seed ? seed : 1) {}
    uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    void Fill(std::vector<BYTE>& v)
    {
        for (BYTE& b : v)
            b = (BYTE)(Next() >> 24);
    }
    std::vector<BYTE> Bytes(size_t n)
    {
        std::vector<BYTE> v(n);
        Fill(v);
        return v;
    }

private:
    uint32_t m_state;
};

// Sets the path for a scope: 0 plain, 1 SSE2, 2 SSSE3 (capped at what the CPU runs).
class CSimdScope
{
public:
    explicit CSimdScope(int level) : m_nPrevious(SetPixelSimdLevel(level)) {}
    ~CSimdScope() { SetPixelSimdLevel(m_nPrevious); }

private:
    int m_nPrevious;
};

// Every path, for loops over them.
const int kPixelPaths[] = { 0, 1, 2 };

// Runs job on a copy of start with the plain path and with the SIMD paths; returns both results.
struct PathResults
{
    std::vector<BYTE> plain;
    std::vector<BYTE> simd;
};

inline PathResults RunBothPaths(const std::vector<BYTE>& start,
    const std::function<void(std::vector<BYTE>&)>& job)
{
    PathResults r;
    r.plain = start;
    r.simd = start;
    {
        CSimdScope scope(FALSE);
        job(r.plain);
    }
    {
        CSimdScope scope(1);
        job(r.simd);
    }
    // The SSSE3 path gives what the SSE2 path gives; where they differ the SSE2 result is
    // replaced, so that the caller's comparison with the plain path fails.
    std::vector<BYTE> ssse3 = start;
    {
        CSimdScope scope(2);
        job(ssse3);
    }
    if (ssse3 != r.simd)
        r.simd = std::vector<BYTE>(r.simd.size() + 1, 0xEE);
    return r;
}

// First differing index or -1.
inline long FirstDifference(const std::vector<BYTE>& a, const std::vector<BYTE>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return (long)i;
    return -1;
}

inline BYTE TestClamp(int64_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : (BYTE)v);
}

// Widths that catch the edges of 4-, 8- and 16-pixel steps.
inline std::vector<int> EdgeWidths()
{
    return { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 255, 256, 257, 600 };
}
