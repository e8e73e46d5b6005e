// The control classes' own operations, on controls made by the factory.
#include <gtest/gtest.h>

#include <stdio.h>

#include <windows.h>
#include <commctrl.h>

#include "Program/Component/tests/ToolkitTestKit.h"

namespace {

// Drives the button, combo box, slider, time edit, edit and static classes through their methods
// and through window messages, then checks their state and what the parent dialog recorded. Every
// fixture test gets a new modeless dialog, fetches its control from it by id and casts it to the
// wanted class. Notifications end up in the dialog's m_received list, which the tests search with
// Received or read from its end. The last test needs no dialog: it writes a small resource header
// to disk and reads it back as name and number pairs.
class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dlg.reset(new CTestSkinDialog(m_app.GetLayoutMgr()));
        ASSERT_TRUE(m_dlg->CreateModeless());
    }
    void TearDown() override { m_dlg->DestroyWindow(); }
    // The result is null both when the dialog has no such item and when the item is of another
    // class, so the tests assert on it before use.
    template <class T> T* Get(UINT id) { return dynamic_cast<T*>(m_dlg->Item(id)); }
    // Declared ahead of m_dlg because members are destroyed in reverse order: the dialog was built
    // with this object's layout manager and has to go first.
    CTestAppServices m_app;
    std::unique_ptr<CTestSkinDialog> m_dlg;
};

TEST_F(ControlsTest, ButtonsKeepTheirCheckEnableAndTextState)
{
    auto* b = Get<CQButton>(IDC_TEST_BUTTON);
    ASSERT_NE(b, nullptr);
    b->SetCheck(1);
    EXPECT_EQ(b->GetCheck(), 1);
    b->EnableWindow(FALSE);
    EXPECT_FALSE(b->IsWindowEnabled());
    ClickAt(b->GetSafeHwnd(), 5, 5);
    // This also sets up the last check of the test: the space key proves something only if no
    // command from this button was recorded earlier.
    EXPECT_FALSE(m_dlg->Received(WM_COMMAND, IDC_TEST_BUTTON));
    b->EnableWindow(TRUE);
    b->SetWindowTextW(L"Renamed");
    CString t;
    b->GetWindowText(t);
    EXPECT_STREQ(t, L"Renamed");
    b->ShowWindow(SW_HIDE, 0, 0, 0, 0);
    EXPECT_FALSE(::IsWindowVisible(b->GetSafeHwnd()));
    TEXT_COLOR colors = {{1, 2, 3, 4, 5, 6, 7, 8}};
    b->SetTextColor(colors);
    // Space presses and releases a focused button like a click.
    b->ShowWindow(SW_SHOW, 0, 0, 0, 0);
    ::SendMessageW(b->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    ::SendMessageW(b->GetSafeHwnd(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_TRUE(m_dlg->Received(WM_COMMAND, IDC_TEST_BUTTON));
}

namespace
{
// Carries the question and the answer through the single LPARAM of EnumWindows.
struct TipSearch
{
    HWND owner;
    // Stays NULL until a match is found, which is what keeps the waiting loop going.
    HWND tip;
};

// Returning FALSE ends the enumeration at the first match; TRUE asks for the next top-level
// window.
BOOL CALLBACK FindShownTip(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<TipSearch*>(lp);
    WCHAR cls[64] = {0};
    ::GetClassNameW(h, cls, 64);
    // The class alone would also match the tips of other programs, and a tip window can exist
    // while hidden, so owner and visibility are tested too. Window class names ignore case, hence
    // the comparison.
    if (_wcsicmp(cls, TOOLTIPS_CLASSW) == 0 && ::GetWindow(h, GW_OWNER) == s->owner && ::IsWindowVisible(h))
    {
        s->tip = h;
        return FALSE;
    }
    return TRUE;
}
} // namespace

// The pointer resting on a button shows its tip: the mouse messages reach the tip through
// the control itself.
TEST_F(ControlsTest, ATooltipShowsWhileThePointerRestsOnItsButton)
{
    auto* b = Get<CQButton>(IDC_TEST_BUTTON_ICON);
    ASSERT_NE(b, nullptr);
    HWND h = b->GetSafeHwnd();
    ::SetWindowPos(m_dlg->GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    RECT rc;
    ::GetWindowRect(h, &rc);
    POINT centre = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::SetCursorPos(centre.x, centre.y);
    POINT now;
    ::GetCursorPos(&now);
    // The cursor may not land where it was sent, and another topmost window may still cover the
    // centre. In both cases the test says nothing about the tip, so it is skipped, not failed.
    if (now.x != centre.x || now.y != centre.y || ::WindowFromPoint(centre) != h)
        GTEST_SKIP() << "the pointer cannot rest on the button on this display";
    // A pop-up made with a control as its parent is owned by the control's top window.
    TipSearch search = {::GetAncestor(h, GA_ROOT), NULL};
    // The pointer comes onto the button and rests there (each further move would start the
    // tip's wait again).
    ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM((rc.right - rc.left) / 2, (rc.bottom - rc.top) / 2));
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. After five seconds the loop gives up.
    for (DWORD start = ::GetTickCount(); !search.tip && ::GetTickCount() - start < 5000;)
    {
        // The tip's delay runs on timer messages of this thread, so the wait has to pump messages;
        // a plain sleep would never let the tip appear.
        PumpMessages(50);
        ::EnumWindows(FindShownTip, reinterpret_cast<LPARAM>(&search));
    }
    ASSERT_TRUE(search.tip) << "no tip showed";
    WCHAR text[80] = {0};
    TOOLINFOW ti = {sizeof(ti)};
    // A tooltip control looks a tool up by the pair hwnd and uId. Both are the button's handle
    // here and must equal the values the tool was registered with, or no text comes back.
    ti.hwnd = h;
    ti.uId = (UINT_PTR)h;
    ti.lpszText = text;
    ::SendMessageW(search.tip, TTM_GETTEXTW, 80, (LPARAM)&ti);
    EXPECT_STREQ(text, L"Take a picture");
    // Leaving the button takes the tip away.
    ::SetCursorPos(rc.right + 400, rc.bottom + 400);
    ::SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(rc.right - rc.left + 400, rc.bottom - rc.top + 400));
    // Gives the tip time to handle the messages that hide it.
    PumpMessages(200);
    EXPECT_FALSE(::IsWindowVisible(search.tip));
}

TEST_F(ControlsTest, ComboBoxListCalls)
{
    auto* c = Get<CQComboBox>(IDC_TEST_COMBO);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCurSel(), 0);
    c->ResetContent();
    EXPECT_EQ(c->GetCount(), 0);
    EXPECT_EQ(c->AddString(L"Apple"), 0);
    EXPECT_EQ(c->AddString(L"Cherry"), 1);
    // Inserting at 1 pushes Cherry from 1 to 2, the index that the search and the text call below
    // rely on.
    EXPECT_EQ(c->InsertString(1, L"Banana"), 1);
    // A start of -1 searches from the first item, and a prefix is enough: "Cher" finds "Cherry".
    EXPECT_EQ(c->FindString(-1, L"Cher"), 2);
    EXPECT_EQ(c->FindString(-1, L"Durian"), CB_ERR);
    c->SetCurSel(1);
    EXPECT_EQ(c->GetCurSel(), 1);
    CString s;
    c->GetLBText(2, s);
    EXPECT_STREQ(s, L"Cherry");
    WCHAR buf[32];
    // The return value is the length without the terminating null, 5 for "Apple".
    EXPECT_EQ(c->GetLBText(0, buf), 5);
    EXPECT_STREQ(buf, L"Apple");
}

TEST_F(ControlsTest, SelectSliderHoldsItsRangeSelectionsAndIndexWithin64Bits)
{
    auto* s = Get<CQSelectSlider>(IDC_TEST_SELECT_SLIDER);
    ASSERT_NE(s, nullptr);
    // A single hour already exceeds 32 bits (36,000,000,000 against 4,294,967,295), so a position
    // cut to 32 bits anywhere would fail these checks.
    const LONGLONG hour = 36000000000LL; // one hour in 100 ns
    s->SetRange(0, 5 * hour, TRUE);
    s->SetSelNum(2);
    EXPECT_EQ(s->GetSelNum(), 2);
    s->SetSelPos(1, 4 * hour, hour); // given backwards
    LONGLONG in = 0, out = 0;
    ASSERT_TRUE(s->GetSelPos(1, in, out));
    // The ends come back in ascending order: 4 h and 1 h were passed, 1 h and 4 h are read.
    EXPECT_EQ(in, hour);
    EXPECT_EQ(out, 4 * hour);
    s->SetSelPos(0, -5, 9 * hour); // clamped to the range
    ASSERT_TRUE(s->GetSelPos(0, in, out));
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 5 * hour);
    // Two selections were set, so the valid indexes are 0 and 1.
    EXPECT_FALSE(s->GetSelPos(2, in, out));
    s->SetIndexThumbPos(3 * hour, TRUE);
    EXPECT_EQ(s->GetIndexThumbPos(), 3 * hour);
    s->SetIndexThumbPos(6 * hour, TRUE);
    // The range ends at 5 h, so the requested 6 h is cut to that.
    EXPECT_EQ(s->GetIndexThumbPos(), 5 * hour);
    // Dragging the index thumb to the left end.
    ::SendMessageW(s->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 10));
    ::SendMessageW(s->GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, 10));
    ::SendMessageW(s->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(0, 10));
    EXPECT_EQ(s->GetIndexThumbPos(), 0);
    s->EnableMove(FALSE);
    ::SendMessageW(s->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 10));
    ::SendMessageW(s->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(200, 10));
    // With moving disabled, the press at x 200 leaves the thumb at 0, where the drag put it.
    EXPECT_EQ(s->GetIndexThumbPos(), 0);
}

TEST_F(ControlsTest, SpinTimeEditCountsIn100nsAndKeepsItsLeast)
{
    auto* t = Get<CQSpinTimeEdit>(IDC_TEST_SPIN);
    ASSERT_NE(t, nullptr);
    t->SetCnsTime(3725LL * 10000000); // 1:02:05
    EXPECT_EQ(t->GetCnsTime(), 3725LL * 10000000);
    // Column 1 is the minutes: one Up adds 60 s, taking 3725 s to 3785 s.
    t->SetCurSelColume(1);
    ::SendMessageW(t->GetSafeHwnd(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(t->GetCnsTime(), 3785LL * 10000000);
    EXPECT_TRUE(m_dlg->Received(WM_COMMAND, IDC_TEST_SPIN));
    // The third argument is the seconds, so the least time is 10 s and the 3 s set next are raised
    // to it.
    t->SetMinValue(0, 0, 10, 0);
    t->SetCnsTime(3LL * 10000000);
    EXPECT_EQ(t->GetCnsTime(), 10LL * 10000000);
    t->SetCurSelColume(2);
    ::SendMessageW(t->GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    // Down on the seconds column would give 9 s, below the least, so the time stays at 10 s.
    EXPECT_EQ(t->GetCnsTime(), 10LL * 10000000);
    t->SetCurSelColume(7);
    // There is no column 7; the seconds column chosen before is still the current one.
    EXPECT_EQ(t->GetCurSelColume(), 2);
}

TEST_F(ControlsTest, NumericEditTakesDigitsOnlyAndHoldsTheRange)
{
    auto* e = Get<CQEdit>(IDC_TEST_EDIT);
    ASSERT_NE(e, nullptr);
    // The upper limit comes before the lower one: 500 ends as 100 and 1 ends as 5.
    e->EnableOnlyNumericalChar(TRUE, 100, 5);
    e->SetWindowTextW(L"");
    ::SendMessageW(e->GetSafeHwnd(), WM_CHAR, L'4', 0);
    ::SendMessageW(e->GetSafeHwnd(), WM_CHAR, L'x', 0);
    ::SendMessageW(e->GetSafeHwnd(), WM_CHAR, L'2', 0);
    CString t;
    e->GetWindowText(t);
    EXPECT_STREQ(t, L"42");
    // The limits are expected to hold once the edit loses the focus, so each value is set first
    // and WM_KILLFOCUS sent after it.
    e->SetWindowTextW(L"500");
    ::SendMessageW(e->GetSafeHwnd(), WM_KILLFOCUS, 0, 0);
    e->GetWindowText(t);
    EXPECT_STREQ(t, L"100");
    e->SetWindowTextW(L"1");
    ::SendMessageW(e->GetSafeHwnd(), WM_KILLFOCUS, 0, 0);
    e->GetWindowText(t);
    EXPECT_STREQ(t, L"5");
}

TEST_F(ControlsTest, StaticTakesTextColourPictureAndHandCursor)
{
    auto* s = Get<CQStatic>(IDS_TEST_TITLE);
    ASSERT_NE(s, nullptr);
    // Comparing counts keeps the test independent of whatever the dialog received while it was
    // being created.
    size_t before = m_dlg->m_received.size();
    ClickAt(s->GetSafeHwnd(), 3, 3); // no hand cursor: no notification
    EXPECT_EQ(m_dlg->m_received.size(), before);
    s->ShowHanderCursor(TRUE);
    ClickAt(s->GetSafeHwnd(), 3, 3);
    ASSERT_EQ(m_dlg->m_received.size(), before + 1);
    EXPECT_EQ(m_dlg->m_received.back().msg, (UINT)WM_SKINSTATIC_CLICKED);
    s->SetWindowTextW(L"New title");
    CString t;
    s->GetWindowText(t);
    EXPECT_STREQ(t, L"New title");
    s->EnableMaskToEnhanceTextColor(TRUE, 128, RGB(0, 0, 0));
    s->SetTextColor(RGB(255, 0, 0));
    s->RedrawWindow();
}

// The program derives its own statics from the library's and chains to its painting.
class CCountingStatic : public CQStatic
{
public:
    int m_nPaints = 0;

protected:
    // The message map is what routes WM_PAINT to this class's OnPaint; without its entry the
    // message would go straight to the base class and the counter would stay 0.
    DECLARE_MESSAGE_MAP()
    void OnPaint()
    {
        ++m_nPaints;
        // The base class does the drawing. A handler that never validated the window would be sent
        // WM_PAINT again and again.
        CQStatic::OnPaint();
    }
};

BEGIN_MESSAGE_MAP(CCountingStatic, CQStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(ControlsTest, AProgramStaticDerivedFromTheLibrarysPaintsAndNotifiesThroughIt)
{
    CCountingStatic s;
    ASSERT_TRUE(s.Create(L"Derived", WS_VISIBLE, CRect(10, 250, 150, 270), m_dlg.get(), 9100));
    // The lookup must give back this very object, not a temporary wrapper around its handle.
    EXPECT_EQ(m_dlg->GetDlgItem(9100), &s);
    s.ShowHanderCursor(TRUE);
    // A child of a hidden window is not painted, so the dialog is shown before the redraw;
    // SW_SHOWNA does so without activating it.
    m_dlg->ShowWindow(SW_SHOWNA);
    s.RedrawWindow();
    // The system may ask for additional paints, so no exact number is expected.
    EXPECT_GT(s.m_nPaints, 0);
    ClickAt(s.GetSafeHwnd(), 5, 5);
    ASSERT_FALSE(m_dlg->m_received.empty());
    EXPECT_EQ(m_dlg->m_received.back().msg, (UINT)WM_SKINSTATIC_CLICKED);
    EXPECT_EQ((HWND)m_dlg->m_received.back().lp, s.GetSafeHwnd());
    // Destroys the window while the derived object on the stack is still whole.
    s.DestroyWindow();
}

TEST(QuillonResourceHeader, ReadsNamesAndNumbersAndSkipsTheRest)
{
    wchar_t path[MAX_PATH];
    // The process id keeps test runs going on at the same time from sharing a file.
    swprintf(path, MAX_PATH, L"quillon_res_%lu.h", ::GetCurrentProcessId());
    // Binary mode writes the mixed line ends, \r\n and \n, just as they stand in the string.
    FILE* f = _wfopen(path, L"wb");
    ASSERT_TRUE(f);
    fputs("// ids\r\n#pragma once\r\n#define IDC_A 100\r\n  #define   IDC_B\t0x20\n#define IDC_C (1+2)\n"
          "#define _APS_NEXT 3000\n#define IDC_D 7 // trailing\n",
          f);
    fclose(f);
    std::vector<std::pair<CString, UINT>> ids;
    ASSERT_TRUE(QuillonReadResourceHeader(path, ids));
    ::DeleteFileW(path);
    // Of the five defines, IDC_C is left out because its value is an expression, not a plain
    // number. The other lines hold no define at all.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_STREQ(ids[0].first, L"IDC_A");
    EXPECT_EQ(ids[0].second, 100u);
    EXPECT_EQ(ids[1].second, 0x20u);
    EXPECT_STREQ(ids[2].first, L"_APS_NEXT");
    EXPECT_STREQ(ids[3].first, L"IDC_D");
    EXPECT_FALSE(QuillonReadResourceHeader(L"no_such_header.h", ids));
}

} // namespace
