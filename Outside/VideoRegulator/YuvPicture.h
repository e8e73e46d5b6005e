// The regulator's direct conversion of 4:2:2 camera pictures (YUY2, UYVY) into RGB24 or RGB32
// of the same size, in one pass, bit for bit the kit's YuvToRgb. SSE2 and SSSE3 paths are
// chosen by the CPU; the plain path gives the same bytes.
#pragma once

#include "Outside/MediaKit/PixelFormats.h"

// False (nothing written) unless src is YUY2 or UYVY, dst RGB24 or RGB32 and the sizes agree.
bool ConvertYuvPicture(const CPictureView& src, const CPictureView& dst);

// Which path the conversion takes: 0 plain, 1 SSE2, 2 SSSE3. SetYuvPicturePath caps it at what
// the CPU runs and returns the previous value (for tests and benches).
int YuvPicturePath();
int SetYuvPicturePath(int path);
