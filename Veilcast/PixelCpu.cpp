/*
 * Finds the highest SIMD level of the CPU, 0 for none, 1 for SSE2, 2 for SSSE3, and keeps the
 * level in use in g_simdState. The first query fills it from CpuLevel; SetPixelSimdLevel can lower
 * it later and raise it again up to that limit.
 */
#include "Veilcast/PixelCpu.h"

#include <cpuid.h>

namespace
{
BOOL DetectSse2()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return FALSE;
    // FXSAVE support means the system saves the XMM registers on task switches.
    const unsigned int need = bit_SSE | bit_SSE2 | bit_FXSAVE;
    return (d & need) == need ? TRUE : FALSE;
}

int DetectLevel()
{
    if (!DetectSse2())
        return 0;
    unsigned int a = 0, b = 0, c = 0, d = 0;
    __get_cpuid(1, &a, &b, &c, &d);
    return (c & bit_SSSE3) ? 2 : 1;
}

int CpuLevel()
{
    static const int level = DetectLevel();
    return level;
}

volatile LONG g_simdState = -1;   // -1 not decided yet, else the level
}

BOOL PixelCpuHasSse2()
{
    static const BOOL has = DetectSse2();
    return has;
}

int PixelSimdLevel()
{
    LONG state = g_simdState;
    if (state < 0)
    {
        // Only -1 is replaced, so a level set by another thread in the meantime survives.
        InterlockedCompareExchange(&g_simdState, CpuLevel(), -1);
        state = g_simdState;
    }
    return (int)state;
}

BOOL PixelSimdEnabled()
{
    return PixelSimdLevel() > 0 ? TRUE : FALSE;
}

int SetPixelSimdLevel(int level)
{
    const int previous = PixelSimdLevel();
    if (level < 0)
        level = 0;
    if (level > CpuLevel())
        level = CpuLevel();
    InterlockedExchange(&g_simdState, level);
    return previous;
}

BOOL SetPixelSimd(BOOL enable)
{
    BOOL previous = PixelSimdEnabled();
    // 2 is cut down to what the CPU has.
    SetPixelSimdLevel(enable ? 2 : 0);
    return previous;
}
