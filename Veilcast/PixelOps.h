// In-place flips and mirrors, desaturation, alpha blend of RGB32 layers and the
// aspect-preserving fit. No routine locks or allocates.
#pragma once
#include <windows.h>

// Exchanges row i with row rows - 1 - i for i below rows / 2; rows are rowBytes apart.
void FlipRowsInPlace(int rows, int rowBytes, BYTE* bits);
// Reverses the pixels of each row; rows are width x 4 bytes apart; abs(height) rows.
void MirrorRGB32InPlace(int width, int height, BYTE* bits);
// The same for RGB24 rows (width x 3 + 3) & ~3 bytes apart (bottom-up bitmap rows).
void MirrorRGB24InPlace(int width, int height, BYTE* bits);
// Moves each of the first width pixels of height rows (rowBytes apart, signed) towards its
// grey by the colour factor: L = (2057 G + 1048 R + 399 B) >> 12, each channel becomes
// clamp((c x factor x 4096 + L x (256 - factor) x 4768) >> 20). 256 leaves it unchanged.
void DesaturateRGB24(BYTE* bits, int width, int height, int rowBytes, int factor);
// Source over destination, both RGB32: alpha 0 keeps the destination pixel, 255 takes the
// source pixel, any other alpha a moves each byte by ((s - d) x a) >> 8 and sets alpha 255.
void AlphaBlendRGB32(BYTE* dst, const BYTE* src, int width, int height,
    int dstStride, int srcStride);
// The largest size with the source's aspect inside the box (each side at least 1).
void FitToBox(SIZE* out, int srcWidth, int srcHeight, int boxWidth, int boxHeight);
