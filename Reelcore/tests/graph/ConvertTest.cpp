// The converter graph: recorded AVI files into Windows Media beside the main graph, with the
// progress, end and refusal notices.
#include <gtest/gtest.h>

#include "Reelcore/Engine/DVRecorder.h"
#include "Reelcore/Engine/ReelcoreGraphIds.h"
#include "Reelcore/GraphHelper/GraphHelper.h"
#include "Reelcore/tests/graph/GraphTestSupport.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/TestClock.h"

using namespace ReelcoreGraphTest;
using TestSupport::CTestCameraDevice;

namespace
{

// A seamless recording of ms milliseconds into path (the engine keeps previewing).
::testing::AssertionResult Record(CEngine& engine, const std::wstring& path, DWORD ms, DWORD recFlags,
                                  DWORD* recordedMs)
{
    // The path and picture size of the recording travel in the profile, so it has to be set before
    // the start call below.
    RecordProfile profile = AviProfile(path, 320, 240);
    if (engine->SetProfile(&profile) != S_OK)
        return ::testing::AssertionFailure() << "SetProfile";
    // An engine that already previews skips this block, which lets one test record several times.
    // The preview is left running at the end, so a caller that needs an idle engine must stop it
    // itself.
    if (engine.State() == FXR_STATE_IDLE) {
        HRESULT hr = engine->StartSeamlessPreview(0);
        if (hr != S_OK)
            return ::testing::AssertionFailure() << "StartSeamlessPreview " << Hex(hr);
        Pump(500);
    }
    // Success codes other than S_OK pass here, unlike at the preview start above, where S_FALSE
    // would count as a failure.
    HRESULT hr = engine->StartSeamlessRecord(recFlags);
    if (FAILED(hr))
        return ::testing::AssertionFailure() << "StartSeamlessRecord " << Hex(hr);
    // The time is measured and not taken from ms, because pumping can run over its limit. The
    // caller derives the expected length of the file from the measured value. Unsigned subtraction
    // stays right even if the tick count wraps in between.
    const DWORD start = GetTickCount();
    Pump(ms);
    *recordedMs = GetTickCount() - start;
    // The clock has already been read, so the time spent closing the file does not count as
    // recorded time.
    hr = engine->StopSeamlessRecord();
    if (FAILED(hr))
        return ::testing::AssertionFailure() << "StopSeamlessRecord " << Hex(hr);
    return ::testing::AssertionSuccess();
}

// Callback for EnumThreadWindows; p is the address of an HWND owned by the caller. The first
// window of the right class is stored there and FALSE ends the enumeration. Without a match the
// caller's value stays untouched, so it must start as NULL.
BOOL CALLBACK FindMessageWindow(HWND hwnd, LPARAM p)
{
    // The class name searched for has 31 characters and fits. If GetClassNameW fails, the buffer
    // stays empty and simply does not match.
    WCHAR cls[64] = L"";
    GetClassNameW(hwnd, cls, 64);
    if (wcscmp(cls, L"Reelcore Message Receive Window") == 0) {
        *reinterpret_cast<HWND*>(p) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The engine's message window on this thread.
HWND EngineMessageWindow()
{
    HWND hwnd = NULL;
    // The result is read from hwnd and not from the return value, which is FALSE both when the
    // callback stops early and when the thread has no windows. This finds the window only when
    // called on the thread that created it.
    EnumThreadWindows(GetCurrentThreadId(), FindMessageWindow, reinterpret_cast<LPARAM>(&hwnd));
    return hwnd;
}

// Waits for the end of the conversion; checks the progress notices on the way. A conversion of
// a short file may end before the first 500 ms tick: one tick is run at once.
void ExpectProgressThenDone(CEngine& engine)
{
    // Call this directly after a successful StartConvert, with the recorder cleared before that
    // start: every convert notice it holds is counted below. An ASSERT that fails here leaves only
    // this helper, and the calling test goes on.
    HWND window = EngineMessageWindow();
    ASSERT_TRUE(window != NULL);
    // The window belongs to this thread, so SendMessageW runs its procedure directly and the tick
    // has been handled before the wait begins.
    SendMessageW(window, WM_TIMER, TIMER_EVENT_CONVERTING, 0);
    ASSERT_TRUE(PumpUntil(60000, [&] { return engine.Notify().Count(WM_FXR_CONVERT_DONE) > 0; }))
        << "no WM_FXR_CONVERT_DONE";
    // Slightly longer than one 500 ms tick, so a timer still running after the end would have time
    // to deliver a late progress notice, which the loop below then reports.
    Pump(600);
    // Walks the notices in the order they arrived. Progress values of 0, 40, 40, 100 pass, since
    // repeats are allowed; 40 followed by 30 fails, and so does any progress after the end notice.
    int progress = 0;
    WPARAM last = 0;
    bool done = false;
    for (const FxrMessage& m : engine.Notify().Messages()) {
        if (m.msg == WM_FXR_CONVERT_PROGRESS) {
            EXPECT_FALSE(done) << "progress after the end";
            EXPECT_LE(m.wParam, 100u);
            EXPECT_GE(m.wParam, last);
            last = m.wParam;
            ++progress;
        } else if (m.msg == WM_FXR_CONVERT_DONE) {
            done = true;
        }
    }
    // The tick sent by hand is what makes at least one progress notice a fair demand even for a
    // very short file. The end must be reported once, not repeated.
    EXPECT_GE(progress, 1);
    EXPECT_EQ(engine.Notify().Count(WM_FXR_CONVERT_DONE), 1);
}

} // namespace

// Records three seconds with sound, stops the preview, and converts the file with the engine idle.
// The conversion has to work without a running main graph.
TEST(Convert, SeamlessRecordingToWindowsMediaWithProgress)
{
    // Declared before the engine, so it is destroyed after it: the engine's graph never outlives
    // the device it uses.
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_TRUE(engine.SelectMicrophone()) << "the test machine offers no microphone";
    std::wstring source = OutputPath(L"ConvertSource.avi");
    DWORD ms = 0;
    ASSERT_TRUE(Record(engine, source, 3000, 0, &ms));
    ASSERT_EQ(engine->StopSeamlessPreview(), S_OK);
    // One set of expectations serves both files, because the conversion must keep the picture
    // size, the length and the sound of its source.
    const Expectations e = Recorded(320, 240, ms, true);
    WriteExpectations(source, e);

    std::wstring target = OutputPath(L"Converted.wmv");
    RecordProfile profile = WmvProfile(target, 320, 240);
    // Drops the notices of the recording, so that the checks after the conversion see its own
    // notices alone. It must come before the start, as notices may follow at once.
    engine.Notify().Clear();
    HRESULT hr = engine->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, 0, source.c_str(), &profile);
    ASSERT_EQ(hr, S_OK) << Hex(hr);
    // A conversion runs in a graph of its own and does not show in the engine's state.
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    ExpectProgressThenDone(engine);
    WriteExpectations(target, e);
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

TEST(Convert, VideoOnlyConversionBesideARunningPreview)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    // Index -1 selects no microphone, which matches the flag that leaves audio out of the
    // recording and the conversion.
    ASSERT_HRESULT_SUCCEEDED(engine->SelectAudioDevice(-1));
    std::wstring source = OutputPath(L"ConvertSourceVideoOnly.avi");
    DWORD ms = 0;
    ASSERT_TRUE(Record(engine, source, 2000, TPWD_RECFLAG_NO_AUDIO, &ms));
    // The preview goes on while converting; the engine state does not change.
    ASSERT_EQ(engine.State(), FXR_STATE_PREVIEWING);
    std::wstring target = OutputPath(L"ConvertedVideoOnly.wmv");
    RecordProfile profile = WmvProfile(target, 320, 240);
    engine.Notify().Clear();
    HRESULT hr = engine->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, TPWD_RECFLAG_NO_AUDIO, source.c_str(), &profile);
    ASSERT_EQ(hr, S_OK) << Hex(hr);
    // One conversion at a time.
    EXPECT_EQ(engine->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, TPWD_RECFLAG_NO_AUDIO, source.c_str(), &profile),
              E_UNEXPECTED);
    // Neither the running conversion nor the refused second start may disturb the preview.
    EXPECT_EQ(engine.State(), FXR_STATE_PREVIEWING);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_SEAMLESS);
    ExpectProgressThenDone(engine);
    EXPECT_EQ(engine.State(), FXR_STATE_PREVIEWING);
    // StopPreview also ends a preview that was begun with StartSeamlessPreview.
    EXPECT_EQ(engine->StopPreview(), S_OK);
    WriteExpectations(target, Recorded(320, 240, ms, false));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

namespace
{

// An AVI file with Motion JPEG video from the test camera's MJPG format (AVI Mux, File Writer).
HRESULT RecordMjpegAvi(const CTestCameraDevice& camera, const std::wstring& path, DWORD ms)
{
    // Builds camera, AVI Mux and File Writer by hand, without the engine, and runs them for ms
    // milliseconds. Each step needs the one before it, and the first failing HRESULT is returned.
    CComPtr<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph));
    if (FAILED(hr))
        return hr;
    CComPtr<IBaseFilter> source;
    if (FAILED(hr = camera.CreateFilter(&source)) || FAILED(hr = graph->AddFilter(source, L"Camera")))
        return hr;
    if (FAILED(hr = AddFilterByCLSID(graph, CLSID_AviDest, L"AVI Mux")) ||
        FAILED(hr = AddFilterByCLSID(graph, CLSID_FileWriter, L"File Writer")))
        return hr;
    CComPtr<IFileSinkFilter> sink;
    // The writer needs its file name before it is connected and run, so the name is set while the
    // filters are still separate.
    if (FAILED(hr = FindFilterInterface(graph, L"File Writer", IID_IFileSinkFilter, reinterpret_cast<void**>(&sink))) ||
        FAILED(hr = sink->SetFileName(path.c_str(), NULL)))
        return hr;
    if (FAILED(hr = ConnectFiltersByPinName(graph, L"Camera", NULL, L"AVI Mux", NULL, TRUE, NULL, TRUE)) ||
        FAILED(hr = ConnectFiltersByPinName(graph, L"AVI Mux", NULL, L"File Writer", NULL, TRUE, NULL, TRUE)))
        return hr;
    // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h).
    if (FAILED(hr = TestSupport::UseTestClock(graph)) || FAILED(hr = RunGraph(graph)))
        return hr;
    // The graph writes frames on its own threads while this thread keeps dispatching messages.
    Pump(ms);
    // Stopping comes before clearing: the AVI Mux completes the file, index included, when the
    // graph stops.
    StopGraph(graph);
    ClearGraph(graph);
    return S_OK;
}

// The platform's AVI Splitter connects its video stream of the file to the MJPEG decompressor.
bool SplitterDeliversMjpeg(const std::wstring& path)
{
    // A probe that connects the filters but never runs them. It answers whether a failed
    // conversion is down to the platform's splitter or to the engine.
    CComPtr<IGraphBuilder> g;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&g))))
        return false;
    CComPtr<IFileSourceFilter> source;
    // The chain ends at the first step that fails, and the later ones are not tried. The result is
    // kept in ok instead of being returned at once, so the clean-up below runs either way.
    bool ok = SUCCEEDED(AddFilterByCLSID(g, FXR_CLSID_AsyncReader, FN_FILE_SOURCE)) &&
              SUCCEEDED(FindFilterInterface(g, FN_FILE_SOURCE, IID_IFileSourceFilter, reinterpret_cast<void**>(&source))) &&
              SUCCEEDED(source->Load(path.c_str(), NULL)) &&
              SUCCEEDED(AddFilterByCLSID(g, FXR_CLSID_AviSplitter, FN_AVI_SPLITTER)) &&
              SUCCEEDED(ConnectFiltersByPinName(g, FN_FILE_SOURCE, NULL, FN_AVI_SPLITTER, NULL, TRUE, NULL, TRUE)) &&
              SUCCEEDED(AddFilterByCLSID(g, FXR_CLSID_MjpegDec, FN_MJPEG_DECOMPRESSOR)) &&
              SUCCEEDED(ConnectFiltersByMediaType(g, FN_AVI_SPLITTER, MEDIATYPE_Video, FN_MJPEG_DECOMPRESSOR, GUID_NULL,
                                                  TRUE, NULL));
    // The reference to the file source is given up before the graph is cleared, so it does not
    // keep that filter alive.
    source.Release();
    ClearGraph(g);
    return ok;
}

} // namespace

TEST(Convert, MotionJpegSourceThroughTheDecompressor)
{
    // The device is given an MJPG format, so the recorded AVI holds compressed frames and the
    // converter has to put a decompressor behind the splitter.
    TestCamera::DeviceSpec spec;
    TestCamera::CaptureCap cap;
    cap.format = TestPattern::PixelFormat::MJPG;
    cap.width = 320;
    cap.height = 240;
    spec.caps.push_back(cap);
    CTestCameraDevice camera(spec);
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    std::wstring source = OutputPath(L"ConvertSourceMjpeg.avi");
    HRESULT hr = RecordMjpegAvi(camera, source, 2000);
    ASSERT_HRESULT_SUCCEEDED(hr) << "MJPG source: " << Hex(hr);

    // The conversion reads from the file alone, so the engine gets a different, ordinary camera
    // that is never previewed here.
    CTestCameraDevice other(CameraSpec(320, 240));
    CEngine engine(other);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    std::wstring target = OutputPath(L"ConvertedMjpeg.wmv");
    RecordProfile profile = WmvProfile(target, 320, 240);
    // As the converter dialog starts it: MJPEG AVI, PCM audio, audio left out.
    hr = engine->StartConvert(11, RP_AUDIO_AVI_PCM, TPWD_RECFLAG_NO_AUDIO, source.c_str(), &profile);
    // The probe runs only after a failed start. If the splitter can feed the decompressor, the
    // failure is the engine's and the assertion further down reports it; otherwise the test is
    // skipped.
    if (FAILED(hr) && !SplitterDeliversMjpeg(source)) {
        // No target file exists in this case, so the reason for skipping is recorded in place of
        // the expected contents.
        Expectations skip;
        skip.skip = "the platform's AVI Splitter does not deliver the Motion JPEG stream";
        WriteExpectations(target, skip);
        GTEST_SKIP() << skip.skip;
    }
    ASSERT_EQ(hr, S_OK) << Hex(hr);
    ExpectProgressThenDone(engine);
    // Two seconds at 30 fps would give 60 frames; the bounds of 20 and 75 leave room for a slow
    // start and a late stop.
    WriteExpectations(target, Sized(320, 240, 20, 75));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

TEST(Convert, RefusalsAndStops)
{
    CTestCameraDevice camera(CameraSpec(320, 240));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    std::wstring target = OutputPath(L"NeverWritten.wmv");
    RecordProfile profile = WmvProfile(target, 320, 240);
    // A missing profile and a missing source path are both refused as bad arguments.
    EXPECT_EQ(engine->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, 0, L"C:\\x.avi", NULL), E_INVALIDARG);
    EXPECT_EQ(engine->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, 0, NULL, &profile), E_INVALIDARG);
    std::wstring missing = OutputFolder() + L"\\no-such-source.avi";
    // With valid arguments but no such file, any failure code will do. No refusal may send an end
    // notice, as the count below checks.
    HRESULT hr = engine->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, 0, missing.c_str(), &profile);
    EXPECT_TRUE(FAILED(hr)) << Hex(hr);
    EXPECT_EQ(engine.Notify().Count(WM_FXR_CONVERT_DONE), 0);
    // A stop with nothing running still reports the end.
    EXPECT_EQ(engine->StopConvert(), S_OK);
    // Counted without pumping first, so the notice must reach the window before StopConvert
    // returns.
    EXPECT_EQ(engine.Notify().Count(WM_FXR_CONVERT_DONE), 1);
    // Long enough for two 500 ms ticks. A timer left behind by the failed start or by the stop
    // would show up as progress or as a second end notice.
    Pump(1200);
    EXPECT_EQ(engine.Notify().Count(WM_FXR_CONVERT_PROGRESS), 0);
    EXPECT_EQ(engine.Notify().Count(WM_FXR_CONVERT_DONE), 1);
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}
