/*
 * Maps pixel formats between DirectShow subtypes, bitmap headers and PixelKind, and converts and
 * scales pictures described by views. RGB32 is the hub: each other format is converted to it or
 * from it, and scaling works on it alone. CPictureConverter::Convert picks the shortest chain of
 * these steps and keeps the intermediate pictures in its own buffers. Views borrow their memory
 * and may have a negative stride, so row addresses are computed from top and stride, and bottom-up
 * bitmaps need no special case. RGB32ToYUV420 produces the padded planes for video coding.
 */
#include "Outside/MediaKit/PixelFormats.h"

#include <string.h>
#include <uuids.h>

// The result 0 marks an unsupported kind; Convert uses it as its validity test.
int PixelBytes(PixelKind kind)
{
    switch (kind) {
    case PIXEL_RGB24: return 3;
    case PIXEL_RGB32: return 4;
    case PIXEL_YUY2:
    case PIXEL_UYVY:
    case PIXEL_RGB565:
    case PIXEL_RGB555: return 2;
    default: return 0;
    }
}

// Rows are padded to 4 bytes: 5 pixels of RGB24 are 15 bytes and take 16.
int DibStride(PixelKind kind, int width) { return (width * PixelBytes(kind) + 3) & ~3; }

// Accepts the negative height of a top-down bitmap; the size is the same.
DWORD PictureBytes(PixelKind kind, int width, int height)
{
    return static_cast<DWORD>(DibStride(kind, width)) * static_cast<DWORD>(height < 0 ? -height : height);
}

PixelKind PixelKindFromSubtype(const GUID& s)
{
    if (s == MEDIASUBTYPE_RGB24) return PIXEL_RGB24;
    if (s == MEDIASUBTYPE_RGB32) return PIXEL_RGB32;
    if (s == MEDIASUBTYPE_YUY2) return PIXEL_YUY2;
    if (s == MEDIASUBTYPE_UYVY) return PIXEL_UYVY;
    if (s == MEDIASUBTYPE_RGB565) return PIXEL_RGB565;
    if (s == MEDIASUBTYPE_RGB555) return PIXEL_RGB555;
    return PIXEL_NONE;
}

// For BI_BITFIELDS the depth alone decides, and the masks are not looked at. Plain 16-bit BI_RGB
// means 5-5-5, which is why 5-6-5 depends on BI_BITFIELDS.
PixelKind PixelKindFromHeader(const BITMAPINFOHEADER& bih)
{
    if (bih.biCompression == BI_RGB) {
        if (bih.biBitCount == 24) return PIXEL_RGB24;
        if (bih.biBitCount == 32) return PIXEL_RGB32;
        if (bih.biBitCount == 16) return PIXEL_RGB555;
        return PIXEL_NONE;
    }
    if (bih.biCompression == MAKEFOURCC('Y', 'U', 'Y', '2')) return PIXEL_YUY2;
    if (bih.biCompression == MAKEFOURCC('U', 'Y', 'V', 'Y')) return PIXEL_UYVY;
    if (bih.biCompression == BI_BITFIELDS && bih.biBitCount == 16) return PIXEL_RGB565;
    if (bih.biCompression == BI_BITFIELDS && bih.biBitCount == 32) return PIXEL_RGB32;
    return PIXEL_NONE;
}

// Reverse of PixelKindFromSubtype. It returns references to global GUIDs, so the result stays
// valid after the call.
const GUID& SubtypeFromPixelKind(PixelKind kind)
{
    switch (kind) {
    case PIXEL_RGB24: return MEDIASUBTYPE_RGB24;
    case PIXEL_RGB32: return MEDIASUBTYPE_RGB32;
    case PIXEL_YUY2: return MEDIASUBTYPE_YUY2;
    case PIXEL_UYVY: return MEDIASUBTYPE_UYVY;
    case PIXEL_RGB565: return MEDIASUBTYPE_RGB565;
    case PIXEL_RGB555: return MEDIASUBTYPE_RGB555;
    default: return GUID_NULL;
    }
}

// RGB565 must not fall into the default: with BI_RGB, PixelKindFromHeader would read the 16-bit
// header back as RGB555.
DWORD CompressionFromPixelKind(PixelKind kind)
{
    switch (kind) {
    case PIXEL_YUY2: return MAKEFOURCC('Y', 'U', 'Y', '2');
    case PIXEL_UYVY: return MAKEFOURCC('U', 'Y', 'V', 'Y');
    case PIXEL_RGB565: return BI_BITFIELDS;
    default: return BI_RGB;
    }
}

WORD BitCountFromPixelKind(PixelKind kind) { return static_cast<WORD>(PixelBytes(kind) * 8); }

// The view points into bits and owns nothing, so bits must outlive it. An unsupported header gives
// PIXEL_NONE with stride 0.
CPictureView ViewOfBitmap(uint8_t* bits, const BITMAPINFOHEADER& bih)
{
    CPictureView v;
    v.kind = PixelKindFromHeader(bih);
    v.width = bih.biWidth;
    v.height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    int stride = DibStride(v.kind, v.width);
    bool yuv = v.kind == PIXEL_YUY2 || v.kind == PIXEL_UYVY;
    // A positive height means the bottom row comes first in RGB bitmaps. For 640 x 480 RGB24, top
    // is bits + 479 x 1920 and the stride is -1920. YUV pictures are top-down whatever the sign.
    if (!yuv && bih.biHeight > 0 && v.height > 0) {
        v.top = bits + static_cast<ptrdiff_t>(v.height - 1) * stride;
        v.stride = -stride;
    } else {
        v.top = bits;
        v.stride = stride;
    }
    return v;
}

// Needs equal sizes and does no scaling. Bytes are in the order blue, green, red, then a fourth
// byte, which is set to 255 except for RGB32 sources, where it is copied.
bool ConvertToRGB32(const CPictureView& src, const CPictureView& dst)
{
    if (dst.kind != PIXEL_RGB32 || src.width != dst.width || src.height != dst.height) return false;
    const int w = src.width;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* s = src.top + static_cast<ptrdiff_t>(y) * src.stride;
        uint8_t* d = dst.top + static_cast<ptrdiff_t>(y) * dst.stride;
        switch (src.kind) {
        case PIXEL_RGB32:
            memcpy(d, s, static_cast<size_t>(w) * 4);
            break;
        case PIXEL_RGB24:
            for (int x = 0; x < w; ++x, s += 3, d += 4) {
                d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255;
            }
            break;
        case PIXEL_YUY2:
        case PIXEL_UYVY: {
            const bool uyvy = src.kind == PIXEL_UYVY;
            // Two pixels share one U and V. With an odd width the last group is still read as 4
            // bytes, which the padding of DibStride covers: 5 pixels have a stride of 12. The
            // second pixel is then not written, so the destination row is not overrun.
            for (int x = 0; x < w; x += 2, s += 4) {
                int y0 = uyvy ? s[1] : s[0], u = uyvy ? s[0] : s[1];
                int y1 = uyvy ? s[3] : s[2], v = uyvy ? s[2] : s[3];
                YuvToRgb(y0, u, v, d); d[3] = 255; d += 4;
                if (x + 1 < w) { YuvToRgb(y1, u, v, d); d[3] = 255; d += 4; }
            }
            break;
        }
        case PIXEL_RGB565:
            for (int x = 0; x < w; ++x, s += 2, d += 4) {
                unsigned p = s[0] | (s[1] << 8);
                unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                // The top bits are repeated at the bottom so the full range is reached: 31 becomes
                // 255 and 16 becomes 132. A shift alone would end at 248.
                d[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
                d[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
                d[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
                d[3] = 255;
            }
            break;
        case PIXEL_RGB555:
            for (int x = 0; x < w; ++x, s += 2, d += 4) {
                unsigned p = s[0] | (s[1] << 8);
                unsigned r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
                d[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
                d[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
                d[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
                d[3] = 255;
            }
            break;
        default:
            // Found at the first row, before anything is written.
            return false;
        }
    }
    return true;
}

// Counterpart of ConvertToRGB32 with the same size rule. The 16-bit formats drop the low bits
// without dithering.
bool ConvertFromRGB32(const CPictureView& src, const CPictureView& dst)
{
    if (src.kind != PIXEL_RGB32 || src.width != dst.width || src.height != dst.height) return false;
    const int w = src.width;
    for (int y = 0; y < src.height; ++y) {
        const uint8_t* s = src.top + static_cast<ptrdiff_t>(y) * src.stride;
        uint8_t* d = dst.top + static_cast<ptrdiff_t>(y) * dst.stride;
        switch (dst.kind) {
        case PIXEL_RGB32:
            memcpy(d, s, static_cast<size_t>(w) * 4);
            break;
        case PIXEL_RGB24:
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                d[0] = s[0]; d[1] = s[1]; d[2] = s[2];
            }
            break;
        case PIXEL_YUY2:
        case PIXEL_UYVY: {
            const bool uyvy = dst.kind == PIXEL_UYVY;
            for (int x = 0; x < w; x += 2, s += 8, d += 4) {
                // For an odd width the last pixel pairs with itself, which avoids reading past the
                // row; the group is still written as 4 bytes.
                const uint8_t* s1 = x + 1 < w ? s + 4 : s;
                // Chroma comes from the rounded average of both pixels, while each keeps its own
                // luma.
                int b = (s[0] + s1[0] + 1) >> 1, g = (s[1] + s1[1] + 1) >> 1, r = (s[2] + s1[2] + 1) >> 1;
                uint8_t y0 = Clamp255(RgbToY(s[2], s[1], s[0])), y1 = Clamp255(RgbToY(s1[2], s1[1], s1[0]));
                uint8_t u = Clamp255(RgbToU(r, g, b)), v = Clamp255(RgbToV(r, g, b));
                if (uyvy) { d[0] = u; d[1] = y0; d[2] = v; d[3] = y1; }
                else { d[0] = y0; d[1] = u; d[2] = y1; d[3] = v; }
            }
            break;
        }
        case PIXEL_RGB565:
            for (int x = 0; x < w; ++x, s += 4, d += 2) {
                // Full red gives 0xF800, stored low byte first as 00 F8.
                unsigned p = ((s[2] >> 3) << 11) | ((s[1] >> 2) << 5) | (s[0] >> 3);
                d[0] = static_cast<uint8_t>(p); d[1] = static_cast<uint8_t>(p >> 8);
            }
            break;
        case PIXEL_RGB555:
            for (int x = 0; x < w; ++x, s += 4, d += 2) {
                unsigned p = ((s[2] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[0] >> 3);
                d[0] = static_cast<uint8_t>(p); d[1] = static_cast<uint8_t>(p >> 8);
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

// Bilinear scaling of all four bytes of a pixel. Each result blends up to four neighbouring source
// pixels, also when shrinking. Empty sizes return without writing. Source and destination must not
// overlap, since source rows are read again for later output rows.
void ScaleRGB32(const CPictureView& src, const CPictureView& dst)
{
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return;
    if (src.width == dst.width && src.height == dst.height) {
        for (int y = 0; y < src.height; ++y)
            memcpy(dst.top + static_cast<ptrdiff_t>(y) * dst.stride, src.top + static_cast<ptrdiff_t>(y) * src.stride,
                   static_cast<size_t>(src.width) * 4);
        return;
    }
    // Source positions in 16.16 fixed point, centre of each destination pixel.
    std::vector<int> x0(dst.width), fx(dst.width);
    for (int x = 0; x < dst.width; ++x) {
        // From 4 to 2 pixels, x = 0 gives 32768: index 0 and weight 128, halfway between pixels 0
        // and 1. When enlarging, the first positions can fall below 0 and are clamped. 64 bits
        // keep the product from overflowing.
        int64_t p = ((2 * static_cast<int64_t>(x) + 1) * src.width * 65536) / (2 * dst.width) - 32768;
        if (p < 0) p = 0;
        int i = static_cast<int>(p >> 16);
        // The last column gets weight 0, so the blend does not touch a pixel beyond it.
        if (i >= src.width - 1) { x0[x] = src.width - 1; fx[x] = 0; }
        else { x0[x] = i; fx[x] = static_cast<int>((p >> 8) & 255); }
    }
    for (int y = 0; y < dst.height; ++y) {
        int64_t p = ((2 * static_cast<int64_t>(y) + 1) * src.height * 65536) / (2 * dst.height) - 32768;
        if (p < 0) p = 0;
        int j = static_cast<int>(p >> 16), fy = static_cast<int>((p >> 8) & 255);
        if (j >= src.height - 1) { j = src.height - 1; fy = 0; }
        const uint8_t* r0 = src.top + static_cast<ptrdiff_t>(j) * src.stride;
        // With weight 0 the same row serves twice, so nothing below the last row is read.
        const uint8_t* r1 = fy ? r0 + src.stride : r0;
        uint8_t* d = dst.top + static_cast<ptrdiff_t>(y) * dst.stride;
        for (int x = 0; x < dst.width; ++x, d += 4) {
            const uint8_t* a = r0 + x0[x] * 4;
            const uint8_t* b = r1 + x0[x] * 4;
            int f = fx[x];
            int sa = f ? 4 : 0;
            for (int c = 0; c < 4; ++c) {
                int top = a[c] * (256 - f) + a[c + sa] * f;
                int bot = b[c] * (256 - f) + b[c + sa] * f;
                // The weights of both directions multiply to a total of 65536, so the shift by 16
                // normalises and 32768 rounds. The result cannot exceed 255.
                d[c] = static_cast<uint8_t>((top * (256 - fy) + bot * fy + 32768) >> 16);
            }
        }
    }
}

// Runs up to three steps: to RGB32, scale, from RGB32. YUY2 640 x 480 to RGB565 320 x 240 needs
// all three, with 1228800 bytes in m_in and 307200 in m_out. The buffers are members so that later
// calls can reuse them, so one converter must not be used by two threads at once.
bool CPictureConverter::Convert(const CPictureView& src, const CPictureView& dst)
{
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return false;
    if (PixelBytes(src.kind) == 0 || PixelBytes(dst.kind) == 0) return false;
    const bool sameSize = src.width == dst.width && src.height == dst.height;
    // Direct conversions between pictures of equal size need no buffer.
    if (sameSize && dst.kind == PIXEL_RGB32) return ConvertToRGB32(src, dst);
    if (sameSize && src.kind == PIXEL_RGB32) return ConvertFromRGB32(src, dst);

    // An RGB32 source is read in place; others go through m_in first.
    CPictureView in = src;
    if (src.kind != PIXEL_RGB32) {
        m_in.resize(static_cast<size_t>(src.width) * src.height * 4);
        in = CPictureView{m_in.data(), src.width, src.height, src.width * 4, PIXEL_RGB32};
        if (!ConvertToRGB32(src, in)) return false;
    }
    if (sameSize) return ConvertFromRGB32(in, dst);
    // Scales straight into the destination, which saves m_out and a copy.
    if (dst.kind == PIXEL_RGB32) {
        ScaleRGB32(in, dst);
        return true;
    }
    m_out.resize(static_cast<size_t>(dst.width) * dst.height * 4);
    CPictureView out{m_out.data(), dst.width, dst.height, dst.width * 4, PIXEL_RGB32};
    ScaleRGB32(in, out);
    return ConvertFromRGB32(out, dst);
}

namespace {
inline const uint8_t* PixelAt(const CPictureView& s, int x, int y)
{
    if (x >= s.width) x = s.width - 1;
    if (y >= s.height) y = s.height - 1;
    return s.top + static_cast<ptrdiff_t>(y) * s.stride + x * 4;
}
}

// Expects a non-empty RGB32 source, as the clamps below fall back on its last row and column. The
// planes may be larger than the picture, which pads them, or smaller, which crops it.
void RGB32ToYUV420(const CPictureView& src, uint8_t* py, int yStride, uint8_t* pu, uint8_t* pv, int cStride,
                   int planeWidth, int planeHeight)
{
    // Luma row by row; the padding beyond the picture repeats its last column and row.
    for (int y = 0; y < planeHeight; ++y) {
        const uint8_t* row = src.top + static_cast<ptrdiff_t>(y < src.height ? y : src.height - 1) * src.stride;
        uint8_t* out = py + static_cast<ptrdiff_t>(y) * yStride;
        const int w = planeWidth < src.width ? planeWidth : src.width;
        for (int x = 0; x < w; ++x, row += 4) out[x] = static_cast<uint8_t>(RgbToY(row[2], row[1], row[0]));
        // Repeating the edge avoids a hard step inside the last blocks, which would cost extra
        // bits when coded.
        for (int x = w; x < planeWidth; ++x) out[x] = out[w - 1];
    }
    for (int y = 0; y < planeHeight / 2; ++y) {
        // Both rows are clamped on their own, so an odd height pairs the last row with itself and
        // rows further down repeat it.
        const int y0 = 2 * y < src.height ? 2 * y : src.height - 1;
        const int y1 = 2 * y + 1 < src.height ? 2 * y + 1 : src.height - 1;
        const uint8_t* r0 = src.top + static_cast<ptrdiff_t>(y0) * src.stride;
        const uint8_t* r1 = src.top + static_cast<ptrdiff_t>(y1) * src.stride;
        for (int x = 0; x < planeWidth / 2; ++x) {
            // With a width of 5, x = 2 takes column 4 twice, and so do all later x.
            const int x0 = 2 * x < src.width ? 2 * x : src.width - 1;
            const int x1 = 2 * x + 1 < src.width ? 2 * x + 1 : src.width - 1;
            const uint8_t *a = r0 + x0 * 4, *b = r0 + x1 * 4, *c = r1 + x0 * 4, *d = r1 + x1 * 4;
            // Mean of a 2 x 2 group, with 2 added for rounding; U and V are computed once from the
            // averaged colour.
            int bl = (a[0] + b[0] + c[0] + d[0] + 2) >> 2;
            int g = (a[1] + b[1] + c[1] + d[1] + 2) >> 2;
            int r = (a[2] + b[2] + c[2] + d[2] + 2) >> 2;
            pu[y * cStride + x] = Clamp255(RgbToU(r, g, bl));
            pv[y * cStride + x] = Clamp255(RgbToV(r, g, bl));
        }
    }
}
