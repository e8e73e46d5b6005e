/*
 * Judges a captured test-pattern picture by drawing the same frame again and comparing the two
 * pixel by pixel. CheckPatternFrame drives it: the frame number is read out of the picture, the
 * expected picture is rendered for that number and those controls, and ComparePictures fills a
 * CompareResult with counts, errors and the first difference. The options passed in, usually from
 * ToleranceFor, decide how far a pixel may be off and whether pixels near sharp edges count. No
 * state is kept between calls.
 */
#include "TestSupport/Lib/PatternCheck.h"

#include <stdio.h>
#include <stdlib.h>

namespace TestSupport
{

namespace
{

// The largest of the three channel differences, not their sum: (10, 20, 30) against (13, 20, 22)
// gives 8.
int ChannelDiff(const Rgb& a, const Rgb& b)
{
    int d = abs(a.r - b.r);
    int g = abs(a.g - b.g);
    int bl = abs(a.b - b.b);
    if (g > d)
        d = g;
    if (bl > d)
        d = bl;
    return d;
}

// Pixels within radius of a sharp edge of the picture.
std::vector<BYTE> EdgeMask(const Picture& pic, int threshold, int radius)
{
    int w = pic.width, h = pic.height;
    std::vector<BYTE> edge((size_t)w * h, 0);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            const Rgb& p = pic.At(x, y);
            // Looking only right and down is enough, since the left and upper pairs were tested
            // from the neighbour's own position.
            bool isEdge = (x + 1 < w && ChannelDiff(p, pic.At(x + 1, y)) > threshold) ||
                          (y + 1 < h && ChannelDiff(p, pic.At(x, y + 1)) > threshold);
            if (!isEdge)
                continue;
            // The extra 1 covers the pair's other pixel, to the right or below. With radius 1, an
            // edge between x = 10 and 11 marks columns 9 to 12.
            for (int dy = -radius; dy <= radius + 1; ++dy)
            {
                for (int dx = -radius; dx <= radius + 1; ++dx)
                {
                    int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                        edge[(size_t)yy * w + xx] = 1;
                }
            }
        }
    }
    return edge;
}

} // namespace

std::string CompareResult::Describe() const
{
    char buf[512];
    // Tested first because ComparePictures returns early on a size mismatch, leaving the other
    // figures at their defaults.
    if (!sizeMatch)
        return "picture sizes differ";
    if (match)
    {
        snprintf(buf, sizeof(buf), "match: %d pixels compared, max error %d, mean %.2f (frame %lu%s)", compared,
                 maxError, meanError, (unsigned long)frame, frameRead ? "" : ", not read");
        return buf;
    }
    if (mismatches == 0)
    {
        snprintf(buf, sizeof(buf), "mean error %.2f too large over %d pixels (max %d, frame %lu%s)", meanError,
                 compared, maxError, (unsigned long)frame, frameRead ? "" : ", not read");
        return buf;
    }
    snprintf(buf, sizeof(buf),
             "%d of %d pixels differ; first at (%d, %d): expected (%d, %d, %d), got (%d, %d, %d); max error %d, "
             "mean %.2f (frame %lu%s)",
             mismatches, compared, firstX, firstY, expected.r, expected.g, expected.b, actual.r, actual.g, actual.b,
             maxError, meanError, (unsigned long)frame, frameRead ? "" : ", not read");
    return buf;
}

CompareOptions ToleranceFor(PixelFormat format)
{
    CompareOptions o;
    switch (format)
    {
    case PixelFormat::RGB24:
    case PixelFormat::RGB32:
        // Equal tolerances also spare ComparePictures the edge mask, so every pixel is held to an
        // exact match.
        o.tolerance = 0;
        o.edgeTolerance = 0;
        o.maxMeanError = 0;
        break;
    case PixelFormat::YUY2:
        o.tolerance = 8;
        o.edgeTolerance = -1;
        o.maxMeanError = 2.0;
        break;
    case PixelFormat::I420:
        // Chroma is shared by 2 x 2 pixels: the diagonal wave loses a little more.
        o.tolerance = 12;
        o.edgeTolerance = -1;
        o.maxMeanError = 2.5;
        break;
    case PixelFormat::MJPG:
    // A format not listed above gets the widest tolerances.
    default:
        o.tolerance = 24;
        o.edgeTolerance = -1;
        // An edge between x = 10 and 11 now leaves out columns 8 to 13.
        o.edgeRadius = 2;
        o.maxMeanError = 4.0;
        break;
    }
    return o;
}

Picture ExpectedPicture(DWORD frame, int width, int height, const PictureControls& c)
{
    Picture p;
    p.width = width;
    p.height = height;
    TestPattern::Render(p.pixels, frame, width, height, c);
    return p;
}

CompareResult ComparePictures(const Picture& expected, const Picture& actual, const CompareOptions& o)
{
    CompareResult r;
    // Empty() also checks the pixel count against the dimensions, so At() stays in range below.
    // Two empty pictures do not count as equal.
    r.sizeMatch = !expected.Empty() && !actual.Empty() && expected.width == actual.width &&
                  expected.height == actual.height;
    if (!r.sizeMatch)
        return r;
    int w = expected.width, h = expected.height;
    std::vector<BYTE> edge;
    // The mask comes from the expected picture alone, so errors in the captured one cannot excuse
    // more pixels.
    if (o.edgeTolerance != o.tolerance)
        edge = EdgeMask(expected, o.edgeThreshold, o.edgeRadius);
    int bar = TestPattern::BarHeight(h);
    double sum = 0;
    long long channels = 0;
    for (int y = 0; y < h; ++y)
    {
        if (!o.compareBar && y < bar)
            continue;
        for (int x = 0; x < w; ++x)
        {
            int tol = o.tolerance;
            if (!edge.empty() && edge[(size_t)y * w + x])
                tol = o.edgeTolerance;
            // A negative tolerance drops the pixel entirely: it adds nothing to the count, the
            // maximum or the mean.
            if (tol < 0)
                continue;
            const Rgb& e = expected.At(x, y);
            const Rgb& a = actual.At(x, y);
            int d = ChannelDiff(e, a);
            // The mean is per channel while the tolerance is per pixel: differences of 3, 0 and 8
            // give d = 8 but add 11 over three channels.
            sum += abs(e.r - a.r) + abs(e.g - a.g) + abs(e.b - a.b);
            channels += 3;
            ++r.compared;
            if (d > r.maxError)
                r.maxError = d;
            if (d > tol)
            {
                // Must run before the increment below; it keeps the first mismatch in row order,
                // from the top left.
                if (r.mismatches == 0)
                {
                    r.firstX = x;
                    r.firstY = y;
                    r.expected = e;
                    r.actual = a;
                }
                ++r.mismatches;
            }
        }
    }
    r.meanError = channels ? sum / (double)channels : 0;
    // Without the test on compared, options that exclude every pixel would yield a match.
    r.match = r.compared > 0 && r.mismatches == 0 && r.meanError <= o.maxMeanError;
    return r;
}

bool ReadPatternFrame(const Picture& picture, DWORD* frame, const PictureControls& c)
{
    if (picture.Empty())
        return false;
    return TestPattern::ReadFrameNumber(picture.pixels.data(), picture.width, picture.height, frame, c.mirror,
                                        c.flip);
}

CompareResult CheckPatternFrame(const Picture& actual, const PictureControls& c, const CompareOptions& o,
                                DWORD* frame)
{
    DWORD n = 0;
    bool read = ReadPatternFrame(actual, &n, c);
    // Compared even when the number was not read, so that the result still carries sizes and
    // differences.
    CompareResult r = ComparePictures(ExpectedPicture(n, actual.width, actual.height, c), actual, o);
    r.frame = n;
    r.frameRead = read;
    // Equal pixels are not enough: an unread frame number always fails the check.
    if (!read)
        r.match = false;
    if (frame && read)
        *frame = n;
    return r;
}

} // namespace TestSupport
