// The skinned sheet: tab and wizard switching, the page area, Enter, Esc,
// Backspace and page drags.
#include <gtest/gtest.h>

#include "Program/Component/tests/ToolkitTestKit.h"

namespace {

// Each test gets its own log capture and application services. m_log is declared before m_app, so
// it is built first and destroyed last and also hears what the services log while starting and
// stopping. Sheets are locals of the tests, so they are gone before the layout manager they were
// given.
class SheetTest : public ::testing::Test
{
protected:
    // Returns a sheet that is already on screen at (60, 60) in the size it gave itself. Tests that
    // use screen coordinates rely on that origin. The start index may lie beyond the last page,
    // and creation is still expected to succeed.
    std::unique_ptr<CTestSheet> Make(int start, BOOL wizard)
    {
        std::unique_ptr<CTestSheet> sheet(new CTestSheet(m_app.GetLayoutMgr(), start, wizard));
        // EXPECT is used because an ASSERT returns without a value and would not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(sheet->CreateModeless());
        sheet->SetWindowPos(NULL, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        sheet->ShowWindow(SW_SHOWNA);
        sheet->UpdateWindow();
        PumpMessages(60);
        return sheet;
    }
    // A page has no window before it is first shown, so the handle is tested first.
    // IsWindowVisible is also false when a parent is hidden.
    static bool Visible(CWnd* w) { return w->GetSafeHwnd() && ::IsWindowVisible(w->GetSafeHwnd()); }
    // The id must belong to a CQButton directly on the sheet, as neither the lookup nor the cast
    // is checked.
    static int Check(CTestSheet* s, UINT id) { return static_cast<CQButton*>(s->GetDlgItem(id))->GetCheck(); }

    CLogCapture m_log;
    CTestAppServices m_app;
};

TEST_F(SheetTest, TabButtonsSwitchPagesAndShowWhichIsActive)
{
    auto sheet = Make(0, FALSE);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_TRUE(Visible(sheet->Page(0)));
    EXPECT_EQ(Check(sheet.get(), IDC_TEST_TAB1), 1);
    EXPECT_EQ(Check(sheet.get(), IDC_TEST_TAB2), 0);
    EXPECT_FALSE(sheet->Page(1)->GetSafeHwnd()); // made on first show only
    CRect rc;
    ::GetWindowRect(sheet->Page(0)->GetSafeHwnd(), &rc);
    // GetWindowRect gives screen coordinates. Converted, the first page must start at (20, 66)
    // and, being 432 by 250, end at (452, 316).
    sheet->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(20, 66, 20 + 432, 66 + 250));

    // A page can be chosen by index or by pointer. Both ways must move the checked state of the
    // tab buttons along with the page.
    EXPECT_TRUE(sheet->SetActivePage(2));
    EXPECT_FALSE(Visible(sheet->Page(0)));
    EXPECT_TRUE(Visible(sheet->Page(2)));
    EXPECT_EQ(Check(sheet.get(), IDC_TEST_TAB1), 0);
    EXPECT_EQ(Check(sheet.get(), IDC_TEST_TAB3), 1);
    EXPECT_TRUE(sheet->SetActivePage(sheet->Page(1)));
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(Check(sheet.get(), IDC_TEST_TAB3), 0);
    EXPECT_EQ(Check(sheet.get(), IDC_TEST_TAB2), 1);

    // This page was never added to the sheet. A refused switch must return FALSE and leave page 1
    // active, whether the argument is a foreign page, a negative index or the first index past the
    // end.
    CTestPage stranger(m_app.GetLayoutMgr(), L"skin_TestPage1.xml", NULL);
    EXPECT_FALSE(sheet->SetActivePage(&stranger));
    EXPECT_FALSE(sheet->SetActivePage(-1));
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    // Cleared so that the message found below can only come from the call with index 3.
    m_log.Clear();
    EXPECT_FALSE(sheet->SetActivePage(3));
    EXPECT_TRUE(m_log.Contains(L"Page size overflow")) << m_log.All();
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
}

TEST_F(SheetTest, StartPageBeyondThePagesLogsAndShowsNone)
{
    // The pages are 0 to 2, so 3 is the first bad index. The complaint is logged while Make
    // creates the sheet, which is why the log is not cleared before it is searched.
    auto sheet = Make(3, FALSE);
    EXPECT_TRUE(m_log.Contains(L"[Component\\CQBasePropertySheet: ")) << m_log.All();
    EXPECT_TRUE(m_log.Contains(L"Page size overflow\n"));
    EXPECT_EQ(sheet->GetActivePage(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(sheet->Page(i)->GetSafeHwnd());
    // With no page shown, the keys and buttons that act on the active page do nothing ...
    sheet->Next();
    sheet->Back();
    sheet->SendMessage(WM_KEYDOWN, VK_BACK, 0);
    sheet->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(sheet->m_nFinish, 0);
    EXPECT_EQ(sheet->GetActivePage(), nullptr);
    EXPECT_TRUE(sheet->IsWindowVisible());
    // ... and Esc still closes the sheet.
    sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(sheet->GetModalResult(), IDCANCEL);
}

TEST_F(SheetTest, PageAreaGrowsForLaterPagesAndEarlierPagesKeepTheirSize)
{
    auto sheet = Make(0, FALSE);
    sheet->SetActivePage(1);
    sheet->SetActivePage(2);
    EXPECT_EQ(sheet->m_nPageWidth, 440);
    // The area takes the larger size of the last page, 440 by 262. The first page is only hidden
    // by the switch, so its window can still be measured and must keep 432 by 250.
    EXPECT_EQ(sheet->m_nPageHeight, 262);
    CRect first, last;
    sheet->Page(0)->GetClientRect(&first);
    sheet->Page(2)->GetClientRect(&last);
    EXPECT_EQ(first.Size(), CSize(432, 250));
    EXPECT_EQ(last.Size(), CSize(440, 262));
}

TEST_F(SheetTest, WizardWalksForwardAndBackAndFinishesOnTheLastPage)
{
    auto sheet = Make(0, TRUE);
    sheet->Next();
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    // The two flags act at different points. With m_bAllowLeaveNext cleared, the page is asked and
    // refuses, so its counter goes to 1. With m_bAllowNext cleared, the sheet stops before asking
    // and the counter stays at 1.
    sheet->Page(1)->m_bAllowLeaveNext = FALSE;
    sheet->Next();
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->Page(1)->m_nNextAsked, 1);
    sheet->Page(1)->m_bAllowLeaveNext = TRUE;
    sheet->Page(1)->m_bAllowNext = 0;
    sheet->Next();
    EXPECT_EQ(sheet->Page(1)->m_nNextAsked, 1); // not even asked
    sheet->Page(1)->m_bAllowNext = 1;
    sheet->Next();
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    // On the last page Next finishes instead of moving: m_nFinish goes to 1, the index stays at 2
    // and the page is not asked.
    sheet->Next();
    EXPECT_EQ(sheet->m_nFinish, 1);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    EXPECT_EQ(sheet->Page(2)->m_nNextAsked, 0);
    sheet->Back();
    sheet->Back();
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    // Two steps led from page 2 to page 0. The third has nowhere to go and must not ask the page.
    sheet->Back();
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_EQ(sheet->Page(0)->m_nBackAsked, 0);
}

TEST_F(SheetTest, EnterOnAWizardPageActsAsNextAndOnASettingsSheetCloses)
{
    auto wizard = Make(0, TRUE);
    // Enter in a page's edit: the dialog manager makes it IDOK to the page.
    HWND edit = ::GetDlgItem(wizard->Page(0)->GetSafeHwnd(), IDC_TEST_EDIT);
    ASSERT_TRUE(edit);
    ::SetFocus(edit);
    ::PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    // The key is posted, not sent, because only a message taken from the queue by a loop goes
    // through the dialog's key handling. A sent one would go straight to the edit's window
    // procedure.
    PumpMessages(60);
    EXPECT_EQ(wizard->GetActiveIndex(), 1);
    // With allow-OK cleared, Enter does nothing.
    wizard->Page(1)->m_bAllowOK = 0;
    wizard->Page(1)->SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(wizard->GetActiveIndex(), 1);
    EXPECT_TRUE(wizard->IsWindowVisible());

    auto settings = Make(0, FALSE);
    settings->Page(0)->SendMessage(WM_COMMAND, IDOK, 0);
    // The result is read from the sheet object, which stays valid after its window has closed.
    EXPECT_EQ(settings->GetModalResult(), IDOK);
    EXPECT_FALSE(settings->IsWindowVisible());
    // Esc: the sheet closes only when the active page allows it.
    auto other = Make(0, FALSE);
    other->Page(0)->m_bAllowCancel = 0;
    other->Page(0)->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(other->IsWindowVisible());
    other->Page(0)->m_bAllowCancel = 1;
    other->Page(0)->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(other->GetModalResult(), IDCANCEL);
}

TEST_F(SheetTest, BackspaceTypedInAPageEditReachesThePageOnce)
{
    auto wizard = Make(0, TRUE);
    wizard->m_events.clear();
    HWND edit = ::GetDlgItem(wizard->Page(0)->GetSafeHwnd(), IDC_TEST_EDIT);
    ::SetFocus(edit);
    ::PostMessageW(edit, WM_KEYDOWN, VK_BACK, 0x000E0001);
    PumpMessages(60);
    // Each comparison adds 0 or 1. The exact count catches a lost key as well as one reported by
    // both the edit's and the page's handling.
    int backs = 0;
    for (const auto& e : wizard->m_events)
        backs += e.msg == PAGE_EVENT_BACK;
    EXPECT_EQ(backs, 1);
    // A key aimed at the page window itself is seen once as well.
    wizard->m_events.clear();
    ::PostMessageW(wizard->Page(0)->GetSafeHwnd(), WM_KEYDOWN, VK_BACK, 0x000E0001);
    PumpMessages(60);
    backs = 0;
    for (const auto& e : wizard->m_events)
        backs += e.msg == PAGE_EVENT_BACK;
    EXPECT_EQ(backs, 1);
}

TEST_F(SheetTest, DraggingAPageMovesTheWholeSheet)
{
    auto sheet = Make(0, FALSE);
    HWND page = sheet->Page(0)->GetSafeHwnd();
    // WM_NCHITTEST carries screen coordinates. With the sheet at (60, 60), the point (200, 250) is
    // (140, 190) from its corner, which lies over the page.
    EXPECT_EQ(sheet->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(200, 250)), HTCLIENT);
    sheet->SetPagesFlag(TRUE);
    EXPECT_EQ(sheet->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(200, 250)), HTCAPTION);
    CRect before;
    sheet->GetWindowRect(&before);
    ::SendMessageW(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::SendMessageW(page, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 25));
    ::SendMessageW(page, WM_LBUTTONUP, 0, MAKELPARAM(30, 25));
    CRect after;
    sheet->GetWindowRect(&after);
    // The pointer went from (10, 10) to (30, 25) in the page's own coordinates, so the sheet must
    // move by 20 and 15.
    EXPECT_EQ(after.left - before.left, 20);
    EXPECT_EQ(after.top - before.top, 15);
    EXPECT_EQ(after.Size(), before.Size());
    ::SendMessageW(page, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
    // The button was released before the last move, so that move must no longer drag the sheet.
    CRect still;
    sheet->GetWindowRect(&still);
    EXPECT_EQ(still, after);
}

TEST_F(SheetTest, CaptionlessSheetIsDraggedByItsTopBand)
{
    auto sheet = Make(0, FALSE);
    CRect rc;
    sheet->GetWindowRect(&rc);
    // The band reaches at least to 10 pixels below the top edge and has ended by 28. The leftmost
    // column does not belong to it, even at the height of the band.
    EXPECT_EQ(sheet->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + 100, rc.top + 10)), HTCAPTION);
    EXPECT_EQ(sheet->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left + 100, rc.top + 28)), HTCLIENT);
    EXPECT_EQ(sheet->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rc.left, rc.top + 10)), HTCLIENT);
}

TEST_F(SheetTest, AnUnknownPageEventIsLoggedAndIgnored)
{
    auto sheet = Make(0, FALSE);
    m_log.Clear();
    sheet->OnPageEvent(0, 0x2A);
    EXPECT_TRUE(m_log.Contains(L"Unhandle event 2a\n")) << m_log.All();
    EXPECT_TRUE(sheet->IsWindowVisible());
}

TEST_F(SheetTest, PictureMatchesTheStoredReference)
{
    auto sheet = Make(0, FALSE);
    // This loop reaches the sheet's direct children only, not the controls inside the page.
    // Clearing their hover state keeps the picture independent of the pointer.
    for (HWND h = ::GetWindow(sheet->GetSafeHwnd(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ::SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    sheet->RedrawWindow();
    PumpMessages(80);
    WindowPicture shot = CaptureWindow(sheet->GetSafeHwnd());
    ASSERT_EQ(shot.width, 480);
    ASSERT_EQ(shot.height, 360);
    EXPECT_TRUE(MatchesReferencePicture(shot, L"TestSheet.png"));
}

} // namespace
