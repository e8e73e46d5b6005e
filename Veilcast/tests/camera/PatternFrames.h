// How many of a grabber graph's frames show the test camera's pattern.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport/Lib/GrabberGraph.h"
#include "TestSupport/Lib/PatternCheck.h"

namespace VeilcastTest
{

// The grabbed frames that decode and match the pattern under controls, within format's
// tolerance; failure gets the first mismatch. A width or height other than 0 is expected of
// every decoded frame.
inline int CheckFrames(TestSupport::CGrabberGraph& g, TestPattern::PixelFormat format,
                       const TestPattern::PictureControls& controls, std::string* failure, int width = 0,
                       int height = 0)
{
    int matched = 0;
    std::vector<TestSupport::GrabbedFrame> frames = g.Frames();
    for (const TestSupport::GrabbedFrame& f : frames) {
        TestSupport::Picture picture;
        if (!g.Decode(f, &picture))
            continue;
        if (width != 0) {
            EXPECT_EQ(width, picture.width);
        }
        if (height != 0) {
            EXPECT_EQ(height, picture.height);
        }
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, controls, TestSupport::ToleranceFor(format));
        if (r.match)
            ++matched;
        else if (failure->empty())
            *failure = r.Describe();
    }
    return matched;
}

}  // namespace VeilcastTest
