/*
 * Builds DirectShow media types for uncompressed video and reads video and audio types back. Every
 * video reader goes through VideoHeader, which checks the format tag and block size before the
 * block is cast. Pixel kinds are then accepted only after subtype, dimensions and header have been
 * compared.
 */
#include "Outside/MediaKit/MediaTypes.h"

#include <dvdmedia.h>

bool MakeVideoType(CMediaType* pmt, PixelKind kind, int width, int height, REFERENCE_TIME avgTimePerFrame)
{
    // Height may be negative, which marks a top-down picture, but zero is refused.
    if (PixelBytes(kind) == 0 || width <= 0 || height == 0) return false;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&SubtypeFromPixelKind(kind));
    pmt->SetFormatType(&FORMAT_VideoInfo);
    pmt->SetTemporalCompression(FALSE);
    // RGB565 carries three DWORD colour masks right after the header, so its block is 12 bytes
    // longer.
    const bool masks = kind == PIXEL_RGB565;
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(
        pmt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER) + (masks ? 3 * sizeof(DWORD) : 0)));
    if (vih == NULL) return false;
    // Clears the fields that are not set below, such as the error rate.
    ZeroMemory(vih, pmt->FormatLength());
    vih->AvgTimePerFrame = avgTimePerFrame;
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = BitCountFromPixelKind(kind);
    bih.biCompression = CompressionFromPixelKind(kind);
    bih.biSizeImage = PictureBytes(kind, width, height);
    if (masks) {
        DWORD* m = reinterpret_cast<DWORD*>(vih + 1);
        m[0] = 0xF800; m[1] = 0x07E0; m[2] = 0x001F;
    }
    // Rectangles need a positive extent, so a height of -480 gives a bottom edge of 480.
    SetRect(&vih->rcSource, 0, 0, width, height < 0 ? -height : height);
    vih->rcTarget = vih->rcSource;
    // Frame time is in 100 ns units, 10,000,000 to the second. A picture of 1,228,800 bytes every
    // 333,333 units gives about 294.9 Mbit/s; the 64-bit product avoids overflow before the
    // division.
    vih->dwBitRate = static_cast<DWORD>(avgTimePerFrame > 0
        ? static_cast<ULONGLONG>(bih.biSizeImage) * 8 * 10000000 / static_cast<ULONGLONG>(avgTimePerFrame) : 0);
    pmt->SetSampleSize(bih.biSizeImage);
    return true;
}

const BITMAPINFOHEADER* VideoHeader(const AM_MEDIA_TYPE* pmt)
{
    if (pmt == NULL || pmt->pbFormat == NULL) return NULL;
    if (pmt->formattype == FORMAT_VideoInfo && pmt->cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader;
    if (pmt->formattype == FORMAT_VideoInfo2 && pmt->cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(pmt->pbFormat)->bmiHeader;
    return NULL;
}

REFERENCE_TIME VideoFrameDuration(const AM_MEDIA_TYPE* pmt)
{
    // A non-NULL header proves that the tag is one of two and the block long enough, so the last
    // return can only meet a VIDEOINFOHEADER2.
    if (VideoHeader(pmt) == NULL) return 0;
    if (pmt->formattype == FORMAT_VideoInfo)
        return reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->AvgTimePerFrame;
    return reinterpret_cast<const VIDEOINFOHEADER2*>(pmt->pbFormat)->AvgTimePerFrame;
}

PixelKind VideoPixelKind(const AM_MEDIA_TYPE* pmt)
{
    const BITMAPINFOHEADER* bih = VideoHeader(pmt);
    if (bih == NULL || pmt->majortype != MEDIATYPE_Video) return PIXEL_NONE;
    PixelKind k = PixelKindFromSubtype(pmt->subtype);
    if (k == PIXEL_NONE || bih->biWidth <= 0 || bih->biHeight == 0 || bih->biWidth > 8192 || bih->biHeight > 8192
        || bih->biHeight < -8192)
        return PIXEL_NONE;
    PixelKind h = PixelKindFromHeader(*bih);
    // These two kinds pass on bit count alone, before the header's own kind is compared.
    if (k == PIXEL_RGB565 && bih->biBitCount == 16) return k;   // BI_RGB or BI_BITFIELDS
    if (k == PIXEL_RGB32 && bih->biBitCount == 32) return k;
    if (h != k) return PIXEL_NONE;
    // Packed 4:2:2 shares colour between two neighbouring pixels, so an odd width has no whole
    // last pair.
    if ((k == PIXEL_YUY2 || k == PIXEL_UYVY) && (bih->biWidth & 1)) return PIXEL_NONE;
    return k;
}

const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE* pmt)
{
    // The minimum is the 16-byte PCMWAVEFORMAT, so a plain PCM block that ends before cbSize is
    // accepted too.
    if (pmt == NULL || pmt->formattype != FORMAT_WaveFormatEx || pmt->pbFormat == NULL
        || pmt->cbFormat < sizeof(PCMWAVEFORMAT))
        return NULL;
    return reinterpret_cast<const WAVEFORMATEX*>(pmt->pbFormat);
}

bool IsPcmFormat(const WAVEFORMATEX* w)
{
    if (w == NULL) return false;
    if (w->wFormatTag == WAVE_FORMAT_PCM) return true;
    // The extensible form adds 22 bytes after WAVEFORMATEX, and SubFormat lies within them.
    if (w->wFormatTag == WAVE_FORMAT_EXTENSIBLE && w->cbSize >= 22) {
        const WAVEFORMATEXTENSIBLE* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w);
        static const GUID kPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
        return IsEqualGUID(x->SubFormat, kPcm) != 0;
    }
    return false;
}
