/*
 * Renders the frame as RGB into a picture buffer kept between calls, then compresses it for MJPG
 * or packs it for the other formats; bad arguments give 0.
 */
#include "TestSupport/Core/FrameMaker.h"

namespace TestPattern
{

DWORD CFrameMaker::Make(PixelFormat format, int width, int height, DWORD frame, const PictureControls& controls,
                        BYTE* dst, DWORD capacity)
{
    if (width <= 0 || height <= 0 || !dst || format == PixelFormat::Unknown)
        return 0;
    Render(m_picture, frame, width, height, controls);
    if (format == PixelFormat::MJPG)
        return m_encoder.Encode(m_picture.data(), width, height, dst, capacity);
    return PackFrame(format, m_picture.data(), width, height, dst, capacity);
}

} // namespace TestPattern
