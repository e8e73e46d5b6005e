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

volatile LONG g_simdState = -1;   // -1 not decided yet
}

BOOL PixelCpuHasSse2()
{
    static const BOOL has = DetectSse2();
    return has;
}

BOOL PixelSimdEnabled()
{
    LONG state = g_simdState;
    if (state < 0)
    {
        InterlockedCompareExchange(&g_simdState, PixelCpuHasSse2() ? 1 : 0, -1);
        state = g_simdState;
    }
    return state > 0 ? TRUE : FALSE;
}

BOOL SetPixelSimd(BOOL enable)
{
    BOOL previous = PixelSimdEnabled();
    InterlockedExchange(&g_simdState, (enable && PixelCpuHasSse2()) ? 1 : 0);
    return previous;
}
