// Helpers of the pixel tests: seeded noise, a switch between the SSE2 and plain paths, and
// a runner that gives the same job to both paths.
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

// Sets the SIMD state for a scope.
class CSimdScope
{
public:
    explicit CSimdScope(BOOL enable) : m_bPrevious(SetPixelSimd(enable)) {}
    ~CSimdScope() { SetPixelSimd(m_bPrevious); }

private:
    BOOL m_bPrevious;
};

// Runs job on a copy of start with the plain path and with the SSE2 path; returns both.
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
        CSimdScope scope(TRUE);
        job(r.simd);
    }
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
