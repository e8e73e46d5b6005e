// Run-time choice between the SSSE3, SSE2 and plain paths of the pixel routines. All paths
// give the same results bit for bit; the plain path serves CPUs without SSE2, the SSSE3 path
// (byte shuffles for 3-byte pixels) those that have it.
#pragma once
#include <windows.h>

// TRUE when the CPU (and the system) runs SSE2 code.
BOOL PixelCpuHasSse2();
// TRUE when the pixel routines take their SSE2 (or SSSE3) paths.
BOOL PixelSimdEnabled();
// The path taken: 0 plain, 1 SSE2, 2 SSSE3 where a routine has one.
int PixelSimdLevel();
// Caps the path at level and at what the CPU runs; returns the previous level. For tests and
// benches; not meant to be switched while frames flow.
int SetPixelSimdLevel(int level);
// Turns the SSE2 paths on or off (on only where the CPU has SSE2); returns the previous
// state. For diagnosis and comparison; not meant to be switched while frames flow.
BOOL SetPixelSimd(BOOL enable);
