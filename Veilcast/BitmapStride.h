// Bytes per row of a bottom-up RGB24 bitmap: rows padded to a multiple of 4 bytes.
#pragma once

inline int Rgb24Stride(int width)
{
    return (width * 3 + 3) & ~3;
}
