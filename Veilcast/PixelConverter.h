// Converters between RGB32, RGB24 and YUY2 chosen by a pair of FOURCC codes, with the
// colour (chroma) scaled by colourWeight / 256 (256 leaves the colours as they are).
#pragma once
#include <windows.h>

#define PIXEL_FOURCC_RG32 0x32334752u
#define PIXEL_FOURCC_RG24 0x34324752u
#define PIXEL_FOURCC_YUY2 0x32595559u

class CPixelConverter
{
public:
    virtual ~CPixelConverter() {}
    // Converts height rows of width pixels; strides are signed. Returns 0.
    virtual int Convert(BYTE* dst, const BYTE* src, int width, int height,
        int dstStride, int srcStride, int colourWeight) = 0;
};

// The member for (srcFourCC, dstFourCC), owned by the caller; NULL for any other pair and
// when memory runs out.
CPixelConverter* CreatePixelConverter(DWORD srcFourCC, DWORD dstFourCC);

// The nine members.
#define PIXEL_CONVERTER_MEMBER(name)                                       \
    class name : public CPixelConverter                                    \
    {                                                                      \
    public:                                                                \
        int Convert(BYTE* dst, const BYTE* src, int width, int height,     \
            int dstStride, int srcStride, int colourWeight) override;      \
    };

PIXEL_CONVERTER_MEMBER(CRgb32ToYuy2Converter)
PIXEL_CONVERTER_MEMBER(CRgb24ToYuy2Converter)
// Alpha bytes of the destination are left as they are.
PIXEL_CONVERTER_MEMBER(CYuy2ToRgb32Converter)
PIXEL_CONVERTER_MEMBER(CYuy2ToRgb24Converter)
PIXEL_CONVERTER_MEMBER(CRgb24ToRgb32Converter)
PIXEL_CONVERTER_MEMBER(CRgb32ToRgb24Converter)
// With a weight other than 256 the destination's alpha bytes are left as they are.
PIXEL_CONVERTER_MEMBER(CRgb32ToRgb32Converter)
PIXEL_CONVERTER_MEMBER(CRgb24ToRgb24Converter)
PIXEL_CONVERTER_MEMBER(CYuy2ToYuy2Converter)
