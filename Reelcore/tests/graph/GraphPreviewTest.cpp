// Preview in a window: the camera's pattern on the screen through each of the platform's
// renderers, snapshots while previewing, and the preview's state rules.
#include <gtest/gtest.h>

#include <iostream>

#include "Reelcore/tests/graph/GraphTestSupport.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PatternCheck.h"

using namespace ReelcoreGraphTest;
using TestSupport::CTestCameraDevice;
using TestSupport::Picture;

namespace
{

// Callback for EnumChildWindows that appends one entry per child to the std::string behind p. It
// returns TRUE so that the enumeration goes on to the last child. The text is used only in failure
// messages.
BOOL CALLBACK DescribeChild(HWND child, LPARAM p)
{
    RECT rc;
    GetWindowRect(child, &rc);
    // Large enough for the longest entry: 63 characters of class name, four numbers of up to 11
    // characters and the fixed text make about 122. snprintf would cut anything longer.
    char buf[160];
    char cls[64] = "";
    GetClassNameA(child, cls, sizeof(cls));
    snprintf(buf, sizeof(buf), " [%s %ld,%ld-%ld,%ld %s]", cls, rc.left, rc.top, rc.right, rc.bottom,
             IsWindowVisible(child) ? "visible" : "hidden");
    *reinterpret_cast<std::string*>(p) += buf;
    return TRUE;
}

// The window shows a pattern frame, 1:1, within the RGB tolerance.
::testing::AssertionResult WindowShowsPattern(HWND hwnd, const std::wstring& shot)
{
    // Kept outside the loop, because the last capture is still needed for the saved file after the
    // attempts are over.
    Picture picture;
    // Renderers paint asynchronously: try a few frames.
    TestSupport::CompareResult r;
    // Ten attempts with 200 ms of pumping before each give a renderer about two seconds to show
    // its first frame. The first match ends the loop.
    for (int attempt = 0; attempt < 10; ++attempt) {
        Pump(200);
        // A capture that fails is final, while a picture that does not match yet is tried again.
        if (!CaptureClient(hwnd, &picture))
            return ::testing::AssertionFailure() << "no screenshot";
        // The RGB24 tolerance is used whatever format the camera delivers, since the comparison is
        // made on pixels taken from the screen.
        r = TestSupport::CheckPatternFrame(picture, TestSupport::PictureControls(),
                                           TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24));
        if (r.match)
            break;
    }
    // Saved for a match and a mismatch alike, so a failed run leaves a picture to look at. An
    // empty name turns this off.
    if (!shot.empty())
        TestSupport::SavePicture(picture, shot.c_str());
    if (!r.match) {
        // The list of children tells a missing or hidden video window from one that is there but
        // shows the wrong picture.
        std::string children;
        EnumChildWindows(hwnd, DescribeChild, reinterpret_cast<LPARAM>(&children));
        return ::testing::AssertionFailure() << r.Describe() << "; video window children:" << children;
    }
    return ::testing::AssertionSuccess() << "frame " << r.frame;
}

} // namespace

// The parameter is the renderer number handed to SetPreferredVideoRenderer.
class GraphPreviewRenderer : public ::testing::TestWithParam<int>
{
};

TEST_P(GraphPreviewRenderer, WindowShowsTheCameraPattern)
{
    CTestCameraDevice camera(CameraSpec());
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    // The choice is made before the preview starts, because the start is what builds the graph.
    // S_FALSE is accepted as well as S_OK.
    HRESULT hr = engine->SetPreferredVideoRenderer(GetParam());
    ASSERT_TRUE(hr == S_OK || hr == S_FALSE) << Hex(hr);

    hr = engine->StartPreview(0);
    ASSERT_EQ(hr, S_OK) << Hex(hr);
    EXPECT_EQ(engine.State(), FXR_STATE_PREVIEWING);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_DIRECT);
    // Indexed by renderer number, so the order must follow the FXR_RENDERER_ values. The mask
    // keeps the index within the four entries.
    static const wchar_t* names[] = {L"preview-vmr7.png", L"preview-vmr9.png", L"preview-vr.png", L"preview-evr.png"};
    ::testing::AssertionResult shown = WindowShowsPattern(engine.VideoWindow(), OutputPath(names[GetParam() & 3]));
    // A picture is demanded of the Video Renderer alone. For the others its absence is printed as
    // a note, and the state checks below still apply to them.
    if (GetParam() == FXR_RENDERER_VIDEO_RENDERER) {
        EXPECT_TRUE(shown);
    } else if (!shown) {
        // Wine 8's VMR7 and VMR9 connect and run but present nothing on an Xvfb display.
        std::cout << "[ NOTE     ] no picture from this renderer on this display: " << shown.message() << std::endl;
    }

    // A second start builds nothing; recordings need the seamless preview.
    EXPECT_EQ(engine->StartPreview(0), S_FALSE);
    EXPECT_EQ(engine->StartSeamlessRecord(0), E_UNEXPECTED);
    EXPECT_EQ(engine->StartTimeLapseRecord(0), E_UNEXPECTED);
    EXPECT_EQ(engine->StartRecord(0), E_UNEXPECTED);
    EXPECT_EQ(engine->StopSeamlessRecord(), E_UNEXPECTED);
    // S_OK shows that the refused calls above left the preview running; the second stop further
    // down finds nothing to end and returns S_FALSE.
    EXPECT_EQ(engine->StopPreview(), S_OK);
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    EXPECT_EQ(engine.SubState(), FXR_SUBSTATE_NONE);
    EXPECT_EQ(engine->StopPreview(), S_FALSE);
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// Supplies the last part of the test's name, as in WindowShowsTheCameraPattern/VMR9. GoogleTest
// accepts only unique names without spaces here, and the order must match that of the picture
// names above.
std::string RendererName(const ::testing::TestParamInfo<int>& info)
{
    static const char* names[] = {"VMR7", "VMR9", "VideoRenderer", "EVR"};
    return names[info.param & 3];
}

INSTANTIATE_TEST_SUITE_P(Renderers, GraphPreviewRenderer,
                         // EVR is left out: Wine 8's EVR presenter crashes the process when it
                         // starts on an Xvfb display.
                         ::testing::Values(FXR_RENDERER_VMR7, FXR_RENDERER_VMR9, FXR_RENDERER_VIDEO_RENDERER),
                         RendererName);

// Takes three snapshots from one running preview, reads each back from its file and compares it
// with the camera's pattern. The frame number found in the pattern proves that time has moved on
// between them.
TEST(GraphPreview, SnapshotsWhilePreviewingHoldThePattern)
{
    CTestCameraDevice camera(CameraSpec());
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    CComPtr<IWebCamEffectSettingProxy> effects;
    ASSERT_HRESULT_SUCCEEDED(engine->QueryInterface(IID_IWebCamEffectSettingProxy, reinterpret_cast<void**>(&effects)));
    ASSERT_EQ(engine->StartSeamlessPreview(0), S_OK);
    // Gives the stream time to deliver frames before the first snapshot asks for one.
    Pump(1500);
    DWORD previous = 0;
    for (int i = 0; i < 3; ++i) {
        std::wstring path = OutputPath(L"snapshot" + std::to_wstring(i) + L".bmp");
        HRESULT hr = effects->SaveSnapshot(path.c_str());
        ASSERT_HRESULT_SUCCEEDED(hr) << Hex(hr);
        Picture picture;
        ASSERT_TRUE(TestSupport::LoadPicture(path.c_str(), &picture)) << Narrow(path);
        EXPECT_EQ(picture.width, kPreviewWidth);
        EXPECT_EQ(picture.height, kPreviewHeight);
        DWORD frame = 0;
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(
            picture, TestSupport::PictureControls(), TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24), &frame);
        EXPECT_TRUE(r.match) << r.Describe();
        // The first snapshot has no predecessor to be compared with. Later ones must show a higher
        // frame number, so a repeated old frame fails.
        if (i > 0) {
            EXPECT_GT(frame, previous) << "the snapshots come from the running stream";
        }
        previous = frame;
        // At 30 fps about nine frames pass in this time, enough for the next snapshot to show a
        // different one.
        Pump(300);
    }
    EXPECT_EQ(engine->StopSeamlessPreview(), S_OK);
    // This facade holds a reference of its own to the engine, so it must go before the check for
    // the last release.
    effects.Release();
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

// Calls the methods in an order no working program would use. Each must return an error without a
// crash, and the engine must still be released completely at the end.
TEST(GraphPreview, MethodsBeforeInitAndWithoutGraphFailCleanly)
{
    CTestCameraDevice camera(CameraSpec());
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera, false);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    EXPECT_TRUE(FAILED(engine->StartPreview(0)));
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    EXPECT_TRUE(FAILED(engine->StartSeamlessPreview(1)));
    EXPECT_EQ(engine->StartRecord(0), E_FAIL);  // no Windows Media profile yet
    EXPECT_EQ(engine->RunGraph(), E_FAIL);
    // Placing the video needs a preview window, and no preview has been built.
    EXPECT_EQ(engine->ApplyVideoWindow(), E_UNEXPECTED);
    EXPECT_EQ(engine->SetProfile(NULL), E_INVALIDARG);
    EXPECT_EQ(engine->SetSilentWavPath(NULL), E_INVALIDARG);
    EXPECT_EQ(engine->SetSilentWavPath(L"C:\\no\\such\\silent.wav"), E_INVALIDARG);
    // 4 and -1 lie just outside the renderer numbers 0 to 3.
    EXPECT_EQ(engine->SetPreferredVideoRenderer(4), E_UNEXPECTED);
    EXPECT_EQ(engine->SetPreferredVideoRenderer(-1), E_UNEXPECTED);
    // An initialised engine answers the same call with S_OK and an end notice, even with no
    // conversion running; here there is nothing set up to report it.
    EXPECT_EQ(engine->StopConvert(), E_UNEXPECTED);
    EXPECT_TRUE(FAILED(engine->StartConvert(2, 2, 0, L"C:\\x.avi", NULL)));
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

TEST(GraphPreview, MissingSilentWaveFailsAudioPreviewAndLeavesTheEngineIdle)
{
    CTestCameraDevice camera(CameraSpec());
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    // With no microphone selected, an audio preview falls back on the silent wave file, which is
    // what this test needs to be missing.
    ASSERT_HRESULT_SUCCEEDED(engine->SelectAudioDevice(-1));
    // The default "Silent.wav" is not in the test folder.
    EXPECT_EQ(engine->StartPreview(FXR_PREVIEW_AUDIO), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // A start that fails halfway must undo what it has built. The plain preview that follows would
    // otherwise be refused or find leftovers.
    EXPECT_EQ(engine.State(), FXR_STATE_IDLE);
    // The engine is usable afterwards.
    EXPECT_EQ(engine->StartPreview(0), S_OK);
    EXPECT_EQ(engine->StopPreview(), S_OK);
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}

namespace
{

// Stores the first window it is given and stops the enumeration; p is the address of an HWND that
// the caller has set to NULL.
BOOL CALLBACK FirstChild(HWND child, LPARAM p)
{
    *reinterpret_cast<HWND*>(p) = child;
    return FALSE;
}

// The place of the video window inside its owner, in the owner's client coordinates.
RECT ChildRectInOwner(HWND owner)
{
    HWND child = NULL;
    EnumChildWindows(owner, FirstChild, reinterpret_cast<LPARAM>(&child));
    // Without a child window the result is an empty rectangle, so the size checks of the caller
    // fail instead of reading stale values.
    RECT rc = {0, 0, 0, 0};
    if (child != NULL) {
        GetWindowRect(child, &rc);
        // A RECT is laid out as two POINTs, hence the count of 2. With the owner's client area at
        // 100,50 on the screen, a child at 120,60 becomes 20,10.
        MapWindowPoints(NULL, owner, reinterpret_cast<POINT*>(&rc), 2);
    }
    return rc;
}

} // namespace

TEST(GraphPreview, ApplyVideoWindowMovesTheVideoAndKeepsWhatIsLeftOut)
{
    CTestCameraDevice camera(CameraSpec());
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine engine(camera);
    ASSERT_TRUE(engine.Ok()) << engine.Failure();
    ASSERT_EQ(engine->StartPreview(0), S_OK);
    Pump(300);
    // Before any position is set, the video starts at the left edge in its full size. The later
    // checks are compared with this.
    RECT rc = ChildRectInOwner(engine.VideoWindow());
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right - rc.left, kPreviewWidth);
    EXPECT_EQ(rc.bottom - rc.top, kPreviewHeight);

    // Width and height -1: only the position changes.
    ASSERT_HRESULT_SUCCEEDED(engine->SetVideoPosition(20, 10, -1, -1));
    EXPECT_HRESULT_SUCCEEDED(engine->ApplyVideoWindow());
    rc = ChildRectInOwner(engine.VideoWindow());
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right - rc.left, kPreviewWidth);
    EXPECT_EQ(rc.bottom - rc.top, kPreviewHeight);

    // Now a size is given as well, so the video must shrink to 160x120 and return to the corner.
    // This shows that -1 above meant "keep" and did not freeze the size.
    ASSERT_HRESULT_SUCCEEDED(engine->SetVideoPosition(0, 0, 160, 120));
    EXPECT_HRESULT_SUCCEEDED(engine->ApplyVideoWindow());
    rc = ChildRectInOwner(engine.VideoWindow());
    EXPECT_EQ(rc.left, 0);
    EXPECT_EQ(rc.right - rc.left, 160);
    EXPECT_EQ(rc.bottom - rc.top, 120);

    EXPECT_EQ(engine->StopPreview(), S_OK);
    // The position has nothing to act on once the preview is gone, even though one was set before.
    EXPECT_EQ(engine->ApplyVideoWindow(), E_UNEXPECTED);
    EXPECT_TRUE(TestSupport::ReleaseLast(engine.Close(), "the engine"));
}
