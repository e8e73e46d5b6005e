// The dump filter in a real graph writing AVI through Wine's AVI Mux and File Writer.
#include <gtest/gtest.h>

#include "Tapewell/tests/Support/AviReader.h"
#include "Tapewell/tests/Support/RecordingRig.h"
#include "Tapewell/TapewellLog.h"

// Flushed per line, so output is not lost if the process dies.
static void CALLBACK StderrSink(LPCWSTR line) { fwprintf(stderr, L"%ls", line); fflush(stderr); }

using namespace TapewellTest;

// Records for two seconds under one delivery policy, switches to the other, stops, and checks the
// file against the filter's own counts.
TEST(GraphAvi, SendThenBlockWritesReadableAvi)
{
    if (getenv("TAPEWELL_LOG")) {
        TapewellLogOverride(1);
        TapewellLogSetSink(StderrSink);
    }
    RigOptions o;
    o.testCamera = false;
    CRecordingRig rig;
    ASSERT_HRESULT_SUCCEEDED(rig.Build(o)) << std::string(rig.Failure().begin(), rig.Failure().end());
    const std::wstring path = OutputPath(L"GraphAviSmoke.avi");
    // Removes an earlier run's file, which could otherwise pass for this one's.
    DeleteFileW(path.c_str());
    RecordProfile p = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, path);
    ASSERT_HRESULT_SUCCEEDED(rig.Tapewell()->SetProfile(&p));
    ASSERT_HRESULT_SUCCEEDED(rig.Run());
    ASSERT_HRESULT_SUCCEEDED(rig.Tapewell()->SetDeliveryPolicy(TPWD_SEND));
    Sleep(2000);
    ASSERT_HRESULT_SUCCEEDED(rig.Tapewell()->SetDeliveryPolicy(TPWD_BLOCK));
    rig.Stop();
    // Index 0 is video and 1 is audio.
    const LONG video = rig.Filter()->AcceptedCount(0);
    const LONG audio = rig.Filter()->AcceptedCount(1);
    EXPECT_EQ("", rig.Close());
    EXPECT_GT(video, 30);
    EXPECT_GT(audio, 10);

    AviFile avi;
    std::string error;
    ASSERT_TRUE(ReadAvi(path, &avi, &error)) << error;
    ASSERT_EQ(2u, avi.streams.size());
    // One chunk of difference from the accepted count is tolerated.
    EXPECT_NEAR((double)video, (double)avi.StreamChunks(0).size(), 1.0);
    // A failed ASSERT returns before this and leaves the file for inspection; a failed EXPECT does
    // not.
    if (!getenv("TAPEWELL_KEEP"))
        DeleteFileW(path.c_str());
}
