// Resizing of 32-bit pictures in memory with a bicubic filter whose reach grows with the
// reduction, so that every source pixel counts in a smaller picture.
#pragma once

#include <windows.h>

// A new top-down 32-bit DIB section of width x height holding the whole of source, opaque;
// NULL when source is not a 32-bit DIB section or a size is not positive.
HBITMAP ResampleBitmap32(HBITMAP source, int width, int height);
