/*
 * Converts pictures between top-down RGB and the raw frame layouts of the test camera. One
 * constant table ties a format to its name, subtype GUID, bit count and compression code, and the
 * lookups search it by any of the first three keys. Sizes come from FormatStride and
 * FormatFrameBytes, which PackFrame and UnpackFrame call before they touch a buffer, so a change
 * of layout must reach the size functions and both converters together. Nothing here keeps state
 * between calls.
 */
#include "TestSupport/Core/PixelFormats.h"

#include <dshow.h>
#include <wchar.h>

namespace TestPattern
{

namespace
{

// mingw-w64's uuids do not declare I420; its FOURCC subtype is the usual pattern.
const GUID kSubtypeI420 = {0x30323449, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct Entry
{
    PixelFormat format;
    const wchar_t* name;
    const GUID* subtype;
    // For the raw formats this is the average per pixel: I420 stores 6 bytes for a 2 x 2 block,
    // hence 12, and YUY2 stores 4 bytes for 2 pixels, hence 16.
    WORD bits;
    DWORD compression;
};

const Entry kEntries[] = {
    {PixelFormat::RGB24, L"RGB24", &MEDIASUBTYPE_RGB24, 24, BI_RGB},
    {PixelFormat::RGB32, L"RGB32", &MEDIASUBTYPE_RGB32, 32, BI_RGB},
    {PixelFormat::YUY2, L"YUY2", &MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2')},
    {PixelFormat::MJPG, L"MJPG", &MEDIASUBTYPE_MJPG, 24, MAKEFOURCC('M', 'J', 'P', 'G')},
    {PixelFormat::I420, L"I420", &kSubtypeI420, 12, MAKEFOURCC('I', '4', '2', '0')},
};

// Unknown has no row in the table, so it yields null, and each caller turns that null into its own
// neutral result.
const Entry* Find(PixelFormat f)
{
    for (const Entry& e : kEntries)
        if (e.format == f)
            return &e;
    return nullptr;
}

} // namespace

const wchar_t* FormatName(PixelFormat f)
{
    const Entry* e = Find(f);
    return e ? e->name : L"Unknown";
}

PixelFormat FormatFromName(const wchar_t* name)
{
    if (name)
        for (const Entry& e : kEntries)
            if (_wcsicmp(e.name, name) == 0)
                return e.format;
    return PixelFormat::Unknown;
}

PixelFormat FormatFromSubtype(const GUID& subtype)
{
    for (const Entry& e : kEntries)
        if (IsEqualGUID(*e.subtype, subtype))
            return e.format;
    return PixelFormat::Unknown;
}

// The reference points at a GUID with static lifetime, GUID_NULL included, so a caller may keep
// its address, as RegisterDevice does.
const GUID& FormatSubtype(PixelFormat f)
{
    const Entry* e = Find(f);
    return e ? *e->subtype : GUID_NULL;
}

WORD FormatBitCount(PixelFormat f)
{
    const Entry* e = Find(f);
    return e ? e->bits : 0;
}

DWORD FormatCompression(PixelFormat f)
{
    const Entry* e = Find(f);
    return e ? e->compression : 0;
}

int FormatStride(PixelFormat f, int width)
{
    switch (f)
    {
    // Rounds a row up to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels, and (15 +
    // 3) & ~3 = 16.
    case PixelFormat::RGB24: return (width * 3 + 3) & ~3;
    case PixelFormat::RGB32: return width * 4;
    case PixelFormat::YUY2: return width * 2;
    case PixelFormat::I420: return width;
    default: return 0;
    }
}

DWORD FormatFrameBytes(PixelFormat f, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    switch (f)
    {
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
    case PixelFormat::YUY2: return (DWORD)FormatStride(f, width) * height;
    // Each chroma dimension is halved with truncation, so an odd last column or row adds luma
    // only: 5 x 3 takes 15 + 2 * 2 * 1 = 19 bytes.
    case PixelFormat::I420: return (DWORD)width * height + 2 * (DWORD)(width / 2) * (height / 2);
    // A budget and not an exact size, as compressed lengths vary: 640 x 480 gives 614400 + 4096 =
    // 618496 bytes.
    case PixelFormat::MJPG: return (DWORD)width * height * 2 + 4096;
    default: return 0;
    }
}

// The checks all come before the first write, so a result of 0 leaves dst untouched.
DWORD PackFrame(PixelFormat f, const Rgb* pic, int width, int height, BYTE* dst, DWORD capacity)
{
    if (f == PixelFormat::MJPG || f == PixelFormat::Unknown || !pic || !dst)
        return 0;
    DWORD need = FormatFrameBytes(f, width, height);
    if (need == 0 || capacity < need)
        return 0;
    int stride = FormatStride(f, width);
    switch (f)
    {
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
    {
        int bpp = f == PixelFormat::RGB24 ? 3 : 4;
        for (int y = 0; y < height; ++y)
        {
            const Rgb* s = pic + (size_t)(height - 1 - y) * width;
            BYTE* d = dst + (size_t)y * stride;
            for (int x = 0; x < width; ++x, d += bpp)
            {
                d[0] = s[x].b;
                d[1] = s[x].g;
                d[2] = s[x].r;
                if (bpp == 4)
                    d[3] = 255;
            }
            // Zeroes the row padding, so equal pictures give identical buffers; RGB32 rows have no
            // padding and skip the loop.
            for (int p = width * bpp; p < stride; ++p)
                dst[(size_t)y * stride + p] = 0;
        }
        break;
    }
    case PixelFormat::YUY2:
    {
        for (int y = 0; y < height; ++y)
        {
            const Rgb* s = pic + (size_t)y * width;
            BYTE* d = dst + (size_t)y * stride;
            for (int x = 0; x < width; x += 2)
            {
                const Rgb& a = s[x];
                const Rgb& b = x + 1 < width ? s[x + 1] : s[x];
                BYTE y0, y1, u, v, du, dv;
                // Each pixel keeps its own luma; du and dv only swallow the chroma here, which
                // comes from the averaged colour below.
                RgbToYuv(a.r, a.g, a.b, &y0, &du, &dv);
                RgbToYuv(b.r, b.g, b.b, &y1, &du, &dv);
                RgbToYuv((a.r + b.r + 1) >> 1, (a.g + b.g + 1) >> 1, (a.b + b.b + 1) >> 1, &du, &u, &v);
                d[2 * x + 0] = y0;
                d[2 * x + 1] = u;
                // The lone last pixel of an odd width has room for Y and U only: at width 5, x = 4
                // fills bytes 8 and 9 of a 10-byte row.
                if (x + 1 < width)
                {
                    d[2 * x + 2] = y1;
                    d[2 * x + 3] = v;
                }
            }
        }
        break;
    }
    case PixelFormat::I420:
    {
        BYTE* py = dst;
        BYTE* pu = dst + (size_t)width * height;
        int cw = width / 2, chh = height / 2;
        BYTE* pv = pu + (size_t)cw * chh;
        BYTE du, dv;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                RgbToYuv(pic[(size_t)y * width + x].r, pic[(size_t)y * width + x].g,
                         pic[(size_t)y * width + x].b, &py[(size_t)y * width + x], &du, &dv);
        for (int y = 0; y < chh; ++y)
        {
            for (int x = 0; x < cw; ++x)
            {
                int r = 0, g = 0, b = 0;
                for (int k = 0; k < 4; ++k)
                {
                    // k walks the 2 x 2 block: k / 2 picks the row and k & 1 the column. The
                    // truncated plane sizes keep 2 * y + 1 and 2 * x + 1 inside the picture.
                    const Rgb& p = pic[(size_t)(2 * y + k / 2) * width + 2 * x + (k & 1)];
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
                BYTE yy;
                RgbToYuv((r + 2) >> 2, (g + 2) >> 2, (b + 2) >> 2, &yy, &pu[(size_t)y * cw + x],
                         &pv[(size_t)y * cw + x]);
            }
        }
        break;
    }
    default:
        return 0;
    }
    return need;
}

bool UnpackFrame(PixelFormat f, const BYTE* src, DWORD length, int width, int height, Rgb* pic)
{
    if (f == PixelFormat::MJPG || f == PixelFormat::Unknown || !src || !pic)
        return false;
    DWORD need = FormatFrameBytes(f, width, height);
    if (need == 0 || length < need)
        return false;
    int stride = FormatStride(f, width);
    switch (f)
    {
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
    {
        int bpp = f == PixelFormat::RGB24 ? 3 : 4;
        for (int y = 0; y < height; ++y)
        {
            const BYTE* s = src + (size_t)(height - 1 - y) * stride;
            Rgb* d = pic + (size_t)y * width;
            for (int x = 0; x < width; ++x, s += bpp)
                d[x] = Rgb{s[2], s[1], s[0]};
        }
        return true;
    }
    case PixelFormat::YUY2:
    {
        for (int y = 0; y < height; ++y)
        {
            const BYTE* s = src + (size_t)y * stride;
            Rgb* d = pic + (size_t)y * width;
            for (int x = 0; x < width; x += 2)
            {
                int u = s[2 * x + 1];
                // An odd last pixel has no V byte, as PackFrame leaves it out; 128 is neutral
                // chroma and avoids a read past the row.
                int v = x + 1 < width ? s[2 * x + 3] : 128;
                d[x] = YuvToRgb(s[2 * x], u, v);
                if (x + 1 < width)
                    d[x + 1] = YuvToRgb(s[2 * x + 2], u, v);
            }
        }
        return true;
    }
    case PixelFormat::I420:
    {
        const BYTE* py = src;
        const BYTE* pu = src + (size_t)width * height;
        int cw = width / 2, chh = height / 2;
        const BYTE* pv = pu + (size_t)cw * chh;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // An odd last column or row borrows the nearest chroma sample: at width 5, cw is 2
                // and x = 4 would give index 2, so it is held at 1. With a width or height of 1
                // there are no samples, and 128 is used below.
                int cx = x / 2 < cw ? x / 2 : cw - 1;
                int cy = y / 2 < chh ? y / 2 : chh - 1;
                int u = cw > 0 && chh > 0 ? pu[(size_t)cy * cw + cx] : 128;
                int v = cw > 0 && chh > 0 ? pv[(size_t)cy * cw + cx] : 128;
                pic[(size_t)y * width + x] = YuvToRgb(py[(size_t)y * width + x], u, v);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace TestPattern
