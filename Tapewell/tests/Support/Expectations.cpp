/*
 * Turns the expected properties of a recording into key=value lines and stores them beside it
 * through the text overload of WriteExpectations.
 */
#include "Tapewell/tests/Support/Expectations.h"

#include "Tapewell/tests/Support/RecordingRig.h"

namespace TapewellTest
{

std::string Expectations::Text() const
{
    std::string t;
    t += "file=" + file + "\n";
    // A skipped recording has nothing to measure, so only the file name and the reason are
    // written.
    if (!skip.empty()) {
        t += "skip=" + skip + "\n";
        return t;
    }
    t += std::string("video=") + (video ? "1" : "0") + "\n";
    t += std::string("audio=") + (audio ? "1" : "0") + "\n";
    if (video) {
        t += "width=" + std::to_string(width) + "\n";
        t += "height=" + std::to_string(height) + "\n";
        // Zero frames is a real expectation and is written; only a negative count leaves the line
        // out.
        if (frames >= 0)
            t += "frames=" + std::to_string(frames) + "\n";
        if (!videoCodec.empty())
            t += "video_codec=" + videoCodec + "\n";
    }
    if (audio && audioRate)
        t += "audio_rate=" + std::to_string(audioRate) + "\n";
    if (audio && audioChannels)
        t += "audio_channels=" + std::to_string(audioChannels) + "\n";
    return t;
}

void WriteExpectations(const std::wstring& recordingPath, const Expectations& e)
{
    // The std::string argument picks the overload that writes the file, so this does not call
    // itself.
    WriteExpectations(recordingPath, e.Text());
}

} // namespace TapewellTest
