/*
 * Maps a bitmap header to a DirectShow media subtype, and works out how many bytes a format block
 * needs to carry that header. Both functions work from the header's own fields; the bit-field case
 * also reads the colour masks that lie directly behind it.
 */
#include "Platform/DShow/VideoMacros.h"

#include <uuids.h>

const GUID GetBitmapSubtype(const BITMAPINFOHEADER* pbmiHeader)
{
    if (pbmiHeader == NULL)
        return GUID_NULL;
    switch (pbmiHeader->biCompression) {
    case BI_RGB:
        switch (pbmiHeader->biBitCount) {
        case 1: return MEDIASUBTYPE_RGB1;
        case 4: return MEDIASUBTYPE_RGB4;
        case 8: return MEDIASUBTYPE_RGB8;
        case 16: return MEDIASUBTYPE_RGB555;
        case 24: return MEDIASUBTYPE_RGB24;
        case 32: return MEDIASUBTYPE_RGB32;
        default: return GUID_NULL;
        }
    case BI_BITFIELDS: {
        if (pbmiHeader->biBitCount == 32)
            return MEDIASUBTYPE_RGB32;
        if (pbmiHeader->biBitCount != 16)
            return GUID_NULL;
        // The masks follow the header: 5-6-5 is RGB565, anything else RGB555.
        const DWORD* pMasks = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(pbmiHeader)
                                                              + pbmiHeader->biSize);
        // The size test comes first, so a biSize under 40 skips the mask reads and ends as RGB555.
        if (pbmiHeader->biSize >= sizeof(BITMAPINFOHEADER) && pMasks[0] == 0xF800 && pMasks[1] == 0x07E0
            && pMasks[2] == 0x001F)
            return MEDIASUBTYPE_RGB565;
        return MEDIASUBTYPE_RGB555;
    }
    default: {
        // FOURCC subtypes share the base GUID {xxxxxxxx-0000-0010-8000-00AA00389B71}.
        GUID g = MEDIASUBTYPE_YUY2;
        // The FOURCC goes in as a little-endian DWORD: 'NV12' gives Data1 0x3231564E, while the
        // rest of the GUID stays that of YUY2.
        g.Data1 = pbmiHeader->biCompression;
        return g;
    }
    }
}

LONG GetBitmapFormatSize(const BITMAPINFOHEADER* pHeader)
{
    LONG size = static_cast<LONG>(SIZE_PREHEADER + pHeader->biSize);
    if (pHeader->biCompression == BI_BITFIELDS)
        size += static_cast<LONG>(SIZE_MASKS);
    if (pHeader->biBitCount <= iPALETTE) {
        // A biClrUsed of zero means the full table for the depth, so 4 bits give 16 entries or 64
        // bytes. Larger counts are cut to iPALETTE_COLORS.
        DWORD colours = pHeader->biClrUsed ? pHeader->biClrUsed : (1u << pHeader->biBitCount);
        if (colours > iPALETTE_COLORS)
            colours = iPALETTE_COLORS;
        size += static_cast<LONG>(colours * sizeof(RGBQUAD));
    }
    return size;
}
