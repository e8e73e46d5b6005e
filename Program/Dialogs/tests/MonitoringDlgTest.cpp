// The monitoring dialog: the preview region's drags, the start delay, and the
// real dialog confirmed, refused and cancelled as a user does it.
#include <gtest/gtest.h>

#include <windows.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/Preference.h"
#include "Program/Dialogs/DateTimeDlg.h"
#include "Program/Dialogs/MonitoringDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"

namespace {

// Tests the monitoring dialog in two layers. The first works without a dialog window: dragging the
// detection region inside its 80 x 60 control, turning it into fractions, and computing the start
// delay from the chosen times. The second runs the real modal dialog, where a script posted from
// its initialization presses buttons and sends mouse input inside DoModal, after which the test
// reads the result code, the fields and the stored preferences. Those preferences are shared
// state, so guards hold the previous values while tests delete or overwrite them.
struct DragCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    POINT press;
    POINT to;
    // What the press grabs: 0 top left, 1 bottom right, 2 top right and 3 bottom left corner, 4
    // left, 5 right, 6 top and 7 bottom edge, 8 the whole region, 9 nothing.
    int mode;
    RECT expected;
};

class PreviewRegionDrag : public ::testing::TestWithParam<DragCase>
{
protected:
    CProductValueGuard m_rect{L"DetectionRect"};
};

// Region {10, 10, 50, 40} at the start of every case.
const DragCase kDrags[] = {
    {"BottomEdgeBelowTheControlStopsAt60", {30, 38}, {30, 59}, 7, {10, 10, 50, 60}},
    {"RightEdgeShrinksNoFurtherThanTenPixels", {48, 25}, {5, 25}, 5, {10, 10, 20, 40}},
    {"LeftEdgeStopsTenPixelsBeforeTheRight", {11, 25}, {79, 25}, 4, {40, 10, 50, 40}},
    {"TopEdgeStopsAtZero", {30, 11}, {30, 0}, 6, {10, 0, 50, 40}},
    {"TopLeftCornerMovesBothEdges", {11, 11}, {5, 7}, 0, {4, 6, 50, 40}},
    {"BottomRightCornerStopsAtTheBorders", {49, 39}, {79, 59}, 1, {10, 10, 80, 60}},
    {"TopRightCorner", {48, 11}, {58, 1}, 2, {10, 0, 60, 40}},
    {"BottomLeftCorner", {11, 38}, {1, 48}, 3, {0, 10, 50, 50}},
    {"WholeRegionAgainstTheRightBorderKeepsItsWidth", {30, 25}, {79, 25}, 8, {40, 10, 80, 40}},
    {"WholeRegionAgainstTheTopLeft", {30, 25}, {0, 0}, 8, {0, 0, 40, 30}},
};

TEST_P(PreviewRegionDrag, EdgesMoveWithinTheirBounds)
{
    // The constructor reads the stored rectangle, so it has to be gone before the region is built
    // for the defaults to apply.
    DeleteProductValue(L"DetectionRect");
    CPreviewRegion region;
    ASSERT_EQ(10, region.m_rcRegion.left);
    const DragCase& c = GetParam();
    // The mode is set by hand, as no mouse move reaches a region without a window; it must be
    // known before the drag begins.
    region.m_nMode = region.ModeAt(c.press);
    ASSERT_EQ(c.mode, region.m_nMode);
    region.BeginDrag(c.press);
    region.DragTo(c.to);
    // Edges move by the distance dragged and are then limited. Pulling the right edge from x 48 to
    // 5 gives 50 - 43 = 7, which is held at left + 10 = 20. Moving the whole region from x 30 to
    // 79 would give 59 to 99, which is shifted back to 40 to 80 so that the width of 40 stays.
    EXPECT_EQ(c.expected.left, region.m_rcRegion.left);
    EXPECT_EQ(c.expected.top, region.m_rcRegion.top);
    EXPECT_EQ(c.expected.right, region.m_rcRegion.right);
    EXPECT_EQ(c.expected.bottom, region.m_rcRegion.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewRegionDrag, ::testing::ValuesIn(kDrags),
                         [](const ::testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

TEST(PreviewRegion, ModesOutsideAndCursors)
{
    CProductValueGuard rect(L"DetectionRect");
    DeleteProductValue(L"DetectionRect");
    CPreviewRegion region;
    EXPECT_EQ(9, region.ModeAt({5, 5}));
    EXPECT_EQ(9, region.ModeAt({50, 25})); // right and bottom are outside
    EXPECT_EQ(9, region.ModeAt({80, 25}));
    EXPECT_EQ(8, region.ModeAt({30, 25}));
    // The IDC_ values are integer ids cast to string pointers, so they are compared as pointers
    // and not as text.
    EXPECT_EQ(IDC_SIZENWSE, region.CursorOf(0));
    EXPECT_EQ(IDC_SIZENESW, region.CursorOf(3));
    EXPECT_EQ(IDC_SIZEWE, region.CursorOf(5));
    EXPECT_EQ(IDC_SIZENS, region.CursorOf(6));
    EXPECT_EQ(IDC_SIZEALL, region.CursorOf(8));
    EXPECT_EQ(nullptr, region.CursorOf(9));
}

TEST(PreviewRegion, AStoredRectangleThatDoesNotParseKeepsTheDefaultsOfItsMissingFields)
{
    CProductValueGuard rect(L"DetectionRect");
    SetPrefString(L"5 6", L"DetectionRect");
    CPreviewRegion region;
    // The text holds left, top, right and bottom in that order; "5 6" fills the first two, and the
    // others stay at 50 and 40.
    EXPECT_EQ(5, region.m_rcRegion.left);
    EXPECT_EQ(6, region.m_rcRegion.top);
    EXPECT_EQ(50, region.m_rcRegion.right);
    EXPECT_EQ(40, region.m_rcRegion.bottom);
}

TEST(MonitoringDlg, TheDefaultRegionBecomesTheEnginesFractions)
{
    float f[4];
    CMonitoringDlg::RegionToFractions({10, 10, 50, 40}, f);
    // Horizontal values are divided by the control's width of 80 and vertical ones by its height
    // of 60: 10 / 80 = 0.125, 10 / 60 = 0.1667, 50 / 80 = 0.625 and 40 / 60 = 0.6667.
    EXPECT_FLOAT_EQ(0.125f, f[0]);
    EXPECT_FLOAT_EQ(0.16666667f, f[1]);
    EXPECT_FLOAT_EQ(0.625f, f[2]);
    EXPECT_FLOAT_EQ(0.6666667f, f[3]);
}

struct DelayCase
{
    // 0 is the timer recording, 1 the time lapse and 2 motion detection; the value also selects
    // the entry of m_tChosen.
    int type;
    LONGLONG offset;   // seconds from now of the type's chosen time
    LONGLONG minimum;  // expected delay range in ms
    LONGLONG maximum;
};

TEST(MonitoringDlg, StartDelayComesFromTheChosenTimeOfTheType)
{
    const DelayCase cases[] = {
        {0, 3600, 3598000, 3600000},
        {1, 40LL * 86400, 2592000000LL, 2592000000LL},
        {2, 30LL * 86400 - 10, 2591985000LL, 2591990000LL},
        {1, 0, 0, 0},
        {2, -5, 0, 0},
        {7, 60, 58000, 60000}, // any other type uses the timer recording's time
    };
    // The delay is limited to 30 days, 30 x 86400 x 1000 = 2592000000 ms, so 40 days gives exactly
    // that, while a time that is now or past gives 0. The other ranges leave room for the clock
    // moving on between reading now and asking for the delay.
    CMonitoringDlg dlg(NULL, NULL, NULL);
    for (const DelayCase& c : cases)
    {
        const __time64_t now = _time64(NULL);
        // One dialog serves all the cases, so each starts with past times; a delay taken from the
        // wrong entry would come out as 0.
        for (__time64_t& t : dlg.m_tChosen)
            t = now - 100;
        // Type 7 has no entry of its own, so its time goes into entry 0, where the delay is
        // expected to look.
        dlg.m_tChosen[c.type >= 0 && c.type <= 2 ? c.type : 0] = now + c.offset;
        dlg.m_nRecordType = c.type;
        LONGLONG d = dlg.GetStartDelay();
        EXPECT_GE(d, c.minimum) << "type " << c.type << " offset " << c.offset;
        EXPECT_LE(d, c.maximum) << "type " << c.type << " offset " << c.offset;
    }
}

TEST(MonitoringDlg, FormatTimeGivesTheLocalTimeAndNothingForBadInput)
{
    struct tm local = {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 19;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    // -1 lets the runtime decide about daylight saving, so the conversion to a time and back to
    // text agrees in whatever time zone the test runs.
    local.tm_isdst = -1;
    __time64_t t = _mktime64(&local);
    CString s;
    FormatTime(t, s, L"%y/%m/%d %H:%M:%S");
    EXPECT_STREQ(L"26/12/19 14:05:09", s.GetString());
    FormatTime(t, s, NULL);
    // s still held the formatted date before this call, so an empty string shows that it was
    // cleared and not just left alone.
    EXPECT_TRUE(s.IsEmpty());
    FormatTime(-1, s, L"%H");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(MonitoringDlg, ThePickerChoiceIsReadAsLocalTime)
{
    CDateTimeDlg dlg(901, NULL);
    SYSTEMTIME st = {};
    st.wYear = 2027;
    st.wMonth = 3;
    st.wDay = 4;
    st.wHour = 5;
    st.wMinute = 6;
    st.wSecond = 7;
    dlg.SetChoice(st);
    __time64_t t = 0;
    dlg.GetTime(&t);
    struct tm* back = _localtime64(&t);
    ASSERT_TRUE(back);
    // tm_year counts from 1900, so 2027 reads as 127.
    EXPECT_EQ(127, back->tm_year);
    EXPECT_EQ(5, back->tm_hour);
    EXPECT_EQ(7, back->tm_sec);
    // Fields left at 0 (no selection) give no time: the choice counts as past.
    CDateTimeDlg empty(901, NULL);
    empty.GetTime(&t);
    EXPECT_LE(t, _time64(NULL));
}

// ---------------------------------------------------------------- the real dialog

class CTestMonitoringDlg : public CMonitoringDlg
{
public:
    using CMonitoringDlg::CMonitoringDlg;
    std::vector<UINT> messages;
    __time64_t pick = 0;
    // Replaces the picker, which would otherwise open a second modal dialog in the middle of a
    // script; TRUE reports the choice as confirmed.
    BOOL __PickTime(__time64_t* out) override
    {
        *out = pick;
        return TRUE;
    }
    // Records the id instead of showing a box that would wait for an answer.
    void __ShowMessage(UINT id) override { messages.push_back(id); }
    CWnd* Item(UINT id) { return GetDlgItem(id); }
};
typedef CScripted<CTestMonitoringDlg> CDriven;

// The guards are members, so they are constructed before SetUp deletes the values and put them
// back after the test body. With the values gone, each dialog opens on its defaults.
class MonitoringDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_texts.Loaded());
        DeleteProductValue(L"TimerRecordType");
        DeleteProductValue(L"TimeLapsedIntervalTime");
        DeleteProductValue(L"DetectionRect");
    }
    // Radio ids 930, 931 and 932 stand for types 0, 1 and 2. The state is set from code, so the
    // two others are cleared explicitly.
    static void Check(CDriven* d, UINT radio)
    {
        for (UINT id : {930u, 931u, 932u})
            ((CQRadioButton*)d->Item(id))->SetCheck(id == radio ? 1 : 0);
    }
    CProductValueGuard m_type{L"TimerRecordType"};
    CProductValueGuard m_interval{L"TimeLapsedIntervalTime"};
    CProductValueGuard m_rect{L"DetectionRect"};
    CResourceTexts m_texts;
    CTestAppServices m_app;
};

TEST_F(MonitoringDialog, OkAtOnceWithTheTimerTypeRecordsForOneHour)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
    dlg.script = [](CDriven* d) {
        // The chosen times are shown as text, all one hour ahead.
        CString text;
        d->Item(917)->GetWindowText(text);
        EXPECT_FALSE(text.IsEmpty());
        EXPECT_EQ(1, ((CQRadioButton*)d->Item(930))->GetCheck());
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
    };
    EXPECT_EQ(918, dlg.DoModal());
    EXPECT_EQ(0, dlg.m_nRecordType);
    // The default time is one hour after opening, and the lower bound allows ten seconds for the
    // dialog to open and close.
    EXPECT_GE(dlg.GetStartDelay(), 3590000);
    EXPECT_LE(dlg.GetStartDelay(), 3600000);
    DWORD type = 99;
    // The default of 99 is no valid type, so reading 0 proves that the value was stored; FALSE is
    // the result that goes with a value that was found.
    EXPECT_FALSE(GetPrefDword(&type, L"TimerRecordType", 99));
    EXPECT_EQ(0u, type);
    EXPECT_TRUE(dlg.messages.empty());
}

TEST_F(MonitoringDialog, ATimeLapseIntervalIsStoredInWholeSeconds)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
    dlg.script = [](CDriven* d) {
        Check(d, 931);
        ((CQSpinTimeEdit*)d->Item(915))->SetCnsTime(25000000); // 2.5 s
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
    };
    EXPECT_EQ(918, dlg.DoModal());
    EXPECT_EQ(1, dlg.m_nRecordType);
    // 25000000 units of 100 ns are 2.5 s, and the half second is dropped.
    EXPECT_EQ(2u, dlg.m_nInterval);
    DWORD stored = 0;
    GetPrefDword(&stored, L"TimeLapsedIntervalTime", 0);
    EXPECT_EQ(2u, stored);
    GetPrefDword(&stored, L"TimerRecordType", 0);
    EXPECT_EQ(1u, stored);
}

TEST_F(MonitoringDialog, TheCurrentSecondIsRefusedAndTheDialogStaysOpen)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
    // By the time OK is handled this second is no longer ahead, so the delay is 0 and the dialog
    // must refuse it.
    dlg.pick = _time64(NULL);
    dlg.script = [](CDriven* d) {
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 906, 0); // the timer's time button
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
        // SendMessage returns after the command has been handled, so the refusal can be checked
        // right here.
        EXPECT_TRUE(d->IsWindowVisible());
        EXPECT_EQ(std::vector<UINT>{955}, d->messages);
        // A later time is taken.
        d->pick = _time64(NULL) + 40LL * 86400;
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 906, 0);
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
    };
    EXPECT_EQ(918, dlg.DoModal());
    // 40 days ahead lies beyond the 30-day limit, so the expected delay is exact however long the
    // test takes.
    EXPECT_EQ(2592000000LL, dlg.GetStartDelay());
}

TEST_F(MonitoringDialog, EscapeClosesWithoutSavingOrStarting)
{
    // The stored type differs from the one the script selects, so finding 2 afterwards shows that
    // Escape saved nothing.
    SetPrefDword(2, L"TimerRecordType");
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
    dlg.script = [](CDriven* d) {
        Check(d, 931);
        // The key is posted, not sent, because the modal loop has to fetch it to translate it into
        // a cancel. It goes to the focused control when that lies inside the dialog.
        HWND focus = ::GetFocus();
        ::PostMessageW(focus && ::IsChild(d->GetSafeHwnd(), focus) ? focus : d->GetSafeHwnd(), WM_KEYDOWN,
                       VK_ESCAPE, 0);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    DWORD stored = 0;
    GetPrefDword(&stored, L"TimerRecordType", 0);
    EXPECT_EQ(2u, stored);
}

TEST_F(MonitoringDialog, TheCancelAndCloseButtonsEndWith919)
{
    for (UINT button : {919u, 920u})
    {
        CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
        dlg.script = [button](CDriven* d) {
            CWnd* b = d->Item(button);
            ASSERT_TRUE(b);
            RECT rc;
            ::GetClientRect(b->GetSafeHwnd(), &rc);
            ClickAt(b->GetSafeHwnd(), rc.right / 2, rc.bottom / 2);
        };
        // Both buttons give 919, which differs from the IDCANCEL that Escape returns.
        EXPECT_EQ(919, dlg.DoModal()) << button;
    }
}

TEST_F(MonitoringDialog, ARegionDraggedWithTheMouseIsSavedForMotionDetection)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
    RECT after = {};
    bool releasedBelow = false;
    dlg.script = [&](CDriven* d) {
        HWND region = d->m_previewRegion.GetSafeHwnd();
        ASSERT_TRUE(region);
        auto send = [&](UINT msg, int x, int y, WPARAM keys) {
            ::SendMessageW(region, msg, keys, MAKELPARAM((WORD)(short)x, (WORD)(short)y));
        };
        // The whole region moved by (+20, +10), then its bottom dragged below the control.
        send(WM_MOUSEMOVE, 30, 25, 0);
        // The move before this press sets the mode to the whole region. Two steps of (+10, +5)
        // then take {10, 10, 50, 40} to {30, 20, 70, 50}.
        send(WM_LBUTTONDOWN, 30, 25, MK_LBUTTON);
        send(WM_MOUSEMOVE, 40, 30, MK_LBUTTON);
        send(WM_MOUSEMOVE, 50, 35, MK_LBUTTON);
        send(WM_LBUTTONUP, 50, 35, 0);
        // Hovering one pixel above the new bottom of 50 must select the bottom edge before the
        // next press.
        send(WM_MOUSEMOVE, 40, 49, 0);
        EXPECT_EQ(7, d->m_previewRegion.m_nMode);
        send(WM_LBUTTONDOWN, 40, 49, MK_LBUTTON);
        send(WM_MOUSEMOVE, 40, 59, MK_LBUTTON);
        send(WM_MOUSEMOVE, 40, 70, MK_LBUTTON);
        // No button release was sent: y 70 lies outside the 60-pixel control, and that alone must
        // end the drag, free the capture and reset the mode. The bottom keeps the 60 it reached at
        // y 59.
        releasedBelow = ::GetCapture() != region && d->m_previewRegion.m_nMode == 9;
        after = d->m_previewRegion.m_rcRegion;
        Check(d, 932);
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
    };
    EXPECT_EQ(918, dlg.DoModal());
    EXPECT_TRUE(releasedBelow);
    EXPECT_EQ(30, after.left);
    EXPECT_EQ(20, after.top);
    EXPECT_EQ(70, after.right);
    EXPECT_EQ(60, after.bottom);
    CString stored;
    GetPrefString(stored, L"DetectionRect", L"");
    EXPECT_STREQ(L"30 20 70 60", stored.GetString());
    DWORD type = 0;
    GetPrefDword(&type, L"TimerRecordType", 0);
    EXPECT_EQ(2u, type);
}

TEST_F(MonitoringDialog, APreviewFrameIsShownUprightUnderTheRegion)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), nullptr);
    COLORREF top = 0, bottom = 0;
    dlg.script = [&](CDriven* d) {
        // A frame as the preview hands it: the camera's rows bottom first (blue) in a top-down bitmap.
        BITMAPINFO bi = {};
        // The negative height makes the first row in memory the top one, so the loop's first 120
        // rows, the camera's bottom half, sit at the top of the bitmap and have to be flipped for
        // display.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 320, -240, 1, 32, BI_RGB};
        DWORD* bits = nullptr;
        HBITMAP frame = ::CreateDIBSection(NULL, &bi, DIB_RGB_COLORS, (void**)&bits, NULL, 0);
        ASSERT_TRUE(frame);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                bits[y * 320 + x] = y < 120 ? 0x0000FF : 0x00FF00; // bottom blue, top green
        SIZE size = {320, 240};
        // The bitmap is deleted right after this call and before the region is repainted, so the
        // picture shown must not depend on it.
        d->SetPreviewImage(frame, &size);
        ::DeleteObject(frame);
        EXPECT_TRUE(d->IsWindowVisible());
        ::UpdateWindow(d->m_previewRegion.GetSafeHwnd());
        PumpMessages(50);
        RECT region, dialog;
        ::GetWindowRect(d->m_previewRegion.GetSafeHwnd(), &region);
        ::GetWindowRect(d->GetSafeHwnd(), &dialog);
        WindowPicture all = CaptureWindow(d->GetSafeHwnd());
        WindowPicture pic = CropPicture(all, region.left - dialog.left, region.top - dialog.top, 80, 60);
        // Both samples avoid the region's rectangle {10, 10, 50, 40}, whose drawing would change
        // the colours: rows 2 to 8 lie above it and rows 52 to 58 below.
        top = MeanColor(pic, {2, 2, 8, 8});
        bottom = MeanColor(pic, {2, 52, 8, 58});
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 919, 0);
    };
    dlg.DoModal();
    // Limits instead of exact values tolerate small colour changes from scaling the frame down to
    // 80 x 60.
    EXPECT_GT(GetGValue(top), 200) << std::hex << top;
    EXPECT_LT(GetBValue(top), 60) << std::hex << top;
    EXPECT_GT(GetBValue(bottom), 200) << std::hex << bottom;
}

} // namespace
