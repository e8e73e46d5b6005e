// Recordings of the main graph: seamless recording while the preview runs, time-lapse, the
// direct Windows Media recording, split by size and a camera that vanishes mid-recording. Each
// recording is read back by ffprobe afterwards (a ctest check per file, see CMakeLists.txt).
#include <gtest/gtest.h>

#include "Reelcore/tests/graph/GraphTestSupport.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"

using namespace ReelcoreGraphTest;
using TestSupport::CTestCameraDevice;
using TestSupport::Picture;

namespace
{

// Tries for about 1.5 seconds. A capture that fails counts as one more attempt here and does not
// end the wait. The pumping inside takes time, which matters to callers that measure a recording.
bool ShowsPattern(HWND hwnd)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        Pump(150);
        Picture picture;
        if (CaptureClient(hwnd, &picture) &&
            TestSupport::CheckPatternFrame(picture, TestSupport::PictureControls(),
                                           TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24))
                .match)
            return true;
    }
    return false;
}

} // namespace

// Follows one seamless recording from preview to recording and back, checking the state, the
// window and the file at each stage. The preview graph must run throughout, so the pattern is
// looked for before, during and after.
TEST(GraphRecord, SeamlessRecordWhilePreviewingWithMicrophone)
{
    CTestCameraDevice camera(CameraSpec());
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_TRUE(engine.SelectMicrophone()) << "the test machine offers no microphone";
    std::wstring path = OutputPath(L"Seamless.avi");
    RecordProfile profile = AviProfile(path);
    // The profile is set before the preview starts, so the check below can show that a known
    // target path alone creates no data.
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);

    ASSERT_EQ(engine->StartSeamlessPreview(0), S_OK);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_SEAMLESS);
    ASSERT_TRUE(ShowsPattern(engine.VideoWindow()));
    Pump(500);
    // The preview writes nothing.
    EXPECT_LE(FileSize(path), 0);

    ASSERT_HRESULT_SUCCEEDED(engine->StartSeamlessRecord(0));
    EXPECT_EQ(engine.State(), FXR_STATE_RECORDING);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_SEAMLESS);
    // A repeated start is harmless and reports S_FALSE, whereas stopping the preview under a
    // running recording is refused. The recording has to be stopped first.
    EXPECT_EQ(engine->StartSeamlessRecord(0), S_FALSE);
    EXPECT_EQ(engine->StopPreview(), E_UNEXPECTED);
    const DWORD start = GetTickCount();
    Pump(3000);
    // The preview goes on while recording.
    EXPECT_TRUE(ShowsPattern(engine.VideoWindow()));
    // Read after the picture check, because the recording goes on during it. A fixed 3000 would
    // make the file look too long.
    const DWORD ms = GetTickCount() - start;
    ASSERT_HRESULT_SUCCEEDED(engine->StopSeamlessRecord());
    EXPECT_EQ(engine.State(), FXR_STATE_PREVIEWING);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_SEAMLESS);
    // Nothing is being recorded any more, so the second stop changes nothing and says so with
    // S_FALSE.
    EXPECT_EQ(engine->StopSeamlessRecord(), S_FALSE);
    // Still previewing after the stop.
    EXPECT_TRUE(ShowsPattern(engine.VideoWindow()));
    EXPECT_GE(engine.Notify().Count(WM_FXR_DATA_READY), 1);
    EXPECT_EQ(engine->StopSeamlessPreview(), S_OK);

    // At least ten uncompressed frames of three bytes a pixel. For comparison, ten frames of
    // 320x240 would be 2,304,000 bytes. It catches a file that holds headers and little else.
    EXPECT_GT(FileSize(path), 10 * kPreviewWidth * kPreviewHeight * 3);
    WriteExpectations(path, Recorded(kPreviewWidth, kPreviewHeight, ms, true));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// The Windows Media settings of one recording: the size and the stream settings the record
// handlers take from a profile.
struct SeamlessWmvCase
{
    // The name of the output file, which must differ between the cases so that each recording
    // keeps its own expectations.
    const wchar_t* file;
    int width, height;
    // Both bit rates are in bits per second and the sample rate is in samples per second.
    DWORD videoBitrate, audioBitrate, sampleRate;
};

// Runs the same recording once for each set of Windows Media settings listed below the test.
class SeamlessWmv : public testing::TestWithParam<SeamlessWmvCase>
{
};

TEST_P(SeamlessWmv, RecordsVideoAndMicrophoneForAsLongAsItRuns)
{
    const SeamlessWmvCase& c = GetParam();
    CTestCameraDevice camera(CameraSpec(c.width, c.height));
    // The camera is created in the size of the case, so the picture needs no scaling on its way
    // into the file.
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_TRUE(engine.SelectMicrophone()) << "the test machine offers no microphone";
    std::wstring path = OutputPath(c.file);
    RecordProfile profile = WmvProfile(path, c.width, c.height);
    // These replace the rates that WmvProfile filled in, and must be in place before SetProfile
    // hands the profile to the engine.
    profile.dwVBitrate = c.videoBitrate;
    profile.dwABitrate = c.audioBitrate;
    profile.dwASampleRate = c.sampleRate;
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);

    ASSERT_EQ(engine->StartSeamlessPreview(0), S_OK);
    Pump(500);
    ASSERT_HRESULT_SUCCEEDED(engine->StartSeamlessRecord(0));
    EXPECT_EQ(engine.State(), FXR_STATE_RECORDING);
    const DWORD start = GetTickCount();
    Pump(3000);
    // The time is taken before the state check and the stop, so neither adds to the expected
    // length.
    const DWORD ms = GetTickCount() - start;
    // Nothing ended the recording on its own.
    EXPECT_EQ(engine.State(), FXR_STATE_RECORDING);
    ASSERT_HRESULT_SUCCEEDED(engine->StopSeamlessRecord());
    EXPECT_EQ(engine->StopSeamlessPreview(), S_OK);

    // The final true asks for sound in the file, so a recording that silently lost the microphone
    // fails when it is read back.
    WriteExpectations(path, Recorded(c.width, c.height, ms, true));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// The settings built by the tests, then those of the shipped good and best profiles.
INSTANTIATE_TEST_SUITE_P(GraphRecord, SeamlessWmv,
                         testing::Values(SeamlessWmvCase{L"SeamlessMic.wmv", 320, 240, 694000, 192240, 44100},
                                         SeamlessWmvCase{L"SeamlessGood320.wmv", 320, 240, 250000, 32000, 22050},
                                         SeamlessWmvCase{L"SeamlessBest640.wmv", 640, 480, 1000000, 128000, 44100}));

// Makes two recordings of different kinds in one preview. The second must not inherit the file or
// the timing of the first.
TEST(GraphRecord, TimeLapseAfterASeamlessRecording)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_HRESULT_SUCCEEDED(engine->SelectAudioDevice(-1));
    std::wstring first = OutputPath(L"BeforeTimeLapse.avi");
    RecordProfile profile = AviProfile(first, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    // The interval is in units of 100 ns: 5,000,000 of them are half a second. It is set before
    // the ordinary recording, which must not be thinned out by it.
    ASSERT_EQ(engine->SetTimeLapseInterval(5000000), S_OK);
    LONGLONG interval = 0;
    EXPECT_EQ(engine->GetTimeLapseInterval(&interval), S_OK);
    EXPECT_EQ(interval, 5000000);

    ASSERT_EQ(engine->StartSeamlessPreview(0), S_OK);
    Pump(500);
    ASSERT_HRESULT_SUCCEEDED(engine->StartSeamlessRecord(TPWD_RECFLAG_NO_AUDIO));
    Pump(1000);
    ASSERT_HRESULT_SUCCEEDED(engine->StopSeamlessRecord());

    std::wstring path = OutputPath(L"TimeLapse.avi");
    // The profile can be exchanged while the preview runs, as long as no recording does. From here
    // on the engine writes to the second file.
    profile = AviProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    // No microphone in the graph: the recording is video only whatever the flags ask.
    ASSERT_HRESULT_SUCCEEDED(engine->StartTimeLapseRecord(0));
    EXPECT_EQ(engine.State(), FXR_STATE_RECORDING);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_TIMELAPSE);
    const DWORD start = GetTickCount();
    Pump(4000);
    // With 4000 ms, 4000 / 500 gives 8 frames, so the file may hold 5 to 10. The lower side is
    // wider because the first frames can be late.
    const DWORD ms = GetTickCount() - start;
    ASSERT_HRESULT_SUCCEEDED(engine->StopTimeLapseRecord());
    // The end of a time-lapse leads back to the preview, just as the end of a seamless recording
    // does.
    EXPECT_EQ(engine.State(), FXR_STATE_PREVIEWING);
    EXPECT_EQ(engine->StopPreview(), S_OK);

    // One frame per half second.
    WriteExpectations(path, Sized(320, 240, static_cast<long>(ms / 500) - 3, static_cast<long>(ms / 500) + 2));
    // One second at 30 fps is about 30 frames. Time-lapse spacing would leave two or three, well
    // below the lower bound of 10.
    WriteExpectations(first, Sized(320, 240, 10, 45));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// The direct recording builds a graph of its own from the idle state, with no preview started
// beforehand, and returns to idle when it stops.
TEST(GraphRecord, DirectWindowsMediaRecordingWithPreviewAndMicrophone)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_TRUE(engine.SelectMicrophone()) << "the test machine offers no microphone";
    std::wstring path = OutputPath(L"Direct.wmv");
    // An AVI profile comes first to show that the direct recording takes Windows Media only. The
    // refusal must leave the engine idle, or the proper start below could not succeed on the same
    // path.
    RecordProfile avi = AviProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&avi), S_OK);
    EXPECT_EQ(engine->StartRecord(FXR_RECORD_PREVIEW), E_FAIL);
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);

    RecordProfile profile = WmvProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    HRESULT hr = engine->StartRecord(FXR_RECORD_PREVIEW);
    ASSERT_HRESULT_SUCCEEDED(hr) << Hex(hr);
    EXPECT_EQ(engine.State(), FXR_STATE_RECORDING);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_DIRECT);
    // While recording, the same start is answered with S_FALSE and a preview start is refused,
    // since the preview is already part of this recording.
    EXPECT_EQ(engine->StartRecord(FXR_RECORD_PREVIEW), S_FALSE);
    EXPECT_EQ(engine->StartPreview(0), E_UNEXPECTED);
    const DWORD start = GetTickCount();
    Pump(3000);
    const DWORD ms = GetTickCount() - start;
    // Recording and preview end together here, unlike with the seamless recording, where the
    // preview survives the stop.
    EXPECT_EQ(engine->StopRecord(), S_OK);
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    EXPECT_EQ(engine->StopRecord(), S_FALSE);

    WriteExpectations(path, Recorded(320, 240, ms, true));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

TEST(GraphRecord, DirectWindowsMediaRecordingWithoutPreviewOrAudio)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    std::wstring path = OutputPath(L"DirectVideoOnly.wmv");
    RecordProfile profile = WmvProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    // Without FXR_RECORD_PREVIEW the graph has no video window, so this covers the path where the
    // file is the camera's only destination.
    HRESULT hr = engine->StartRecord(FXR_RECORD_NO_AUDIO);
    ASSERT_HRESULT_SUCCEEDED(hr) << Hex(hr);
    const DWORD start = GetTickCount();
    Pump(2000);
    const DWORD ms = GetTickCount() - start;
    EXPECT_EQ(engine->StopRecord(), S_OK);
    // The false states that the file must have no sound.
    WriteExpectations(path, Recorded(320, 240, ms, false));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// The recording starts in Split.avi and continues in Split0.avi, Split1.avi and so on. The test
// waits for two changes of file, then checks the notices, the sizes and the frame counts.
TEST(GraphRecord, SplitBySizeGoesOnInNumberedFiles)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    // Without sound the amount of data depends on the frames alone, which keeps the size estimates
    // below simple.
    ASSERT_HRESULT_SUCCEEDED(engine->SelectAudioDevice(-1));
    std::wstring path = OutputPath(L"Split.avi");
    std::wstring split0 = OutputPath(L"Split0.avi");
    std::wstring split1 = OutputPath(L"Split1.avi");
    std::wstring split2 = OutputPath(L"Split2.avi");
    RecordProfile profile = AviProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    // 230,400 bytes a frame at 30 fps: 10,000,000 bytes in about a second and a half.
    ASSERT_EQ(engine->SetSplitSize(10000000), S_OK);
    ASSERT_EQ(engine->StartSeamlessPreview(0), S_OK);
    Pump(500);
    ASSERT_HRESULT_SUCCEEDED(engine->StartSeamlessRecord(TPWD_RECFLAG_NO_AUDIO));
    // Two splits take roughly three seconds at this rate; the limit of 15 seconds allows for a
    // slow machine.
    ASSERT_TRUE(PumpUntil(15000, [&] { return engine.Notify().Count(WM_FXR_FILE_SPLIT) >= 2; }))
        << "splits: " << engine.Notify().Count(WM_FXR_FILE_SPLIT);
    // Lets some frames reach the file opened by the second split, so that it is not empty when the
    // recording stops.
    Pump(700);
    ASSERT_HRESULT_SUCCEEDED(engine->StopSeamlessRecord());
    EXPECT_EQ(engine->StopSeamlessPreview(), S_OK);

    std::vector<FxrMessage> messages = engine.Notify().Messages();
    // The notice carries the path of the file that the recording goes on in, so the first entry is
    // Split0.avi and not Split.avi.
    std::vector<std::wstring> splits;
    for (const FxrMessage& m : messages)
        if (m.msg == WM_FXR_FILE_SPLIT)
            splits.push_back(m.path);
    // Guards the indexing below. More than two entries are allowed, as another split may follow
    // before the stop.
    ASSERT_GE(splits.size(), 2u);
    EXPECT_EQ(splits[0], split0);
    EXPECT_EQ(splits[1], split1);
    // Every file but the last went on in a new one once it came within 1 MiB of the split size;
    // the check runs every 500 ms, so an uncompressed stream (6.9 MB/s) overshoots by up to a
    // tick's data.
    EXPECT_GT(FileSize(path), 10000000 - 0x100000);
    // One 500 ms tick adds about 3.5 MB at 6.9 MB/s, so 4,000,000 bytes of overshoot leave a small
    // margin.
    EXPECT_LT(FileSize(path), 10000000 + 4000000);
    EXPECT_GT(FileSize(split0), 10000000 - 0x100000);
    EXPECT_LT(FileSize(split0), 10000000 + 4000000);
    // The bounds follow from the sizes: 8,951,424 bytes at 230,400 a frame are about 38 frames,
    // and 14,000,000 are about 60.
    const Expectations full = Sized(320, 240, 38, 62);
    WriteExpectations(path, full);
    WriteExpectations(split0, full);
    // This file ends whenever the test stops the recording, so a single frame is enough.
    WriteExpectations(split1, Sized(320, 240, 1, 62));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// The device reports an error in the middle of a seamless recording. The engine must still accept
// the usual stop calls and leave a complete file with the frames received until then.
TEST(GraphRecord, CameraVanishingMidRecordingLeavesAReadableFile)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_HRESULT_SUCCEEDED(engine->SelectAudioDevice(-1));
    std::wstring path = OutputPath(L"Vanished.avi");
    RecordProfile profile = AviProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    ASSERT_EQ(engine->StartSeamlessPreview(0), S_OK);
    Pump(500);
    ASSERT_HRESULT_SUCCEEDED(engine->StartSeamlessRecord(TPWD_RECFLAG_NO_AUDIO));
    Pump(1500);
    // Raised on the test device itself, so the engine learns of it only through its graph, as it
    // would with a real camera.
    ASSERT_HRESULT_SUCCEEDED(camera.RaiseDeviceError(TestCamera::kDeviceErrorLost));
    // Time for the error to travel through the graph and for its messages to be handled on this
    // thread before the stop.
    Pump(1500);
    // The main program stops the recording; the engine answers and the file is closed.
    HRESULT hr = engine->StopSeamlessRecord();
    EXPECT_HRESULT_SUCCEEDED(hr) << Hex(hr);
    // Any success code will do, because the lost camera may already have changed what is left to
    // stop. What counts is the idle state afterwards.
    hr = engine->StopPreview();
    EXPECT_HRESULT_SUCCEEDED(hr) << Hex(hr);
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    // About 1.5 seconds were recorded before the error, some 45 frames at 30 fps. The wide bounds
    // ask for a readable file, not for an exact length.
    WriteExpectations(path, Sized(320, 240, 5, 100));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// The same loss during a direct Windows Media recording, with the abort error in place of the lost
// device. Here a single stop has to close the file and take down the preview as well.
TEST(GraphRecord, CameraVanishingMidDirectRecordingLeavesAReadableFile)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    std::wstring path = OutputPath(L"VanishedDirect.wmv");
    RecordProfile profile = WmvProfile(path, 320, 240);
    ASSERT_EQ(engine->SetProfile(&profile), S_OK);
    HRESULT hr = engine->StartRecord(FXR_RECORD_PREVIEW | FXR_RECORD_NO_AUDIO);
    ASSERT_HRESULT_SUCCEEDED(hr) << Hex(hr);
    Pump(1500);
    ASSERT_HRESULT_SUCCEEDED(camera.RaiseDeviceError(TestCamera::kDeviceErrorAbort));
    Pump(1500);
    // S_OK and not S_FALSE: the error alone must not have ended the recording, so this call is the
    // one that finishes the file.
    EXPECT_EQ(engine->StopRecord(), S_OK);
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    WriteExpectations(path, Sized(320, 240, 5, 100));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}
