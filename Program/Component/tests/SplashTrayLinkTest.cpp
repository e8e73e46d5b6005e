// The splash (fade-in, wait animation, closing while the animation draws), the tray icon (tool
// tip limits, callback hand-over, re-adding after a shell restart) and the hyperlink (colours,
// fitting, and opening only web and mail addresses).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Afx/AfxDialog.h"
#include "Program/Common/Preference.h"
#include "Program/Component/HyperLink.h"
#include "Program/Component/SplashWnd.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// Pumps until done() or the time runs out; TRUE when done.
template <class F>
bool PumpUntil(F done, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        PumpMessages(10);
    }
    return true;
}

// Of the opaque pixels of the splash picture, those the screen shows where the splash is the
// window on top: how many were looked at and how many match (other tests' windows may cover
// parts of the screen).
void CompareScreenWithPicture(HWND splash, CTessary* layout, int* looked, int* matching)
{
    *looked = *matching = 0;
    HBITMAP picture = NULL;
    if (FAILED(layout->LoadImageW(L"Common\\splash.png", picture, 1)) || picture == NULL)
        return;
    BITMAP bm = {};
    GetObjectW(picture, sizeof(bm), &bm);
    std::vector<DWORD> pixels(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(NULL);
    GetDIBits(screen, picture, 0, bm.bmHeight, pixels.data(), &bi, DIB_RGB_COLORS);
    RECT rc;
    GetWindowRect(splash, &rc);
    for (int y = 4; y < bm.bmHeight - 4; y += 6)
        for (int x = 4; x < bm.bmWidth - 4; x += 6) {
            const DWORD p = pixels[static_cast<size_t>(y) * bm.bmWidth + x];
            POINT at = { rc.left + x, rc.top + y };
            if ((p >> 24) != 255 || WindowFromPoint(at) != splash)
                continue;
            ++*looked;
            const COLORREF c = GetPixel(screen, at.x, at.y);
            if (abs(GetRValue(c) - static_cast<int>((p >> 16) & 0xFF)) <= 12 && abs(GetGValue(c) - static_cast<int>((p >> 8) & 0xFF)) <= 12
                && abs(GetBValue(c) - static_cast<int>(p & 0xFF)) <= 12)
                ++*matching;
        }
    ReleaseDC(NULL, screen);
    DeleteObject(picture);
}

// The fade-in test looks at the screen's centre, where splashes open: the others (which may run
// at the same time) move to the bottom left.
void KeepClearOfTheCentre(CSplashWnd& splash)
{
    ::SetWindowPos(splash.GetSafeHwnd(), HWND_BOTTOM, 0, GetSystemMetrics(SM_CYSCREEN) - 260, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetAnimationPreference(DWORD value)
{
    HKEY key = NULL;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL)
        == ERROR_SUCCESS) {
        RegSetValueExW(key, L"ShowAnimationSplash", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
}

}  // namespace

TEST(Splash, FadesInWithTheWaitAnimationAndClosesItselfWhenTheProgramIsReady)
{
    CRegistrySandbox sandbox(false);
    CTestAppServices app;
    CSplashWnd* splash = new CSplashWnd(NULL, app.GetLayoutMgr());
    ASSERT_TRUE(splash->Create(CSplashWnd::IDD, NULL));
    ::SetWindowPos(splash->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    splash->ShowWindow(SW_SHOW);
    EXPECT_TRUE(splash->GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(splash->m_nWidth, 400);
    EXPECT_EQ(splash->m_nHeight, 260);
    EXPECT_TRUE(splash->HasWaitAnimation());
    // Centred on the desktop.
    RECT rc;
    splash->GetWindowRect(&rc);
    EXPECT_NEAR((rc.left + rc.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 2);
    EXPECT_NEAR((rc.top + rc.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 2);

    // 25 steps of 4 % every 40 ms: fully shown after about a second; then the screen shows the
    // splash picture.
    const DWORD start = GetTickCount();
    ASSERT_TRUE(PumpUntil([&] { return splash->GetOpacity() >= 100; }, 4000));
    PumpMessages(100);
    // Windows of tests running beside this one may pass over it for a moment: the best of a few looks.
    int looked = 0, matching = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
        ::SetWindowPos(splash->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        PumpMessages(100);
        int l = 0, m = 0;
        CompareScreenWithPicture(splash->GetSafeHwnd(), app.GetLayoutMgr(), &l, &m);
        if (attempt == 0 || (l > 0 && m * looked > matching * l)) {
            looked = l;
            matching = m;
        }
        if (l >= 100 && m >= l * 9 / 10)
            break;
    }
    EXPECT_GE(looked, 100);
    EXPECT_GE(matching, looked * 9 / 10) << matching << " of " << looked;
    EXPECT_GE(GetTickCount() - start, 800u);
    const int frame = splash->GetWaitFrame();
    EXPECT_GE(frame, 6);
    ASSERT_TRUE(PumpUntil([&] { return splash->GetWaitFrame() >= frame + 3; }, 2000));

    // The program is ready: timer 1 closes the splash, the thread ends with it.
    HWND hwnd = splash->GetSafeHwnd();
    splash->SetTimer(1, 10);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }, 3000));
    EXPECT_FALSE(splash->IsAnimating());
    delete splash;
}

TEST(Splash, WithoutTheAnimationPreferenceOnlyFadesIn)
{
    CRegistrySandbox sandbox(false);
    SetAnimationPreference(0);
    CTestAppServices app;
    CSplashWnd splash(NULL, app.GetLayoutMgr());
    ASSERT_TRUE(splash.Create(CSplashWnd::IDD, NULL));
    KeepClearOfTheCentre(splash);
    splash.ShowWindow(SW_SHOW);
    EXPECT_FALSE(splash.HasWaitAnimation());
    ASSERT_TRUE(PumpUntil([&] { return splash.GetOpacity() >= 100; }, 4000));
    EXPECT_EQ(splash.GetWaitFrame(), 0);
    splash.DestroyWindow();
}

TEST(Splash, ClosingAtAnyMomentOfTheAnimationNeverHangs)
{
    CRegistrySandbox sandbox(false);
    CTestAppServices app;
    for (int i = 0; i < 12; ++i) {
        CSplashWnd splash(NULL, app.GetLayoutMgr());
        ASSERT_TRUE(splash.Create(CSplashWnd::IDD, NULL));
        KeepClearOfTheCentre(splash);
        splash.ShowWindow(SW_SHOW);
        PumpMessages(7 * i);
        // The UI thread is busy elsewhere for a moment while the thread draws.
        Sleep(i * 3);
        const DWORD start = GetTickCount();
        ASSERT_TRUE(splash.DestroyWindow());
        // The thread ends within a step; Wine's X11 driver may take up to 2 s more to take a
        // shown window off a display without a window manager.
        EXPECT_LT(GetTickCount() - start, 4000u) << "round " << i;
        EXPECT_FALSE(splash.IsAnimating());
    }
}

TEST(Splash, MissingPictureFailsTheCreation)
{
    CTessary empty(L"C:\\nowhere\\", L"C:\\nowhere\\DefaultStyle.xml", NULL, NULL);
    CSplashWnd splash(NULL, &empty);
    splash.Create(CSplashWnd::IDD, NULL);
    EXPECT_FALSE(splash.IsAnimating());
    if (splash.IsWindow())
        splash.DestroyWindow();
}

namespace {

// Records the shell calls instead of making them; the answer is chosen by the test.
class CRecordingTrayIcon : public CTrayIcon
{
public:
    std::vector<DWORD> m_calls;
    BOOL m_bAnswer = TRUE;

protected:
    BOOL NotifyShell(DWORD message, NOTIFYICONDATAW* data) override
    {
        EXPECT_EQ(data->cbSize, 936u);
        m_calls.push_back(message);
        return m_bAnswer;
    }
};

// The owner of the icon: records the callback messages it is sent.
class COwnerWnd : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> m_got;
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_APP + 7) {
            m_got.push_back({wp, lp});
            return 0;
        }
        return CWnd::WindowProc(msg, wp, lp);
    }
};

}  // namespace

TEST(TrayIcon, ToolTipOf126CharactersIsTakenAnd127IsRefused)
{
    CTrayIcon icon;
    EXPECT_EQ(icon.m_nid.cbSize, 936u);
    EXPECT_TRUE(icon.SetTooltip(std::wstring(126, L'a').c_str()));
    EXPECT_EQ(std::wstring(icon.m_nid.szTip), std::wstring(126, L'a'));
    EXPECT_TRUE(icon.m_nid.uFlags & NIF_TIP);
    EXPECT_FALSE(icon.SetTooltip(std::wstring(127, L'b').c_str()));
    EXPECT_EQ(std::wstring(icon.m_nid.szTip), std::wstring(126, L'a'));
    EXPECT_TRUE(icon.SetIcon(LoadIconW(NULL, MAKEINTRESOURCEW(32512)), 5));
    EXPECT_EQ(icon.m_nid.uID, 5u);
    EXPECT_TRUE(icon.m_nid.uFlags & NIF_ICON);
}

TEST(TrayIcon, AddsThroughAHiddenWindowAndHandsCallbacksToTheOwner)
{
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CRecordingTrayIcon icon;
    EXPECT_FALSE(icon.Add());   // no owner or callback message yet
    icon.SetNotify(owner.GetSafeHwnd(), WM_APP + 7);
    icon.SetTooltip(L"Valdrex");
    ASSERT_TRUE(icon.Add());
    EXPECT_TRUE(icon.IsAdded());
    ASSERT_TRUE(icon.IsWindow());
    EXPECT_TRUE(icon.GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(icon.GetExStyle() & WS_EX_TOPMOST);
    RECT rc;
    icon.GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 1);
    EXPECT_EQ(icon.m_nid.hWnd, icon.GetSafeHwnd());
    EXPECT_EQ(icon.m_nid.uCallbackMessage, static_cast<UINT>(WM_APP + 7));

    // What the shell sends to the icon's window reaches the owner, answered 1.
    EXPECT_EQ(SendMessageW(icon.GetSafeHwnd(), WM_APP + 7, 3, WM_LBUTTONDBLCLK), 1);
    ASSERT_EQ(owner.m_got.size(), 1u);
    EXPECT_EQ(owner.m_got[0].first, 3u);
    EXPECT_EQ(owner.m_got[0].second, WM_LBUTTONDBLCLK);

    // A restarted shell: the shown icon is added again.
    icon.m_calls.clear();
    SendMessageW(icon.GetSafeHwnd(), CTrayIcon::TaskbarCreatedMessage(), 0, 0);
    EXPECT_EQ(icon.m_calls, (std::vector<DWORD>{ NIM_DELETE, NIM_ADD }));
    // Removed: a restart brings nothing back.
    EXPECT_TRUE(icon.Remove());
    EXPECT_FALSE(icon.IsAdded());
    icon.m_calls.clear();
    SendMessageW(icon.GetSafeHwnd(), CTrayIcon::TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(icon.m_calls.empty());

    // A refused NIM_ADD leaves the icon not added.
    icon.m_bAnswer = FALSE;
    EXPECT_FALSE(icon.Add());
    EXPECT_FALSE(icon.IsAdded());
    owner.DestroyWindow();
}

TEST(TrayIcon, RealShellCallAgreesWithTheAddedFlag)
{
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CTrayIcon icon;
    icon.SetNotify(owner.GetSafeHwnd(), WM_APP + 7);
    icon.SetIcon(LoadIconW(NULL, MAKEINTRESOURCEW(32512)), 1);
    BOOL added = icon.Add();
    EXPECT_EQ(added, icon.IsAdded());
    EXPECT_TRUE(icon.Remove());
    EXPECT_FALSE(icon.IsAdded());
    // Wine's shell process may still send to the owner about the icon: the owner answers for a
    // second before it goes (a message to a window already gone held up other test processes).
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 1000)
    {
        MSG m;
        while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&m);
            ::DispatchMessageW(&m);
        }
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    }
    owner.DestroyWindow();
}

namespace {

std::vector<std::wstring> g_opened;
INT_PTR RecordingOpener(LPCWSTR url)
{
    g_opened.push_back(url);
    return 42;
}
INT_PTR FailingOpener(LPCWSTR url)
{
    g_opened.push_back(url);
    return 2;   // SE_ERR_FNF
}

class CLinkHost : public CDialog
{
public:
    CLinkHost() { SetEmptyTemplateStyle(WS_POPUP | WS_VISIBLE | DS_SETFONT); }
};

struct LinkCase
{
    const wchar_t* url;
    bool opens;
};

class HyperLinkTargets : public ::testing::TestWithParam<LinkCase>
{
};

}  // namespace

TEST_P(HyperLinkTargets, OpensOnlyWebAndMailAddresses)
{
    const LinkCase& c = GetParam();
    EXPECT_EQ(CHyperLink::IsOpenableURL(c.url) != FALSE, c.opens) << c.url;
    g_opened.clear();
    CHyperLink::SetOpener(&RecordingOpener);
    CHyperLink link;
    link.SetURL(c.url);
    EXPECT_EQ(link.OpenURL() != FALSE, c.opens);
    EXPECT_EQ(link.m_bVisited != FALSE, c.opens);
    EXPECT_EQ(g_opened.size(), c.opens ? 1u : 0u);
    CHyperLink::SetOpener(NULL);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, HyperLinkTargets,
    ::testing::Values(LinkCase{ L"http://www.example.com/", true }, LinkCase{ L"https://example.com/a?b=c#d", true },
                      LinkCase{ L"mailto:someone@example.com", true }, LinkCase{ L"HTTP://EXAMPLE.COM", true },
                      LinkCase{ L"hTtPs://example.com", true }, LinkCase{ L"MailTo:a@b.c", true },
                      LinkCase{ L"file:///C:/windows/system32/calc.exe", false },
                      LinkCase{ L"FILE://server/share/run.exe", false }, LinkCase{ L"javascript:alert(1)", false },
                      LinkCase{ L"JaVaScRiPt:alert(1)", false }, LinkCase{ L"vbscript:msgbox", false },
                      LinkCase{ L"calc.exe", false }, LinkCase{ L"..\\..\\evil.exe", false },
                      LinkCase{ L"C:\\windows\\notepad.exe", false }, LinkCase{ L"\\\\server\\share\\x.exe", false },
                      LinkCase{ L"www.example.com", false }, LinkCase{ L" http://example.com", false },
                      LinkCase{ L"http://example.com \"/c calc\"", false }, LinkCase{ L"http:example.com", false },
                      LinkCase{ L"http://", false }, LinkCase{ L"http:///etc", false }, LinkCase{ L"https:", false },
                      LinkCase{ L"mailto:", false }, LinkCase{ L"ms-settings:", false }, LinkCase{ L"", false },
                      LinkCase{ L"http\t://example.com", false }, LinkCase{ L"res://shdoclet.dll/x", false }));

TEST(HyperLink, EmptyUrlTakesTheTextAndTheWindowFitsIt)
{
    CLinkHost host;
    ASSERT_TRUE(host.Create(0, NULL));
    CHyperLink link;
    ASSERT_TRUE(link.Create(L"https://www.example.com/help", WS_CHILD | WS_VISIBLE, CRect(10, 10, 400, 60), &host, 77));
    EXPECT_EQ(std::wstring(link.GetURL()), L"https://www.example.com/help");
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    RECT rc;
    link.GetWindowRect(&rc);
    host.ScreenToClient(&rc);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 10);
    EXPECT_LT(rc.right - rc.left, 390);   // shrunk to the text
    EXPECT_GT(rc.right - rc.left, 60);
    EXPECT_LT(rc.bottom - rc.top, 50);
    LOGFONTW lf = {};
    GetObjectW(reinterpret_cast<HFONT>(link.SendMessage(WM_GETFONT)), sizeof(lf), &lf);
    EXPECT_TRUE(lf.lfUnderline);
    link.SetUnderline(FALSE);
    GetObjectW(reinterpret_cast<HFONT>(link.SendMessage(WM_GETFONT)), sizeof(lf), &lf);
    EXPECT_FALSE(lf.lfUnderline);

    // A click opens the link (through the parent's reflected notification); the visited colour
    // follows, and a failed open leaves it unvisited.
    g_opened.clear();
    CHyperLink::SetOpener(&RecordingOpener);
    host.SendMessage(WM_COMMAND, MAKEWPARAM(77, STN_CLICKED), reinterpret_cast<LPARAM>(link.GetSafeHwnd()));
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], L"https://www.example.com/help");
    EXPECT_TRUE(link.m_bVisited);
    HDC dc = GetDC(link.GetSafeHwnd());
    host.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link.GetSafeHwnd()));
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0x8B1A55));
    CHyperLink::SetOpener(&FailingOpener);
    EXPECT_FALSE(link.OpenURL());
    EXPECT_FALSE(link.m_bVisited);
    host.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link.GetSafeHwnd()));
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0xEE0000));
    ReleaseDC(link.GetSafeHwnd(), dc);
    CHyperLink::SetOpener(NULL);

    // A link that is only a URL shows it as its text.
    CHyperLink bare;
    bare.SetURL(L"mailto:help@example.com");
    ASSERT_TRUE(bare.Create(L"", WS_CHILD | WS_VISIBLE, CRect(10, 80, 400, 120), &host, 78));
    CString text;
    bare.GetWindowText(text);
    EXPECT_EQ(std::wstring(text), L"mailto:help@example.com");
    host.DestroyWindow();
}

TEST(HyperLink, HoverColourWhileTheMouseIsOver)
{
    CLinkHost host;
    ASSERT_TRUE(host.Create(0, NULL));
    CHyperLink link;
    ASSERT_TRUE(link.Create(L"http://example.com", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), &host, 79));
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(link.m_bOverControl);
    EXPECT_EQ(GetCapture(), link.GetSafeHwnd());
    HDC dc = GetDC(link.GetSafeHwnd());
    host.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link.GetSafeHwnd()));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_HIGHLIGHT));
    ReleaseDC(link.GetSafeHwnd(), dc);
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(500, 500));
    EXPECT_FALSE(link.m_bOverControl);
    EXPECT_NE(GetCapture(), link.GetSafeHwnd());
    host.DestroyWindow();
}
