// The real main frame in the test process, over the shipped skin and the
// shipped resource DLL, with a settings sheet, an engine wrapper and a
// standalone mode that record what reaches them: the frame's messages,
// timers, system events, WM_COPYDATA and exit command, by table.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "Program/Common/SkinFolder.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/CopyDataRecords.h"
#include "Program/Core/FacettaApp.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Common/Preference.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Core/tests/MessageBoxWatcher.h"
#include "Program/Core/tests/ProgramFrame.h"
#include "Program/Library/FileItem.h"
#include "Program/Component/ListViewOps.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Component/CountDown.h"
#include <functional>
#include "Program/Common/PathAux.h"
#include "Program/tests/RegistrySandbox.h"
#include "Reelcore/Include/IReelcore.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{
// Each answer the frame asks for comes from a plain field, so a case sets the resolution, burst
// count or bound first and then sends its message. DoModal opens no window: it counts the run and
// returns modalResult at once.
class CRecordingSheet : public CSettingSheetDlg
{
public:
    // The wrapper pointer is dropped and just the two flags are kept, in call order. SetUp empties
    // the list after the frame has started, so a case counts from zero.
    void SetStandaloneMode(CFxRecWrapper*, BOOL a, BOOL b) override { standaloneCalls.push_back({a, b}); }
    BOOL HasCaptureDevice() const override { return TRUE; }
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    CString GetCaptureDeviceName() const override { return L"Test Camera"; }
    void GetResolution(SIZE* size) const override { *size = resolution; }
    BOOL IsStillPinResolution() const override { return stillPin; }
    BOOL IsBeyondRecordingBound() const override { return beyondBound; }
    int GetBurstCount() const override { return burstCount; }
    INT_PTR DoModal() override
    {
        ++modalRuns;
        // Sampled while the frame is still inside its DoModal call, so it tells whether the busy
        // flag was raised before the sheet opened. Without a parent it is FALSE. The cast is
        // unchecked, so a case that sets m_pParent has to give it a CMainFrame.
        busyWhileOpen = m_pParent && static_cast<CMainFrame*>(m_pParent)->m_bBusy;
        return modalResult;
    }
    std::vector<std::pair<BOOL, BOOL>> standaloneCalls;
    SIZE resolution = {320, 240};
    BOOL stillPin = FALSE;
    BOOL beyondBound = FALSE;
    int burstCount = 1;
    INT_PTR modalResult = IDCANCEL;
    int modalRuns = 0;
    BOOL busyWhileOpen = FALSE;
};

// An engine wrapper that claims an engine and works no device. The selection calls fail until a
// case sets selectResult to S_OK, so a case about a camera that comes back must set it before the
// resume message.
class CRecordingWrapper : public CFxRecWrapper
{
public:
    BOOL HasEngine() const override { return TRUE; }
    HRESULT GetCurrentState(int* s) const override
    {
        *s = state;
        return S_OK;
    }
    HRESULT Reinitialize(BOOL) override
    {
        ++reinitialised;
        return S_OK;
    }
    HRESULT SelectDeviceByName(LPCWSTR name) override
    {
        // The name is kept even when the selection is about to fail, so a case can tell a refused
        // selection from one that was not tried.
        selectedByName = name;
        return selectResult;
    }
    HRESULT SelectDevice(int) override { return selectResult; }
    // Handed out by GetCurrentState. The power cases use 1 for a running preview and put it back
    // to 0 before the resume.
    int state = 0;
    int reinitialised = 0;
    HRESULT selectResult = E_FAIL;
    CString selectedByName;
};

// The device change, preview and timer calls end here and do not reach CStandalone_Mode, so no
// camera is needed. The rest is the base class at work, the recording handlers among it, which the
// hot key and effect cases use.
class CRecordingMode : public CStandalone_Mode
{
public:
    CRecordingMode(CMainFrame* f, CTessary* layout) : CStandalone_Mode(f, NULL, layout, NULL, NULL, 4) {}
    void OnDeviceChange(LPCWSTR path) override
    {
        // A null path is stored as an empty string, since a std::wstring cannot be built from
        // null. The push comes before the size test below: the first call sees size 1 and sends
        // the nested notice, the next sees 2 and sends none, which ends the recursion.
        deviceChanges.push_back(path ? path : L"");
        // The engine reports a second change while the first is handled.
        if (deviceChanges.size() == 1 && reportAgain)
            ::SendMessageW(m_pFrame->GetSafeHwnd(), WM_FXR_DEVICE_CHANGE, (WPARAM)L"\\\\?\\usb#second", 0x8000);
    }
    HRESULT StartPreview() override
    {
        ++previewsStarted;
        return S_OK;
    }
    HRESULT StopPreview() override
    {
        ++previewsStopped;
        return S_OK;
    }
    // The tick is noted and goes no further, so an id such as 77 that belongs to no real timer can
    // be used.
    void OnTimer(UINT_PTR id) override { ticks.push_back(id); }
    std::vector<std::wstring> deviceChanges;
    // Set before the first notice is sent. It makes OnDeviceChange send a second notice from
    // inside the first, the one way here to reach the frame while it is still handling one.
    bool reportAgain = false;
    int previewsStarted = 0;
    int previewsStopped = 0;
    std::vector<UINT_PTR> ticks;
};

// Runs the thread's messages until the condition holds or the time is up.
template <class F>
bool PumpUntil(F done, DWORD ms = 10000)
{
    DWORD start = ::GetTickCount();
    // The condition is tested before the clock, so one that already holds returns true without
    // running a message. A condition that is always false turns the call into a plain wait of ms
    // milliseconds that keeps the messages going.
    while (!done())
    {
        // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and
        // a count of 0x10 give 0x20, that is 32 ms.
        if (::GetTickCount() - start > ms)
            return false;
        MSG m;
        while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
            // The quit message is already off the queue here and is dropped, so the wait goes on
            // to its condition or its time limit. A case that wants to see WM_QUIT has to peek for
            // it itself and must not pump through this function first.
            if (m.message == WM_QUIT)
                continue;
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        ::Sleep(5);
    }
    return true;
}

// Builds a notice with both texts ended properly. wcsncpy writes no terminator when it cuts a text
// at 259 characters, so the end then comes from the zeroed record. Cases that need an unterminated
// text overwrite the array afterwards.
WcsNotifyRecord Notice(const std::wstring& path, const std::wstring& instance)
{
    WcsNotifyRecord r = {};
    wcsncpy(r.rendezvousPath, path.c_str(), 259);
    wcsncpy(r.instanceName, instance.c_str(), 259);
    return r;
}

// The sender handle in wParam is 0, so the frame is told of no sending window; the extractor case
// rests on that. The frame lives in the same thread, so its window procedure is called directly
// and gets pointer and size just as given, even a null pointer with a size above 0. The data need
// only live for the call.
LRESULT SendCopyData(HWND to, DWORD code, const void* data, DWORD size)
{
    COPYDATASTRUCT cds = {code, size, const_cast<void*>(data)};
    return ::SendMessageW(to, WM_COPYDATA, 0, (LPARAM)&cds);
}

// Looks without taking: the message stays queued, so a later PumpUntil still carries the mode
// change out. A true answer means that a request was accepted but has not run yet.
bool QueuedChangeMode(HWND frame)
{
    MSG m;
    return ::PeekMessageW(&m, frame, WM_CHANGE_MODE, WM_CHANGE_MODE, PM_NOREMOVE) != FALSE;
}

// Gives each case a started, visible frame in the small standalone layout whose sheet, wrapper and
// mode are the recorders above. Cases set the recorders' fields, send a message to Frame() and
// read back the counts and the frame's own members.
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 320 x 240 layout (the large one is the default), in the sandboxed values.
        SetPrefFlag(FALSE, L"LargeSkinAlways");
        // The remembered name is reached without a frame, so it outlives the frame of the case
        // before. A name left in it would count as the holder of the IM mode, hence the clearing
        // here and again in TearDown.
        CMainFrame::RememberedInstanceName().Empty();
        ASSERT_TRUE(m_resources.Module()) << "the shipped resource DLL";
        m_frame = CreateProgramFrame(m_app.GetLayoutMgr(), &m_sheet, &m_wrapper);
        ASSERT_TRUE(m_frame);
        ASSERT_EQ(m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL), 2);
        m_frame->ShowFrame(SW_SHOW);
        // The start finishes through queued messages, so the pump has to run before a case may
        // send anything of its own.
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsDuringInitialize(); }));
        // The standalone mode that records what reaches it.
        delete m_frame->m_pStandAloneModeInstance;
        // The recorder goes in after the start is over, so nothing the start did is in its counts.
        // m_mode is a second, typed pointer to the object that the frame holds.
        m_mode = new CRecordingMode(m_frame, m_frame->m_pLayout);
        m_frame->m_pStandAloneModeInstance = m_mode;
        // The sheet was already in place while the frame started, so calls made then are thrown
        // away here.
        m_sheet.standaloneCalls.clear();
    }
    void TearDown() override
    {
        DestroyProgramFrame(m_frame);
        CMainFrame::RememberedInstanceName().Empty();
    }
    HWND Frame() const { return m_frame->GetSafeHwnd(); }
    SIZE WindowSize() const { return WindowSizeOf(Frame()); }

    // Declared first, so the sandbox is built before the other members and goes after them:
    // whatever they read or write in the registry meets the sandbox.
    CRegistrySandbox m_registry;
    CTestAppServices m_app;
    CShippedResources m_resources;
    CRecordingSheet m_sheet;
    CRecordingWrapper m_wrapper;
    CMainFrame* m_frame = nullptr;
    CRecordingMode* m_mode = nullptr;
};
} // namespace

// A user whose screen saver is off.
class MainFrameScreenSaverTest : public MainFrameTest
{
protected:
    // The user's value is saved and the saver turned off before the base SetUp creates the frame,
    // so the frame finds it off. The last argument 0 keeps the change out of the user's profile
    // and sends no broadcast.
    void SetUp() override
    {
        ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &m_bWasActive, 0);
        ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, FALSE, NULL, 0);
        MainFrameTest::SetUp();
    }
    void TearDown() override
    {
        // The frame goes first, because its end writes the screen saver setting too. The user's
        // value is written last and so is the one that stays.
        MainFrameTest::TearDown();
        ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, m_bWasActive, NULL, 0);
    }
    BOOL m_bWasActive = FALSE;
};

// Two frames one after the other: the first finds the saver off and must leave it off, the second
// finds it on, holds it off while it lives and turns it on again at its end. Either half alone
// would pass with a frame that writes a fixed value.
TEST_F(MainFrameScreenSaverTest, TheScreenSaverIsGivenBackAsTheUserHadIt)
{
    BOOL active = TRUE;
    ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_FALSE(active);
    m_frame->DestroyWindow();
    ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_FALSE(active) << "a screen saver that was off stays off";
    // One that was on comes back on.
    ::SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, TRUE, NULL, 0);
    // Built by hand on the stack. The layout, sheet and wrapper are assigned before CreateEx,
    // because the creation messages run inside that call.
    CMainFrame second;
    second.m_pAppLayout = m_app.GetLayoutMgr();
    second.m_pSettingSheet = &m_sheet;
    second.m_pFxRecWrapper = &m_wrapper;
    ASSERT_TRUE(second.CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 800, 545, NULL, NULL));
    ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    // The saver was turned on just before the frame was created, so this FALSE is the frame's own
    // doing.
    EXPECT_FALSE(active);
    second.DestroyWindow();
    ::SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_TRUE(active);
}

TEST_F(MainFrameTest, TheSystemMenuOffersNeitherMaximisingNorSizing)
{
    HMENU sys = ::GetSystemMenu(Frame(), FALSE);
    ASSERT_TRUE(sys);
    // GetMenuState gives -1 for an item that is not in the menu, so this asks for removed items,
    // not greyed ones. The minimise item below must be found, which shows that the menu itself was
    // readable.
    EXPECT_EQ(::GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND), (UINT)-1);
    EXPECT_EQ(::GetMenuState(sys, SC_SIZE, MF_BYCOMMAND), (UINT)-1);
    EXPECT_NE(::GetMenuState(sys, SC_MINIMIZE, MF_BYCOMMAND), (UINT)-1);
}

TEST_F(MainFrameTest, ControlsStartInTheirFirstState)
{
    // Full screen is forgotten without its preference. About and offers wait for the update check,
    // which ends at once without the update component beside the test: then About is on, and
    // the offers stay off, as there are none.
    EXPECT_EQ(m_frame->GetControl(1430), nullptr);
    ASSERT_TRUE(m_frame->GetButton(356));
    ASSERT_TRUE(m_frame->GetButton(138));
    // Waits on the button itself, since the end of the check arrives through the message queue.
    // Once About is on, the check is over and the state of the offers button below is final.
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetButton(356)->IsWindowEnabled() != FALSE; }));
    EXPECT_FALSE(m_frame->GetButton(138)->IsWindowEnabled());
    CString text;
    m_frame->GetButton(144)->GetWindowText(text);
    EXPECT_STREQ(text, L"Snapshot");
    m_frame->GetButton(351)->GetWindowText(text);
    EXPECT_STREQ(text, L"Record");
    EXPECT_EQ(m_frame->GetButton(135)->GetCheck(), 1);
    ASSERT_TRUE(m_frame->m_pMediaFilterCombo);
    EXPECT_EQ(m_frame->m_pMediaFilterCombo->GetCount(), 3);
    CString first;
    m_frame->m_pMediaFilterCombo->GetLBText(0, first);
    EXPECT_STREQ(first, L"All files");
    // The standalone layout: 800 x 545 with its region, the capture band 28 high.
    EXPECT_EQ(WindowSize().cx, 800);
    EXPECT_EQ(WindowSize().cy, 545);
    EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
}

TEST_F(MainFrameTest, TheCaptionBandMovesTheWindow)
{
    // WM_NCHITTEST takes screen coordinates, so the window's own corner is added to each point.
    RECT wr;
    ::GetWindowRect(Frame(), &wr);
    // dy counts rows down from the top edge. 1 and 27 are the first and last rows that drag the
    // window; 0 and 28 lie just outside and stay client area, so an error of one row at either end
    // shows.
    struct Case
    {
        int dy;
        LRESULT hit;
    } cases[] = {{0, HTCLIENT}, {1, HTCAPTION}, {27, HTCAPTION}, {28, HTCLIENT}};
    for (const Case& c : cases)
        EXPECT_EQ(::SendMessageW(Frame(), WM_NCHITTEST, 0, MAKELPARAM(wr.left + 100, wr.top + c.dy)), c.hit) << c.dy;
}

// The recorder sends the second notice from inside the first one's OnDeviceChange. The frame may
// not enter the handling again, so it notes the notice and runs one more pass when the first is
// done.
TEST_F(MainFrameTest, TwoDeviceChangesInARowRunOneMorePass)
{
    CLogCapture log;
    m_mode->reportAgain = true;
    ::SendMessageW(Frame(), WM_FXR_DEVICE_CHANGE, (WPARAM)L"\\\\?\\usb#first", 0x8000);
    // The nested notice named usb#second, yet the stored path is still that of the notice being
    // handled.
    EXPECT_STREQ(m_frame->m_strChangedDevicePath, L"\\\\?\\usb#first");
    ASSERT_TRUE(PumpUntil([&] { return m_mode->deviceChanges.size() >= 2; }));
    // Pumps 200 ms more, so that a third pass, if the pending flag were left standing, would have
    // the time to show up in the count.
    PumpUntil([] { return false; }, 200);
    // The second notice only set the pending flag; the pass ran right after the first, once.
    ASSERT_EQ(m_mode->deviceChanges.size(), 2u);
    EXPECT_EQ(m_mode->deviceChanges[0], L"\\\\?\\usb#first");
    // The extra pass gets the stored path, so it repeats the first path and the second one's text
    // is not passed on.
    EXPECT_EQ(m_mode->deviceChanges[1], L"\\\\?\\usb#first");
    EXPECT_FALSE(m_frame->m_bDeviceChangePending);
    // One sheet call for each pass; the second flag is TRUE in the first pass and FALSE in the
    // repeated one.
    ASSERT_EQ(m_sheet.standaloneCalls.size(), 2u);
    EXPECT_EQ(m_sheet.standaloneCalls[0], std::make_pair((BOOL)FALSE, (BOOL)TRUE));
    EXPECT_EQ(m_sheet.standaloneCalls[1], std::make_pair((BOOL)FALSE, (BOOL)FALSE));
    EXPECT_TRUE(log.Contains(L"[App]Set Device Change"));
    EXPECT_TRUE(log.Contains(L"[App]Finish Re handle device change"));
}

TEST_F(MainFrameTest, ADeviceChangeDuringASwitchWaitsForTheNextNotice)
{
    m_frame->m_bSwitching = TRUE;
    ::SendMessageW(Frame(), WM_UI_DEVICE_CHANGE, 0, 0);
    EXPECT_TRUE(m_mode->deviceChanges.empty());
    m_frame->m_bSwitching = FALSE;
    ::SendMessageW(Frame(), WM_UI_DEVICE_CHANGE, 0, 0);
    // One call, not two: the notice that came during the switch was not kept and is not replayed,
    // so a new notice is needed.
    EXPECT_EQ(m_mode->deviceChanges.size(), 1u);
}

TEST_F(MainFrameTest, ATickDuringAModeSwitchIsLost)
{
    m_frame->m_bSwitching = TRUE;
    ::SendMessageW(Frame(), WM_TIMER, 77, 0);
    EXPECT_TRUE(m_mode->ticks.empty());
    m_frame->m_bSwitching = FALSE;
    ::SendMessageW(Frame(), WM_TIMER, 77, 0);
    // The message is sent straight to the window, with no timer behind it. One tick, not two,
    // shows that the first was not stored for later.
    ASSERT_EQ(m_mode->ticks.size(), 1u);
    EXPECT_EQ(m_mode->ticks[0], 77u);
}

// The frame keeps the wanted mode in m_nPendingMode and starts a timer instead of switching inside
// a switch. Once m_bSwitching drops, the next tick asks for the mode again, and both the pending
// mode and the timer are cleared.
TEST_F(MainFrameTest, AModeChangeDuringASwitchWaitsOnTheHundredMillisecondTimer)
{
    CLogCapture log;
    m_sheet.resolution = {640, 480};
    m_frame->m_bSwitching = TRUE;
    ::SendMessageW(Frame(), WM_CHANGE_MODE, 0, MODE_STANDALONE_640x480);
    EXPECT_EQ(m_frame->m_nPendingMode, MODE_STANDALONE_640x480);
    EXPECT_NE(m_frame->m_nWaitTimer, 0u);
    EXPECT_TRUE(log.Contains(L"WM_CHANGE_MODE waiting for mode:5"));
    // Its ticks are lost while the switch runs.
    PumpUntil([] { return false; }, 350);
    // 350 ms hold about three ticks of the 100 ms timer, and none of them may change the mode
    // while m_bSwitching stands.
    EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
    m_frame->m_bSwitching = FALSE;
    // Both parts are needed: the pending mode can be cleared while the switch it started is still
    // running.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_nPendingMode == MODE_NONE && !m_frame->m_bSwitching; }));
    EXPECT_TRUE(log.Contains(L"TIMER_ID_WAIT_UI_SWITCH_ABORT"));
    EXPECT_TRUE(log.Contains(L"Standalone Mode"));
    EXPECT_EQ(m_frame->m_nWaitTimer, 0u);
    // Without LargeSkinAlways every capture size takes the small layout.
    EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
    EXPECT_EQ(WindowSize().cx, 800);
}

// A standalone target while the standalone layout that the capture size picks is up (both
// targets pick the small layout here): the running preview and its engine are left alone.
TEST_F(MainFrameTest, AStandaloneModeChangeInTheStandaloneLayoutKeepsThePreview)
{
    // Four rounds, both targets with both capture sizes, all of which end in the layout that is
    // already up. A round that tore the preview down would show in the counters although the
    // window looks the same.
    for (int target : {MODE_STANDALONE_320x240, MODE_STANDALONE_640x480})
    {
        for (SIZE capture : {SIZE{320, 240}, SIZE{640, 480}})
        {
            CLogCapture log;
            m_sheet.resolution = capture;
            // The counters run on over all four rounds, so each round compares with the values it
            // started from.
            const int reinitialised = m_wrapper.reinitialised, stopped = m_mode->previewsStopped;
            ::SendMessageW(Frame(), WM_CHANGE_MODE, 0, target);
            PumpUntil([] { return false; }, 100);
            EXPECT_TRUE(log.Contains(L"Standalone Mode")) << target << " " << capture.cx;
            EXPECT_EQ(m_wrapper.reinitialised, reinitialised) << target << " " << capture.cx;
            EXPECT_EQ(m_mode->previewsStopped, stopped) << target << " " << capture.cx;
            EXPECT_FALSE(m_frame->m_bSwitching);
            EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
            EXPECT_EQ(WindowSize().cx, 800);
        }
    }
}

// The whole path of a suspend: the query saves mode, state and camera name in m_pResumeInfo and
// stops the preview, the suspend itself finds that done, and the resume uses the saved state up.
TEST_F(MainFrameTest, SuspendOnXPRunsOnceForTheQueryAndResumeRestoresTheCamera)
{
    m_wrapper.state = 1; // previewing
    EXPECT_EQ(::SendMessageW(Frame(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
    ASSERT_TRUE(m_frame->m_pResumeInfo);
    // Kept to compare after the suspend: the same pointer there means that the state saved by the
    // query was not replaced by one taken after the preview had stopped.
    CRecordedFileInfo* info = m_frame->m_pResumeInfo;
    EXPECT_EQ(info->m_nKind, MODE_STANDALONE_320x240);
    EXPECT_EQ(info->m_nState, 1);
    EXPECT_STREQ(info->m_strDeviceName, L"Test Camera");
    EXPECT_EQ(m_mode->previewsStopped, 1);
    // Windows XP: the suspend that follows the query changes nothing more.
    EXPECT_EQ(::SendMessageW(Frame(), WM_POWERBROADCAST, PBT_APMSUSPEND, 0), TRUE);
    EXPECT_EQ(m_frame->m_pResumeInfo, info);
    EXPECT_EQ(m_mode->previewsStopped, 1);
    // Resume: the camera of the suspend is chosen again and the preview restarts.
    m_wrapper.state = 0;
    // The wrapper refuses selections by default, and without this the resume would take the path
    // of a camera that is gone, with no message box to wait for.
    m_wrapper.selectResult = S_OK;
    {
        // The watcher has to stand before the resume message is sent, as the box belongs to the
        // handling of it. The pump after it covers a box that opens once the call has returned.
        CMessageBoxWatcher boxes;
        EXPECT_EQ(::SendMessageW(Frame(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE);
        PumpUntil([&] { return !boxes.Texts().empty(); }, 5000);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], L"The camera is ready again.");
    }
    EXPECT_EQ(m_wrapper.reinitialised, 1);
    EXPECT_STREQ(m_wrapper.selectedByName, L"Test Camera");
    EXPECT_EQ(m_mode->previewsStarted, 1);
    // The saved state is used once and then dropped, which is what makes the second resume below
    // do nothing.
    EXPECT_EQ(m_frame->m_pResumeInfo, nullptr);
    // A second resume finds no saved state and changes nothing.
    EXPECT_EQ(::SendMessageW(Frame(), WM_POWERBROADCAST, PBT_APMRESUMECRITICAL, 0), TRUE);
    EXPECT_EQ(m_mode->previewsStarted, 1);
}

TEST_F(MainFrameTest, ARefusedSuspendRestoresWhatTheQueryStopped)
{
    m_wrapper.state = 1;
    ::SendMessageW(Frame(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0);
    ASSERT_TRUE(m_frame->m_pResumeInfo);
    m_wrapper.state = 0;
    m_wrapper.selectResult = E_FAIL; // the camera is gone: no message, the capture buttons stay off
    EXPECT_EQ(::SendMessageW(Frame(), WM_POWERBROADCAST, PBT_APMQUERYSUSPENDFAILED, 0), TRUE);
    // The saved state is dropped even though the camera could not be chosen, so a later resume
    // does not try again with it.
    EXPECT_EQ(m_frame->m_pResumeInfo, nullptr);
    EXPECT_EQ(m_wrapper.reinitialised, 1);
    // 144 is the snapshot button and 139 opens the settings: capturing is off without a camera,
    // but the user can still choose another one.
    EXPECT_FALSE(m_frame->GetButton(144)->IsWindowEnabled());
    EXPECT_TRUE(m_frame->GetButton(139)->IsWindowEnabled());
}

TEST_F(MainFrameTest, LockAndUnlockStopAndRestartThePreview)
{
    ::SendMessageW(Frame(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0);
    // The lock sets this flag and notes the mode to return to. While the flag stands, the arrival
    // of a camera must not start a preview behind the locked screen.
    EXPECT_TRUE(m_frame->m_bEnterConnectMode);
    EXPECT_EQ(m_frame->m_nModeAtDisconnect, MODE_STANDALONE_320x240);
    // A camera that arrives meanwhile is not previewed.
    ::SendMessageW(Frame(), WM_ACCEPT_ARRIVAL_DEVICE, 0, 0);
    EXPECT_EQ(m_mode->previewsStarted, 0);
    ::SendMessageW(Frame(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0);
    EXPECT_FALSE(m_frame->m_bEnterConnectMode);
    EXPECT_EQ(m_frame->m_nModeAtDisconnect, MODE_NONE);
    // One start in all: the arrival during the lock added none, and the unlock made this one
    // itself.
    EXPECT_EQ(m_mode->previewsStarted, 1);
    EXPECT_TRUE(::IsWindowVisible(Frame()));
    EXPECT_FALSE(::IsIconic(Frame()));
}

TEST_F(MainFrameTest, ShortMessagesReachTheirHandlers)
{
    // Disk low while recording becomes the frame's own stop request.
    ::SendMessageW(Frame(), WM_FXR_DISK_LOW, 1000, 0);
    MSG m;
    // The request is taken off the queue, so the stop command does not run later in the case.
    EXPECT_TRUE(::PeekMessageW(&m, Frame(), WM_STOP_RECORD_DISK_LOW, WM_STOP_RECORD_DISK_LOW, PM_REMOVE));
    // Timer 4 outside a switch asks again for the waiting mode.
    m_frame->m_nPendingMode = MODE_IM_3ROW;
    ::SendMessageW(Frame(), WM_TIMER, TIMER_ID_WAIT_UI_SWITCH_ABORT, 0);
    // Taken from the queue and not dispatched: the frame stays in standalone mode and just the
    // repeated request is checked.
    ASSERT_TRUE(::PeekMessageW(&m, Frame(), WM_CHANGE_MODE, WM_CHANGE_MODE, PM_REMOVE));
    EXPECT_EQ(m.lParam, MODE_IM_3ROW);
    // Cleared by hand, because the message that would have carried the request out was taken away
    // above.
    m_frame->m_nPendingMode = MODE_NONE;
    // The IM camera lost: reset, tabs and capture buttons off, settings kept.
    ::SendMessageW(Frame(), WM_IM_MODE_DEVICE_LOST, 0, 0);
    for (UINT id : {303u, 1020u, 135u, 301u, 302u, 144u, 351u})
        EXPECT_FALSE(m_frame->GetButton(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(m_frame->GetButton(139)->IsWindowEnabled());
    // The list controls' own notices are dropped.
    for (UINT msg : {0x17BAu, 0x17BBu, 0x17BFu, 0x979u})
        EXPECT_EQ(::SendMessageW(Frame(), msg, 1, 1), 0) << msg;
    // A snapshot finished with no burst left gives the buttons back.
    m_frame->m_bBusy = TRUE;
    ::SendMessageW(Frame(), WM_SNAPSHOT_FINISHED, 0, 0);
    EXPECT_FALSE(m_frame->m_bBusy);
    // The lost camera turned this button off a few steps earlier, so finding it on shows that the
    // finished snapshot enables it and does not merely leave it alone.
    EXPECT_TRUE(m_frame->GetButton(144)->IsWindowEnabled());
}

// The mode change is asked for by WM_COPYDATA and carried out later from the queue, so the return
// value tells that the notice was accepted and the pump shows the switch. The instance name
// remembered on entry decides whose later notices count.
TEST_F(MainFrameTest, TheVirtualCameraTakesTheProgramIntoIMModeAndBack)
{
    CRendezvousFile file(L"inst1");
    WcsNotifyRecord start = Notice(file.path, L"inst1");
    EXPECT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &start, sizeof(start)));
    // The mode alone is not enough: m_eCurMode may already hold the new value while the switch is
    // still running, and the window size is read next.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_eCurMode == MODE_IM_2ROW && !m_frame->m_bSwitching; }));
    EXPECT_STREQ(m_frame->m_strIMInfoPath, file.path.c_str());
    EXPECT_STREQ(CMainFrame::RememberedInstanceName(), L"inst1");
    EXPECT_EQ(WindowSize().cx, 323);
    EXPECT_EQ(WindowSize().cy, 638);
    // A second messenger's camera cannot take over, nor end the IM mode.
    CRendezvousFile other(L"inst2");
    // This record is sound in itself, with its own file and name. It is refused because inst1
    // holds the IM mode, so the name makes the difference and not the form.
    WcsNotifyRecord foreign = Notice(other.path, L"inst2");
    EXPECT_FALSE(SendCopyData(Frame(), CHANGETOIMMODE, &foreign, sizeof(foreign)));
    EXPECT_FALSE(SendCopyData(Frame(), QUITMSG, &foreign, sizeof(foreign)));
    EXPECT_FALSE(QueuedChangeMode(Frame()));
    // The holder's quit notice returns the program to standalone and forgets it.
    EXPECT_TRUE(SendCopyData(Frame(), QUITMSG, &start, sizeof(start)));
    // The name is forgotten while the quit notice is handled, before the queued switch back has
    // run.
    EXPECT_TRUE(CMainFrame::RememberedInstanceName().IsEmpty());
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_eCurMode == MODE_STANDALONE_320x240 && !m_frame->m_bSwitching; }));
    EXPECT_EQ(WindowSize().cx, 800);
}

TEST_F(MainFrameTest, MinimisedInIMModeTheProgramLivesInTheTray)
{
    CRendezvousFile file(L"inst1");
    WcsNotifyRecord start = Notice(file.path, L"inst1");
    ASSERT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &start, sizeof(start)));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_eCurMode == MODE_IM_2ROW && !m_frame->m_bSwitching; }));
    ::SendMessageW(Frame(), WM_COMMAND, ID_MINIMIZE, 0);
    // Minimising in IM mode hides the window and adds the icon; from here the icon is the user's
    // way back to the window.
    ASSERT_TRUE(m_frame->m_pTrayIcon->IsAdded());
    EXPECT_FALSE(::IsWindowVisible(Frame()));
    // A double click on the icon brings the window back and takes the icon away.
    ::SendMessageW(Frame(), WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(::IsWindowVisible(Frame()));
    EXPECT_FALSE(m_frame->m_pTrayIcon->IsAdded());
    // Minimised again and then destroyed: the icon goes with the frame.
    ::SendMessageW(Frame(), WM_COMMAND, ID_MINIMIZE, 0);
    ASSERT_TRUE(m_frame->m_pTrayIcon->IsAdded());
    m_frame->DestroyWindow();
    EXPECT_EQ(m_frame->m_pTrayIcon, nullptr);
    // The shell knows an icon by window and id together, and the destroyed frame has no handle
    // left to ask with. So the id is tried with each top window found for this process, and a
    // delete that succeeds would mean that an icon was left behind.
    NOTIFYICONDATAW gone = {};
    gone.cbSize = sizeof(gone);
    gone.uID = kTrayIconId;
    for (HWND h : FindTopWindows(NULL, ::GetCurrentProcessId()))
    {
        gone.hWnd = h;
        EXPECT_FALSE(::Shell_NotifyIconW(NIM_DELETE, &gone));
    }
}

TEST_F(MainFrameTest, CopyDataRequestsAreRefusedWhereThePartSaysSo)
{
    CRendezvousFile file(L"inst1");
    // The same form of record that the IM mode case sees accepted, so the refusals below come from
    // the frame's state alone: standalone for the quit notice, busy for the start.
    WcsNotifyRecord start = Notice(file.path, L"inst1");
    // Quit notices in standalone mode change nothing.
    EXPECT_FALSE(SendCopyData(Frame(), QUITMSG, &start, sizeof(start)));
    // While a snapshot or a recording runs the IM mode is refused.
    m_frame->m_bBusy = TRUE;
    EXPECT_FALSE(SendCopyData(Frame(), CHANGETOIMMODE, &start, sizeof(start)));
    m_frame->m_bBusy = FALSE;
    EXPECT_FALSE(QueuedChangeMode(Frame()));
    // A refused start must not leave its name behind, or the refused camera would count as the
    // holder afterwards.
    EXPECT_TRUE(CMainFrame::RememberedInstanceName().IsEmpty());
    EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
}

TEST_F(MainFrameTest, BadCopyDataFromAnyProcessIsRefusedWithoutAChangeOfState)
{
    CRendezvousFile file(L"inst1");
    CRendezvousFile noMagic(L"inst1", 0x12345678);
    CRendezvousFile outsideTemp(L"inst1");
    // A sound file with the right content in the wrong place: it is copied to the program folder,
    // so just the check of the folder can refuse it.
    std::wstring elsewhere = FacettaProgramFolder() + L"WCS-moved.tmp";
    ASSERT_TRUE(::CopyFileW(outsideTemp.path.c_str(), elsewhere.c_str(), FALSE));
    // The records below each differ from this one in a single point, and this one itself is
    // accepted at the end of the case. So a refusal comes from the changed point and not from the
    // frame's state.
    WcsNotifyRecord good = Notice(file.path, L"inst1");
    std::vector<BYTE> longer((BYTE*)&good, (BYTE*)&good + sizeof(good));
    longer.push_back(0);
    WcsNotifyRecord unterminatedPath = good;
    // Every element is overwritten, the last one too, so no terminator is left anywhere in the
    // array and a plain string copy would run on past it.
    for (WCHAR& c : unterminatedPath.rendezvousPath)
        c = L'A';
    WcsNotifyRecord unterminatedName = good;
    for (WCHAR& c : unterminatedName.instanceName)
        c = L'B';
    WcsNotifyRecord emptyName = Notice(file.path, L"");
    WcsNotifyRecord wrongFile = Notice(noMagic.path, L"inst1");
    WcsNotifyRecord otherFolder = Notice(elsewhere, L"inst1");
    WCHAR tempFolder[MAX_PATH] = {0};
    ::GetTempPathW(MAX_PATH, tempFolder);
    // The temp folder as the path: it exists and is in the right place, but it is a folder and
    // cannot be read as a rendezvous file.
    WcsNotifyRecord folder = Notice(tempFolder, L"inst1");
    WcsNotifyRecord missing = Notice(file.path + L".gone", L"inst1");
    // Three characters and no terminator, 6 bytes in all. The folder itself exists on an ordinary
    // system, so it is the missing end that is tested.
    const WCHAR unterminatedFolder[3] = {L'C', L':', L'\\'};
    const WCHAR missingFolder[] = L"C:\\no such folder\\at all";
    struct Case
    {
        const char* what;
        DWORD code;
        const void* data;
        DWORD size;
    } cases[] = {
        {"notice one byte short", CHANGETOIMMODE, &good, sizeof(good) - 1},
        {"notice one byte long", CHANGETOIMMODE, longer.data(), (DWORD)longer.size()},
        {"notice without data", CHANGETOIMMODE, NULL, sizeof(good)},
        {"notice of size 0", CHANGETOIMMODE, &good, 0},
        {"unterminated path", CHANGETOIMMODE, &unterminatedPath, sizeof(good)},
        {"unterminated instance", CHANGETOIMMODE, &unterminatedName, sizeof(good)},
        {"empty instance", CHANGETOIMMODE, &emptyName, sizeof(good)},
        {"not a rendezvous file", CHANGETOIMMODE, &wrongFile, sizeof(good)},
        {"a camera's file outside the temp folder", CHANGETOIMMODE, &otherFolder, sizeof(good)},
        {"a folder", CHANGETOIMMODE, &folder, sizeof(good)},
        {"a missing file", CHANGETOIMMODE, &missing, sizeof(good)},
        {"short quit notice", QUITMSG, &good, 1},
        {"device reply one byte short", WCS_REPLY_DEVICE_INFO, longer.data(), 1555},
        {"unterminated folder", COPYDATA_EXTRACTOR_OP_SUCCESS, unterminatedFolder, sizeof(unterminatedFolder)},
        {"odd folder size", COPYDATA_EXTRACTOR_OP_SUCCESS, missingFolder, 7},
        {"missing folder", COPYDATA_EXTRACTOR_OP_SUCCESS, missingFolder, sizeof(missingFolder)},
        {"unknown code", 0x7777, &good, sizeof(good)},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(SendCopyData(Frame(), c.code, c.data, c.size)) << c.what;
        // Beside the refusal, all traces of a half-done acceptance are checked after each record:
        // a queued mode change, the remembered name, the IM path and the extracted folder. A
        // leftover is thus reported with the record that caused it.
        EXPECT_FALSE(QueuedChangeMode(Frame())) << c.what;
        EXPECT_TRUE(CMainFrame::RememberedInstanceName().IsEmpty()) << c.what;
        EXPECT_TRUE(m_frame->m_strIMInfoPath.IsEmpty()) << c.what;
        EXPECT_TRUE(m_frame->m_strExtractedPackage.IsEmpty()) << c.what;
    }
    ::DeleteFileW(elsewhere.c_str());
    EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
    // The sound records still pass.
    EXPECT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &good, sizeof(good)));
    EXPECT_TRUE(QueuedChangeMode(Frame()));
}

TEST_F(MainFrameTest, TheExitCommandRefusesWhileRecordingAndEndsTheLoopOtherwise)
{
    // Just the flag is set, with no recording behind it; the exit command and the log-off query
    // both go by it.
    m_frame->m_bRecording = TRUE;
    {
        CMessageBoxWatcher boxes;
        ::SendMessageW(Frame(), WM_COMMAND, ID_APP_EXIT_BUTTON, 0);
        // No pumping is needed, because the box opens and closes inside the SendMessage call. The
        // watcher keeps the texts, so the log-off below brings the count to 2.
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0], L"Please stop the recording or the motion detection before you quit.");
        // Log-off is refused the same way.
        EXPECT_EQ(::SendMessageW(Frame(), WM_QUERYENDSESSION, 0, 0), FALSE);
        EXPECT_EQ(boxes.Texts().size(), 2u);
    }
    EXPECT_FALSE(m_frame->IsQuitting());
    m_frame->m_bRecording = FALSE;
    EXPECT_EQ(::SendMessageW(Frame(), WM_QUERYENDSESSION, 0, 0), TRUE);
    // WM_CLOSE (Alt+F4, the system menu) is the exit command.
    ::SendMessageW(Frame(), WM_CLOSE, 0, 0);
    // The exit command marks the frame as quitting and posts WM_QUIT, but the window lives on:
    // destroying it is left to what comes after the message loop.
    EXPECT_TRUE(m_frame->IsQuitting());
    EXPECT_TRUE(::IsWindow(Frame()));
    MSG m;
    ASSERT_TRUE(::PeekMessageW(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
    // From then on the extractor's notices are dropped.
    WCHAR temp[MAX_PATH] = {0};
    DWORD n = ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW returns the length without the terminator, and the size is in bytes: a path of
    // 8 characters is sent as (8 + 1) * 2 = 18 bytes. The folder is sound, so the refusal does not
    // come from the path.
    EXPECT_FALSE(SendCopyData(Frame(), COPYDATA_EXTRACTOR_OP_SUCCESS, temp, (n + 1) * sizeof(WCHAR)));
    EXPECT_TRUE(m_frame->m_strExtractedPackage.IsEmpty());
}

TEST_F(MainFrameTest, AnExtractorAnswerFromAWindowThatIsNotTheStartedExtractorIsRefused)
{
    WCHAR temp[MAX_PATH] = {0};
    DWORD n = ::GetTempPathW(MAX_PATH, temp);
    // The data is in order, but SendCopyData names no sender window, so the answer cannot be
    // matched to an extractor that the frame started. The failure notice after it is refused on
    // the same ground.
    EXPECT_FALSE(SendCopyData(Frame(), COPYDATA_EXTRACTOR_OP_SUCCESS, temp, (n + 1) * sizeof(WCHAR)));
    EXPECT_FALSE(SendCopyData(Frame(), COPYDATA_EXTRACTOR_OP_FAIL, NULL, 0));
    EXPECT_TRUE(m_frame->m_strExtractedPackage.IsEmpty());
}

TEST_F(MainFrameTest, AFloodOfRandomCopyDataChangesNothing)
{
    // The fixed seed gives the same 10000 messages in every run, so a failure can be repeated.
    std::mt19937 random(20261219);
    std::vector<BYTE> data(2200);
    const DWORD codes[] = {CHANGETOIMMODE, QUITMSG, WCS_REPLY_DEVICE_INFO, COPYDATA_EXTRACTOR_OP_SUCCESS, 0, 5, 0xFFFFFFFF};
    int accepted = 0;
    for (int i = 0; i < 10000; ++i)
    {
        // Sizes run from 0 to 2199 bytes, so the sizes of the real records lie inside the range
        // along with shorter and longer ones.
        DWORD size = random() % (DWORD)data.size();
        for (DWORD b = 0; b < size; ++b)
            data[b] = (BYTE)random();
        // Every fifth message, 2000 of the 10000, gets an entirely random code. The others draw
        // from the seven listed, so most messages reach the handlers that look into the data.
        DWORD code = (i % 5 == 4) ? (DWORD)random() : codes[random() % (sizeof(codes) / sizeof(codes[0]))];
        if (code == COPYDATA_EXTRACTOR_OP_FAIL)
            code = 0; // the failure notice shows its message box by design
        accepted += SendCopyData(Frame(), code, data.data(), size) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(QueuedChangeMode(Frame()));
    EXPECT_EQ(m_frame->m_eCurMode, MODE_STANDALONE_320x240);
    EXPECT_TRUE(CMainFrame::RememberedInstanceName().IsEmpty());
    EXPECT_TRUE(m_frame->m_strIMInfoPath.IsEmpty());
    EXPECT_TRUE(m_frame->m_strExtractedPackage.IsEmpty());
    EXPECT_EQ(WindowSize().cx, 800);
}

TEST_F(MainFrameTest, TheTrayMenuComesFromTheResourceDll)
{
    HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kTrayMenuId));
    ASSERT_TRUE(menu);
    // The resource is a menu bar whose first entry is the popup.
    HMENU popup = ::GetSubMenu(menu, 0);
    ASSERT_TRUE(popup);
    // Separators have the id 0 and are left out. The order of the rest counts, as the two vectors
    // are compared element by element.
    std::vector<UINT> ids;
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i)
        if (::GetMenuItemID(popup, i) != 0)
            ids.push_back(::GetMenuItemID(popup, i));
    EXPECT_EQ(ids, (std::vector<UINT>{245, 246, 248, 249}));
    ::DestroyMenu(menu);
}

namespace
{
// The commands the frame's window receives while it lives, as its window procedure sees them.
class CCommandSpy
{
public:
    // Puts its own window procedure before the frame's until the destructor puts the old one back.
    // One static pointer serves Proc, so no two spies may live at the same time, and a spy has to
    // end before the frame's window does.
    explicit CCommandSpy(HWND frame) : m_hFrame(frame)
    {
        // Set before the procedure is exchanged, because Proc reads it from the first message on.
        s_pSpy = this;
        m_pfnOld = (WNDPROC)::SetWindowLongPtrW(frame, GWLP_WNDPROC, (LONG_PTR)&Proc);
    }
    ~CCommandSpy()
    {
        ::SetWindowLongPtrW(m_hFrame, GWLP_WNDPROC, (LONG_PTR)m_pfnOld);
        s_pSpy = nullptr;
    }
    std::vector<UINT> commands;
    // Runs while the command is still being sent, so a case can act as though the command were not
    // finished yet. It may be left empty.
    std::function<void(UINT)> onCommand;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
    {
        CCommandSpy* spy = s_pSpy;
        // The command is recorded, not run: what it does is its own cases' matter (the snapshot
        // and record commands would work the engine and show their messages).
        if (msg == WM_COMMAND)
        {
            // The low word holds the command id; the high word, which tells a control's notice
            // from a menu or key, is not looked at.
            spy->commands.push_back(LOWORD(wp));
            if (spy->onCommand)
                spy->onCommand(LOWORD(wp));
            return 0;
        }
        // The old procedure must be called through CallWindowProcW, as the value that
        // SetWindowLongPtrW returned may be a handle that cannot be called directly.
        return ::CallWindowProcW(spy->m_pfnOld, h, msg, wp, lp);
    }
    static CCommandSpy* s_pSpy;
    HWND m_hFrame;
    WNDPROC m_pfnOld;
};
CCommandSpy* CCommandSpy::s_pSpy = nullptr;

MSG KeyDown(HWND to, UINT key, bool alt = false)
{
    MSG m = {};
    m.hwnd = to;
    m.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    m.wParam = key;
    // The low bits are the repeat count 1. 0x20000000 is bit 29, which Windows sets while Alt is
    // held down; bit 30, the mark of a repeated key, stays 0 for a first press.
    m.lParam = alt ? 0x20000001 : 1;
    return m;
}

void ShowButton(CMainFrame* f, UINT id, bool shown, bool enabled)
{
    // An id the frame has no button for is passed over without a failure, so a wrong id shows
    // later, in the expected commands.
    if (CQButton* b = f->GetButton(id))
    {
        b->ShowWindow(shown ? SW_SHOW : SW_HIDE);
        b->EnableWindow(enabled);
    }
}
} // namespace

// Each key of the table does its one thing, through the route the application's message loop takes.
TEST_F(MainFrameTest, HotKeysByTable)
{
    // taken is what PreTranslateHotKey returns and commands is what reaches the window, in order.
    // TRUE with an empty list is a key that is used up without a command; FALSE leaves the key to
    // the ordinary message handling. setUp may be null.
    struct KeyCase
    {
        const char* what;
        UINT key;
        int mode;
        std::function<void(CMainFrame*)> setUp;
        BOOL taken;
        std::vector<UINT> commands;
    };
    const std::vector<KeyCase> cases = {
        {"F2 snapshot", VK_F2, MODE_STANDALONE_320x240, [](CMainFrame* f) { ShowButton(f, 144, true, true); }, TRUE,
         {144}},
        {"F2 on a disabled button does nothing", VK_F2, MODE_STANDALONE_320x240,
         [](CMainFrame* f) { ShowButton(f, 144, true, false); }, TRUE, {}},
        {"F3 burst", VK_F3, MODE_STANDALONE_320x240, [](CMainFrame* f) { ShowButton(f, 144, true, true); }, TRUE,
         {144}},
        {"F3 in IM mode", VK_F3, MODE_IM_2ROW, [](CMainFrame* f) { ShowButton(f, 144, true, true); }, TRUE, {}},
        {"F4 records", VK_F4, MODE_STANDALONE_320x240,
         [](CMainFrame* f) {
             ShowButton(f, 351, true, true);
             ShowButton(f, 355, false, false);
         },
         TRUE, {351}},
        {"F4 during a timed recording stops", VK_F4, MODE_STANDALONE_320x240,
         [](CMainFrame* f) {
             // Three things make the timed recording: the button 355 showing, the timer handler as
             // the current one, and the recording flag. F4 then ends it directly, without a
             // command, which the loop checks by the flag.
             ShowButton(f, 351, true, true);
             ShowButton(f, 355, true, true);
             f->m_pStandAloneModeInstance->m_pCurrentHandler = f->m_pStandAloneModeInstance->GetTimerRecordHandler();
             f->m_bRecording = TRUE;
         },
         TRUE, {}},
        {"F4 in IM mode is consumed", VK_F4, MODE_IM_2ROW, [](CMainFrame* f) { ShowButton(f, 351, true, true); },
         TRUE, {}},
        {"Delete in standalone mode", VK_DELETE, MODE_STANDALONE_320x240,
         [](CMainFrame* f) { ShowButton(f, 353, true, true); }, TRUE, {353}},
        {"Delete on the file-sharing tab", VK_DELETE, MODE_IM_2ROW,
         [](CMainFrame* f) {
             // The checked tab alone decides here: with 1010 checked Delete sends 1185, and the
             // next row clears the check and expects no command.
             if (CQButton* tab = f->GetButton(1010))
                 tab->SetCheck(1);
         },
         TRUE, {1185}},
        {"Delete on another tab", VK_DELETE, MODE_IM_2ROW,
         [](CMainFrame* f) {
             if (CQButton* tab = f->GetButton(1010))
                 tab->SetCheck(0);
         },
         TRUE, {}},
        {"F5 resets", VK_F5, MODE_STANDALONE_320x240, [](CMainFrame* f) { ShowButton(f, 303, true, true); }, TRUE, {}},
        {"another key", VK_F6, MODE_STANDALONE_320x240, nullptr, FALSE, {}},
        {"no key during a switch", VK_F2, MODE_STANDALONE_320x240,
         [](CMainFrame* f) {
             ShowButton(f, 144, true, true);
             f->m_bSwitching = TRUE;
         },
         FALSE, {}},
    };
    // More than one picture, so that F3 has a burst to take; the loop below expects burst mode to
    // be on after it and off after F2.
    m_sheet.burstCount = 3;
    for (const KeyCase& c : cases)
    {
        // The mode is written straight into the member, with no layout switch, since the key
        // handling is all that is tested. The other members are put back as well, because a row's
        // set-up leaves its flags and handler behind.
        m_frame->m_eCurMode = c.mode;
        m_frame->m_bSwitching = FALSE;
        m_frame->m_bRecording = FALSE;
        m_mode->m_pCurrentHandler = &m_mode->m_manualHandler;
        if (c.setUp)
            c.setUp(m_frame);
        // Made after the set-up, so commands sent by changing the buttons are not counted, and
        // made anew for each row, so its list starts empty.
        CCommandSpy spy(Frame());
        MSG m = KeyDown(Frame(), c.key);
        EXPECT_EQ(m_frame->PreTranslateHotKey(&m), c.taken) << c.what;
        EXPECT_EQ(spy.commands, c.commands) << c.what;
        // Of all the rows this picks just the timed recording: the first F4 row expects 351 and
        // the third runs in IM mode.
        if (c.key == VK_F4 && c.mode == MODE_STANDALONE_320x240 && c.commands.empty())
        {
            EXPECT_FALSE(m_frame->m_bRecording) << c.what;
        }
        if (c.key == VK_F3 && c.mode == MODE_STANDALONE_320x240)
        {
            EXPECT_TRUE(m_frame->m_bBurstMode) << c.what;
        }
        if (c.key == VK_F2 && !c.commands.empty())
        {
            EXPECT_FALSE(m_frame->m_bBurstMode) << c.what;
        }
    }
    // The last row leaves the switching flag set, and the mode is put back to the one that the
    // layout really shows.
    m_frame->m_bSwitching = FALSE;
    m_frame->m_eCurMode = MODE_STANDALONE_320x240;
}

// A key held down repeats while the first press's command still runs: the repeat is not taken.
TEST_F(MainFrameTest, AHeldKeyDoesNotReenterItsCommand)
{
    ShowButton(m_frame, 144, true, true);
    CCommandSpy spy(Frame());
    // Starts as TRUE, the wrong answer, so the case also fails if the callback never runs.
    BOOL repeatTaken = TRUE;
    spy.onCommand = [&](UINT id) {
        if (id != 144)
            return;
        // Sent from inside the first press's command, as a command with its own message loop would
        // let a held key through. Bit 30, set on the next line, says that the key was already
        // down.
        MSG repeat = KeyDown(Frame(), VK_F2);
        repeat.lParam |= 0x40000000;
        repeatTaken = m_frame->PreTranslateHotKey(&repeat);
    };
    MSG m = KeyDown(Frame(), VK_F2);
    EXPECT_TRUE(m_frame->PreTranslateHotKey(&m));
    EXPECT_FALSE(repeatTaken);
    EXPECT_EQ(spy.commands, std::vector<UINT>{144});
}

// Keys typed into the program's other windows are theirs.
TEST_F(MainFrameTest, KeysOfOtherWindowsAreNotTheFrames)
{
    ShowButton(m_frame, 144, true, true);
    // An edit box with no parent and no owner, so it belongs to the thread but not to the frame.
    HWND other = ::CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 50, 20, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(other);
    CCommandSpy spy(Frame());
    MSG m = KeyDown(other, VK_F2);
    EXPECT_FALSE(m_frame->PreTranslateHotKey(&m));
    // Typed into one of the frame's own controls, it is the frame's.
    MSG inControl = KeyDown(m_frame->GetButton(144)->GetSafeHwnd(), VK_F2);
    // The key goes to the button's handle, not the frame's, and is still taken because the button
    // is the frame's child. The single command below is from this key, so the edit box's key sent
    // none.
    EXPECT_TRUE(m_frame->PreTranslateHotKey(&inControl));
    EXPECT_EQ(spy.commands, std::vector<UINT>{144});
    ::DestroyWindow(other);
}

TEST_F(MainFrameTest, CaptureSizeChecksRefuseWithTheirMessages)
{
    // Still pin resolutions refuse all four actions. Sizes beyond the recording bound refuse
    // actions 0 and 1 and let 2 and 3 pass. message is the string id of the refusal, 0 where the
    // action passes and no box may open.
    struct
    {
        BOOL stillPin, beyond;
        int action;
        BOOL passes;
        UINT message;
    } cases[] = {
        {TRUE, FALSE, 0, FALSE, 1274}, {TRUE, FALSE, 1, FALSE, 1277}, {TRUE, FALSE, 2, FALSE, 1275},
        {TRUE, FALSE, 3, FALSE, 1276}, {FALSE, TRUE, 0, FALSE, 1274}, {FALSE, TRUE, 1, FALSE, 1277},
        {FALSE, TRUE, 2, TRUE, 0},     {FALSE, TRUE, 3, TRUE, 0},     {FALSE, FALSE, 0, TRUE, 0},
        {FALSE, FALSE, 3, TRUE, 0},
    };
    for (const auto& c : cases)
    {
        m_sheet.stillPin = c.stillPin;
        m_sheet.beyondBound = c.beyond;
        std::vector<std::wstring> texts;
        BOOL passed;
        {
            // The texts are copied out before the block ends, as the watcher and its list go with
            // it.
            CMessageBoxWatcher boxes(::GetCurrentProcessId());
            passed = m_frame->CheckResolutionForAction(c.action);
            texts = boxes.Texts();
        }
        EXPECT_EQ(passed, c.passes) << c.action;
        if (!c.message)
        {
            EXPECT_TRUE(texts.empty()) << c.action;
            continue;
        }
        CString format, expected;
        // The expected text is made from the resource string itself, with the size put in, so the
        // case holds for whatever wording the DLL has. It also shows that the message names
        // 640x480 as the size to go to.
        format.LoadString(c.message);
        expected.Format(format, L"640x480");
        ASSERT_EQ(texts.size(), 1u) << c.action;
        EXPECT_EQ(texts[0], std::wstring(expected.GetString())) << c.action;
    }
    m_sheet.stillPin = m_sheet.beyondBound = FALSE;
}

TEST_F(MainFrameTest, TheCountDownButtonArmsAndDisarmsOneCountDown)
{
    ::SendMessageW(Frame(), WM_COMMAND, 1024, 0);
    EXPECT_TRUE(m_frame->m_bCountDownArmed);
    // Kept to show that there is one count-down object: the second press disarms it without
    // deleting it, and the third arms the same one again.
    CCountDown* first = m_frame->m_pCountDown;
    ASSERT_TRUE(first);
    ::SendMessageW(Frame(), WM_COMMAND, 1024, 0);
    EXPECT_FALSE(m_frame->m_bCountDownArmed);
    EXPECT_EQ(m_frame->m_pCountDown, first);
    ::SendMessageW(Frame(), WM_COMMAND, 1024, 0);
    EXPECT_TRUE(m_frame->m_bCountDownArmed);
    EXPECT_EQ(m_frame->m_pCountDown, first);
}

// After the sheet's OK the snapshot button follows the burst count; Cancel changes nothing.
TEST_F(MainFrameTest, SettingsOkSetsTheSnapshotButtonByTheBurstCount)
{
    // Without the parent, busyWhileOpen would stay FALSE and the check of the busy flag below
    // could not pass.
    m_sheet.m_pParent = m_frame;
    CQButton* snapshot = m_frame->GetButton(144);
    ASSERT_TRUE(snapshot);
    auto text = [&] {
        WCHAR t[64] = {0};
        ::GetWindowTextW(snapshot->GetSafeHwnd(), t, 64);
        return std::wstring(t);
    };
    CString single, burst;
    single.LoadString(145);
    burst.LoadString(254);
    // The rows build on each other. The first turns burst mode on with 3; the second sets the
    // count to 1 but cancels, so the burst state of the row before must stay; the third confirms
    // the same 1 and goes back to single pictures.
    struct
    {
        INT_PTR result;
        int count;
        BOOL burstMode;
        const wchar_t* text;
    } cases[] = {{IDOK, 3, TRUE, burst}, {IDCANCEL, 1, TRUE, burst}, {IDOK, 1, FALSE, single}};
    for (const auto& c : cases)
    {
        m_sheet.modalResult = c.result;
        m_sheet.burstCount = c.count;
        // Read anew for each row, as an OK adds one start and a Cancel none: over the three rows
        // the count grows by 2.
        int previews = m_mode->previewsStarted;
        ::SendMessageW(Frame(), WM_COMMAND, 139, 0);
        EXPECT_TRUE(m_sheet.busyWhileOpen);
        EXPECT_FALSE(m_frame->m_bBusy);
        EXPECT_EQ(m_frame->m_bBurstMode, c.burstMode) << c.count;
        EXPECT_EQ(text(), c.text) << c.count;
        // Only another option changed: the preview starts again.
        EXPECT_EQ(m_mode->previewsStarted, previews + (c.result == IDOK ? 1 : 0));
    }
    EXPECT_EQ(m_sheet.modalRuns, 3);
    // Nothing opens while a switch runs.
    m_frame->m_bSwitching = TRUE;
    ::SendMessageW(Frame(), WM_COMMAND, 139, 0);
    m_frame->m_bSwitching = FALSE;
    EXPECT_EQ(m_sheet.modalRuns, 3);
    // The sheet belongs to the fixture and outlasts the frame, so it must not keep a pointer to
    // it.
    m_sheet.m_pParent = NULL;
}

// Three conditions have to meet for a refusal: a recording runs, the timer handler is the current
// one, and the mode is standalone. The steps add them one by one and then take the mode away
// again, which allows the change once more.
TEST_F(MainFrameTest, AnEffectMayNotChangeDuringATimedRecording)
{
    EXPECT_TRUE(m_frame->IsEffectChangeAllowed());
    m_frame->m_bRecording = TRUE;
    EXPECT_TRUE(m_frame->IsEffectChangeAllowed());
    m_mode->m_pCurrentHandler = m_mode->GetTimerRecordHandler();
    EXPECT_FALSE(m_frame->IsEffectChangeAllowed());
    m_frame->m_eCurMode = MODE_IM_2ROW;
    EXPECT_TRUE(m_frame->IsEffectChangeAllowed());
    m_frame->m_eCurMode = MODE_STANDALONE_320x240;
    m_frame->m_bRecording = FALSE;
    m_mode->m_pCurrentHandler = &m_mode->m_manualHandler;
}

TEST_F(MainFrameTest, TheHeadEntryOfTheSharingStripIsNeverShown)
{
    // Entry 0 is the head of the strip. Both indexes must stay at -1, so nothing is shown and no
    // list is applied.
    m_frame->ShowShareItem(0);
    EXPECT_EQ(m_frame->m_nShownShareIndex, -1);
    EXPECT_EQ(m_frame->m_nAppliedList, -1);
}

TEST_F(MainFrameTest, AListTipIsCutToItsBuffer)
{
    CFileItem* item = new CFileItem(L"C:\\Videos\\A rather long file name.avi");
    IListViewOps* media = m_frame->m_pListViews[MAIN_LIST_MEDIA];
    media->InsertItem((LPARAM)item, 0, FALSE);
    // 8 leaves room for seven characters and the terminator, which gives "A rathe". 1 has room for
    // the terminator alone, so the tip is empty. 64 holds the whole name of 27 characters.
    for (int size : {8, 1, 64})
    {
        // Filled with a mark other than zero, so a missing terminator would show as # signs in the
        // compared text.
        std::vector<WCHAR> buffer(size, L'#');
        NMLVGETINFOTIPW tip = {};
        tip.hdr.hwndFrom = media->GetSafeHwnd();
        tip.hdr.idFrom = 304;
        tip.hdr.code = LVN_GETINFOTIPW;
        tip.pszText = buffer.data();
        tip.cchTextMax = size;
        tip.iItem = 0;
        EXPECT_EQ(::SendMessageW(Frame(), WM_NOTIFY, 304, (LPARAM)&tip), 0);
        std::wstring name = item->GetFileName().GetString();
        EXPECT_EQ(std::wstring(buffer.data()), name.substr(0, (size_t)size - 1)) << size;
    }
    // The list entry holds the item's address as its data, so the entries go before the item is
    // deleted.
    media->DeleteAllItems();
    delete item;
}

TEST_F(MainFrameTest, AnOemLogoIsDrawnTwentyPixelsHigh)
{
    // 60 x 40 pixels scaled to a height of 20 give a width of 60 * 20 / 40 = 30. The rectangle
    // starts at row 7 and so ends at 7 + 20 = 27.
    HBITMAP logo = CreateSolidBitmap(RGB(255, 0, 0), 60, 40, FALSE, 0);
    ASSERT_TRUE(logo);
    HBITMAP old = m_frame->m_hOemLogo;
    m_frame->m_hOemLogo = logo;
    RECT rc = m_frame->GetOemLogoRect();
    EXPECT_EQ(rc.right - rc.left, 30);
    EXPECT_EQ(rc.top, 7);
    EXPECT_EQ(rc.bottom, 27);
    if (CWnd* readme = m_frame->GetControl(1410))
    {
        RECT br;
        // The control's rectangle comes in screen coordinates and the logo's in the frame's, so it
        // is mapped as two points before the gap of 4 pixels is compared.
        readme->GetWindowRect(&br);
        ::MapWindowPoints(NULL, Frame(), (POINT*)&br, 2);
        EXPECT_EQ(rc.right, br.left - 4);
    }
    // Paints at once, while the test logo is still set. Left to a later paint, the drawing would
    // not happen until the old logo was back.
    m_frame->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    // The frame gets its own logo back before the bitmap is deleted, so it never holds a handle
    // that is gone.
    m_frame->m_hOemLogo = old;
    ::DeleteObject(logo);
}

namespace
{
// Global because the hook is a plain function pointer and has no object to write to.
// CTutorialFiles empties it, and the case empties it again before each row.
std::vector<std::wstring> g_opened;
BOOL RecordOpen(HWND, LPCWSTR file)
{
    g_opened.push_back(file);
    return TRUE;
}

// The time is set after the text is written, as writing would change it. Without a time the file
// keeps the one the system gave it. The folder has to exist, since CreateFileW makes none.
void WriteFile(const CString& path, const char* text, const FILETIME* written = nullptr)
{
    HANDLE h = ::CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD n = 0;
    ::WriteFile(h, text, (DWORD)strlen(text), &n, NULL);
    if (written)
        ::SetFileTime(h, NULL, NULL, written);
    ::CloseHandle(h);
}

// A file that is not there reads as an empty string, the same as an empty file, and at most 255
// bytes come back. That is enough for the short marks compared here.
std::string ReadFile(const CString& path)
{
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    char buffer[256] = {0};
    DWORD n = 0;
    ::ReadFile(h, buffer, sizeof(buffer) - 1, &n, NULL);
    ::CloseHandle(h);
    return std::string(buffer, n);
}

// The tutorial program in the program folder and its copy in the work folder, removed at the end.
class CTutorialFiles
{
public:
    CTutorialFiles()
    {
        // Noted before the folder is created, so the destructor removes the Language folder just
        // when it was not there before.
        m_bHadLanguage = ::GetFileAttributesW(GetExeFolder() + L"Language") != INVALID_FILE_ATTRIBUTES;
        ::CreateDirectoryW(GetExeFolder() + L"Language", NULL);
        CMainFrame::SetShellOpen(&RecordOpen);
        g_opened.clear();
    }
    ~CTutorialFiles()
    {
        // The real shell call comes back first. The files are then deleted before their folders,
        // because RemoveDirectoryW takes nothing but empty folders.
        CMainFrame::SetShellOpen(NULL);
        ::DeleteFileW(source);
        ::DeleteFileW(target);
        ::DeleteFileW(GetWorkFolder() + L"\\Tutorial\\data.txt");
        ::RemoveDirectoryW(GetWorkFolder() + L"\\Tutorial");
        if (!m_bHadLanguage)
            ::RemoveDirectoryW(GetExeFolder() + L"Language");
    }
    // Both paths are worked out before the constructor's body runs, and the destructor deletes by
    // the same two paths.
    CString source = GetTutorialProgramPath();
    CString target = GetWorkFolder() + L"\\Tutorial\\vistelle-tutorial.exe";

private:
    BOOL m_bHadLanguage;
};
} // namespace

// The copy in the work folder is replaced only when its last-write time differs from the program's.
TEST_F(MainFrameTest, TheTutorialCopyIsReplacedOnlyWhenItsTimeDiffers)
{
    CTutorialFiles files;
    // Missing from the program folder: nothing starts.
    ::SendMessageW(Frame(), WM_COMMAND, 137, 0);
    EXPECT_TRUE(g_opened.empty());
    // The low part of a FILETIME comes first, in units of 100 ns. The two times are 0x10000000
    // units apart, about 27 seconds, so they stay different even where a file system rounds to two
    // seconds.
    FILETIME t1 = {0x10000000, 0x01D00000}, t2 = {0x20000000, 0x01D00000};
    WriteFile(files.source, "new", &t1);
    // The program's file holds "new" with the time t1. No copy: it is made. A copy "old" with t1:
    // it stays, which shows that the content is not compared. A copy "old" with t2: it is
    // replaced.
    struct
    {
        const char* before; // the copy's content before, null: none
        const FILETIME* time;
        const char* after;
    } cases[] = {{nullptr, nullptr, "new"}, {"old", &t1, "old"}, {"old", &t2, "new"}};
    for (const auto& c : cases)
    {
        ::DeleteFileW(files.target);
        CreateFolderPath(GetWorkFolder() + L"\\Tutorial\\");
        if (c.before)
            WriteFile(files.target, c.before, c.time);
        g_opened.clear();
        ::SendMessageW(Frame(), WM_COMMAND, 137, 0);
        EXPECT_EQ(ReadFile(files.target), c.after) << (c.before ? c.before : "none");
        // The copy is started in all three rows, replaced or not, and it is the copy in the work
        // folder, not the program's own file.
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0], std::wstring(files.target.GetString()));
    }
}

// The pump of the preview step runs the frame's queued messages, the exit command among them,
// and leaves the end of the loop (WM_QUIT) to the program's own loop.
TEST_F(MainFrameTest, ThePreviewStepsPumpLeavesTheQuitToTheMainLoop)
{
    ::PostMessageW(Frame(), WM_COMMAND, ID_APP_EXIT_BUTTON, 0);
    ::PostMessageW(Frame(), WM_NULL, 0, 0);
    // The exit command is first in the queue and runs inside this call. The quit it asks for must
    // still be waiting when the call returns, or the program's own loop would never end.
    m_frame->PumpMessages(Frame());
    EXPECT_TRUE(m_frame->IsQuitting()) << "the exit command was dispatched";
    MSG m;
    ASSERT_TRUE(::PeekMessageW(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
    // A quit asked for before the pump, with the frame's messages behind it.
    ::PostQuitMessage(7);
    ::PostMessageW(Frame(), WM_NULL, 0, 0);
    m_frame->PumpMessages(Frame());
    // The exit code 7 proves that this is the quit asked for before the pump and that its code
    // came through unchanged; the one from the exit command had the code 0 and was taken above.
    ASSERT_TRUE(::PeekMessageW(&m, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
}
