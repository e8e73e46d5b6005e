// The shipped program's main window under Xvfb, driven as a user drives it:
// its shape and looks in each layout of the shipped skin, the band along its
// top edge that moves it, the tray in IM mode, its menus and keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/ImageRegion.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Program/Core/tests/ProgramValuesGuard.h"

namespace
{
struct LayoutCase
{
    const char* name;
    int mode;           // the mode asked for after the start (6: the one the start gives)
    BOOL im;            // started by a messenger's virtual camera
    BOOL large, mjpeg;  // LargeSkinAlways, IsSupportMJPEG
    LONG width, height;
    const wchar_t* background; // the picture whose outline is the window's shape
    int captionBand;           // 0: whatever the previous layout left
};

const LayoutCase kLayouts[] = {
    {"IMTwoRows", 6, TRUE, FALSE, FALSE, 323, 638, L"idp_background_im_2row.png", 35},
    {"IMTwoRowsScroll", 2, TRUE, FALSE, FALSE, 323, 698, L"idp_background_im_2row_ex.png", 0},
    {"IMThreeRows", 1, TRUE, FALSE, FALSE, 262, 588, L"idp_background_im_3row.png", 0},
    {"IMThreeRowsScroll", 3, TRUE, FALSE, FALSE, 262, 636, L"idp_background_im_3row_ex.png", 0},
    {"Standalone320x240", 6, FALSE, FALSE, FALSE, 800, 545, L"idp_background_320x240.png", 28},
    {"Standalone640x480", 6, FALSE, TRUE, FALSE, 1024, 736, L"idp_background_640x480.png", 39},
    {"Standalone640x480MJPEG", 6, FALSE, TRUE, TRUE, 1024, 736, L"idp_background_640x480_1.png", 39},
};

SIZE WindowSize(HWND h)
{
    RECT rc;
    ::GetWindowRect(h, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

bool WaitForSize(HWND h, LONG w, LONG cy, DWORD ms = 30000)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < ms; ::Sleep(50))
        if (WindowSize(h).cx == w && WindowSize(h).cy == cy)
            return true;
    return false;
}

// The window keeps its size for ms.
bool HoldsSize(HWND h, LONG w, LONG cy, DWORD ms)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < ms; ::Sleep(50))
        if (WindowSize(h).cx != w || WindowSize(h).cy != cy)
            return false;
    return true;
}

// The end of a mode switch whose layout is built: the snapshot button goes off with the
// switch's first posted step and on again with its last.
bool WaitForSwitchEnd(HWND frame)
{
    HWND snapshot = ::GetDlgItem(frame, 144);
    DWORD start = ::GetTickCount();
    while (::IsWindowEnabled(snapshot))
    {
        if (::GetTickCount() - start > 10000)
            return false;
        ::Sleep(2);
    }
    return WaitForCaptureButtons(frame);
}

// A click in the middle of one of the frame's controls.
void ClickControl(HWND frame, UINT id)
{
    HWND control = ::GetDlgItem(frame, id);
    RECT rc;
    ::GetClientRect(control, &rc);
    LPARAM at = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    ::PostMessageW(control, WM_MOUSEMOVE, 0, at);
    ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(control, WM_LBUTTONUP, 0, at);
}

// The program started in a layout, its values put back and the process ended at the latest here.
class CLayoutRun
{
public:
    explicit CLayoutRun(const LayoutCase& c)
        : m_large(L"LargeSkinAlways"), m_mjpeg(L"IsSupportMJPEG"),
          m_instance(L"win" + std::to_wstring(::GetCurrentProcessId())), m_rendezvous(m_instance), m_case(c)
    {
        SetPrefFlag(c.large, L"LargeSkinAlways");
        SetPrefFlag(c.mjpeg, L"IsSupportMJPEG");
    }
    // The frame in its layout once the program waits for input; NULL when it did not come.
    HWND Start()
    {
        std::wstring args;
        if (m_case.im)
            args = L"/p \"" + m_rendezvous.path + L"\" /i \"" + m_instance + L"\"";
        if (!m_program.Start(args))
            return NULL;
        HWND frame = m_program.WaitForFrame();
        if (!frame)
            return NULL;
        if (m_case.mode != 6)
        {
            if (!WaitForSize(frame, 323, 638) || !WaitForCaptureButtons(frame))
                return NULL;
            // The layouts as a user reaches them: the file-sharing tab lays out the layout with
            // scroll bars (any other tab goes back to the plain one), and the small icons give
            // three rows.
            const bool scroll = m_case.mode == 2 || m_case.mode == 3;
            if (scroll)
                ClickControl(frame, 1010);
            else
                ::PostMessageW(frame, WM_CHANGE_MODE, 0, 0);  // the notice a virtual camera posts
            // The tab re-lays out the window (no switch: the capture buttons stay on).
            if (!WaitForSize(frame, 323, scroll ? 698 : 638) ||
                !(scroll ? WaitForCaptureButtons(frame) : WaitForSwitchEnd(frame)))
                return NULL;
            // The small icons are taken once the re-layout or switch under way has ended: one
            // still ending ignores them, and a switch that waited for the one before it lays out
            // its own layout again, as a user's second click would find.
            if (m_case.mode == 1 || m_case.mode == 3)
                for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 30000;)
                {
                    ::PostMessageW(frame, WM_COMMAND, 1036, 0);
                    if (WaitForSize(frame, m_case.width, m_case.height, 2000) && WaitForCaptureButtons(frame) &&
                        HoldsSize(frame, m_case.width, m_case.height, 2000))
                        break;
                }
        }
        if (!WaitForSize(frame, m_case.width, m_case.height))
            return NULL;
        ::WaitForInputIdle(m_program.ProcessHandle(), 10000);
        DWORD_PTR r = 0;
        ::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &r);
        return frame;
    }
    bool End(HWND frame)
    {
        ::PostMessageW(frame, WM_COMMAND, 134, 0);
        DWORD code = 99;
        return m_program.WaitForExit(30000, &code) && code == 0;
    }
    CFacettaProcess m_program;

private:
    CProgramValuesGuard m_values;
    CProductValueGuard m_large, m_mjpeg;
    std::wstring m_instance;
    CRendezvousFile m_rendezvous;
    LayoutCase m_case;
};

// The outline of a skin picture: every pixel that is not the key colour.
HRGN ExpectedRegion(const wchar_t* picture)
{
    std::wstring path = FacettaProgramFolder() + L"Skin\\1024x768\\MainFrame\\" + picture;
    HBITMAP bitmap = LoadBitmapFromFile(path.c_str(), NULL, NULL);
    if (!bitmap)
        return NULL;
    CLayoutRegion region(bitmap);
    ::DeleteObject(bitmap);
    return region.Copy();
}

// The program's visible popup menu, NULL when none came in time.
HWND WaitForMenu(const CFacettaProcess& program)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000; ::Sleep(50))
        for (HWND h : FindTopWindows(L"#32768", program.ProcessId()))
            if (::IsWindowVisible(h))
                return h;
    return NULL;
}

void TypeMnemonic(HWND menu, WCHAR c)
{
    ::PostMessageW(menu, WM_KEYDOWN, (WPARAM)towupper(c), 0);
    ::PostMessageW(menu, WM_CHAR, c, 0);
}

std::wstring ControlText(HWND frame, UINT id)
{
    WCHAR text[64] = {0};
    ::GetWindowTextW(::GetDlgItem(frame, id), text, 64);
    return text;
}

class FacettaWindowLayout : public ::testing::TestWithParam<LayoutCase>
{
};
} // namespace

TEST_P(FacettaWindowLayout, TakesTheShapeOfItsBackgroundAndLooksAsItsReference)
{
    const LayoutCase& c = GetParam();
    CLayoutRun run(c);
    HWND frame = run.Start();
    ASSERT_TRUE(frame) << "the layout did not come";
    // The window's region is the picture's outline.
    HRGN expected = ExpectedRegion(c.background);
    ASSERT_TRUE(expected);
    HRGN actual = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(frame, actual), ERROR);
    EXPECT_TRUE(::EqualRgn(actual, expected));
    struct
    {
        POINT pt;
        bool inside;
    } points[] = {{{0, 0}, false},
                  {{c.width - 1, 0}, false},
                  {{0, c.height - 1}, false},
                  {{c.width - 1, c.height - 1}, false},
                  {{c.width / 2, c.height / 2}, true},
                  {{c.width / 2, 1}, true},
                  {{1, c.height / 2}, true}};
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(actual, p.pt.x, p.pt.y) != FALSE, p.inside) << p.pt.x << "," << p.pt.y;
    ::DeleteObject(actual);
    ::DeleteObject(expected);
    // The window as a person sees it once the start-up has ended.
    EXPECT_TRUE(WaitForCaptureButtons(frame));
    WindowPicture shot;
    shot.width = c.width;
    shot.height = c.height;
    std::string why;
    ASSERT_TRUE(CaptureFrameShot(frame, &shot.pixels, &why)) << why;
    EXPECT_TRUE(MatchesReferencePicture(shot, L"FacettaWindow" + std::wstring(c.name, c.name + strlen(c.name)) +
                                                  L".png"));
    EXPECT_TRUE(run.End(frame));
}

INSTANTIATE_TEST_SUITE_P(Layouts, FacettaWindowLayout, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A press in the band along the top edge moves the window; the band's height is the layout's.
TEST(FacettaWindow, TheBandAlongTheTopEdgeMovesTheWindow)
{
    for (const LayoutCase& c : kLayouts)
    {
        if (!c.captionBand || c.mjpeg)
            continue;
        CLayoutRun run(c);
        HWND frame = run.Start();
        ASSERT_TRUE(frame) << c.name;
        RECT wr;
        ::GetWindowRect(frame, &wr);
        // The system's question for a pointer at each height below the top edge.
        const struct
        {
            int dy;
            LRESULT hit;
        } band[] = {{-1, HTCLIENT}, {0, HTCLIENT}, {1, HTCAPTION}, {c.captionBand - 1, HTCAPTION},
                    {c.captionBand, HTCLIENT}, {c.height / 2, HTCLIENT}};
        for (const auto& b : band)
        {
            DWORD_PTR hit = 0;
            ASSERT_TRUE(::SendMessageTimeoutW(frame, WM_NCHITTEST, 0, MAKELPARAM(wr.left + c.width / 3, wr.top + b.dy),
                                              SMTO_BLOCK, 10000, &hit));
            EXPECT_EQ((LRESULT)hit, b.hit) << c.name << " " << b.dy;
        }
        // The window's left and right edges are not in the band.
        DWORD_PTR hit = 0;
        ::SendMessageTimeoutW(frame, WM_NCHITTEST, 0, MAKELPARAM(wr.left, wr.top + 5), SMTO_BLOCK, 10000, &hit);
        EXPECT_EQ((LRESULT)hit, HTCLIENT) << c.name;
        EXPECT_TRUE(run.End(frame)) << c.name;
    }
}

TEST(FacettaWindow, MinimisedInIMModeItLivesInTheTrayUntilADoubleClick)
{
    CLayoutRun run(kLayouts[0]);
    HWND frame = run.Start();
    ASSERT_TRUE(frame);
    // The minimise button's command.
    DWORD_PTR r = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(frame, WM_COMMAND, ID_MINIMIZE, 0, SMTO_BLOCK, 10000, &r));
    EXPECT_FALSE(::IsWindowVisible(frame));
    EXPECT_FALSE(::IsIconic(frame));
    // A double click on the tray icon: the notification the icon sends to its window.
    ASSERT_TRUE(::SendMessageTimeoutW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_LBUTTONDBLCLK, SMTO_BLOCK, 10000, &r));
    EXPECT_TRUE(::IsWindowVisible(frame));
    EXPECT_FALSE(::IsIconic(frame));
    EXPECT_TRUE(run.End(frame));
}

// The tray icon's menu at a right click; its exit item ends the program.
TEST(FacettaWindow, TheTrayMenuExitItemEndsTheProgram)
{
    CLayoutRun run(kLayouts[0]);
    HWND frame = run.Start();
    ASSERT_TRUE(frame);
    ::PostMessageW(frame, WM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONUP);
    HWND menu = WaitForMenu(run.m_program);
    ASSERT_TRUE(menu) << "no menu";
    // The item's mnemonic, typed as a user types it.
    TypeMnemonic(menu, L'x');
    DWORD code = 99;
    EXPECT_TRUE(run.m_program.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
}

// Alt+F4 typed into any of the frame's windows ends the program.
TEST(FacettaWindow, AltF4InAControlOfTheFrameEndsTheProgram)
{
    CLayoutRun run(kLayouts[4]);
    HWND frame = run.Start();
    ASSERT_TRUE(frame);
    // The settings button, one of the frame's skinned controls.
    HWND control = NULL;
    for (HWND h = ::GetWindow(frame, GW_CHILD); h && !control; h = ::GetWindow(h, GW_HWNDNEXT))
        if (::GetDlgCtrlID(h) == 139)
            control = h;
    ASSERT_TRUE(control);
    // The key message carries Alt in its context bit.
    ::PostMessageW(control, WM_SYSKEYDOWN, VK_F4, 0x20000001);
    DWORD code = 99;
    EXPECT_TRUE(run.m_program.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
}


// The snapshot button's drop-down menu: a burst of three turns the button into the burst button, a single
// shot back.
TEST(FacettaWindow, TheSnapshotMenuSetsTheButtonsMode)
{
    CProductValueGuard count(L"BurstCount");
    SetPrefString(L"3", L"BurstCount");
    CLayoutRun run(kLayouts[4]);
    HWND frame = run.Start();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(WaitForCaptureButtons(frame));
    const struct
    {
        WCHAR mnemonic;
        UINT text;
    } choices[] = {{L'b', 254}, {L's', 145}};
    for (const auto& c : choices)
    {
        ::PostMessageW(frame, WM_COMMAND, 1000, 0);
        HWND menu = WaitForMenu(run.m_program);
        ASSERT_TRUE(menu) << (char)c.mnemonic;
        TypeMnemonic(menu, c.mnemonic);
        for (DWORD start = ::GetTickCount(); ::IsWindowVisible(menu) && ::GetTickCount() - start < 10000;)
            ::Sleep(20);
        WCHAR expected[64] = {0};
        HMODULE resources = ::LoadLibraryExW((FacettaProgramFolder() + L"Resora.dll").c_str(), NULL,
                                             LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(resources);
        ::LoadStringW(resources, c.text, expected, 64);
        ::FreeLibrary(resources);
        // The menu posts its item's command: a sent message would overtake it, so the text is
        // waited for (bounded).
        for (DWORD start = ::GetTickCount();
             ControlText(frame, 144) != expected && ::GetTickCount() - start < 10000;)
            ::Sleep(20);
        EXPECT_EQ(ControlText(frame, 144), std::wstring(expected)) << (char)c.mnemonic;
    }
    EXPECT_TRUE(run.End(frame));
}
