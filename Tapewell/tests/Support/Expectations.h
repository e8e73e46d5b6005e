// What the ffprobe check of a recording expects (written beside the recording).
#pragma once

#include <string>

namespace TapewellTest
{

struct Expectations
{
    std::string file;          // the recording's file name
    bool video = false;
    bool audio = false;
    int width = 0, height = 0;
    long frames = -1;          // video frames delivered; -1: not checked
    int audioRate = 0;         // 0: not checked
    int audioChannels = 0;
    std::string videoCodec;    // empty: not checked
    std::string skip;          // non-empty: the recording could not be made here (why)

    std::string Text() const;
};

// Writes <recording path>.expect.
void WriteExpectations(const std::wstring& recordingPath, const Expectations& e);

} // namespace TapewellTest
