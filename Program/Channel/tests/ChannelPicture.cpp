/*
 * Turns a recorded image message into a picture, refusing one whose format words and bytes
 * disagree, then flipping its rows and reordering blue, green, red.
 */
#include "Program/Channel/tests/ChannelPicture.h"

namespace ChannelTest
{

TestSupport::Picture PictureOf(const FrameMessage& m)
{
    TestSupport::Picture p;
    int w = (int)m.format[0], h = (int)m.format[1], stride = (int)m.format[2];
    if (w <= 0 || h <= 0 || stride < w * 4 || m.data.size() < (size_t)stride * h)
        return p;
    p.width = w;
    p.height = h;
    p.pixels.resize((size_t)w * h);
    for (int y = 0; y < h; ++y) {
        // With 60 rows, picture row 0 is stored row 59.
        const BYTE* row = m.data.data() + (size_t)(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            p.At(x, y) = TestPattern::Rgb{ row[x * 4 + 2], row[x * 4 + 1], row[x * 4] };
    }
    return p;
}

}  // namespace ChannelTest
