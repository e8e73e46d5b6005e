// The full-screen preview: its rectangles, its video window, the three ways to
// close it, and the camera picture rendered into it by the engine.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Dialogs/FullscreenPreviewDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"
#include "Reelcore/Include/IReelcore.h"

namespace {

// Checks the full-screen preview from its arithmetic up to a live picture. ComputeRects is first
// pinned with fixed numbers, so the window test can use the same function with the real screen
// metrics as its expectation. The dialog tests share a fixture whose Open creates, shows and pumps
// a modeless dialog and whose Close destroys and frees it. Closing by key or button is observed
// through a message to the owner window, and the last test hands the dialog's video window to the
// recording engine and looks at the pixels.
TEST(FullscreenPreview, RectanglesOfThe1024x768Screen)
{
    RECT window, button;
    CFullscreenPreviewDlg::ComputeRects(1024, 768, 4, 4, 19, 19, &window, &button);
    EXPECT_EQ(-4, window.left);
    EXPECT_EQ(-22, window.top);
    EXPECT_EQ(1028, window.right);
    EXPECT_EQ(792, window.bottom);
    EXPECT_EQ(993, button.left);
    EXPECT_EQ(8, button.top);
    EXPECT_EQ(1014, button.right);
    EXPECT_EQ(27, button.bottom);
}

// The owner: counts WM_BRING_TO_FRONT.
class COwner
{
public:
    COwner()
    {
        // Returning FALSE leaves the message unhandled, so counting it does not change what the
        // window does with it.
        m_window.onMessage = [this](UINT msg, WPARAM, LPARAM) -> BOOL {
            if (msg == WM_BRING_TO_FRONT)
                ++bringToFront;
            return FALSE;
        };
        wnd.Attach(m_window.Hwnd());
    }
    // The handle belongs to m_window, so the wrapper lets go of it before either member is
    // destroyed.
    ~COwner() { wnd.Detach(); }
    CMessageWindow m_window;
    CWnd wnd;
    int bringToFront = 0;
};

// Members are built in this order and destroyed in reverse, so the resource texts are in place
// before the owner exists and outlast it.
class FullscreenDialog : public ::testing::Test
{
protected:
    CFullscreenPreviewDlg* Open()
    {
        CFullscreenPreviewDlg* dlg = new CFullscreenPreviewDlg(&m_owner.wnd, m_app.GetLayoutMgr());
        if (!dlg->Create(CFullscreenPreviewDlg::kTemplateId, CWnd::FromHandle(::GetDesktopWindow())))
        {
            delete dlg;
            return nullptr;
        }
        dlg->CreateVideoWindow();
        dlg->ShowWindow(SW_SHOW);
        // A short pump lets messages queued by creating and showing the window run before a test
        // inspects it.
        PumpMessages(50);
        return dlg;
    }
    void Close(CFullscreenPreviewDlg* dlg)
    {
        // Closing by the user just hides the dialog, so the window and the object both have to be
        // ended here.
        dlg->DestroyWindow();
        delete dlg;
    }
    CResourceTexts m_texts;
    CTestAppServices m_app;
    COwner m_owner;
};

TEST_F(FullscreenDialog, CoversTheScreenWithItsFramesOutsideAndOneVideoWindow)
{
    CFullscreenPreviewDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    HDC screen = ::GetDC(NULL);
    RECT expected, button;
    CFullscreenPreviewDlg::ComputeRects(::GetDeviceCaps(screen, HORZRES), ::GetDeviceCaps(screen, VERTRES),
                                        ::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME),
                                        ::GetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYMENU), &expected,
                                        &button);
    ::ReleaseDC(NULL, screen);
    RECT rc;
    ::GetWindowRect(dlg->GetSafeHwnd(), &rc);
    EXPECT_EQ(expected.left, rc.left);
    EXPECT_EQ(expected.top, rc.top);
    EXPECT_EQ(expected.right, rc.right);
    EXPECT_EQ(expected.bottom, rc.bottom);
    HWND video = dlg->GetVideoWindow();
    ASSERT_TRUE(::IsWindow(video));
    WCHAR cls[32] = {}, title[64] = {};
    ::GetClassNameW(video, cls, 32);
    ::GetWindowTextW(video, title, 64);
    EXPECT_EQ(0, _wcsicmp(L"Static", cls));
    EXPECT_STREQ(L"Fullscreen Video", title);
    const DWORD style = (DWORD)::GetWindowLongW(video, GWL_STYLE);
    // The mask demands these style bits and ignores the rest, such as the visible bit, which is
    // asked for separately below.
    EXPECT_EQ(0x46000000u, style & 0x46000000u);
    EXPECT_TRUE(::IsWindowVisible(video));
    RECT v;
    ::GetWindowRect(video, &v);
    EXPECT_EQ(rc.right - rc.left, v.right - v.left);
    // A second call keeps the window.
    dlg->CreateVideoWindow();
    EXPECT_EQ(video, dlg->GetVideoWindow());
    // The close button sits at the top right.
    HWND close = ::GetDlgItem(dlg->GetSafeHwnd(), CFullscreenPreviewDlg::kCloseButtonId);
    ASSERT_TRUE(close);
    RECT c;
    ::GetWindowRect(close, &c);
    // {right - 35, 8, right - 14, 27} of the window: on the screen, near its right edge.
    EXPECT_EQ(expected.right - 35, c.left - rc.left);
    EXPECT_EQ(8, c.top - rc.top);
    EXPECT_EQ(21, c.right - c.left);
    Close(dlg);
    EXPECT_FALSE(::IsWindow(video));
}

TEST_F(FullscreenDialog, EnterEscapeAndTheCloseButtonEachCloseItOnce)
{
    enum How { kEnter, kEscape, kButton };
    std::vector<HWND> videos;
    for (How how : {kEnter, kEscape, kButton})
    {
        m_owner.bringToFront = 0;
        CFullscreenPreviewDlg* dlg = Open();
        ASSERT_TRUE(dlg);
        videos.push_back(dlg->GetVideoWindow());
        HWND h = dlg->GetSafeHwnd();
        if (how == kButton)
        {
            HWND close = ::GetDlgItem(h, CFullscreenPreviewDlg::kCloseButtonId);
            ASSERT_TRUE(close);
            RECT rc;
            ::GetClientRect(close, &rc);
            ClickAt(close, rc.right / 2, rc.bottom / 2);
        }
        else
        {
            // Keys reach the dialog through the thread's loop, as the dialog manager translates them.
            MSG msg = {h, WM_KEYDOWN, (WPARAM)(how == kEnter ? VK_RETURN : VK_ESCAPE), 0};
            // The message is built by hand and never queued, so it must be offered to the
            // pre-translation first; it is dispatched as a plain key only when nothing consumed
            // it.
            if (!AfxPreTranslateMessage(&msg))
                ::DispatchMessageW(&msg);
        }
        ASSERT_TRUE(PumpUntil([&] { return m_owner.bringToFront > 0; }, 5000)) << how;
        // The wait above ends at the first notice; pumping on gives a second one time to arrive,
        // which the count of 1 would then reveal.
        PumpMessages(50);
        EXPECT_EQ(1, m_owner.bringToFront) << how;
        EXPECT_FALSE(::IsWindowVisible(h)) << how;
        EXPECT_TRUE(::IsWindow(h)) << "the dialog hides; its owner destroys it";
        Close(dlg);
    }
    // Each session had a window of its own, gone with its dialog.
    for (HWND v : videos)
        EXPECT_FALSE(::IsWindow(v));
}

TEST_F(FullscreenDialog, TheEngineRendersTheCameraPictureScaledUp)
{
    CEngineRig rig;
    ASSERT_EQ("", rig.Problem());
    CFullscreenPreviewDlg* dlg = Open();
    ASSERT_TRUE(dlg);
    IReelcore* engine = rig.Wrapper()->GetEngine();
    HWND video = dlg->GetVideoWindow();
    RECT rc;
    ::GetClientRect(video, &rc);
    ASSERT_HRESULT_SUCCEEDED(engine->SetVideoWindow(video));
    ASSERT_HRESULT_SUCCEEDED(engine->StartSeamlessPreview(0));
    ASSERT_HRESULT_SUCCEEDED(rig.Wrapper()->SetVideoPosition(0, 0, rc.right, rc.bottom));
    WindowPicture pic;
    // The pattern's colour bars fill the window: the picture is not one colour.
    bool painted = PumpUntil(
        [&] {
            // Frames arrive while messages are pumped, so the window is captured anew on each try.
            // The samples are the upper halves of the outermost eighths: for a width of 1024,
            // columns 0 to 128 and 896 to 1024.
            pic = CaptureWindow(video);
            COLORREF a = MeanColor(pic, {0, 0, rc.right / 8, rc.bottom / 2});
            COLORREF b = MeanColor(pic, {rc.right * 7 / 8, 0, rc.right, rc.bottom / 2});
            return a != b;
        },
        15000);
    SavePng(pic, L"screenshots\\FullscreenPreview.png");
    // The engine stops before Close destroys the window it renders into, and the result is checked
    // after that so a failed picture still gets the cleanup.
    engine->StopSeamlessPreview();
    Close(dlg);
    EXPECT_TRUE(painted);
    // The test camera delivers 320 pixels across, so a width above 640 means more than double
    // size.
    EXPECT_GT(pic.width, 640);
}

} // namespace
