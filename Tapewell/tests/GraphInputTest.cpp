// Inputs the text of the design would have mishandled: a video type without a frame
// duration, and audio buffers longer than a second of one channel.
#include <gtest/gtest.h>

#include "Tapewell/tests/Support/AviReader.h"
#include "Tapewell/tests/Support/Recording.h"

using namespace TapewellTest;

TEST(GraphInput, VideoWithoutFrameDurationIsRecordedAtThirtyFramesPerSecond)
{
    // Camera and tone source are both off, so the generated pattern is the single source, and its
    // media type carries no frame duration to copy.
    RecordingPlan plan;
    plan.fileName = L"GraphInputNoFrameTime.avi";
    plan.profile = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, L"");
    plan.recFlags = TPWD_RECFLAG_NO_AUDIO;
    plan.rig.testCamera = false;
    plan.rig.audio = false;
    plan.rig.pattern.typeWithoutFrameTime = true;
    plan.runMs = 1500;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    ASSERT_HRESULT_SUCCEEDED(r.hrPolicy) << r.failure;
    // Thirty frames a second for 1.5 s is about 45 frames; asking for more than 20 leaves room for
    // a slow start.
    EXPECT_GT(r.videoAccepted, 20);
    AviFile avi;
    std::string error;
    ASSERT_TRUE(ReadAvi(r.path, &avi, &error)) << error;
    // The next checks index stream 0, so the count has to stop the test if it is wrong.
    ASSERT_EQ(1u, avi.streams.size());
    // 333333 / 10000000 reduced.
    EXPECT_EQ(333333u, avi.streams[0].scale);
    EXPECT_EQ(10000000u, avi.streams[0].rate);
    EXPECT_NEAR((double)r.videoAccepted, (double)avi.StreamChunks(0).size(), 1.0);
    DeleteFileW(r.path.c_str());
}

TEST(GraphInput, AudioBuffersLongerThanASecondOfOneChannelStayWhole)
{
    RecordingPlan plan;
    plan.fileName = L"GraphInputLongAudio.avi";
    plan.profile = MakeProfile(RP_VIDEO_NONE, RP_AUDIO_AVI_PCM, L"");
    plan.recFlags = TPWD_RECFLAG_NO_VIDEO;
    plan.rig.testCamera = false;
    plan.rig.video = false;
    plan.rig.tone.sampleRate = 48000;
    // In sample frames this is 48,000 x 1.5 = 72,000, at four bytes each.
    plan.rig.tone.bufferMs = 1500;   // 288,000 bytes: three times the 96,000 of 16 x 48,000 / 8
    plan.runMs = 4000;
    RecordingResult r = Record(plan);
    EXPECT_EQ("", r.leaked);
    ASSERT_HRESULT_SUCCEEDED(r.hrPolicy) << r.failure;
    // Four seconds hold two whole buffers of 1.5 s, which is why the floor is two.
    ASSERT_GE(r.audioAccepted, 2);
    AviFile avi;
    std::string error;
    ASSERT_TRUE(ReadAvi(r.path, &avi, &error)) << error;
    DWORD bytes = 0;
    for (const AviChunk& c : avi.StreamChunks(0))
        bytes += c.size;
    // A buffer cut to 96,000 bytes would show here: two of them make 192,000, which is no multiple
    // of 288,000.
    EXPECT_EQ(0u, bytes % 288000);
    // The tolerance is one whole buffer, since the last one accepted may not reach the file.
    EXPECT_NEAR((double)r.audioAccepted * 288000, (double)bytes, 288000.0);
    EXPECT_GE(bytes, 2u * 288000);
    DeleteFileW(r.path.c_str());
}
