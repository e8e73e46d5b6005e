// The IM mode against the real virtual camera: a messenger stand-in runs the filter on a test
// camera in its own process; this process holds the mode, whose frame is a window that records
// what the camera sends and posts to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/tests/ChannelPicture.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/tests/StandAloneAppGuard.h"
#include "Program/Common/PathAux.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/Picture.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/Shared/ChannelProtocol.h"

using namespace ChannelTest;
using TestSupport::Picture;

namespace
{
const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";
const DWORD kReplyMs = 5000;
// A device list or a change of camera: an enumeration of the cameras in the camera's process.
const DWORD kEnumerationMs = 30000;

// The effect fixtures of the virtual camera's tests.
std::wstring EffectFixture(const wchar_t* name)
{
    std::string file = __FILE__;
    std::string root = file.substr(0, file.rfind("/Program/"));
    std::wstring w = L"Z:";
    for (char c : root)
        w += c == '/' ? L'\\' : (wchar_t)c;
    return w + L"\\Veilcast\\tests\\fixtures\\Effects\\" + name;
}

// The main program of one test: the recording frame window as the main frame, the messenger on
// the RGB camera with a second camera beside it, the IM mode.
struct CIMSession
{
    CIMSession()
    {
        owner.Attach(frame.Handle());
        mode.reset(new CIM_Mode(&owner, NULL));
    }
    ~CIMSession()
    {
        mode.reset();
        owner.Detach();
    }
    // Initialises the mode and waits for the camera's answer to its first request, the device
    // list: the camera's first enumeration in a freshly started wineserver builds Wine's device
    // cache and can take many seconds.
    bool Start()
    {
        return !messenger.Rendezvous().empty() && mode->Initialize(messenger.Rendezvous().c_str(), &owner) &&
               frame.PumpUntil([&] { return frame.Count(WM_IM_MODE_DEVICE_LIST) > 0; }, kEnumerationMs);
    }
    int IndexOf(const std::wstring& name) const
    {
        std::vector<CString> names = mode->GetVideoEffect()->GetClient()->GetDeviceNames();
        for (size_t i = 0; i < names.size(); ++i)
            if (name == names[i].GetString())
                return (int)i;
        return -1;
    }
    // The next output frame as a picture (empty when none came).
    Picture NextFrame()
    {
        for (int i = 0; i < 20; ++i)
        {
            frame.Pump(100);
            frame.Clear();
            mode->ReadOutputFrame();
            if (const FrameMessage* m = frame.Last(WM_OUTPUT_FRAME))
                return PictureOf(*m);
        }
        return Picture();
    }
    // Whether a frame within tries satisfies test.
    template <class F>
    bool SomeFrame(F test, int tries = 20)
    {
        for (int i = 0; i < tries; ++i)
        {
            Picture p = NextFrame();
            if (!p.Empty() && test(p))
                return true;
        }
        return false;
    }
    void ShowOutputFrames()
    {
        mode->SetOutputFrameFormat(320, 240);
        mode->EnableFreeHand(TRUE);
    }

    CStandAloneAppGuard registration;
    CNoMainProgramGuard noProgram;
    TestSupport::CTestCameraDevice extra{TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24})};
    CFrameWindow frame;
    CMessengerProcess messenger{kRgbCamera};
    CMainFrame owner;
    std::unique_ptr<CIM_Mode> mode;
};

// The mode without channels, on a recording window as its frame.
struct CAloneMode
{
    CAloneMode()
    {
        owner.Attach(frame.Handle());
        mode.reset(new CIM_Mode(&owner, NULL));
    }
    ~CAloneMode()
    {
        mode.reset();
        owner.Detach();
    }
    CFrameWindow frame;
    CMainFrame owner;
    std::unique_ptr<CIM_Mode> mode;
};

bool Reddish(const TestPattern::Rgb& c)
{
    return c.r > 200 && c.g < 60 && c.b < 60;
}

bool MatchesPattern(const Picture& p, const TestPattern::PictureControls& controls = TestPattern::PictureControls())
{
    return TestSupport::CheckPatternFrame(p, controls, TestSupport::ToleranceFor(TestPattern::PixelFormat::RGB24))
        .match;
}
} // namespace

TEST(IMModeColour, AColorRefBecomesOpaqueArgb)
{
    struct Case
    {
        COLORREF in;
        DWORD out;
    } cases[] = {{0x00336699, 0xFF996633}, {0, 0xFF000000}, {0x00FFFFFF, 0xFFFFFFFF}, {0x000000FF, 0xFFFF0000},
                 {0x7F00FF00, 0xFF00FF00}};
    for (const Case& c : cases)
    {
        DWORD out = 0;
        ColorRefToArgb(&out, c.in);
        EXPECT_EQ(out, c.out) << std::hex << c.in;
    }
}

// Without channels: a fresh mode knows no device, sends nothing and refuses strokes while
// drawing is off or the tool has no such stroke.
TEST(IMModeAlone, StrokesNeedDrawingOnAndATool)
{
    CAloneMode a;
    CIM_Mode& mode = *a.mode;
    EXPECT_EQ(mode.m_dwPenColor, 0xFF000000u);
    EXPECT_FALSE(mode.m_bDrawingOn);
    EXPECT_EQ(mode.GetSelectedDeviceIndex(), -1);
    mode.SelectCaptureDevice();
    for (int tool : {0, 1, 2})
    {
        mode.m_nDrawingTool = tool;
        EXPECT_EQ(mode.OnDrawDown(0.5f, 0.5f), E_FAIL) << tool;
        EXPECT_EQ(mode.OnDrawMove(0.5f, 0.5f), E_FAIL) << tool;
        EXPECT_EQ(mode.OnDrawUp(0.5f, 0.5f), E_FAIL) << tool;
    }
    mode.m_bDrawingOn = TRUE;
    struct Case
    {
        int tool;
        HRESULT down, move, up;
    } cases[] = {{0, S_OK, S_OK, S_OK}, {1, S_OK, E_FAIL, E_FAIL}, {2, S_OK, S_OK, S_OK}, {3, E_FAIL, E_FAIL, E_FAIL}};
    for (const Case& c : cases)
    {
        mode.m_nDrawingTool = c.tool;
        EXPECT_EQ(mode.OnDrawDown(0.5f, 0.5f), c.down) << c.tool;
        EXPECT_EQ(mode.OnDrawMove(0.5f, 0.5f), c.move) << c.tool;
        EXPECT_EQ(mode.OnDrawUp(0.5f, 0.5f), c.up) << c.tool;
    }
    COLORREF colour = 0x00336699;
    mode.SetPenColor(&colour);
    EXPECT_EQ(mode.m_dwPenColor, 0xFF996633u);
    // A rendezvous file that is missing or short ends IM mode before it starts.
    EXPECT_FALSE(mode.Initialize(L"C:\\no\\such\\WCS.tmp", &a.owner));
    CRendezvousFileGuard shortFile(std::vector<BYTE>(100, 0));
    EXPECT_FALSE(mode.Initialize(shortFile.Path().c_str(), &a.owner));
}

// Timer 10 runs while drawing is enabled: once however often it is enabled, and the mode's end
// takes it with it.
TEST(IMModeAlone, TheDrawingTimerRunsWhileDrawingIsEnabled)
{
    CAloneMode a;
    a.mode->EnableFreeHand(TRUE);
    const UINT_PTR timer = a.mode->m_nFreeHandTimer;
    EXPECT_EQ(timer, (UINT_PTR)TIMER_ID_IM_FREEHAND);
    a.mode->EnableFreeHand(TRUE);
    EXPECT_EQ(a.mode->m_nFreeHandTimer, timer);
    ASSERT_TRUE(a.frame.PumpUntil([&] { return a.frame.Last(WM_TIMER, TIMER_ID_IM_FREEHAND) != NULL; }, 2000));
    a.mode->EnableFreeHand(FALSE);
    EXPECT_EQ(a.mode->m_nFreeHandTimer, 0u);
    EXPECT_FALSE(::KillTimer(a.frame.Handle(), TIMER_ID_IM_FREEHAND)) << "the timer is gone";
    a.mode->EnableFreeHand(TRUE);
    a.mode.reset();
    EXPECT_FALSE(::KillTimer(a.frame.Handle(), TIMER_ID_IM_FREEHAND)) << "the timer went with the mode";
}

// Two snapshots within a second: the newest time-out is the mode's, and its tick clears it.
TEST(IMModeAlone, TheSnapshotTimeOutIsTheModeTimer)
{
    CAloneMode a;
    std::wstring path = TempFileName(L"Snapshot", L".jpg");
    EXPECT_EQ(a.mode->Snapshot(path.c_str()), 0);
    EXPECT_EQ(a.mode->m_nModeTimer, (UINT_PTR)TIMER_ID_SNAPSHOT_TIMEOUT);
    EXPECT_EQ(a.mode->Snapshot(path.c_str()), 0);
    EXPECT_EQ(a.mode->m_nModeTimer, (UINT_PTR)TIMER_ID_SNAPSHOT_TIMEOUT);
    ASSERT_TRUE(a.frame.PumpUntil([&] { return a.frame.Last(WM_TIMER, TIMER_ID_SNAPSHOT_TIMEOUT) != NULL; }, 3000));
    a.mode->OnTimer(TIMER_ID_SNAPSHOT_TIMEOUT);
    EXPECT_EQ(a.mode->m_nModeTimer, 0u);
    EXPECT_FALSE(::KillTimer(a.frame.Handle(), TIMER_ID_SNAPSHOT_TIMEOUT));
    // Ticks of other timers change nothing.
    a.mode->OnTimer(77);
    EXPECT_EQ(a.mode->m_nModeTimer, 0u);
}

// A program folder without "snapshot.wav": no sound and no timer, the snapshot goes on.
TEST(IMModeAlone, WithoutTheShutterSoundNothingPlays)
{
    CAloneMode a;
    ASSERT_EQ(::GetFileAttributesW(GetExeFolder() + L"snapshot.wav"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(a.mode->PlaySnapshotSound());
    EXPECT_FALSE(::KillTimer(a.frame.Handle(), TIMER_ID_SNAPSHOT_SOUND));
}

// A fresh IM mode: the camera's device list comes, the selection is the messenger's camera, and
// the camera learns the main window's class; choosing the other camera moves the selection.
TEST(IMModeWithVeilcast, DevicesAndTheMainWindowsClass)
{
    CIMSession s;
    ASSERT_HRESULT_SUCCEEDED(s.extra.Result());
    ASSERT_TRUE(s.Start());
    const int rgb = s.IndexOf(kRgbCamera), extra = s.IndexOf(s.extra.FriendlyName());
    ASSERT_GE(rgb, 0);
    ASSERT_GE(extra, 0);
    EXPECT_EQ(s.mode->GetSelectedDeviceIndex(), rgb);
    ASSERT_TRUE(s.frame.PumpUntil(
        [&] {
            std::vector<std::wstring> classes = CStandAloneAppGuard::Classes();
            return classes.size() == 1 && classes[0] == L"VIDEOEFFECT";
        },
        kReplyMs))
        << "the main window's class reaches the camera's record";
    // The index alone changes nothing in the camera; selecting sends it.
    s.mode->SyncCaptureDeviceIndex(extra);
    EXPECT_EQ(s.mode->GetSelectedDeviceIndex(), extra);
    s.frame.Clear();
    s.mode->SelectCaptureDevice();
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_IM_MODE_DEVICE_ARRIVAL) > 0; }, kEnumerationMs))
        << ::testing::PrintToString(s.frame.Order());
    EXPECT_EQ(s.mode->GetSelectedDeviceIndex(), extra);
    // A device change asks the camera for its list again.
    s.frame.Clear();
    s.mode->HandleDeviceChange();
    ASSERT_TRUE(s.frame.PumpUntil([&] { return s.frame.Count(WM_IM_MODE_DEVICE_LIST) > 0; }, kEnumerationMs));
    s.mode->Stop();
    s.mode.reset();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// The snapshot is written by the camera and holds its picture; the thumbnail images come at the
// size the mode asks for.
TEST(IMModeWithVeilcast, SnapshotsAndThumbnailImages)
{
    CIMSession s;
    ASSERT_TRUE(s.Start());
    std::wstring shot = TempFileName(L"Snapshot", L".jpg");
    EXPECT_EQ(s.mode->Snapshot(shot.c_str()), 0);
    const bool reported = s.frame.PumpUntil([&] { return s.frame.Count(WM_SNAPSHOT_FINISHED) > 0; }, 10000);
    EXPECT_NE(::GetFileAttributesW(shot.c_str()), INVALID_FILE_ATTRIBUTES) << "the camera wrote the file";
    ASSERT_TRUE(reported);
    Picture saved;
    EXPECT_TRUE(TestSupport::LoadPicture(shot.c_str(), &saved));
    // The camera's own JPEG encoder: a few levels more than the camera's MJPG next to the pattern's edges.
    TestSupport::CompareOptions jpeg = TestSupport::ToleranceFor(TestPattern::PixelFormat::MJPG);
    jpeg.tolerance = 48;
    jpeg.maxMeanError = 6;
    TestSupport::CompareResult r = TestSupport::CheckPatternFrame(saved, TestPattern::PictureControls(), jpeg);
    EXPECT_TRUE(r.match) << r.Describe();
    ::DeleteFileW(shot.c_str());

    s.mode->SetSnapshotFormat(62, 46);
    ASSERT_TRUE(s.frame.PumpUntil(
        [&] {
            s.frame.Clear();
            s.mode->ReadSnapshotImage();
            const FrameMessage* m = s.frame.Last(WM_SNAPSHOT_IMAGE);
            return m && m->format[0] == 62u && m->format[1] == 46u;
        },
        kReplyMs));
    s.mode.reset();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// An effect applied through the mode reaches the messenger's picture; clearing its kind, and
// clearing every kind, give the camera's picture back.
TEST(IMModeWithVeilcast, EffectsAppliedAndCleared)
{
    CIMSession s;
    ASSERT_TRUE(s.Start());
    s.ShowOutputFrames();
    ASSERT_TRUE(s.SomeFrame([](const Picture& p) { return MatchesPattern(p); }));
    auto effectOn = [](const Picture& p) { return Reddish(p.At(p.width / 2, p.height / 2)); };
    CString redHat(EffectFixture(L"RedHat").c_str());
    s.mode->ApplyEffect(&redHat, 0, 3);
    EXPECT_TRUE(s.SomeFrame(effectOn)) << "the effect on the picture";
    s.mode->ClearAllEffects(3);
    EXPECT_TRUE(s.SomeFrame([](const Picture& p) { return MatchesPattern(p); })) << "kind 3 removed";
    // Clearing every kind removes the kinds 0 and 1 that the effect lists apply.
    s.mode->ApplyEffect(&redHat, 0, 0);
    ASSERT_TRUE(s.SomeFrame(effectOn));
    s.mode->ClearAllEffects(-1);
    EXPECT_TRUE(s.SomeFrame([](const Picture& p) { return MatchesPattern(p); })) << "every kind removed";
    s.mode.reset();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// A pen stroke drawn through the mode's stroke operations reaches the picture; clearing the
// drawing takes it off again.
TEST(IMModeWithVeilcast, DrawingThroughTheStrokes)
{
    CIMSession s;
    ASSERT_TRUE(s.Start());
    s.ShowOutputFrames();
    const COLORREF red = RGB(255, 0, 0);
    s.mode->SetPenColor(&red);
    s.mode->SetPenWidth(12.0f);
    s.mode->m_nDrawingTool = CIM_Mode::TOOL_PEN;
    s.mode->m_bDrawingOn = TRUE;
    ASSERT_EQ(s.mode->OnDrawDown(0.1f, 0.5f), S_OK);
    for (int i = 1; i <= 40; ++i)
        ASSERT_EQ(s.mode->OnDrawMove(0.1f + 0.02f * i, 0.5f), S_OK);
    ASSERT_EQ(s.mode->OnDrawUp(0.9f, 0.5f), S_OK);
    auto stroke = [](const Picture& p) {
        return Reddish(p.At(p.width / 4, p.height / 2)) && Reddish(p.At(p.width * 3 / 4, p.height / 2));
    };
    EXPECT_TRUE(s.SomeFrame(stroke)) << "the stroke on the picture";
    s.mode->ClearDrawing();
    EXPECT_TRUE(s.SomeFrame([&](const Picture& p) { return !stroke(p); })) << "the drawing cleared";
    // Drawing disabled: the output frames stop and timer 10 goes.
    s.mode->EnableFreeHand(FALSE);
    EXPECT_EQ(s.mode->m_nFreeHandTimer, 0u);
    s.mode.reset();
    EXPECT_EQ(s.messenger.Quit(), 0);
}

// The messenger killed while the mode steers it: requests still queue, a stroke move gives up
// after its bounded wait, and the mode goes within the channels' bounded close.
TEST(IMModeWithVeilcast, TheMessengerDiesWhileTheModeSteersIt)
{
    CIMSession s;
    ASSERT_TRUE(s.Start());
    s.messenger.Kill();
    s.mode->ClearAllEffects(-1);
    s.mode->EnableFreeHand(TRUE);
    s.mode->m_bDrawingOn = TRUE;
    DWORD start = ::GetTickCount();
    EXPECT_EQ(s.mode->OnDrawMove(0.5f, 0.5f), S_OK);
    EXPECT_LT(::GetTickCount() - start, 3000u);
    start = ::GetTickCount();
    s.mode->Stop();
    s.mode.reset();
    EXPECT_LT(::GetTickCount() - start, 4000u);
}
