// Makes the bytes of one test camera frame in any of its formats.
#pragma once

#include "TestSupport/Core/JpegEncoder.h"
#include "TestSupport/Core/PixelFormats.h"

#include <vector>

namespace TestPattern
{

// Not thread-safe: one per streaming thread.
class CFrameMaker
{
public:
    CFrameMaker() : m_encoder(90) {}

    // The frame's bytes in dst; returns their count, 0 when the buffer is too small or the
    // format unknown.
    DWORD Make(PixelFormat format, int width, int height, DWORD frame, const PictureControls& controls, BYTE* dst,
               DWORD capacity);

private:
    std::vector<Rgb> m_picture;
    CJpegEncoder m_encoder;
};

} // namespace TestPattern
