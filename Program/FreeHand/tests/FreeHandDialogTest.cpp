// The drawing dialog in a window under the test display, with a recording
// target: the first open, scales and widths, tools, colours and stamps, the
// strokes of the mouse on the IM canvas, the drag strip, what is stored when,
// the canvas frames, and the pictures of both layouts.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Common/GdiplusStart.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/FreeHand/FreeHandDrawDlg.h"
#include "Program/FreeHand/FreeHandResources.h"
#include "Program/FreeHand/tests/RecordingTarget.h"
#include "Program/tests/RegistrySandbox.h"

namespace
{
// Must equal the message the dialog gives its parent on clear-all, or the count below stays 0.
const UINT kNotify = 0xC4B;

// The frame's part: the dialog's parent, which counts the clear-all notices.
class CParentWindow : public CWnd
{
public:
    CParentWindow()
    {
        CreateEx(WS_EX_TOOLWINDOW, NULL, L"FreeHandParent", WS_POPUP | WS_VISIBLE, 300, 100, 200, 150, NULL, NULL);
    }
    ~CParentWindow() override
    {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        // Counted and still passed on, so the base class handles it as usual.
        if (msg == kNotify)
            ++m_nNotices;
        return CWnd::WindowProc(msg, wp, lp);
    }
    int m_nNotices = 0;
};

// Gives 0xDEAD when the value cannot be read, which no test stores, so a missing value is not
// mistaken for index 0.
DWORD Stored(LPCWSTR name)
{
    DWORD v = 0xDEAD;
    if (GetPrefDword(&v, name, 0xDEAD))
        return 0xDEAD;
    return v;
}

class FreeHandDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartGdiplus();
        // Drops a folder cached by an earlier test in the same process.
        ResetStampFolder();
        m_dlg.reset(new CFreeHandDrawDlg(&m_parent, m_app.GetLayoutMgr()));
        ASSERT_TRUE(m_dlg->CreateDialogWindow(&m_parent));
        // The dialog owns the target; the target only points at the log and the delete counter of
        // the fixture.
        m_dlg->SetDrawTarget(new CRecordingTarget(&m_log, &m_deleted));
    }
    void TearDown() override
    {
        // A test may already have destroyed the window or the dialog itself, hence both checks.
        if (m_dlg && m_dlg->GetSafeHwnd())
            m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    void OpenIM()
    {
        // The layout comes first, then the target is enabled, then the window is shown; the pump
        // lets posted messages and painting finish.
        m_dlg->OpenIM();
        m_dlg->EnableTarget();
        m_dlg->ShowDialog(SW_SHOW);
        PumpMessages(50);
    }
    void OpenStandalone(float scale)
    {
        // The canvas grows with the scale: 640 x 480 at 2, 480 x 360 at 1.5.
        RECT canvas = {0, 0, (LONG)(320 * scale), (LONG)(240 * scale)};
        m_dlg->OpenStandalone(scale, canvas, POINT{120, 80});
        m_dlg->EnableTarget();
        m_dlg->ShowDialog(SW_SHOW);
        PumpMessages(50);
    }
    // Sent, not posted, so the handler has run when this returns. The zero high word is the code
    // of a button click.
    void Command(UINT id) { ::SendMessageW(m_dlg->GetSafeHwnd(), WM_COMMAND, id, 0); }
    // IsWindowVisible also needs the dialog itself to be visible, so this means something only
    // after an open.
    bool Visible(UINT id) { return ::IsWindowVisible(::GetDlgItem(m_dlg->GetSafeHwnd(), id)) != FALSE; }
    void Mouse(UINT msg, int x, int y)
    {
        ::SendMessageW(m_dlg->GetSafeHwnd(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }
    // First argument of the latest call of that name; -1 when there was none, which matches no
    // value expected here.
    float Last(const char* op)
    {
        std::vector<TargetCall> calls = CallsOf(m_log, op);
        return calls.empty() ? -1.0f : calls.back().a;
    }

    // The order matters: members are destroyed from the bottom up, so the dialog and its target go
    // while the log, the counter, the parent and the registry sandbox still exist.
    CRegistrySandbox m_registry;
    CTestAppServices m_app;
    CParentWindow m_parent;
    std::vector<TargetCall> m_log;
    int m_deleted = 0;
    std::unique_ptr<CFreeHandDrawDlg> m_dlg;
};
} // namespace

TEST_F(FreeHandDialog, FirstOpenWithAnEmptyRegistryChoosesTheRedEighteenPixelPen)
{
    OpenIM();
    std::vector<TargetCall> tools = CallsOf(m_log, "SetTool");
    // Exactly one call: the opening chooses the pen once, and 0 is FREEHAND_TOOL_PEN.
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].a, 0.0f);
    EXPECT_EQ(Last("SetPenWidth"), 18.0f);
    ASSERT_EQ(CallsOf(m_log, "SetPenColor").size(), 1u);
    EXPECT_EQ(CallsOf(m_log, "SetPenColor")[0].colour, (COLORREF)0x0000FF);
    EXPECT_EQ(Last("Enable"), 1.0f);
    EXPECT_EQ(Last("SetDrawing"), 1.0f);
    // Absent values were written with their defaults at once.
    EXPECT_EQ(Stored(L"PenWidthIndex"), 3u);
    // Index 3 means 18 pixels for the pen but 10 for the eraser, since the tables differ.
    EXPECT_EQ(Stored(L"EraserWidthIndex"), 3u);
    EXPECT_EQ(Stored(L"PenColorIndex"), 0u);
    EXPECT_EQ(Stored(L"StampStyleIndex"), 0u);
    EXPECT_EQ(m_dlg->GetLayoutState(), FREEHAND_LAYOUT_IM);
    EXPECT_EQ(m_dlg->GetCaptionHeight(), 36);
    // The pen's row: width button 1 is never shown; the eraser's row and the stamp lists are hidden.
    EXPECT_FALSE(Visible(1121));
    for (UINT id = 1122; id <= 1127; ++id)
        EXPECT_TRUE(Visible(id)) << id;
    EXPECT_FALSE(Visible(1128));
    // 1128 and 1171 are the first and last eraser buttons.
    EXPECT_FALSE(Visible(1171));
    EXPECT_TRUE(Visible(IDC_FREEHAND_PEN_COLORS));
    EXPECT_FALSE(Visible(IDC_FREEHAND_STAMPS));
    EXPECT_FALSE(Visible(IDC_FREEHAND_STAMP_COLORS));
    EXPECT_TRUE(m_dlg->GetPenColorList()->GetItemState(0, LVIS_SELECTED) & LVIS_SELECTED);
    EXPECT_EQ(m_dlg->GetPenColorList()->GetItemCount(), 24);
    EXPECT_EQ(m_dlg->GetStampList()->GetItemCount(), 21);
    EXPECT_EQ(m_dlg->GetStampColorList()->GetItemCount(), 24);
    CQButton* pen = dynamic_cast<CQButton*>(m_dlg->GetDlgItem(IDC_FREEHAND_TOOL_PEN));
    ASSERT_TRUE(pen);
    EXPECT_EQ(m_dlg->GetToolGroup().GetChecked(), pen);
    // 1124 belongs to row 3, the 18-pixel pen.
    EXPECT_EQ(static_cast<CQButton*>(m_dlg->GetDlgItem(1124))->GetCheck(), 1);
    // The canvas: 320 x 240 at the skin's place, a child that lets the mouse through.
    CWnd* canvas = m_dlg->GetCanvasWindow();
    ASSERT_TRUE(canvas && canvas->GetSafeHwnd());
    EXPECT_EQ(canvas->GetDlgCtrlID(), IDC_FREEHAND_CANVAS);
    // Client coordinates: 20 + 320 = 340 and 44 + 240 = 284.
    EXPECT_EQ(CRect(m_dlg->GetCanvasRect()), CRect(20, 44, 340, 284));
    // HTTRANSPARENT passes the mouse to the dialog below, which is why the stroke tests send their
    // messages to the dialog.
    EXPECT_EQ(::SendMessageW(canvas->GetSafeHwnd(), WM_NCHITTEST, 0, 0), (LRESULT)HTTRANSPARENT);
    EXPECT_EQ(m_dlg->GetCanvasWidth(), 320u);
    EXPECT_EQ(m_dlg->GetCanvasHeight(), 240u);
}

TEST_F(FreeHandDialog, AtATwoTimesScaleEveryWidthIsSentDoubled)
{
    OpenStandalone(2.0f);
    EXPECT_EQ(m_dlg->GetLayoutState(), FREEHAND_LAYOUT_STANDALONE);
    EXPECT_EQ(m_dlg->GetCaptionHeight(), 39);
    // The default 18 times 2.
    EXPECT_EQ(Last("SetPenWidth"), 36.0f);
    // The thinnest offered pen (button 2, width 10).
    Command(1122);
    EXPECT_EQ(Last("SetPenWidth"), 20.0f);
    EXPECT_EQ(Stored(L"PenWidthIndex"), 1u) << "stored at once";
    EXPECT_EQ(static_cast<CQButton*>(m_dlg->GetDlgItem(1122))->GetCheck(), 1);
    // Checking one width button must uncheck the former one.
    EXPECT_EQ(static_cast<CQButton*>(m_dlg->GetDlgItem(1124))->GetCheck(), 0);
    Command(IDC_FREEHAND_TOOL_ERASER);
    EXPECT_EQ(Last("SetTool"), 2.0f);
    // The eraser's default row 3 is 10 pixels, doubled.
    EXPECT_EQ(Last("SetEraserWidth"), 20.0f);
    struct
    {
        UINT command;
        float width;
        DWORD index;
    } erasers[] = {{1128, 2, 0}, {1137, 110, 9}, {1164, 132, 10}, {1169, 272, 15}, {1170, 302, 16}, {1171, 320, 17}};
    // The rows take in both ends of the table and both sides of the jump from 1137 to 1164. Row 9
    // is 55 pixels, so 110 is sent; row 17 is 160, so 320.
    for (const auto& e : erasers)
    {
        Command(e.command);
        EXPECT_EQ(Last("SetEraserWidth"), e.width) << e.command;
        EXPECT_EQ(Stored(L"EraserWidthIndex"), e.index) << e.command;
    }
    for (UINT id : {1128u, 1137u, 1164u, 1171u})
        EXPECT_TRUE(Visible(id)) << id;
    EXPECT_FALSE(Visible(1122));
    EXPECT_FALSE(Visible(IDC_FREEHAND_PEN_COLORS));
    EXPECT_FALSE(Visible(IDC_FREEHAND_STAMPS));
    // Standalone: strokes come from the preview window, in its pixels.
    POINT p = {64, 48};
    // The canvas is 640 x 480 here, so (64, 48) is a tenth of each side.
    m_dlg->BeginStroke(&p);
    EXPECT_FLOAT_EQ(CallsOf(m_log, "OnDown").back().a, 0.1f);
    EXPECT_FLOAT_EQ(CallsOf(m_log, "OnDown").back().b, 0.1f);
    // The dialog's own mouse messages draw nothing outside the IM layout.
    size_t before = m_log.size();
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_LBUTTONUP, 100, 100);
    // An unchanged log size shows that neither message reached the target.
    EXPECT_EQ(m_log.size(), before);
    CRect rc;
    m_dlg->GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(120, 80));
}

TEST_F(FreeHandDialog, AStoredPenWidthZeroStillSendsTheSixPixelPen)
{
    // Stored before the open, because the opening reads the choices.
    SetPrefDword(0, L"PenWidthIndex");
    OpenStandalone(1.5f);
    // Row 0 is 6 pixels, and 6 times 1.5 is 9.
    EXPECT_EQ(Last("SetPenWidth"), 9.0f);
    EXPECT_FALSE(Visible(1121)) << "button 1 stays hidden";
    // The hidden button is still the checked one of its group.
    EXPECT_EQ(static_cast<CQButton*>(m_dlg->GetDlgItem(1121))->GetCheck(), 1);
}

TEST_F(FreeHandDialog, ValuesBeyondTheTablesAreTakenAsTheDefaults)
{
    // 7 and 21 are the table counts, so they are the first indexes out of range; 99 is far beyond
    // the 24 colours.
    SetPrefDword(7, L"PenWidthIndex");
    SetPrefDword(99, L"PenColorIndex");
    SetPrefDword(21, L"StampStyleIndex");
    OpenIM();
    EXPECT_EQ(Last("SetPenWidth"), 18.0f);
    EXPECT_EQ(CallsOf(m_log, "SetPenColor").back().colour, (COLORREF)0x0000FF);
    EXPECT_EQ(m_dlg->GetStampStyleIndex(), 0u);
}

TEST_F(FreeHandDialog, TheStampToolResendsTheStoredStampAndColourEveryTime)
{
    SetPrefDword(4, L"StampStyleIndex");
    SetPrefDword(15, L"PenColorIndex");
    OpenStandalone(2.0f);
    CString path;
    // Row 4 is the file shape5.png.
    GetStampImagePath(GetStampShape(4), path);
    // The second round changes nothing before the command, so it proves that the tool resends its
    // settings even when they are the same.
    for (int round = 0; round < 2; ++round)
    {
        m_log.clear();
        Command(IDC_FREEHAND_TOOL_STAMP);
        ASSERT_EQ(CallsOf(m_log, "SetTool").size(), 1u) << round;
        EXPECT_EQ(Last("SetTool"), 1.0f);
        // The stamp size is the bare scale, with no table width in it.
        EXPECT_EQ(Last("SetStampSize"), 2.0f);
        ASSERT_EQ(CallsOf(m_log, "SetStampImage").size(), 1u) << round;
        EXPECT_EQ(CallsOf(m_log, "SetStampImage")[0].path, std::wstring(path.GetString()));
        ASSERT_EQ(CallsOf(m_log, "SetPenColor").size(), 1u) << round;
        // Row 15 of the colour table, blue.
        EXPECT_EQ(CallsOf(m_log, "SetPenColor")[0].colour, (COLORREF)0xFF0000);
    }
    EXPECT_TRUE(Visible(IDC_FREEHAND_STAMPS));
    EXPECT_TRUE(Visible(IDC_FREEHAND_STAMP_COLORS));
    EXPECT_FALSE(Visible(IDC_FREEHAND_PEN_COLORS));
    EXPECT_TRUE(m_dlg->GetStampList()->GetItemState(4, LVIS_SELECTED) & LVIS_SELECTED);
    EXPECT_TRUE(m_dlg->GetStampColorList()->GetItemState(15, LVIS_SELECTED) & LVIS_SELECTED);
    // Another stamp chosen in the list.
    m_log.clear();
    // Setting the state from code makes the list notify its parent just as a click does, and the
    // dialog's handler runs before the call returns.
    m_dlg->GetStampList()->SetItemState(9, LVIS_SELECTED, LVIS_SELECTED);
    GetStampImagePath(GetStampShape(9), path);
    ASSERT_EQ(CallsOf(m_log, "SetStampImage").size(), 1u);
    EXPECT_EQ(CallsOf(m_log, "SetStampImage")[0].path, std::wstring(path.GetString()));
    EXPECT_EQ(m_dlg->GetStampStyleIndex(), 9u);
}

TEST_F(FreeHandDialog, AColourChosenForStampsIsThePensColourToo)
{
    OpenIM();
    Command(IDC_FREEHAND_TOOL_STAMP);
    m_log.clear();
    m_dlg->GetStampColorList()->SetItemState(12, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(CallsOf(m_log, "SetPenColor").size(), 1u);
    EXPECT_EQ(CallsOf(m_log, "SetPenColor")[0].colour, (COLORREF)0xFFFF00);
    // Both colour lists share this one index.
    EXPECT_EQ(m_dlg->GetPenColorIndex(), 12u);
    m_log.clear();
    Command(IDC_FREEHAND_TOOL_PEN);
    EXPECT_EQ(CallsOf(m_log, "SetPenColor").back().colour, (COLORREF)0xFFFF00);
    // The pen's own list was not touched, so its selection must have been brought into line with
    // the shared index.
    EXPECT_TRUE(m_dlg->GetPenColorList()->GetItemState(12, LVIS_SELECTED) & LVIS_SELECTED);
    // Selecting the current colour again sends nothing.
    m_log.clear();
    // The item is already selected, so its state does not change.
    m_dlg->GetPenColorList()->SetItemState(12, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(CallsOf(m_log, "SetPenColor").empty());
}

TEST_F(FreeHandDialog, MouseStrokesOnTheIMCanvasReachTheTargetAsFractions)
{
    OpenIM();
    m_log.clear();
    // The rectangle is in the dialog's client coordinates, the same as the mouse messages, so
    // offsets from its corner are canvas pixels.
    const RECT& c = m_dlg->GetCanvasRect();
    // A move without a press draws nothing.
    Mouse(WM_MOUSEMOVE, c.left + 10, c.top + 10);
    EXPECT_TRUE(m_log.empty());
    Mouse(WM_LBUTTONDOWN, c.left + 32, c.top + 24);
    // With the capture held, the stroke keeps getting moves after the pointer leaves the window.
    EXPECT_EQ(::GetCapture(), m_dlg->GetSafeHwnd());
    // Steps of 16 and 12 pixels are a twentieth of each side; the eighth move is at (160, 120),
    // the middle.
    for (int i = 1; i <= 8; ++i)
        Mouse(WM_MOUSEMOVE, c.left + 32 + i * 16, c.top + 24 + i * 12);
    Mouse(WM_LBUTTONUP, c.left + 320, c.top + 240);
    EXPECT_NE(::GetCapture(), m_dlg->GetSafeHwnd());
    // One press, eight moves and one release; the earlier move without a press added nothing.
    ASSERT_EQ(m_log.size(), 10u);
    EXPECT_EQ(m_log.front().op, "OnDown");
    EXPECT_FLOAT_EQ(m_log.front().a, 0.1f);
    EXPECT_FLOAT_EQ(m_log.front().b, 0.1f);
    for (int i = 1; i <= 8; ++i)
    {
        EXPECT_EQ(m_log[i].op, "OnMove");
        EXPECT_FLOAT_EQ(m_log[i].a, (32.0f + i * 16) / 320.0f);
        EXPECT_FLOAT_EQ(m_log[i].b, (24.0f + i * 12) / 240.0f);
    }
    EXPECT_EQ(m_log.back().op, "OnUp");
    // The release was at (320, 240), one past the last pixel, which gives exactly 1.
    EXPECT_FLOAT_EQ(m_log.back().a, 1.0f);
    EXPECT_FLOAT_EQ(m_log.back().b, 1.0f);
    // After the release, moves are not strokes.
    Mouse(WM_MOUSEMOVE, c.left + 50, c.top + 50);
    EXPECT_EQ(m_log.size(), 10u);
}

TEST_F(FreeHandDialog, APressBesideTheCanvasGivesFractionsOutsideItUnchanged)
{
    OpenIM();
    m_log.clear();
    const RECT& c = m_dlg->GetCanvasRect();
    Mouse(WM_LBUTTONDOWN, c.left - 16, c.top + 6);
    Mouse(WM_LBUTTONUP, c.right + 32, c.bottom + 24);
    ASSERT_EQ(m_log.size(), 2u);
    // Nothing is clamped: 16 pixels left of the canvas is -0.05, and the release at 352 of 320 is
    // 1.1.
    EXPECT_FLOAT_EQ(m_log[0].a, -16.0f / 320.0f);
    EXPECT_FLOAT_EQ(m_log[0].b, 6.0f / 240.0f);
    EXPECT_FLOAT_EQ(m_log[1].a, 352.0f / 320.0f);
    EXPECT_FLOAT_EQ(m_log[1].b, 264.0f / 240.0f);
}

TEST_F(FreeHandDialog, TheTopStripDragsTheWindowWhereverItStands)
{
    OpenIM();
    HWND h = m_dlg->GetSafeHwnd();
    // The second pass runs after the window was moved from outside the dialog, so a rectangle
    // remembered from the layout would give wrong hits.
    for (int move = 0; move < 2; ++move)
    {
        CRect rc;
        ::GetWindowRect(h, &rc);
        struct
        {
            int x, y;
            // The 36-pixel strip leaves out the window's top row and left column: offsets 1 to 35
            // down are caption, 0 and 36 are client. On the right it reaches the last column.
            LRESULT hit;
        } cases[] = {{rc.left + 50, rc.top + 1, HTCAPTION},   {rc.left + 50, rc.top + 35, HTCAPTION},
                     {rc.left + 50, rc.top + 36, HTCLIENT},   {rc.left, rc.top + 10, HTCLIENT},
                     {rc.right - 1, rc.top + 10, HTCAPTION},  {rc.left + 50, rc.top, HTCLIENT},
                     {rc.left + 50, rc.top + 100, HTCLIENT}};
        for (const auto& c : cases)
            EXPECT_EQ(::SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit)
                << "(" << c.x - rc.left << ", " << c.y - rc.top << ") after " << move << " moves";
        // Dragged elsewhere: the strip goes with the window.
        ::SetWindowPos(h, NULL, rc.left + 37, rc.top + 23, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Command(1053); // the standalone strip is 39 pixels
    OpenStandalone(1.0f);
    CRect rc;
    ::GetWindowRect(h, &rc);
    // Offset 38 is the last row of the strip and 39 the first below it.
    EXPECT_EQ(::SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 50, rc.top + 38)), (LRESULT)HTCAPTION);
    EXPECT_EQ(::SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(rc.left + 50, rc.top + 39)), (LRESULT)HTCLIENT);
}

TEST_F(FreeHandDialog, HidingStoresTheChoicesAndShowingDoesNot)
{
    OpenIM();
    m_dlg->GetPenColorList()->SetItemState(7, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(m_dlg->GetPenColorIndex(), 7u);
    // The 0 is the default written by the first open; the new choice lives only in the dialog so
    // far.
    EXPECT_EQ(Stored(L"PenColorIndex"), 0u) << "not stored on choosing";
    m_dlg->ShowDialog(SW_SHOW);
    EXPECT_EQ(Stored(L"PenColorIndex"), 0u) << "not stored on showing";
    m_log.clear();
    // Stands for the commands other than SW_SHOW, which turn drawing off and save.
    m_dlg->ShowDialog(SW_MINIMIZE);
    EXPECT_EQ(Stored(L"PenColorIndex"), 7u);
    EXPECT_EQ(Last("SetDrawing"), 0.0f);
    m_dlg->ShowDialog(SW_SHOW);
    m_dlg->GetStampList()->SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
    // The close button only hides the window.
    Command(IDC_FREEHAND_CLOSE);
    EXPECT_FALSE(::IsWindowVisible(m_dlg->GetSafeHwnd()));
    // Hidden but not destroyed, so the same window can be opened again.
    EXPECT_TRUE(::IsWindow(m_dlg->GetSafeHwnd()));
    // The stamp was chosen after the last save, so the close must have stored it.
    EXPECT_EQ(Stored(L"StampStyleIndex"), 3u);
    EXPECT_EQ(Last("SetDrawing"), 0.0f);
}

TEST_F(FreeHandDialog, OpeningInIMModeAgainKeepsTheToolAndTheLayout)
{
    OpenIM();
    Command(IDC_FREEHAND_TOOL_ERASER);
    m_dlg->HideAndSave();
    m_log.clear();
    OpenIM();
    // The IM layout is already in force, so the second open must not set up the tools again and
    // lose the eraser.
    EXPECT_TRUE(CallsOf(m_log, "SetTool").empty());
    EXPECT_TRUE(CallsOf(m_log, "SetPenWidth").empty());
    CQButton* eraser = dynamic_cast<CQButton*>(m_dlg->GetDlgItem(IDC_FREEHAND_TOOL_ERASER));
    EXPECT_EQ(m_dlg->GetToolGroup().GetChecked(), eraser);
    // A change of layout lays the dialog out again with the pen.
    m_log.clear();
    OpenStandalone(1.0f);
    // Going from IM to standalone is a change of layout, so the pen comes back in place of the
    // eraser.
    EXPECT_EQ(Last("SetTool"), 0.0f);
    // In standalone mode the strokes come from the preview window, and the dialog's own canvas
    // stays hidden.
    EXPECT_FALSE(::IsWindowVisible(m_dlg->GetCanvasWindow()->GetSafeHwnd()));
}

TEST_F(FreeHandDialog, TheCanvasShowsTheOutputFrameTheRightWayUp)
{
    OpenIM();
    // A camera frame, bottom row first: red in the picture's top half, blue below.
    std::vector<DWORD> frame(320 * 240);
    // Pixels are 0x00RRGGBB. Memory rows 0 to 119 are blue and form the lower half of a bottom-up
    // picture; the red rows after them form the upper half.
    for (int row = 0; row < 240; ++row)
        for (int x = 0; x < 320; ++x)
            frame[(size_t)row * 320 + x] = row < 120 ? 0x000000FF : 0x00FF0000;
    m_dlg->UpdateCanvasFrame(frame.data(), TRUE);
    PumpMessages(30);
    WindowPicture shot = CaptureWindow(m_dlg->GetCanvasWindow()->GetSafeHwnd());
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    // Rows 20 and 220 lie well away from the colour border at 120, so a small offset would not
    // upset the check.
    EXPECT_EQ(shot.pixels[(size_t)20 * 320 + 100] & 0xFFFFFF, 0xFF0000u) << "top: red";
    EXPECT_EQ(shot.pixels[(size_t)220 * 320 + 100] & 0xFFFFFF, 0x0000FFu) << "bottom: blue";
}

TEST_F(FreeHandDialog, ClearAllTellsTheFrame)
{
    OpenIM();
    Command(IDC_FREEHAND_CLEAR_ALL);
    // Lets a posted notice reach the parent before it is counted.
    PumpMessages(50);
    EXPECT_EQ(m_parent.m_nNotices, 1);
}

TEST_F(FreeHandDialog, DestroyingTheWindowDisablesTheTargetAndTheDialogDeletesIt)
{
    OpenIM();
    // Replacing the target while the window is open deletes the SetUp one, so the counter is 1 at
    // once.
    m_dlg->SetDrawTarget(new CRecordingTarget(&m_log, &m_deleted));
    EXPECT_EQ(m_deleted, 1) << "the replaced target";
    m_log.clear();
    m_dlg->DestroyWindow();
    // Destroying the window switches the replacement target off.
    EXPECT_EQ(Last("Enable"), 0.0f);
    // The dialog object outlives its window; its destructor deletes the second target and brings
    // the counter to 2.
    m_dlg.reset();
    EXPECT_EQ(m_deleted, 2);
}

TEST_F(FreeHandDialog, BothLayoutsLookAsStored)
{
    OpenIM();
    // Clears any hover look of the child controls, so the picture does not depend on where the
    // pointer stands.
    for (HWND h = ::GetWindow(m_dlg->GetSafeHwnd(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ::SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    // RDW_UPDATENOW paints the dialog and its children before the call returns, ahead of the
    // capture.
    m_dlg->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages(50);
    EXPECT_TRUE(MatchesReferencePicture(CaptureWindow(m_dlg->GetSafeHwnd()), L"FreeHandDraw_IM.png"));
    Command(IDC_FREEHAND_TOOL_STAMP);
    m_dlg->HideAndSave();
    OpenStandalone(1.0f);
    // Chosen again because the change of layout went back to the pen, and the reference picture
    // shows the stamp lists.
    Command(IDC_FREEHAND_TOOL_STAMP);
    for (HWND h = ::GetWindow(m_dlg->GetSafeHwnd(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        ::SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    m_dlg->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages(50);
    EXPECT_TRUE(MatchesReferencePicture(CaptureWindow(m_dlg->GetSafeHwnd()), L"FreeHandDraw_Standalone_Stamps.png"));
}
