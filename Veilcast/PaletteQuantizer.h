// Reduction of a true-colour picture to 256 colours (median cut over a 15-bit histogram), for
// the GIF encoder, which takes indexed pictures.
#pragma once
#include <windows.h>
#include <gdiplus.h>

// A new 8-bit indexed copy of the bitmap with its own palette, owned by the caller; NULL when
// the picture cannot be read or memory runs out.
Gdiplus::Bitmap* MakeIndexedCopy(Gdiplus::Bitmap* source);
