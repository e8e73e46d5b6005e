// The snapshot flash pictures, drawn over a frame in place (rows stride bytes apart, any order).
#pragma once
#include <windows.h>

// Step 0: every byte 255 (a white frame); step 1: every byte raised by 50, at most 255. Over
// height x stride bytes.
void BrightenFrame(BYTE* bits, int width, int height, int stride, int step);
// Everything outside a centred window black: at step 0 the middle half in each direction, at
// steps 1 and 2 the middle eighth.
void ShutterFrame(BYTE* bits, int width, int height, int stride, int bytesPerPixel, int step);
// Everything outside a centred circle black: radius height/6 at step 0, height/16 after.
void CircleFrame(BYTE* bits, int width, int height, int stride, int bytesPerPixel, int step);
