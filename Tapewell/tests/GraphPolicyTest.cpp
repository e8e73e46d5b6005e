// Policy switches of the dump filter in a running graph: bad paths and profiles, the
// first-data notice, repeated and failed switches.
#include <gtest/gtest.h>

#include "Tapewell/tests/Support/AviReader.h"
#include "Tapewell/tests/Support/Recording.h"

using namespace TapewellTest;

namespace
{

// Builds a graph and sets it running in the constructor, and closes it in the destructor, so a
// test that leaves early through an ASSERT still closes its graph.
struct RunningRig
{
    CRecordingRig rig;
    RunningRig(bool audio = true)
    {
        RigOptions o;
        o.testCamera = false;
        o.audio = audio;
        // EXPECT is used because an ASSERT contains a return statement that gtest does not support
        // in constructors.
        EXPECT_HRESULT_SUCCEEDED(rig.Build(o)) << Narrow(rig.Failure());
        EXPECT_HRESULT_SUCCEEDED(rig.Run());
        // Gives samples time to reach the filter, so the policy switches of the tests happen in a
        // streaming graph.
        Sleep(200);
    }
    ~RunningRig() { EXPECT_EQ("", rig.Close()); }
    ITapewell* T() { return rig.Tapewell(); }
    DWORD State()
    {
        // A starting value of 99 comes back if the call fails, and then no comparison with a real
        // state can succeed.
        DWORD s = 99;
        T()->GetDumpState(&s);
        return s;
    }
    DWORD Policy()
    {
        DWORD p = 99;
        T()->GetDeliveryPolicy(&p);
        return p;
    }
};

// Counts WM_WDC_DATA_SENT on a message-only window of the test thread.
struct NoticeWindow
{
    HWND hwnd = NULL;
    // The window procedure has no object to work with, so the count is static and shared by all
    // instances; the constructor sets it back to 0.
    static LONG s_count;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_WDC_DATA_SENT)
            s_count++;
        return DefWindowProcW(h, m, w, l);
    }
    NoticeWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"TapewellNoticeTest";
        // The class stays registered after the window is gone. A second NoticeWindow then fails to
        // register it again, and CreateWindowW finds the class already there.
        RegisterClassW(&wc);
        hwnd = CreateWindowW(L"TapewellNoticeTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
        s_count = 0;
    }
    ~NoticeWindow() { DestroyWindow(hwnd); }
    // Waits while handling messages. The window belongs to the test thread, so a plain Sleep would
    // leave a posted notice in the queue and uncounted.
    void Pump(DWORD ms)
    {
        const DWORD end = GetTickCount() + ms;
        // The signed difference survives the wrap of the tick counter: with end at 0x10 and the
        // clock at 0xFFFFFFF0 it is 32 ms, not a huge or negative span.
        while ((LONG)(end - GetTickCount()) > 0) {
            MSG msg;
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(10);
        }
    }
};
LONG NoticeWindow::s_count = 0;

} // namespace

TEST(GraphPolicy, PathThatCannotBeWrittenGivesTheSystemError)
{
    RunningRig r;
    RecordProfile p = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, L"Z:\\no\\such\\folder\\x.avi");
    r.T()->SetProfile(&p);
    // The path is tried at the switch, not when the profile is set, so the system's error is
    // expected from this call.
    const HRESULT hr = r.T()->SetDeliveryPolicy(TPWD_SEND);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), hr);
    EXPECT_EQ((DWORD)TPWD_IDLE, r.State());
    // A failed switch must not be remembered as the current policy, or the next request to send
    // would look like a repeat.
    EXPECT_EQ((DWORD)TPWD_BLOCK, r.Policy());
    // The outer graph runs on; a good path then records.
    Sleep(300);
    const std::wstring good = OutputPath(L"GraphPolicyAfterBadPath.avi");
    p = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, good);
    r.T()->SetProfile(&p);
    ASSERT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_SEND));
    Sleep(700);
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_BLOCK));
    AviFile avi;
    std::string error;
    // The file is read while the outer graph still runs, so the switch to block must have finished
    // and closed it before returning.
    EXPECT_TRUE(ReadAvi(good, &avi, &error)) << error;
    DeleteFileW(good.c_str());
}

TEST(GraphPolicy, AbsurdProfilesAreRefusedWhileSamplesArrive)
{
    RunningRig r;
    const std::wstring path = OutputPath(L"GraphPolicyAbsurd.wmv");
    // The edits are lambdas without captures, which convert to plain function pointers. The flag
    // video marks the cases that time-lapse must refuse too.
    struct Case { const char* what; void (*edit)(RecordProfile&); bool video; };
    const Case cases[] = {
        {"zero frame rate", [](RecordProfile& p) { p.dwVFrameRate = 0; }, true},
        {"absurd frame rate", [](RecordProfile& p) { p.dwVFrameRate = 0x7FFFFFFF; }, true},
        {"zero size", [](RecordProfile& p) { p.nOutputWidth = 0; }, true},
        {"absurd size", [](RecordProfile& p) { p.nOutputHeight = 1 << 30; }, true},
        {"zero bit rate", [](RecordProfile& p) { p.dwVBitrate = 0; }, true},
        {"absurd audio bit rate", [](RecordProfile& p) { p.dwABitrate = 0xFFFFFFFF; }, false},
        {"zero sample rate", [](RecordProfile& p) { p.dwASampleRate = 0; }, false},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh valid profile, so the edited field is the one reason for
        // a refusal.
        RecordProfile p = MakeProfile(RP_VIDEO_WMV, RP_AUDIO_WMA, path);
        c.edit(p);
        r.T()->SetProfile(&p);
        EXPECT_EQ(E_INVALIDARG, r.T()->SetDeliveryPolicy(TPWD_SEND)) << c.what;
        EXPECT_EQ((DWORD)TPWD_IDLE, r.State()) << c.what;
        // Time-lapse records no audio: only the video values matter to it.
        if (c.video) {
            EXPECT_EQ(E_INVALIDARG, r.T()->SetDeliveryPolicy(TPWD_INTERVAL_SEND)) << c.what;
        }
        EXPECT_EQ((DWORD)TPWD_IDLE, r.State()) << c.what;
    }
    // An MPEG profile without a frame rate, an unknown video type.
    RecordProfile m = MakeProfile(RP_VIDEO_MPEG2, RP_AUDIO_LPCM, path);
    // MPEG profiles have their own frame rate field, a float, apart from the dwVFrameRate edited
    // in the table.
    m.fVFrameRate = 0;
    r.T()->SetProfile(&m);
    EXPECT_EQ(E_INVALIDARG, r.T()->SetDeliveryPolicy(TPWD_SEND));
    RecordProfile u = MakeProfile(11, RP_AUDIO_AVI_PCM, path);
    r.T()->SetProfile(&u);
    // An unknown type ends in E_FAIL, unlike the bad values above, which give E_INVALIDARG.
    EXPECT_EQ(E_FAIL, r.T()->SetDeliveryPolicy(TPWD_SEND));
    EXPECT_EQ((DWORD)TPWD_IDLE, r.State());
    DeleteFileW(path.c_str());
}

TEST(GraphPolicy, SameSwitchTwiceChangesNothingAndDataNoticeComesOncePerStart)
{
    // Declared before the rig and so destroyed after it: the window outlives the graph that sends
    // notices to it.
    NoticeWindow w;
    RunningRig r;
    const std::wstring path = OutputPath(L"GraphPolicyNotice.avi");
    RecordProfile p = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, path);
    r.T()->SetProfile(&p);
    r.T()->SetNotifyWindow(w.hwnd);
    ASSERT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_SEND));
    // The repeat succeeds but must not start the recording anew; a restart would bring a second
    // notice below.
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_SEND));
    EXPECT_EQ((DWORD)TPWD_RUNNING, r.State());
    w.Pump(1200);
    EXPECT_EQ(1, NoticeWindow::s_count);
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_BLOCK));
    EXPECT_EQ((DWORD)TPWD_IDLE, r.State());
    // The inner graph keeps only an ASF writer (there is none here).
    IGraphBuilder* inner = r.rig.Filter()->InnerGraph();
    ASSERT_TRUE(inner != NULL);
    CComPtr<IEnumFilters> e;
    inner->EnumFilters(&e);
    CComPtr<IBaseFilter> f;
    // Next gives S_FALSE when there is no filter left to hand out, so anything but S_OK means an
    // empty graph.
    EXPECT_NE(S_OK, e->Next(1, &f, NULL));
    w.Pump(300);
    EXPECT_EQ(1, NoticeWindow::s_count);

    // Time-lapse: the notice follows the first video frame.
    r.T()->SetInterval(2000000);
    ASSERT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_INTERVAL_SEND));
    w.Pump(1000);
    EXPECT_EQ(2, NoticeWindow::s_count);
    // Pin 1 takes the audio. Zero also requires the counts to start again with each recording,
    // since the first one ran with audio.
    EXPECT_EQ(0, r.rig.Filter()->AcceptedCount(1));
    // A direct switch from one sending policy to the other starts afresh.
    ASSERT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_SEND));
    w.Pump(1000);
    EXPECT_EQ(3, NoticeWindow::s_count);
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_BLOCK));
    DeleteFileW(path.c_str());
}

TEST(GraphPolicy, OuterStopPauseRunFollowTheInnerGraph)
{
    RunningRig r;
    const std::wstring path = OutputPath(L"GraphPolicyStates.avi");
    RecordProfile p = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, path);
    r.T()->SetProfile(&p);
    ASSERT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_SEND));
    Sleep(400);
    ASSERT_HRESULT_SUCCEEDED(r.rig.Pause());
    EXPECT_EQ((DWORD)TPWD_PAUSED, r.State());
    ASSERT_HRESULT_SUCCEEDED(r.rig.Run());
    EXPECT_EQ((DWORD)TPWD_RUNNING, r.State());
    Sleep(400);
    ASSERT_HRESULT_SUCCEEDED(r.rig.Stop());
    // Stopped, not idle: the recording chain still exists until the policy goes back to block.
    EXPECT_EQ((DWORD)TPWD_STOPPED, r.State());
    // Switching to block while stopped still removes the chain; a new start works.
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_BLOCK));
    EXPECT_EQ((DWORD)TPWD_IDLE, r.State());
    AviFile avi;
    std::string error;
    EXPECT_TRUE(ReadAvi(path, &avi, &error)) << error;
    ASSERT_HRESULT_SUCCEEDED(r.rig.Run());
    // No profile is set again, so the filter must have kept it; this recording goes to the same
    // path as the first.
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_SEND));
    Sleep(300);
    EXPECT_EQ(S_OK, r.T()->SetDeliveryPolicy(TPWD_BLOCK));
    DeleteFileW(path.c_str());
}
