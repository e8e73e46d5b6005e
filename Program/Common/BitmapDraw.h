// Drawing bitmaps and picture files: blits, alpha blending, scaled and
// aspect-fitted drawing.
#pragma once

#include <windows.h>

void BlitBitmap(HDC dest, int x, int y, int w, int h, HBITMAP source, int sx, int sy, DWORD rop);
// FALSE unless the source has 32 bits per pixel; a null blend means per-pixel
// alpha over premultiplied pixels.
BOOL AlphaBlendBitmap(HDC dest, int x, int y, int w, int h, HBITMAP source, int sx, int sy, int sw, int sh,
                      const BLENDFUNCTION* blend);
BOOL AlphaBlendWhole(HDC dest, int x, int y, int w, int h, HBITMAP source, const BLENDFUNCTION* blend = NULL,
                     int sx = 0, int sy = 0);
// The image (or its part sx, sy, sw, sh; all of it when sw and sh are 0) drawn
// into (x, y, w, h) with bicubic interpolation, fitted and centred when keepAspect.
int DrawImageScaled(HDC dest, HBITMAP image, int x, int y, int w, int h, BOOL keepAspect = FALSE, int sx = 0,
                    int sy = 0, int sw = 0, int sh = 0);
int DrawImageFileScaled(HDC dest, LPCWSTR path, int x, int y, int w, int h, BOOL keepAspect = FALSE, int sx = 0,
                        int sy = 0, int sw = 0, int sh = 0);
// A 32-bit DIB section drawn with its alpha, bicubic.
int DrawBitmapScaledHQ(HDC dest, HBITMAP dib, int dx, int dy, int dw, int dh, int sx = 0, int sy = 0, int sw = 0,
                       int sh = 0);
// The largest rectangle of aspect (width / height in pixels) centred in rect
// {left, right, top, bottom} of a width x height area; same form in out.
float* FitRectToAspect(float* out, float aspect, float width, float height, const float* rect);
