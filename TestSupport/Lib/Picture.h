// A decoded picture (top-down RGB) and the decoding of captured frames into one.
#pragma once

#include "TestSupport/Core/PixelFormats.h"

#include <windows.h>
#include <strmif.h>
#include <vector>

namespace TestSupport
{

using TestPattern::PixelFormat;
using TestPattern::Rgb;

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // top-down, width * height

    bool Empty() const { return width <= 0 || height <= 0 || pixels.size() != (size_t)width * height; }
    const Rgb& At(int x, int y) const { return pixels[(size_t)y * width + x]; }
    Rgb& At(int x, int y) { return pixels[(size_t)y * width + x]; }
};

// Width, height and pixel format of a video type (FORMAT_VideoInfo or FORMAT_VideoInfo2).
// Height is |biHeight|; *topDown tells a negative RGB height. False for other types.
bool VideoTypeInfo(const AM_MEDIA_TYPE& mt, PixelFormat* format, int* width, int* height, bool* topDown = nullptr,
                   REFERENCE_TIME* frameInterval = nullptr);

// A captured frame as a picture: RGB24, RGB32 (bottom-up, or top-down with a negative height),
// YUY2 and I420 by the exact formulas of PixelFormats.h, MJPG through GDI+'s JPEG decoder.
bool DecodeFrame(PixelFormat format, int width, int height, const BYTE* data, DWORD length, Picture* out,
                 bool topDown = false);
bool DecodeFrame(const AM_MEDIA_TYPE& mt, const BYTE* data, DWORD length, Picture* out);

// A JPEG (or any picture GDI+ reads) from memory or a file.
bool DecodeImage(const BYTE* data, DWORD length, Picture* out);
bool LoadPicture(const wchar_t* path, Picture* out);

// Saves a picture for a person to look at; the extension chooses BMP or PNG (or JPEG).
HRESULT SavePicture(const Picture& picture, const wchar_t* path);

} // namespace TestSupport
