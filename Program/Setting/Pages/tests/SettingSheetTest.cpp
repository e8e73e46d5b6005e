// The settings sheet: its accessors before it is shown, the pages' order on OK, the page
// state across showings, its place beside the anchor, and each page's picture.
#include "Program/Setting/Pages/tests/SettingsTestKit.h"

#include "Program/Core/tests/MessageBoxWatcher.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/SettingPageCapture.h"
#include "Program/Setting/Pages/SettingPageDocument.h"
#include "Program/Setting/Pages/SettingPageEnhance.h"
#include "Program/Setting/Pages/SettingPageTimeInfo.h"

namespace {

// Fixes the fallback answers for a user who has stored nothing and has no camera. Other code may
// ask the sheet before it has any window, so each accessor has to work on the constructed object
// alone.
TEST_F(SettingsTest, AccessorsAnswerFromAnEmptyRegistryBeforeTheSheetWasShown)
{
    CSettingSheetDlg* sheet = MakeSheet();
    UINT cx = 0, cy = 0;
    sheet->GetResolution(&cx, &cy);
    EXPECT_EQ(cx, 320u);
    EXPECT_EQ(cy, 240u);
    SIZE size = {0, 0};
    sheet->GetResolution(&size);
    EXPECT_EQ(size.cx, 320);
    EXPECT_TRUE(sheet->IsResolutionAtLeastQVGA());
    EXPECT_DOUBLE_EQ(sheet->GetResolutionScale(), 1.0);
    EXPECT_FALSE(sheet->HasCaptureDevice());
    EXPECT_FALSE(sheet->IsCaptureDeviceSelected());
    EXPECT_FALSE(sheet->IsDeviceChangePending());
    // With no device change pending the answer is -2, so callers cannot take it for a device
    // position.
    EXPECT_EQ(sheet->GetPendingDeviceIndex(), -2);
    EXPECT_EQ(sheet->GetCaptureDeviceName(), CString());
    EXPECT_FALSE(sheet->IsBeyondRecordingBound());
    EXPECT_EQ(sheet->GetCaptureQuality(), 0);
    EXPECT_EQ(sheet->GetBurstCount(), 1);
    EXPECT_EQ(sheet->GetShutterInterval(), 500u);
    EXPECT_EQ(sheet->GetPPTDuration(), 1);
    EXPECT_EQ(sheet->GetImageDuration(), 1);
    // An unset format counts as the first entry, which has a date and an empty time picture.
    EXPECT_EQ(std::wstring(sheet->GetStampDateFormat()->GetString()), L"yyyy'/'MM'/'dd");
    EXPECT_TRUE(sheet->GetStampTimeFormat()->IsEmpty());
    EXPECT_EQ(*sheet->GetStampFontName(), CSettingPageTimeInfo::DefaultStampFont());
    EXPECT_FALSE(sheet->GetStampFontName()->IsEmpty());
    EXPECT_EQ(*sheet->GetStampColor(), 0x000000u);
    EXPECT_EQ(sheet->GetStampFontSize(), 12u);
    EXPECT_EQ(sheet->GetStampPlacement(), 0u);
    UINT bw = 0, bh = 0;
    sheet->GetRecordBound(&bw, &bh);
    EXPECT_EQ(bw, 640u);
    EXPECT_EQ(bh, 480u);
}

// The sheet is made before the values are written, so it cannot answer from a copy taken at
// construction. Speeds beyond 2, up to 0xFFFFFFFF, fall back to 500 ms.
TEST_F(SettingsTest, ShutterIntervalAndStoredValuesAreReadAtEveryCall)
{
    CSettingSheetDlg* sheet = MakeSheet();
    const struct
    {
        DWORD speed;
        UINT ms;
    } rows[] = {{0, 500}, {1, 1000}, {2, 2000}, {3, 500}, {0xFFFFFFFF, 500}};
    for (const auto& r : rows)
    {
        SetShutterSpeed(r.speed);
        EXPECT_EQ(sheet->GetShutterInterval(), r.ms) << r.speed;
    }
    SetBurstCount(L"7");
    SetCaptureQuality(2);
    EXPECT_EQ(sheet->GetBurstCount(), 7);
    EXPECT_EQ(sheet->GetCaptureQuality(), 2);
}

// These settings are written first and the sheet is made afterwards, with no page shown. Positions
// are turned into values on loading: size 2 is 16, colour 3 is 0xFF0000, and format 8 has both a
// date and a time picture.
TEST_F(SettingsTest, StoredStampChoiceIsLoadedByTheConstructor)
{
    SetPrefDword(8, L"TimeStampFormat");
    SetPrefDword(2, L"TimeStampFontSize");
    SetPrefDword(3, L"TimeStampFontColor");
    SetPrefDword(3, L"TimeStampPlacement");
    SetPrefDword(0, L"TimeStampFont");
    SetPrefDword(42, L"FileSharingPPT_Duration");
    SetPrefDword(7, L"FileSharingImageDuration");
    CSettingSheetDlg* sheet = MakeSheet();
    EXPECT_EQ(std::wstring(sheet->GetStampDateFormat()->GetString()), L"dd'/'MM'/'yyyy");
    EXPECT_EQ(std::wstring(sheet->GetStampTimeFormat()->GetString()), L"hh':'mm':'ss");
    EXPECT_EQ(sheet->GetStampFontSize(), 16u);
    EXPECT_EQ(*sheet->GetStampColor(), 0xFF0000u);
    EXPECT_EQ(sheet->GetStampPlacement(), 3u);
    // Checked access, so an empty font list throws instead of reading outside the vector.
    EXPECT_EQ(*sheet->GetStampFontName(), GetInstalledFontNames().at(0));
    EXPECT_EQ(sheet->GetPPTDuration(), 42);
    EXPECT_EQ(sheet->GetImageDuration(), 7);
}

// Screen 1024 x 768 under the test display; the sheet is 520 x 420.
struct PlaceCase
{
    const char* name;
    RECT owner;
    // In screen coordinates across: the expected x values follow from these edges without adding
    // the owner's left.
    RECT anchor;
    POINT expected;
};

// GoogleTest finds this by the argument's type and prints the case's name in messages in place of
// the raw bytes. It has to stay in the namespace of PlaceCase to be found.
void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlacementTest : public SettingsTest, public ::testing::WithParamInterface<PlaceCase>
{
};

// Makes the sheet itself, since each case needs its own owner window.
TEST_P(PlacementTest, SheetOpensBesideTheAnchorAndStaysOnTheScreen)
{
    const RECT& o = GetParam().owner;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, L"STATIC", L"", WS_POPUP, o.left, o.top, o.right - o.left, o.bottom - o.top, NULL, 0));
    m_sheet.reset(new CSettingSheetDlg(m_app.GetLayoutMgr(), &owner, 0));
    CFxRecWrapper wrapper(NULL);
    m_sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    // Set before Create, because the place is worked out while the window is being made.
    m_sheet->m_rcAnchor = GetParam().anchor;
    ASSERT_TRUE(m_sheet->Create(0, &owner));
    CRect rc;
    m_sheet->GetWindowRect(&rc);
    // The expected corners are calculated from this size, so another size would make the checks
    // below meaningless.
    ASSERT_EQ(rc.Width(), 520);
    ASSERT_EQ(rc.Height(), 420);
    EXPECT_EQ(rc.left, GetParam().expected.x);
    EXPECT_EQ(rc.top, GetParam().expected.y);
    // The sheet goes while its owner window and the local wrapper still exist. Destroying the
    // owner first would take the sheet's window with it.
    m_sheet.reset();
    owner.DestroyWindow();
}

// The gap to the anchor is 10. Right of it: 300 + 10 = 310. Left of it, as 910 + 520 passes 1024:
// 700 - 10 - 520 = 170. With neither side free: 1024 - 520 = 504. The top is 40 below the owner's,
// 140 for 100; for 500 it would be 540, and 540 + 420 passes 768, so it is raised to 768 - 420 =
// 348.
INSTANTIATE_TEST_SUITE_P(
    Anchors, PlacementTest,
    ::testing::Values(
        PlaceCase{"RightOfTheAnchor", {100, 100, 900, 600}, {100, 0, 300, 240}, {310, 140}},
        PlaceCase{"LeftWhenTheRightSideIsFull", {100, 100, 900, 600}, {700, 0, 900, 240}, {170, 140}},
        PlaceCase{"FlushRightWhenNeitherSideFits", {100, 100, 900, 600}, {300, 0, 700, 240}, {504, 140}},
        PlaceCase{"TopLeftCornerWhenLeftOfTheScreen", {100, 100, 900, 600}, {-400, 0, -200, 240}, {0, 0}},
        PlaceCase{"RaisedAboveTheScreenBottom", {100, 500, 900, 1000}, {100, 0, 300, 240}, {310, 348}}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.name); });

// Uses the anchor that gives 310 in standalone mode, so any other left edge shows that the anchor
// was not applied.
TEST_F(SettingsTest, PlacementIsLeftAloneInIMMode)
{
    CSettingSheetDlg* sheet = MakeSheet();
    CVideoEffect effect;
    sheet->SetIMMode(&effect, NULL, FALSE);
    sheet->m_rcAnchor = RECT{100, 0, 300, 240};
    ASSERT_TRUE(sheet->Create(0, NULL));
    CRect rc;
    sheet->GetWindowRect(&rc);
    EXPECT_NE(rc.left, 310);
}

// OK stores the pages in order and stops at the first that fails. The capture page comes before
// the document page, so a bad folder must leave the changed duration unstored, the sheet open and
// both edits ready for a second try.
TEST_F(SettingsTest, FailingCapturePageKeepsTheSheetOpenAndLaterPagesUnstored)
{
    CSettingSheetDlg* sheet = MakeSheet();
    CFxRecWrapper wrapper(NULL);
    sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    Show(sheet);
    Type(sheet->GetCapturePage(), IDC_SETTING_FOLDER_EDIT, L"C:\\no\\such\\folder");
    Click(sheet, IDC_SETTING_TAB_DOCUMENT);
    Click(sheet->GetDocumentPage(), IDC_SETTING_IMAGE_UP);
    ASSERT_EQ(Text(sheet->GetDocumentPage(), IDC_SETTING_EDIT_DURATION_OF_IMAGE), L"2");
    {
        CMessageBoxWatcher boxes;
        Click(sheet, IDC_SETTING_OK);
        PumpMessages(50);
        std::vector<std::wstring> texts = boxes.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(L"C:\\no\\such\\folder"), std::wstring::npos) << texts[0];
    }
    EXPECT_TRUE(sheet->IsWindowVisible());
    EXPECT_FALSE(PrefExists(L"FileSharingImageDuration"));
    EXPECT_FALSE(PrefExists(L"VideoWorkFolder"));
    // The accessor follows the buttons before OK.
    EXPECT_EQ(sheet->GetImageDuration(), 2);

    // The second try corrects the folder only. The duration of 2 from the first round must still
    // be there and be stored now, and the doubled backslash at the end must be trimmed.
    CTempFolder folder(L"ok");
    Type(sheet->GetCapturePage(), IDC_SETTING_FOLDER_EDIT, (folder.Path() + L"\\\\").c_str());
    Click(sheet, IDC_SETTING_OK);
    EXPECT_EQ(PrefDword(L"FileSharingImageDuration"), 2u);
    EXPECT_EQ(PrefText(L"VideoWorkFolder"), folder.Path());
    EXPECT_EQ(sheet->GetModalResult(), IDOK);
}

TEST_F(SettingsTest, EscapeCancelsAndTabsSwitchPages)
{
    CSettingSheetDlg* sheet = MakeSheet();
    CFxRecWrapper wrapper(NULL);
    sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    Show(sheet);
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    Click(sheet, IDC_SETTING_TAB_TIMEINFO);
    EXPECT_EQ(sheet->GetActiveIndex(), 3);
    Click(sheet, IDC_SETTING_TAB_DOCUMENT);
    EXPECT_EQ(sheet->GetActiveIndex(), 2);
    // Escape typed in the page's edit goes through the dialog keys of the page to the sheet.
    HWND edit = Item(sheet->GetDocumentPage(), IDC_SETTING_EDIT_DURATION_OF_PPT);
    ::SetFocus(edit);
    ::PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0);
    // The key was posted, so it is this loop that picks it up and offers it to the dialog keys. A
    // sent message would have gone straight to the edit and closed nothing.
    PumpMessages(40);
    EXPECT_EQ(sheet->GetModalResult(), IDCANCEL);
}

// Each page as the user sees it; the time-stamp page's date texts are left out.
TEST_F(SettingsTest, EachPageLooksAsItsReference)
{
    // Keeps the presentation row in the document picture. Like the fixed folder on the next line,
    // it must be set before the sheet is made, so that the pictures do not depend on the machine's
    // own settings.
    SetPrefFlag(TRUE, L"IsSupportPPT");
    SetVideoWorkFolder(L"C:\\windows");
    CSettingSheetDlg* sheet = MakeSheet();
    CFxRecWrapper wrapper(NULL);
    sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    Show(sheet);
    const struct
    {
        UINT tab;
        const wchar_t* name;
    } pages[] = {{IDC_SETTING_TAB_CAPTURE, L"SettingSheet_Capture.png"},
                 {IDC_SETTING_TAB_DOCUMENT, L"SettingSheet_Document.png"}};
    for (const auto& p : pages)
    {
        Click(sheet, p.tab);
        // Repaints the sheet and its children at once, so that the picture shows no remains of the
        // page before.
        sheet->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
        PumpMessages(60);
        EXPECT_TRUE(MatchesReferencePicture(CaptureWindow(sheet->GetSafeHwnd()), p.name));
    }
    Click(sheet, IDC_SETTING_TAB_TIMEINFO);
    Choose(sheet->GetTimeInfoPage(), IDC_SETTING_STAMP_CORNER_COMBO, 2);
    PumpMessages(60);
    WindowPicture stamp = CaptureWindow(sheet->GetSafeHwnd());
    // Below the format list and the preview: font, size, colour and corner lists and the corner picture.
    EXPECT_TRUE(MatchesReferencePicture(CropPicture(stamp, 0, 110, 520, 130), L"SettingSheet_TimeInfo.png"));
}

} // namespace
