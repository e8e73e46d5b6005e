// A dialog built from its skin file: the controls at the places the skin
// gives, the picture of the window, clicks reaching the parent, relayout.
#include <gtest/gtest.h>

#include "Program/Component/tests/ToolkitTestKit.h"

namespace {

// The dialog takes its layout manager from m_app. Since m_app is declared first, it is destroyed
// after the dialog.
class SkinDialogTest : public ::testing::Test
{
protected:
    // The set-up is done here and not in a constructor because a failed ASSERT in SetUp makes the
    // framework skip the test body. The tests can therefore use the window without checking for
    // it.
    void SetUp() override
    {
        m_dlg.reset(new CTestSkinDialog(m_app.GetLayoutMgr()));
        ASSERT_TRUE(m_dlg->CreateModeless());
        m_dlg->SetWindowPos(NULL, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_dlg->ShowWindow(SW_SHOWNA);
        m_dlg->UpdateWindow();
        PumpMessages(60);
    }
    // This runs even after SetUp has failed, when there may be no window to destroy.
    void TearDown() override
    {
        if (m_dlg->GetSafeHwnd())
            m_dlg->DestroyWindow();
    }
    CTestAppServices m_app;
    std::unique_ptr<CTestSkinDialog> m_dlg;
};

TEST_F(SkinDialogTest, EveryControlStandsWhereTheSkinPlacesIt)
{
    CRect client;
    m_dlg->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 400);
    EXPECT_EQ(client.Height(), 300);
    struct
    {
        UINT id;
        // Left, top, right and bottom in the dialog's client area. The first button, for example,
        // is 100 wide and 28 high.
        CRect rc;
    } cases[] = {
        {IDC_TEST_BUTTON, CRect(100, 48, 200, 76)},       {IDC_TEST_BUTTON_ICON, CRect(210, 46, 250, 78)},
        {IDC_TEST_CHECK, CRect(100, 86, 220, 106)},       {IDC_TEST_RADIO2, CRect(296, 86, 360, 106)},
        {IDC_TEST_LINK, CRect(20, 116, 180, 136)},        {IDC_TEST_EDIT, CRect(20, 144, 190, 170)},
        {IDC_TEST_SLIDER, CRect(20, 184, 250, 204)},      {IDC_TEST_SELECT_SLIDER, CRect(20, 216, 250, 236)},
        {IDC_TEST_SPIN, CRect(262, 182, 360, 208)},       {IDC_TEST_SCROLL, CRect(372, 44, 382, 244)},
        {IDC_TEST_OK, CRect(200, 264, 288, 292)},         {IDC_TEST_CANCEL, CRect(296, 264, 384, 292)},
    };
    for (const auto& c : cases)
    {
        // One line checks every row of the table, so the id is added to the message to tell which
        // control failed.
        EXPECT_EQ(m_dlg->ItemRect(c.id), c.rc) << "control " << c.id;
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(m_dlg->GetSafeHwnd(), c.id))) << "control " << c.id;
    }
    // The combo box window reaches below its closed part (the drop-down list).
    CRect combo = m_dlg->ItemRect(IDC_TEST_COMBO);
    // The height is left unchecked because it includes the list. Only the corner and the width are
    // fixed by the closed part.
    EXPECT_EQ(combo.TopLeft(), CPoint(200, 144));
    EXPECT_EQ(combo.Width(), 160);
    // Each kind of control is the library's class, reached by its id.
    EXPECT_NE(dynamic_cast<CQButton*>(m_dlg->Item(IDC_TEST_BUTTON)), nullptr);
    // The cast gives null unless the object behind the id really is of that class, so a plain CWnd
    // wrapped around the handle would fail here.
    EXPECT_NE(dynamic_cast<CQRadioButton*>(m_dlg->Item(IDC_TEST_RADIO1)), nullptr);
    EXPECT_NE(dynamic_cast<CQStatic*>(m_dlg->Item(IDC_TEST_LINK)), nullptr);
    EXPECT_NE(dynamic_cast<CQEdit*>(m_dlg->Item(IDC_TEST_EDIT)), nullptr);
    EXPECT_NE(dynamic_cast<CQComboBox*>(m_dlg->Item(IDC_TEST_COMBO)), nullptr);
    EXPECT_NE(dynamic_cast<CQSlider*>(m_dlg->Item(IDC_TEST_SLIDER)), nullptr);
    EXPECT_NE(dynamic_cast<CQSelectSlider*>(m_dlg->Item(IDC_TEST_SELECT_SLIDER)), nullptr);
    EXPECT_NE(dynamic_cast<CQSpinTimeEdit*>(m_dlg->Item(IDC_TEST_SPIN)), nullptr);
    EXPECT_NE(dynamic_cast<CQScrollBar*>(m_dlg->Item(IDC_TEST_SCROLL)), nullptr);
    // Texts, initial states and the disabled control as the skin says.
    CString text;
    m_dlg->Item(IDC_TEST_EDIT)->GetWindowText(text);
    EXPECT_STREQ(text, L"Editable text");
    EXPECT_EQ(static_cast<CQButton*>(m_dlg->Item(IDC_TEST_CHECK))->GetCheck(), 1);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(m_dlg->GetSafeHwnd(), IDC_TEST_BUTTON_DISABLED)));
    EXPECT_EQ(static_cast<CQComboBox*>(m_dlg->Item(IDC_TEST_COMBO))->GetCount(), 3);
}

TEST_F(SkinDialogTest, PictureMatchesTheStoredReference)
{
    // Hover states are cleared so that the picture does not depend on the pointer.
    for (HWND h = ::GetWindow(m_dlg->GetSafeHwnd(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ::SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    m_dlg->RedrawWindow();
    PumpMessages(80);
    WindowPicture shot = CaptureWindow(m_dlg->GetSafeHwnd());
    // These must be ASSERTs. The pixel indices below are computed as y * 400 + x and would point
    // at other places, or past the end, in a picture of another size.
    ASSERT_EQ(shot.width, 400);
    ASSERT_EQ(shot.height, 300);
    EXPECT_TRUE(MatchesReferencePicture(shot, L"TestDialog.png"));
    // The background and the view's pictures are there: the panel's dark body
    // and the logo's blue ring.
    DWORD panel = shot.pixels[(size_t)250 * 400 + 12] & 0xFFFFFF;
    // The pixel is at x 12, y 250, index 100012. The low byte is blue, and a dark panel keeps it
    // below 0x50.
    EXPECT_LT(panel & 0xFF, 0x50u);
    // x is 20 + 2 = 22 and y is 46 + 32 = 78, which gives index 31222, a point on the left side of
    // the ring.
    DWORD logo = shot.pixels[(size_t)(46 + 32) * 400 + 20 + 2] & 0xFFFFFF;
    EXPECT_GT(logo & 0xFF, 0xB0u) << std::hex << logo; // blue channel of the accent ring
}

TEST_F(SkinDialogTest, ClicksReachTheParentAsCommandsAndNotifications)
{
    HWND dlg = m_dlg->GetSafeHwnd();
    ClickAt(::GetDlgItem(dlg, IDC_TEST_BUTTON), 10, 10);
    EXPECT_TRUE(m_dlg->Received(WM_COMMAND, IDC_TEST_BUTTON));
    ClickAt(::GetDlgItem(dlg, IDC_TEST_BUTTON_ICON), 10, 10);
    EXPECT_TRUE(m_dlg->Received(WM_COMMAND, IDC_TEST_BUTTON_ICON));
    // The click is aimed at the disabled button's window, and still no command may reach the
    // dialog.
    ClickAt(::GetDlgItem(dlg, IDC_TEST_BUTTON_DISABLED), 10, 10);
    EXPECT_FALSE(m_dlg->Received(WM_COMMAND, IDC_TEST_BUTTON_DISABLED));

    auto* check = static_cast<CQButton*>(m_dlg->Item(IDC_TEST_CHECK));
    ClickAt(check->GetSafeHwnd(), 5, 5);
    // The skin starts this box checked, so one click must clear it.
    EXPECT_EQ(check->GetCheck(), 0);
    EXPECT_TRUE(m_dlg->Received(WM_COMMAND, IDC_TEST_CHECK));

    auto* one = static_cast<CQRadioButton*>(m_dlg->Item(IDC_TEST_RADIO1));
    auto* two = static_cast<CQRadioButton*>(m_dlg->Item(IDC_TEST_RADIO2));
    ClickAt(two->GetSafeHwnd(), 5, 5);
    EXPECT_EQ(two->GetCheck(), 1);
    // Nothing here unchecks the first button directly. Checking the second one must do it.
    EXPECT_EQ(one->GetCheck(), 0);
    EXPECT_TRUE(m_dlg->Received(WM_COMMAND, IDC_TEST_RADIO2));

    HWND link = ::GetDlgItem(dlg, IDC_TEST_LINK);
    ClickAt(link, 5, 5);
    // The link does not report through WM_COMMAND. It has its own message with the window handle
    // in lParam, so the handle is compared to know which control was clicked.
    bool clicked = false;
    for (const auto& m : m_dlg->m_received)
        clicked |= m.msg == WM_SKINSTATIC_CLICKED && (HWND)m.lp == link;
    EXPECT_TRUE(clicked);

    // Dragging the scroll bar's thumb down tells the owner the new position.
    auto* bar = static_cast<CQScrollBar*>(m_dlg->Item(IDC_TEST_SCROLL));
    bar->SetRange(0, 100);
    // The bar is 200 high, and a thumb of 20 in 100 takes 40 of that, which leaves 160 to travel.
    // The drag from y 5 to y 85 covers 80, half the way, so the position must become 50.
    bar->SetThumbLength(100, 20);
    bar->SetPos(0);
    HWND hb = bar->GetSafeHwnd();
    ::SendMessageW(hb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(hb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 85));
    ::SendMessageW(hb, WM_LBUTTONUP, 0, MAKELPARAM(5, 85));
    // The loop keeps the last match, which is where the drag ended. The pointer refers into the
    // recorded list, so it is used before anything else can be added there.
    const RecordedMessage* moved = nullptr;
    for (const auto& m : m_dlg->m_received)
        if (m.msg == WM_SKINSCROLLBAR_CHANGED)
            moved = &m;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ((HWND)moved->lp, hb);
    EXPECT_EQ((int)moved->wp, bar->GetPos());
    EXPECT_EQ(bar->GetPos(), 50);
    // Set by the program, the bar says nothing.
    size_t before = m_dlg->m_received.size();
    bar->SetPos(10);
    EXPECT_EQ(m_dlg->m_received.size(), before);

    // A click on the slider moves it and reports as a track bar does.
    auto* slider = static_cast<CQSlider*>(m_dlg->Item(IDC_TEST_SLIDER));
    slider->SetRange(0, 10);
    // The slider is 230 wide, so x 229 is its last column and must give the top of the range, 10.
    ClickAt(slider->GetSafeHwnd(), 229, 10);
    EXPECT_EQ(slider->GetPos(), 10);
    // The low word is the track bar code and the high word is expected to hold the new position.
    EXPECT_TRUE(m_dlg->Received(WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 10)));
}

TEST_F(SkinDialogTest, ResizingMovesEveryControlAsItsAnchorSays)
{
    CRect button = m_dlg->ItemRect(IDC_TEST_BUTTON);
    CRect ok = m_dlg->ItemRect(IDC_TEST_OK);
    CRect bar = m_dlg->ItemRect(IDC_TEST_SCROLL);
    // The window has no caption or frame, so this outer size is also the client size. It grows by
    // 100 in width and 60 in height.
    m_dlg->SetWindowPos(NULL, 0, 0, 500, 360, SWP_NOMOVE | SWP_NOZORDER);
    m_dlg->RedrawWindow();
    PumpMessages(60);
    CRect ok2 = ok;
    // OK keeps its distance to the right and bottom edges, so it moves by the full growth. The
    // other button keeps its distance to the left and top and stays.
    ok2.OffsetRect(100, 60);
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_OK), ok2);
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_BUTTON), button);
    // The scroll bar follows the right edge and stretches with the bottom one: x goes from 372 to
    // 472, while the height grows from 200 to 260.
    CRect bar2(bar.left + 100, bar.top, bar.right + 100, bar.bottom + 60);
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_SCROLL), bar2);
    // Back to the skin's size: back to the skin's places.
    m_dlg->SetWindowPos(NULL, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    m_dlg->RedrawWindow();
    PumpMessages(60);
    // Places must be worked out from the skin each time. If they were adjusted from the last
    // position, rounding or a missed step would show up here.
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_OK), ok);
}

TEST_F(SkinDialogTest, AnotherViewIndexPlacesTheControlsOfThatView)
{
    m_dlg->m_skinLayout.m_nViewIndex = 1;
    // Setting the index only changes a field. The redraw is what makes the dialog place its
    // controls again.
    m_dlg->RedrawWindow();
    PumpMessages(60);
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_BUTTON), CRect(100, 120, 200, 148));
    // Cancel has the same place in both views, while the button moves down from 48 to 120 and
    // keeps its size.
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_CANCEL), CRect(296, 264, 384, 292));
    m_dlg->m_skinLayout.m_nViewIndex = 0;
    m_dlg->RedrawWindow();
    PumpMessages(60);
    EXPECT_EQ(m_dlg->ItemRect(IDC_TEST_BUTTON), CRect(100, 48, 200, 76));
}

TEST(SkinDialogResolution, AnotherResolutionFolderScalesEveryPlace)
{
    CTestAppServices app(L"1280x1024");
    ASSERT_TRUE(app.GetLayoutMgr()->IsLoaded());
    // 1280 / 1024 is 1.25, so the 400 by 300 dialog becomes 500 by 375.
    EXPECT_FLOAT_EQ(app.GetLayoutMgr()->GetScale(), 1.25f);
    CTestSkinDialog dlg(app.GetLayoutMgr());
    ASSERT_TRUE(dlg.CreateModeless());
    dlg.ShowWindow(SW_SHOWNA);
    dlg.UpdateWindow();
    PumpMessages(60);
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(client.Size(), CSize(500, 375));
    EXPECT_EQ(dlg.ItemRect(IDC_TEST_BUTTON), CRect(125, 60, 250, 95));
    EXPECT_EQ(dlg.ItemRect(IDC_TEST_OK), CRect(250, 330, 360, 365));
    // The right edge shows the rounding: 382 * 1.25 is 477.5 and becomes 478. The other edges come
    // out whole, such as 372 * 1.25 = 465.
    EXPECT_EQ(dlg.ItemRect(IDC_TEST_SCROLL), CRect(465, 55, 478, 305));
    dlg.DestroyWindow();
}

TEST(SkinDialogFrame, CaptionedDialogIsLargerByFrameAndCaptionAndCentred)
{
    CTestAppServices app;
    CTestSkinDialog dlg(app.GetLayoutMgr());
    // The style has to be set before creation, which uses it to make the window and to work out
    // its outer size.
    dlg.SetEmptyTemplateStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN);
    ASSERT_TRUE(dlg.CreateModeless());
    CRect rc;
    dlg.GetWindowRect(&rc);
    // The skin's 400 by 300 is the client area. The frame is added on both sides, and the caption
    // once to the height.
    EXPECT_EQ(rc.Width(), 400 + 2 * ::GetSystemMetrics(SM_CXDLGFRAME));
    EXPECT_EQ(rc.Height(), 300 + ::GetSystemMetrics(SM_CYCAPTION) + 2 * ::GetSystemMetrics(SM_CYDLGFRAME));
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The centre is that of the work area, which leaves out the taskbar, not of the whole screen.
    // One pixel of tolerance covers the halving of odd sizes.
    EXPECT_NEAR(rc.CenterPoint().x, (work.left + work.right) / 2, 1);
    EXPECT_NEAR(rc.CenterPoint().y, (work.top + work.bottom) / 2, 1);
    dlg.DestroyWindow();
}

TEST(SkinDialogFrame, WithoutParentOrViewTheDialogLaysItselfOutInItsClientArea)
{
    CTestAppServices app;
    CTestSkinDialog dlg(app.GetLayoutMgr());
    EXPECT_EQ(dlg.m_pViewOwner, &dlg);
    ASSERT_TRUE(dlg.CreateModeless());
    CRect rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 400, 300)); // caption-less: exactly the skin's view rectangle
    EXPECT_EQ(dlg.GetViewRectangle(), CRect(0, 0, 400, 300));
    dlg.DestroyWindow();
}

TEST(SkinDialogFrame, CenterOnParentKeepsTheDialogOnTheScreen)
{
    CTestAppServices app;
    CTestSkinDialog dlg(app.GetLayoutMgr());
    ASSERT_TRUE(dlg.CreateModeless());
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, NULL, L"other", WS_POPUP, 100, 100, 200, 100, NULL, NULL));
    dlg.CenterOnParent(&other);
    CRect rc;
    dlg.GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(0, 0)); // centre (200, 150) would put the left edge at 0 and top at 0
    other.SetWindowPos(NULL, 900, 700, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.CenterOnParent(&other);
    dlg.GetWindowRect(&rc);
    // The other window's centre is now (1000, 750), so plain centring would end the dialog at
    // (1200, 900). Being pushed back to the screen's corner therefore presumes a screen no larger
    // than that in either direction.
    EXPECT_EQ(rc.BottomRight(), CPoint(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
    dlg.CenterOnParent(NULL);
    CRect same;
    dlg.GetWindowRect(&same);
    // With no window to centre on, the dialog must stay where it was.
    EXPECT_EQ(same, rc);
    other.DestroyWindow();
    dlg.DestroyWindow();
}

} // namespace

namespace {

// A modal skinned dialog that presses its own OK once it is up.
class CSelfClosingDialog : public CSkinDialog
{
public:
    CSelfClosingDialog(CWnd* parent, CTessary* root) : CSkinDialog(parent, 0, root, L"skin_TestDialog.xml") {}
    // The base class runs first, because the check for the OK control needs the controls to be
    // there.
    BOOL OnInitDialog() override
    {
        CSkinDialog::OnInitDialog();
        m_bSawControls = GetDlgItem(IDC_TEST_OK) != nullptr;
        // Recorded here because the parent is disabled only while the dialog is modal. After
        // DoModal returns, it can no longer be observed.
        m_bParentDisabled = m_pParentWnd && !::IsWindowEnabled(m_pParentWnd->GetSafeHwnd());
        // Posted so that it waits in the queue until this handler has returned and the modal loop
        // runs. A direct send would end the dialog in the middle of its set-up.
        PostMessage(WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    // Plain members, so the test can still read them once DoModal has destroyed the window.
    bool m_bSawControls = false;
    bool m_bParentDisabled = false;
};

TEST(SkinDialogModal, DoModalRunsUntilOKAndGivesTheParentBack)
{
    CTestAppServices app;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, NULL, NULL));
    CSelfClosingDialog dlg(&owner, app.GetLayoutMgr());
    // The return value is the id of the command that closed the dialog, here the posted IDOK.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_bSawControls);
    EXPECT_TRUE(dlg.m_bParentDisabled);
    EXPECT_TRUE(::IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_EQ(dlg.GetSafeHwnd(), (HWND)NULL); // destroyed, and its layout with it
    EXPECT_EQ(dlg.m_skinLayout.m_pLayout, nullptr);
    EXPECT_EQ(dlg.m_skinLayout.m_pQuillon, nullptr);
    owner.DestroyWindow();
}

} // namespace
