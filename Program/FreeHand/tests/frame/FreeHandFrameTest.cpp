// The main frame's free-hand command on a real frame window: the dialog and the
// target of each mode, a new target after every mode switch (never one whose
// mode is gone), the preview window's strokes, the IM canvas frames and the
// frame's end with the dialog open.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/FreeHand/FreeHandDrawDlg.h"
#include "Program/FreeHand/IMFreeHandTarget.h"
#include "Program/FreeHand/StandaloneFreeHandTarget.h"
#include "Program/tests/RegistrySandbox.h"
#include "TestSupport/Lib/MessagePump.h"

namespace
{
// A condition that stays false makes this a fixed wait of ms, which is how the canvas test gives
// the window time to repaint.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 10000)
{
    return TestSupport::PumpMessagesUntil(ms, done);
}

// A camera is chosen: the frame's mode stop runs in full.
class CSheet : public CSettingSheetDlg
{
public:
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    BOOL HasCaptureDevice() const override { return TRUE; }
};

// A wrapper without an engine that counts the drawing switches.
class CWrapper : public CFxRecWrapper
{
public:
    // Records the switch and answers S_OK without calling the base, so the m_bFreeHandDraw that
    // the tests check is set by the code under test and not by this override.
    HRESULT EnableFreeHandDraw(BOOL on) override
    {
        enables.push_back(on);
        return S_OK;
    }
    HRESULT FreeHandDown(float x, float y) override
    {
        // Recorded before the base call, so the point counts whatever the base returns without an
        // engine.
        downs.push_back({x, y});
        return CFxRecWrapper::FreeHandDown(x, y);
    }
    std::vector<BOOL> enables;
    std::vector<std::pair<float, float>> downs;
};

// Builds a visible standalone frame for each test. The frame holds plain pointers to m_app,
// m_sheet and m_wrapper, so it has to be deleted while those members still exist; TearDown does
// that, or the test itself.
class FreeHandFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPrefFlag(FALSE, L"LargeSkinAlways");
        std::wstring dll = FacettaProgramFolder() + L"Resora.dll";
        // With a full path this flag makes Windows look for the DLL's own dependencies beside the
        // DLL instead of beside the test program.
        m_hResources = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_TRUE(m_hResources) << "the shipped resource DLL";
        // The old handle is kept for TearDown. The switch comes before the frame is created, so
        // the resources the frame loads by the default handle come from the DLL.
        m_hOldResources = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hResources);
        m_frame = new CMainFrame();
        m_frame->m_pAppLayout = m_app.GetLayoutMgr();
        m_frame->m_pSettingSheet = &m_sheet;
        m_frame->m_pFxRecWrapper = &m_wrapper;
        ASSERT_TRUE(m_frame->CreateEx(0, NULL, L"Vistelle", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, 800, 545,
                                      NULL, NULL));
        ASSERT_EQ(m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL), 2);
        m_frame->ShowFrame(SW_SHOW);
        // Start-up finishes while messages are pumped; a test that began earlier would meet a
        // half-initialized frame.
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsDuringInitialize(); }));
    }
    void TearDown() override
    {
        // Null when a test has already deleted the frame itself.
        if (m_frame)
        {
            m_frame->DestroyWindow();
            delete m_frame;
        }
        // Put back before FreeLibrary, so the resource handle does not point to an unloaded
        // module, and after the frame that used it is gone.
        AfxSetResourceHandle(m_hOldResources);
        if (m_hResources)
            ::FreeLibrary(m_hResources);
    }
    // Sent, not posted: the frame's handler has run when this returns, so a test can check the
    // dialog on its next line.
    void Command1026() { ::SendMessageW(m_frame->GetSafeHwnd(), WM_COMMAND, 1026, 0); }
    // SwitchMode can return before the change is complete, hence the wait for m_bSwitching to
    // fall. A failed ASSERT leaves this helper but does not stop the test that called it.
    void Switch(int mode, LPCWSTR path)
    {
        ASSERT_GE(m_frame->SwitchMode(mode, path), 1);
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->m_bSwitching; }));
    }
    // Reads the frame's pointer at each call, since the frame clears or replaces its dialog; a
    // pointer kept across such a step would dangle.
    CFreeHandDrawDlg* Dlg() const { return m_frame->m_pFreeHandDlg; }

    // Declared first, so the sandbox is in place before the other members are built and outlives
    // them.
    CRegistrySandbox m_registry;
    CTestAppServices m_app;
    HMODULE m_hResources = NULL;
    HINSTANCE m_hOldResources = NULL;
    CSheet m_sheet;
    CWrapper m_wrapper;
    CMainFrame* m_frame = nullptr;
};
} // namespace

// Goes from standalone to IM, back to standalone and to IM again. After a switch the target must
// be null until the next command, and that command must supply a target bound to the mode now
// running.
TEST_F(FreeHandFrame, EachModeGetsItsOwnTargetAndNoTargetOutlivesItsMode)
{
    Command1026();
    ASSERT_TRUE(Dlg());
    EXPECT_TRUE(::IsWindowVisible(Dlg()->GetSafeHwnd()));
    EXPECT_EQ(Dlg()->GetLayoutState(), FREEHAND_LAYOUT_STANDALONE);
    auto* standalone = dynamic_cast<CStandaloneFreeHandTarget*>(Dlg()->GetDrawTarget());
    ASSERT_TRUE(standalone);
    EXPECT_EQ(standalone->GetWrapper(), &m_wrapper);
    EXPECT_TRUE(m_wrapper.m_bFreeHandDraw);
    ASSERT_FALSE(m_wrapper.enables.empty());
    EXPECT_TRUE(m_wrapper.enables.back());
    // The dialog opens 20 pixels left of the preview's right edge and 20 below its top.
    CRect preview;
    // The layout rectangle is in the frame's client coordinates, while GetWindowRect reports
    // screen coordinates, so the top right corner is converted before the two are compared.
    m_frame->m_pLayout->GetRectTag(L"PREVIEW_WINDOW_320x240", preview);
    POINT corner = {preview.right, preview.top};
    ::ClientToScreen(m_frame->GetSafeHwnd(), &corner);
    CRect rc;
    Dlg()->GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(corner.x - 20, corner.y + 20));
    // The preview is as wide as the 320-pixel canvas: 320 / 320 = 1.
    EXPECT_EQ(Dlg()->GetScale(), 1.0f);
    // Opening again in the same mode keeps the target.
    Command1026();
    // The same address means the target was not rebuilt. The standalone pointer must not be
    // followed after the switch below, which ends its target.
    EXPECT_EQ(Dlg()->GetDrawTarget(), standalone);

    // The process id in the name keeps test runs at the same time from sharing a file.
    CRendezvousFile file(L"freehand" + std::to_wstring(::GetCurrentProcessId()));
    Switch(MODE_IM_2ROW, file.path.c_str());
    ASSERT_TRUE(m_frame->m_pIMModeInstance);
    EXPECT_FALSE(::IsWindowVisible(Dlg()->GetSafeHwnd())) << "hidden by the switch";
    EXPECT_EQ(Dlg()->GetDrawTarget(), nullptr) << "the old mode's target is gone with it";
    EXPECT_FALSE(m_wrapper.m_bFreeHandDraw);
    EXPECT_FALSE(m_wrapper.enables.back()) << "the old mode stops showing the drawing";
    Command1026();
    auto* im = dynamic_cast<CIMFreeHandTarget*>(Dlg()->GetDrawTarget());
    ASSERT_TRUE(im);
    EXPECT_EQ(im->GetMode(), m_frame->m_pIMModeInstance);
    EXPECT_EQ(Dlg()->GetLayoutState(), FREEHAND_LAYOUT_IM);
    EXPECT_TRUE(m_frame->m_pIMModeInstance->m_bDrawingOn);
    EXPECT_TRUE(m_frame->m_pIMModeInstance->m_nFreeHandTimer);

    // Away and back: the IM mode is a new object; the dialog never keeps the old one's target.
    Switch(MODE_STANDALONE_320x240, NULL);
    EXPECT_EQ(Dlg()->GetDrawTarget(), nullptr);
    // KillTimer returns FALSE when the window has no timer of that id, so a failing call is the
    // proof that the timer had already been stopped.
    EXPECT_FALSE(::KillTimer(m_frame->GetSafeHwnd(), TIMER_ID_IM_FREEHAND)) << "its timer too";
    // A click on the preview while the dialog has no target reaches nothing.
    HWND previewWnd = m_frame->m_pStandAloneModeInstance ? m_frame->m_pStandAloneModeInstance->GetPreviewWindow() : NULL;
    ASSERT_TRUE(previewWnd);
    ::SendMessageW(previewWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(previewWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // No stroke was made earlier in this test, so even one entry would come from the click above.
    EXPECT_TRUE(m_wrapper.downs.empty());
    Switch(MODE_IM_2ROW, file.path.c_str());
    Command1026();
    im = dynamic_cast<CIMFreeHandTarget*>(Dlg()->GetDrawTarget());
    ASSERT_TRUE(im);
    // A new mode may be given the address of a deleted one, so this match proves a fresh target
    // only together with the null target seen after the switch.
    EXPECT_EQ(im->GetMode(), m_frame->m_pIMModeInstance);
    // Strokes on the canvas and the dialog's end use the live target only.
    const RECT& c = Dlg()->GetCanvasRect();
    ::SendMessageW(Dlg()->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.left + 10, c.top + 10));
    ::SendMessageW(Dlg()->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(c.left + 20, c.top + 10));
}

// Follows one drag from the preview window's mouse messages to the wrapper, including the mouse
// capture that is held between press and release.
TEST_F(FreeHandFrame, ThePreviewWindowsStrokesGoToTheStandaloneTarget)
{
    Command1026();
    ASSERT_TRUE(Dlg());
    HWND previewWnd = m_frame->m_pStandAloneModeInstance->GetPreviewWindow();
    ASSERT_TRUE(previewWnd);
    ::SendMessageW(previewWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(32, 24));
    EXPECT_EQ(::GetCapture(), previewWnd);
    ::SendMessageW(previewWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(64, 48));
    ::SendMessageW(previewWnd, WM_LBUTTONUP, 0, MAKELPARAM(64, 48));
    EXPECT_NE(::GetCapture(), previewWnd);
    // One press makes one down; the move and the release must not add another.
    ASSERT_EQ(m_wrapper.downs.size(), 1u);
    // The preview rectangle is the canvas: 320 x 240 in this layout.
    EXPECT_FLOAT_EQ(m_wrapper.downs[0].first, 0.1f);
    // Points reach the wrapper as fractions of the canvas: x is 32 / 320 = 0.1 and y is 24 / 240 =
    // 0.1.
    EXPECT_FLOAT_EQ(m_wrapper.downs[0].second, 0.1f);
}

TEST_F(FreeHandFrame, TheIMCanvasShowsTheOutputFramesTheFrameReceives)
{
    CRendezvousFile file(L"freehandframe" + std::to_wstring(::GetCurrentProcessId()));
    Switch(MODE_IM_2ROW, file.path.c_str());
    Command1026();
    ASSERT_TRUE(Dlg() && Dlg()->GetCanvasWindow());
    // Plain green in every pixel, so the result does not depend on the order of the rows.
    std::vector<DWORD> frame(320 * 240, 0x0000FF00);
    // Width, height and bytes per row: 320 pixels of 4 bytes make 1280.
    DWORD format[4] = {320, 240, 1280, 0};
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_OUTPUT_FRAME, (WPARAM)frame.data(), (LPARAM)format);
    PumpUntil([] { return false; }, 50);
    WindowPicture shot = CaptureWindow(Dlg()->GetCanvasWindow()->GetSafeHwnd());
    ASSERT_EQ(shot.width, 320);
    // The pixel at (100, 100) has index 100 * 320 + 100 = 32100, valid because the width was
    // asserted. The mask drops the top byte, which carries no colour.
    EXPECT_EQ(shot.pixels[(size_t)100 * 320 + 100] & 0xFFFFFF, 0x00FF00u);
    // A frame of another size is not taken.
    std::vector<DWORD> small(160 * 120, 0x000000FF);
    DWORD smallFormat[4] = {160, 120, 640, 0};
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_OUTPUT_FRAME, (WPARAM)small.data(), (LPARAM)smallFormat);
    PumpUntil([] { return false; }, 50);
    shot = CaptureWindow(Dlg()->GetCanvasWindow()->GetSafeHwnd());
    // Still green; had the small frame been taken, its blue 0x0000FF would be expected here.
    EXPECT_EQ(shot.pixels[(size_t)100 * 320 + 100] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(FreeHandFrame, ClosingTheMainWindowWithTheDialogOpenEndsBoth)
{
    Command1026();
    ASSERT_TRUE(Dlg());
    // The handle is saved because Dlg() is null once the frame is destroyed.
    HWND dlg = Dlg()->GetSafeHwnd();
    // Opening the dialog has already recorded a switch; clearing leaves just those made while
    // closing.
    m_wrapper.enables.clear();
    m_frame->DestroyWindow();
    EXPECT_FALSE(::IsWindow(dlg));
    // The C++ frame object outlives its window, so its members can still be read here and it needs
    // its own delete below.
    EXPECT_EQ(m_frame->m_pFreeHandDlg, nullptr);
    ASSERT_FALSE(m_wrapper.enables.empty());
    EXPECT_FALSE(m_wrapper.enables.back()) << "drawing switched off by the dialog's end";
    delete m_frame;
    // Keeps TearDown from destroying and deleting the frame a second time.
    m_frame = nullptr;
}

// The message carries the colour depth and the new size. The dialog made before it must be
// replaced by the next command, not shown again.
TEST_F(FreeHandFrame, AfterADisplayChangeTheNextCommandMakesANewDialog)
{
    Command1026();
    ASSERT_TRUE(Dlg());
    HWND first = Dlg()->GetSafeHwnd();
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    Command1026();
    ASSERT_TRUE(Dlg());
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_TRUE(::IsWindowVisible(Dlg()->GetSafeHwnd()));
    EXPECT_FALSE(m_frame->m_bDisplayChanged);
}
