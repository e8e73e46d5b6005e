// Run-time choice between the SSE2 and the plain paths of the pixel routines. Both paths
// give the same results bit for bit; the plain path serves CPUs without SSE2.
#pragma once
#include <windows.h>

// TRUE when the CPU (and the system) runs SSE2 code.
BOOL PixelCpuHasSse2();
// TRUE when the pixel routines take their SSE2 paths.
BOOL PixelSimdEnabled();
// Turns the SSE2 paths on or off (on only where the CPU has SSE2); returns the previous
// state. For diagnosis and comparison; not meant to be switched while frames flow.
BOOL SetPixelSimd(BOOL enable);
