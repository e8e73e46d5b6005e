// The main frame's switches between the standalone layout and the IM layouts with the real
// virtual camera: a messenger stand-in runs the filter in its own process and the frame binds to
// it through its rendezvous file; the abort of a running switch and its retry, switching to the
// current IM mode, and the fall-back when the IM mode cannot start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Channel/ShareMemoryCommunicator.h"
#include "Program/Channel/VideoEffect.h"
#include "Program/Channel/VideoEffectClient.h"
#include "Program/Channel/tests/ChannelTestSupport.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Core/tests/IMFrameTestKit.h"
#include "Program/Core/tests/ProgramFrame.h"
#include "Program/Core/tests/StandAloneAppGuard.h"
#include "Program/tests/RegistrySandbox.h"

using namespace imframetest;

namespace
{
const wchar_t kRgbCamera[] = L"Valdrex Test Camera RGB24";

class IMSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMainFrame::RememberedInstanceName().Empty();
        ASSERT_TRUE(m_resources.Module()) << "the shipped resource DLL";
        m_frame = CreateProgramFrame(m_app.GetLayoutMgr(), &m_sheet, &m_wrapper);
        ASSERT_TRUE(m_frame);
    }
    void TearDown() override
    {
        DestroyProgramFrame(m_frame);
        CMainFrame::RememberedInstanceName().Empty();
    }
    HWND Frame() const { return m_frame->GetSafeHwnd(); }
    SIZE WindowSize() const { return WindowSizeOf(Frame()); }
    bool Idle(int mode) const { return m_frame->m_eCurMode == mode && !m_frame->m_bSwitching && m_frame->m_nUIStep == -1; }
    // The first standalone start as the program makes it, up to the end of its UI steps.
    void StartStandalone()
    {
        ASSERT_EQ(m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL), 2);
        m_frame->ShowFrame(SW_SHOW);
        ASSERT_TRUE(StepUntil([&] { return !m_frame->IsDuringInitialize(); }));
    }
    WcsNotifyRecord Notice() const { return NoticeFor(m_messenger.Rendezvous()); }
    // The standalone start, then the camera's notice, up to the end of the IM mode's UI steps.
    void EnterIM()
    {
        ASSERT_FALSE(m_messenger.Rendezvous().empty());
        StartStandalone();
        WcsNotifyRecord notice = Notice();
        ASSERT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &notice, sizeof(notice)));
        ASSERT_TRUE(StepUntil([&] { return Idle(MODE_IM_2ROW); }));
        ASSERT_TRUE(BoundToTheCamera()) << Describe();
    }
    std::string Describe() const
    {
        std::wstring name = L"WCSMutex1-" + InstanceOf(m_messenger.Rendezvous());
        HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
        std::string d = "file " + std::to_string(::GetFileAttributesW(m_messenger.Rendezvous().c_str()) !=
                                                  INVALID_FILE_ATTRIBUTES) +
                        " mutex now " + std::to_string(mutex != NULL);
        if (mutex)
            ::CloseHandle(mutex);
        return d;
    }
    // The frame's IM mode is bound to the messenger's camera: its device list reached the frame (the
    // camera's first enumeration in a freshly started wineserver can take many seconds).
    bool BoundToTheCamera()
    {
        CIM_Mode* im = m_frame->m_pIMModeInstance;
        return im && im->GetVideoEffect()->GetCommunicator() && im->GetVideoEffect()->GetCommunicator()->IsOpen() &&
               StepUntil([&] { return im->GetSelectedDeviceIndex() >= 0 && m_sheet.imCalls >= 2; }, 30000);
    }

    // Before the sandbox: the camera's records are the real ones.
    CStandAloneAppGuard m_registration;
    CNoMainProgramGuard m_noProgram;
    CRegistrySandbox m_registry;
    CLogCapture m_log;
    CTestAppServices m_app;
    ChannelTest::CMessengerProcess m_messenger{kRgbCamera};
    CShippedResources m_resources;
    CSelectedSheet m_sheet;
    CIdleWrapper m_wrapper;
    CMainFrame* m_frame = nullptr;
};
} // namespace

// The camera's notice takes the standalone frame into IM mode bound to that camera, in the two-row
// layout; its quit notice brings the standalone layout back and closes the channels.
TEST_F(IMSwitchTest, FromStandaloneToIMAndBack)
{
    ASSERT_FALSE(m_messenger.Rendezvous().empty());
    StartStandalone();
    const int standalone = m_frame->m_eCurMode;
    const SIZE standaloneSize = WindowSize();
    ASSERT_EQ(standalone, MODE_STANDALONE_640x480) << "the large layout is the default";
    EXPECT_EQ(standaloneSize.cx, 1024);
    EXPECT_EQ(standaloneSize.cy, 736);
    WcsNotifyRecord notice = Notice();
    ASSERT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &notice, sizeof(notice)));
    ASSERT_TRUE(StepUntil([&] { return Idle(MODE_IM_2ROW); }));
    EXPECT_EQ(WindowSize().cx, 323);
    EXPECT_EQ(WindowSize().cy, 638);
    EXPECT_TRUE(BoundToTheCamera()) << m_log.All();
    EXPECT_EQ(m_sheet.imEffect, m_frame->m_pIMModeInstance->GetVideoEffect());
    ASSERT_TRUE(m_frame->GetControl(144));
    EXPECT_TRUE(m_frame->GetControl(144)->IsWindowEnabled()) << "the capture buttons after the last step";
    // The camera's thumbnail images come at the size the last step asked for.
    ASSERT_TRUE(StepUntil([&] {
        m_frame->m_bThumbnailGrabbed = FALSE;
        m_frame->m_pIMModeInstance->ReadSnapshotImage();
        return m_frame->m_bThumbnailGrabbed != FALSE;
    }));
    ASSERT_TRUE(SendCopyData(Frame(), QUITMSG, &notice, sizeof(notice)));
    ASSERT_TRUE(StepUntil([&] { return Idle(standalone); }));
    EXPECT_EQ(m_frame->m_pIMModeInstance, nullptr) << "the IM mode and its channels went with the IM layout";
    EXPECT_EQ(WindowSize().cx, standaloneSize.cx);
    EXPECT_EQ(WindowSize().cy, standaloneSize.cy);
    EXPECT_TRUE(m_frame->m_pStandAloneModeInstance);
    EXPECT_EQ(m_messenger.Quit(), 0);
}

// The camera's notice during step 3 of the standalone start: the next step gives up, and the
// waiting mode change then switches to IM mode 0. A change asked while the abort is still pending
// waits on timer 4 until the abandoned switch has ended.
TEST_F(IMSwitchTest, ANoticeDuringTheStartAbortsItAndTheIMModeFollows)
{
    ASSERT_FALSE(m_messenger.Rendezvous().empty());
    CLogCapture& log = m_log;
    ASSERT_EQ(m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL), 2);
    m_frame->ShowFrame(SW_SHOW);
    ASSERT_TRUE(StepUntil([&] { return m_frame->m_nUIStep == 3; }));
    ASSERT_TRUE(m_frame->m_bSwitching);
    WcsNotifyRecord notice = Notice();
    ASSERT_TRUE(SendCopyData(Frame(), CHANGETOIMMODE, &notice, sizeof(notice)));
    EXPECT_TRUE(m_frame->m_bSwitchAbort);
    // A second request while the abort is pending waits.
    ::SendMessageW(Frame(), WM_CHANGE_MODE, 0, MODE_IM_2ROW);
    EXPECT_EQ(m_frame->m_nPendingMode, MODE_IM_2ROW);
    EXPECT_NE(m_frame->m_nWaitTimer, 0u);
    EXPECT_TRUE(log.Contains(L"WM_CHANGE_MODE waiting for mode:0"));
    ASSERT_TRUE(StepUntil([&] { return Idle(MODE_IM_2ROW) && m_frame->m_nWaitTimer == 0; }));
    EXPECT_FALSE(log.Contains(L"All UI update finish\n") && log.All().find(L"All UI update finish") <
                                                               log.All().find(L"IM Mode : "))
        << "the abandoned start never finished its steps";
    EXPECT_EQ(m_frame->m_nPendingMode, MODE_NONE);
    EXPECT_EQ(WindowSize().cx, 323);
    EXPECT_TRUE(BoundToTheCamera()) << m_log.All();
    EXPECT_EQ(m_messenger.Quit(), 0);
}

// Asking for the current IM mode builds it again, on a fresh mode object over the same camera.
TEST_F(IMSwitchTest, SwitchingToTheCurrentIMModeRebuildsIt)
{
    EnterIM();
    CLogCapture& log = m_log;
    log.Clear();
    const int setups = m_sheet.imCalls;
    ::PostMessageW(Frame(), WM_CHANGE_MODE, 0, MODE_IM_2ROW);
    ASSERT_TRUE(StepUntil([&] { return log.Contains(L"All UI update finish"); }));
    EXPECT_TRUE(log.Contains(L"Finish UI dependant switching to mode=0"));
    EXPECT_GT(m_sheet.imCalls, setups) << "the sheet steers the new mode object";
    EXPECT_EQ(m_sheet.imEffect, m_frame->m_pIMModeInstance->GetVideoEffect());
    EXPECT_TRUE(BoundToTheCamera()) << m_log.All();
    EXPECT_EQ(m_messenger.Quit(), 0);
}

// An IM mode that cannot start (its rendezvous file missing or short) gives the standalone
// layout in the same call.
TEST_F(IMSwitchTest, AnIMModeThatCannotStartFallsBackToStandalone)
{
    StartStandalone();
    const int standalone = m_frame->m_eCurMode;
    ChannelTest::CRendezvousFileGuard shortFile(std::vector<BYTE>(64, 0));
    for (const std::wstring& path : {std::wstring(L"C:\\no\\such\\WCS.tmp"), shortFile.Path()})
    {
        ASSERT_TRUE(StepUntil([&] { return Idle(standalone); }));
        EXPECT_EQ(m_frame->SwitchMode(MODE_IM_3ROW, path.c_str()), 2) << path;
        EXPECT_EQ(m_frame->m_eCurMode, standalone) << path;
        EXPECT_EQ(m_frame->m_pIMModeInstance, nullptr) << path;
        ASSERT_TRUE(StepUntil([&] { return Idle(standalone); })) << path;
        EXPECT_EQ(WindowSize().cx, 1024) << path;
    }
    m_messenger.Quit();
}

// The category re-layout changes the IM layout and keeps the mode object and its channels; the
// first paint of the new layout finishes it.
TEST_F(IMSwitchTest, TheIMReLayoutKeepsTheMode)
{
    EnterIM();
    CIM_Mode* im = m_frame->m_pIMModeInstance;
    CVideoEffect* effect = im->GetVideoEffect();
    m_frame->RelayoutIM(MODE_IM_3ROW);
    EXPECT_TRUE(m_frame->m_bIMRelayout);
    EXPECT_TRUE(m_frame->m_bSuspendImages[0] && m_frame->m_bSuspendImages[1] && m_frame->m_bSuspendImages[2]);
    ASSERT_TRUE(StepUntil([&] { return !m_frame->m_bIMRelayout; }));
    EXPECT_EQ(m_frame->m_eCurMode, MODE_IM_3ROW);
    EXPECT_EQ(WindowSize().cx, 262);
    EXPECT_EQ(WindowSize().cy, 588);
    EXPECT_EQ(m_frame->m_pIMModeInstance, im);
    EXPECT_EQ(im->GetVideoEffect(), effect);
    EXPECT_FALSE(m_frame->m_bSuspendImages[0] || m_frame->m_bSuspendImages[1] || m_frame->m_bSuspendImages[2]);
    EXPECT_EQ(m_messenger.Quit(), 0);
}

// The icon-size commands in the IM layouts give the lists the IM strip's categories and re-lay
// out to the other row count; an effect tab in a layout with scroll bars goes back to the plain
// one. A command while a re-layout runs changes the lists but starts no second one. Each
// re-layout keeps the mode object.
TEST_F(IMSwitchTest, IconSizesAndTabsReLayOutTheIMLayouts)
{
    EnterIM();
    CIM_Mode* im = m_frame->m_pIMModeInstance;
    const struct
    {
        int from;
        UINT command;
        int to;
        LPCWSTR category; // of the Avatar, Frame, Effect, Distortion and file-sharing lists; NULL: any
        int list;         // the list a tab shows; -1 none
        SIZE window;
    } steps[] = {
        {MODE_IM_2ROW, 1036, MODE_IM_3ROW, L"SmallIM_Icon", -1, {262, 588}},
        {MODE_IM_3ROW, 1035, MODE_IM_2ROW, L"NormalIcon", -1, {323, 638}},
        {MODE_IM_2ROW, 1035, MODE_IM_2ROW, L"NormalIcon", -1, {323, 638}},
        {MODE_IM_3ROW, 1036, MODE_IM_3ROW, L"SmallIM_Icon", -1, {262, 588}},
        {MODE_IM_2ROW_SCROLL, 1036, MODE_IM_3ROW_SCROLL, L"SmallIM_Icon", -1, {262, 636}},
        {MODE_IM_3ROW_SCROLL, 1035, MODE_IM_2ROW_SCROLL, L"NormalIcon", -1, {323, 698}},
        {MODE_IM_2ROW_SCROLL, 301, MODE_IM_2ROW, NULL, MAIN_LIST_EFFECT, {323, 638}},
        {MODE_IM_3ROW_SCROLL, 302, MODE_IM_3ROW, NULL, MAIN_LIST_DISTORTION, {262, 588}},
        {MODE_IM_2ROW, 135, MODE_IM_2ROW, NULL, MAIN_LIST_FRAME, {323, 638}},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "mode " << s.from << " command " << s.command);
        if (m_frame->m_eCurMode != s.from)
        {
            m_frame->RelayoutIM(s.from);
            ASSERT_TRUE(StepUntil([&] { return !m_frame->m_bIMRelayout; }));
        }
        ::SendMessageW(Frame(), WM_COMMAND, s.command, 0);
        EXPECT_EQ(m_frame->m_eCurMode, s.to);
        EXPECT_EQ(m_frame->m_bIMRelayout != FALSE, s.to != s.from);
        if (s.category)
        {
            for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION, MAIN_LIST_FILESHARE})
                EXPECT_STREQ(m_frame->m_pListViews[l]->GetCategory()->name, s.category) << l;
        }
        ASSERT_TRUE(StepUntil([&] { return !m_frame->m_bIMRelayout; }));
        EXPECT_EQ(m_frame->m_eCurMode, s.to);
        EXPECT_EQ(WindowSize().cx, s.window.cx);
        EXPECT_EQ(WindowSize().cy, s.window.cy);
        if (s.list >= 0)
        {
            for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
                EXPECT_EQ(m_frame->m_pListViews[l]->IsWindowVisible() != FALSE, l == s.list) << l;
        }
        EXPECT_FALSE(m_frame->m_bSuspendImages[0] || m_frame->m_bSuspendImages[1] || m_frame->m_bSuspendImages[2]);
        EXPECT_EQ(m_frame->m_pIMModeInstance, im);
    }
    // A second command while the first re-layout waits for its paint: the lists follow it, the
    // layout does not.
    ASSERT_EQ(m_frame->m_eCurMode, MODE_IM_2ROW);
    ::SendMessageW(Frame(), WM_COMMAND, 1036, 0);
    ASSERT_TRUE(m_frame->m_bIMRelayout);
    ::SendMessageW(Frame(), WM_COMMAND, 1035, 0);
    EXPECT_STREQ(m_frame->m_pListViews[MAIN_LIST_FRAME]->GetCategory()->name, L"NormalIcon");
    ASSERT_TRUE(StepUntil([&] { return !m_frame->m_bIMRelayout; }));
    EXPECT_EQ(m_frame->m_eCurMode, MODE_IM_3ROW);
    EXPECT_EQ(WindowSize().cx, 262);
    EXPECT_EQ(m_messenger.Quit(), 0);
}
