// Checking captured pictures against the test camera's pattern.
//
//   Picture pic;
//   DecodeFrame(grabbedType, bytes, length, &pic);
//   DWORD frame;
//   CompareResult r = CheckPatternFrame(pic, PictureControls(), ToleranceFor(PixelFormat::YUY2), &frame);
//   EXPECT_TRUE(r.match) << r.Describe();
//
// The frame number is read from the picture's bar (16 bits; the check assumes a frame number
// below 65536, about 36 minutes of streaming).
#pragma once

#include "TestSupport/Core/TestPattern.h"
#include "TestSupport/Lib/Picture.h"

#include <string>

namespace TestSupport
{

using TestPattern::PictureControls;

struct CompareOptions
{
    int tolerance = 0;         // largest allowed difference per channel on smooth areas
    int edgeTolerance = -1;    // the same next to a sharp edge of the expected picture; -1: not compared
    int edgeThreshold = 48;    // a neighbour differing by more than this (any channel) makes an edge
    int edgeRadius = 1;        // how far from an edge a pixel counts as "next to" it
    double maxMeanError = 255; // largest allowed mean absolute difference over compared channels
    bool compareBar = true;    // false: the frame-number bar rows are not compared
};

struct CompareResult
{
    bool match = false;
    bool sizeMatch = false;
    int compared = 0;          // pixels compared
    int mismatches = 0;        // pixels beyond their tolerance
    int firstX = -1, firstY = -1;
    Rgb expected = {0, 0, 0}, actual = {0, 0, 0};
    int maxError = 0;          // over compared channels
    double meanError = 0;
    DWORD frame = 0;           // frame number used for the expected picture
    bool frameRead = false;

    std::string Describe() const;
};

// Tolerances that the camera's formats meet: exact for RGB, a few levels for YUY2 and I420,
// JPEG's error for MJPG; sharp edges are skipped for the subsampled and compressed formats.
CompareOptions ToleranceFor(PixelFormat format);

Picture ExpectedPicture(DWORD frame, int width, int height, const PictureControls& c = PictureControls());

CompareResult ComparePictures(const Picture& expected, const Picture& actual, const CompareOptions& options);

// Reads the frame number of actual (with the orientation of c) and compares it with the
// pattern of that frame. *frame receives the number when it could be read.
CompareResult CheckPatternFrame(const Picture& actual, const PictureControls& c, const CompareOptions& options,
                                DWORD* frame = nullptr);

// Frame number of a picture with the orientation of c; false when the bar cannot be read.
bool ReadPatternFrame(const Picture& picture, DWORD* frame, const PictureControls& c = PictureControls());

} // namespace TestSupport
