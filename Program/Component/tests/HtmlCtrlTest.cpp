// The embedded web view as a child control: made with its frame styles
// removed, keyboard and menu messages kept from the browser, a right click
// eaten; without an HTML engine it stays a plain window that paints its
// fallback and refuses pages cleanly.
#include <gtest/gtest.h>

#include <memory>

#include "Program/Component/HtmlCtrl.h"
#include "Program/Component/tests/ToolkitTestKit.h"

namespace
{
// Creates the web view inside a small topmost host window and checks its styles, its navigation
// results, its painting and its message handling. Whether a browser can be hosted depends on the
// machine, so the tests ask IsFallback after Create and check what fits the answer, or skip. The
// host and OLE are set up before a view is made and are taken down only after the view is gone.
class HtmlCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::OleInitialize(NULL);
        ASSERT_TRUE(m_host.CreateEx(WS_EX_TOPMOST, NULL, L"html host", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, NULL,
                                    NULL));
    }
    // The order matters: the view may hold browser objects, which must be released before OLE is
    // closed. This also runs when SetUp fails at its assertion, so the OLE calls stay balanced.
    void TearDown() override
    {
        m_view.reset();
        m_host.DestroyWindow();
        ::OleUninitialize();
    }
    CWnd m_host;
    std::unique_ptr<CHtmlCtrl> m_view;
};
} // namespace

TEST_F(HtmlCtrlTest, MadeAsAPlainHiddenChildThatEitherHostsTheBrowserOrFallsBack)
{
    m_view.reset(new CHtmlCtrl);
    RECT rc = {10, 20, 290, 120};
    ASSERT_TRUE(m_view->Create(&rc, &m_host, TRUE));
    EXPECT_EQ(m_view->GetDlgCtrlID(), HTMLCTRL_ID);
    EXPECT_TRUE(m_view->GetStyle() & WS_CHILD);
    EXPECT_FALSE(m_view->GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(m_view->GetStyle() & WS_CAPTION);
    EXPECT_FALSE(m_view->GetExStyle() & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME));
    RECT wr;
    m_view->GetWindowRect(&wr);
    // Window rectangles are in screen coordinates, so only the size is compared: 290 - 10 = 280
    // wide and 120 - 20 = 100 high.
    EXPECT_EQ(wr.right - wr.left, 280);
    EXPECT_EQ(wr.bottom - wr.top, 100);
    // Creating twice is refused.
    EXPECT_FALSE(m_view->Create(&rc, &m_host, TRUE));
    EXPECT_FALSE(m_view->Create(NULL, &m_host, TRUE));

    // Leaves a trace in the test output of which branch ran on this machine.
    printf("browser: %s (0x%08lx)\n", m_view->IsFallback() ? "fallback" : "hosted",
           (unsigned long)m_view->GetCreateResult());
    if (m_view->IsFallback())
    {
        // The failure of the creation stays readable afterwards, and later calls report failure
        // instead of using a browser that is not there.
        EXPECT_TRUE(FAILED(m_view->GetCreateResult()));
        EXPECT_EQ(m_view->GetBrowser(), nullptr);
        EXPECT_TRUE(FAILED(m_view->Navigate(L"about:blank")));
        EXPECT_EQ(m_view->GetReadyState(), READYSTATE_UNINITIALIZED);
    }
    else
    {
        EXPECT_EQ(m_view->GetCreateResult(), S_OK);
        // A page that cannot load must not hang or crash; the state is whatever the browser says.
        m_view->Navigate(L"about:blank");
        PumpMessages(100);
        READYSTATE rs = m_view->GetReadyState();
        // READYSTATE runs from 0, uninitialized, to 4, complete.
        EXPECT_GE((int)rs, 0);
        EXPECT_LE((int)rs, 4);
    }
    EXPECT_TRUE(FAILED(m_view->Navigate(NULL)) || m_view->IsFallback());
}

TEST_F(HtmlCtrlTest, FallbackPaintsItsColourWhereThePageWouldBe)
{
    m_view.reset(new CHtmlCtrl);
    RECT rc = {10, 20, 290, 120};
    ASSERT_TRUE(m_view->Create(&rc, &m_host, TRUE));
    if (!m_view->IsFallback())
        GTEST_SKIP() << "the browser is hosted here";
    m_view->SetFallbackColour(RGB(250, 240, 200));
    m_view->SetFallbackText(L"The page cannot be shown");
    m_view->ShowWindow(SW_SHOW);
    m_host.RedrawWindow();
    PumpMessages(60);
    WindowPicture pic = CaptureWindow(m_view->GetSafeHwnd());
    ASSERT_EQ(pic.width, 280);
    // Pixel (3, 3) is index 3 x 280 + 3 = 843, close to the corner and away from the text. The
    // mask drops the top byte, which is no part of the colour.
    DWORD corner = pic.pixels[(size_t)3 * pic.width + 3] & 0xFFFFFF;
    // 250, 240 and 200 are FA, F0 and C8 in hexadecimal, with red in the highest place.
    EXPECT_EQ(corner, 0xFAF0C8u) << std::hex << corner;
    // Some text drawn in the middle row.
    int other = 0;
    // Row 50 is the middle of the 100 rows; each pixel that differs from the background counts as
    // text.
    for (int x = 0; x < pic.width; ++x)
        other += (pic.pixels[(size_t)50 * pic.width + x] & 0xFFFFFF) != 0xFAF0C8u;
    EXPECT_GT(other, 0);
}

TEST_F(HtmlCtrlTest, KeyboardAndMenuMessagesStayWithTheDialogAndARightClickIsEaten)
{
    m_view.reset(new CHtmlCtrl);
    RECT rc = {10, 20, 290, 120};
    ASSERT_TRUE(m_view->Create(&rc, &m_host, FALSE));
    const UINT kept[] = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_GETDLGCODE, WM_CONTEXTMENU, WM_SETCURSOR,
                         WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP};
    for (UINT m : kept)
    {
        MSG msg = {m_view->GetSafeHwnd(), m, VK_TAB, 0};
        // FALSE means the message was not consumed, so it goes on to the normal dispatch.
        EXPECT_FALSE(m_view->PreTranslateMessage(&msg)) << m;
    }
    MSG other = {m_view->GetSafeHwnd(), WM_SYSKEYDOWN, VK_F10, 0};
    m_view->PreTranslateMessage(&other); // handed to the browser's accelerators, if any
    EXPECT_FALSE(m_view->PreTranslateMessage(NULL));

    // The low word of the last argument is the hit-test code and the high word the mouse message
    // that caused the activation.
    LRESULT r = ::SendMessageW(m_view->GetSafeHwnd(), WM_MOUSEACTIVATE, (WPARAM)m_host.GetSafeHwnd(),
                               MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN));
    EXPECT_EQ(r, MA_NOACTIVATEANDEAT);
    r = ::SendMessageW(m_view->GetSafeHwnd(), WM_MOUSEACTIVATE, (WPARAM)m_host.GetSafeHwnd(),
                       MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    // A left click must still get through to the page.
    EXPECT_NE(r, MA_NOACTIVATEANDEAT);
    // Destroyed twice: harmless.
    EXPECT_TRUE(m_view->DestroyWindow());
    // The second call finds no window and answers FALSE.
    EXPECT_FALSE(m_view->DestroyWindow());
    EXPECT_TRUE(FAILED(m_view->Navigate(L"about:blank")));
}
