// Uncompressed picture formats, conversions between them and a bilinear RGB32 scaler.
#pragma once

#include <stdint.h>
#include <vector>
#include <windows.h>

enum PixelKind
{
    PIXEL_NONE = 0,
    PIXEL_RGB24,
    PIXEL_RGB32,
    PIXEL_YUY2,
    PIXEL_RGB565,
    PIXEL_RGB555,
    PIXEL_UYVY,
};

// A picture seen top row first: row y starts at top + y * stride (stride may be negative).
struct CPictureView
{
    uint8_t* top;
    int width;
    int height;
    int stride;
    PixelKind kind;
};

// Bytes per pixel of a packed kind (2 for the 16-bit and 4:2:2 kinds).
int PixelBytes(PixelKind kind);
// Stride of a DIB row of that kind and width (rows padded to 4 bytes).
int DibStride(PixelKind kind, int width);
// Bytes of a whole picture.
DWORD PictureBytes(PixelKind kind, int width, int height);

// The kind of a media subtype / of a bitmap header; PIXEL_NONE for others.
PixelKind PixelKindFromSubtype(const GUID& subtype);
PixelKind PixelKindFromHeader(const BITMAPINFOHEADER& bih);
const GUID& SubtypeFromPixelKind(PixelKind kind);
DWORD CompressionFromPixelKind(PixelKind kind);
WORD BitCountFromPixelKind(PixelKind kind);

// The top-down view of a DIB: RGB kinds with a positive height are stored bottom-up.
CPictureView ViewOfBitmap(uint8_t* bits, const BITMAPINFOHEADER& bih);

// Converts between two views of the same size (any kind into RGB32, RGB32 into any kind).
// Returns false for a size mismatch or an unsupported kind.
bool ConvertToRGB32(const CPictureView& src, const CPictureView& dst);
bool ConvertFromRGB32(const CPictureView& src, const CPictureView& dst);

// Bilinear scaling of RGB32 pictures of any sizes (centred sampling).
void ScaleRGB32(const CPictureView& src, const CPictureView& dst);

// Converts and scales any supported kind into any supported kind through RGB32 work buffers.
class CPictureConverter
{
public:
    bool Convert(const CPictureView& src, const CPictureView& dst);

private:
    std::vector<uint8_t> m_in;
    std::vector<uint8_t> m_out;
};

// BT.601 studio-range planes of an RGB32 picture, 4:2:0 (chroma averaged over 2x2), padded
// with edge pixels to the plane sizes given (multiples of 2).
void RGB32ToYUV420(const CPictureView& src, uint8_t* y, int yStride, uint8_t* u, uint8_t* v, int cStride,
                   int planeWidth, int planeHeight);

// BT.601 studio-range conversions of one pixel.
inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline void YuvToRgb(int y, int u, int v, uint8_t* bgr)
{
    int c = (y - 16) * 298 + 128;
    int d = u - 128, e = v - 128;
    bgr[2] = Clamp255((c + 409 * e) >> 8);
    bgr[1] = Clamp255((c - 100 * d - 208 * e) >> 8);
    bgr[0] = Clamp255((c + 516 * d) >> 8);
}
inline int RgbToY(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
inline int RgbToU(int r, int g, int b) { return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128; }
inline int RgbToV(int r, int g, int b) { return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128; }
