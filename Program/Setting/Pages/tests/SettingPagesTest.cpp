// The pages driven as a user drives them: the document durations, the time-stamp choice,
// brightness, contrast and mirror with Cancel, and the capture folder and burst count.
#include "Program/Setting/Pages/tests/SettingsTestKit.h"

#include "Program/Core/tests/MessageBoxWatcher.h"
#include "Program/Resource.h"
#include "Program/Setting/Pages/SettingPageCapture.h"
#include "Program/Setting/Pages/SettingPageDocument.h"
#include "Program/Setting/Pages/SettingPageEnhance.h"
#include "Program/Setting/Pages/SettingPageTimeInfo.h"
#include "Program/Setting/Pages/tests/SettingsFakeEngine.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace {

// ---- document page ----

class DocumentPageTest : public SettingsTest
{
protected:
    // Makes and shows the sheet, then picks the document tab, so the returned page is the visible
    // one. A preference the sheet should load has to be written before this call.
    CSettingPageDocument* Open()
    {
        CSettingSheetDlg* sheet = MakeSheet();
        sheet->SetStandaloneMode(&m_wrapper, FALSE, FALSE);
        Show(sheet);
        Click(sheet, IDC_SETTING_TAB_DOCUMENT);
        return sheet->GetDocumentPage();
    }
    CFxRecWrapper m_wrapper{NULL};
};

// Follows the limits through both ways of changing a duration, the buttons and typing. The lower
// stop is tried with the presentation button at 1 and with a typed 0 in the picture field, which
// ends up as 1 in the registry and in the accessor.
TEST_F(DocumentPageTest, ButtonsStopAtOneAndSixtyAndOKStoresTheDurations)
{
    CSettingPageDocument* page = Open();
    EXPECT_EQ(Text(page, IDC_SETTING_EDIT_DURATION_OF_PPT), L"1");
    EXPECT_EQ(Text(page, IDC_SETTING_EDIT_DURATION_OF_IMAGE), L"1");
    Click(page, IDC_SETTING_PPT_DOWN);
    EXPECT_EQ(Text(page, IDC_SETTING_EDIT_DURATION_OF_PPT), L"1");
    Type(page, IDC_SETTING_EDIT_DURATION_OF_PPT, L"58");
    // From the typed 58 the first two clicks give 59 and 60, and the other two must change
    // nothing.
    for (int i = 0; i < 4; ++i)
        Click(page, IDC_SETTING_PPT_UP);
    EXPECT_EQ(Text(page, IDC_SETTING_EDIT_DURATION_OF_PPT), L"60");
    // Read before OK is pressed, so the accessor has to follow the edit and not the registry.
    EXPECT_EQ(m_sheet->GetPPTDuration(), 60);
    Type(page, IDC_SETTING_EDIT_DURATION_OF_IMAGE, L"0");
    Click(m_sheet.get(), IDC_SETTING_OK);
    EXPECT_EQ(PrefDword(L"FileSharingPPT_Duration"), 60u);
    EXPECT_EQ(PrefDword(L"FileSharingImageDuration"), 1u);
    EXPECT_EQ(m_sheet->GetImageDuration(), 1);
}

// Only the emptied field falls back to its old value. The 12 typed beside it is still stored,
// which shows that OK went through and did not just give up on the page.
TEST_F(DocumentPageTest, AnEmptiedEditKeepsThePreviousDuration)
{
    SetPrefDword(9, L"FileSharingImageDuration");
    SetPrefDword(5, L"FileSharingPPT_Duration");
    CSettingPageDocument* page = Open();
    EXPECT_EQ(Text(page, IDC_SETTING_EDIT_DURATION_OF_IMAGE), L"9");
    Type(page, IDC_SETTING_EDIT_DURATION_OF_PPT, L"12");
    // Emptied and OK pressed at once (leaving the edit would put its lowest value in).
    Type(page, IDC_SETTING_EDIT_DURATION_OF_IMAGE, L"");
    Click(m_sheet.get(), IDC_SETTING_OK);
    EXPECT_EQ(PrefDword(L"FileSharingImageDuration"), 9u);
    EXPECT_EQ(PrefDword(L"FileSharingPPT_Duration"), 12u);
    EXPECT_EQ(m_sheet->GetImageDuration(), 9);
}

// The accessor follows the button at once, 4 to 5, so Cancel has to put the sheet's own value back
// as well as leave the registry alone.
TEST_F(DocumentPageTest, CancelDropsDurationsThatWereNotStored)
{
    SetPrefDword(4, L"FileSharingImageDuration");
    CSettingPageDocument* page = Open();
    Click(page, IDC_SETTING_IMAGE_UP);
    EXPECT_EQ(m_sheet->GetImageDuration(), 5);
    Click(m_sheet.get(), IDC_SETTING_CANCEL);
    EXPECT_EQ(m_sheet->GetModalResult(), IDCANCEL);
    EXPECT_EQ(m_sheet->GetImageDuration(), 4);
    EXPECT_EQ(PrefDword(L"FileSharingImageDuration"), 4u);
}

TEST_F(DocumentPageTest, WithoutPresentationsThePictureRowTakesThePresentationPlace)
{
    // Written before Open, so that the page already finds presentations switched off when it lays
    // out its rows.
    SetPrefFlag(FALSE, L"IsSupportPPT");
    CSettingPageDocument* page = Open();
    EXPECT_FALSE(::IsWindowVisible(Item(page, IDS_SETTING_DURATION_OF_PPT)));
    EXPECT_FALSE(::IsWindowVisible(Item(page, IDC_SETTING_EDIT_DURATION_OF_PPT)));
    EXPECT_TRUE(::IsWindowVisible(Item(page, IDC_SETTING_EDIT_DURATION_OF_IMAGE)));
    EXPECT_FALSE(::IsWindowVisible(Item(page, IDS_SETTING_UINT_SEC2)));
    // Each pair is a picture control and the presentation control whose place it takes. The
    // presentation controls are only hidden, and a hidden window still has a rectangle, so the two
    // positions can be compared.
    const UINT pairs[][2] = {{IDS_SETTING_DURATION_OF_IMAGE, IDS_SETTING_DURATION_OF_PPT},
                             {IDC_SETTING_EDIT_DURATION_OF_IMAGE, IDC_SETTING_EDIT_DURATION_OF_PPT}};
    for (const auto& p : pairs)
    {
        RECT moved, place;
        ::GetWindowRect(Item(page, p[0]), &moved);
        ::GetWindowRect(Item(page, p[1]), &place);
        EXPECT_EQ(moved.top, place.top) << p[0];
        EXPECT_EQ(moved.left, place.left) << p[0];
    }
    EXPECT_TRUE(MatchesReferencePicture(CaptureWindow(page->GetSafeHwnd()), L"SettingPageDocument_NoPPT.png"));
}

// ---- time-stamp page ----

TEST(TimeStampPreview, FormatsAsTheTableGivesThem)
{
    // A fixed time keeps the texts independent of the clock. The hour 14 must come out as 02
    // because hh counts twelve hours, the one-digit month, day, minute and second show the zero
    // padding, and the differing month and day tell MM/dd from dd/MM.
    SYSTEMTIME t = {};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 4;
    t.wHour = 14;
    t.wMinute = 5;
    t.wSecond = 9;
    const struct
    {
        const wchar_t* date;
        const wchar_t* time;
        const wchar_t* expected;
    } rows[] = {
        {L"yyyy'/'MM'/'dd", L"", L"2026/03/04"},
        {L"yyyy'/'MM'/'dd", L"hh':'mm':'ss", L"2026/03/04 - 02:05:09"},
        {L"MM'/'dd'/'yyyy", L"hh':'mm", L"03/04/2026 - 02:05"},
        {L"dd'/'MM'/'yyyy", L"", L"04/03/2026"},
        {L"", L"hh':'mm", L"02:05"},
        {L"", L"hh':'mm':'ss", L"02:05:09"},
    };
    for (const auto& r : rows)
    {
        // The entry is filled by hand, so a row can leave out the date or the time. The separator
        // \" - \" appears only when both are there: a date alone gives 2026/03/04, a time alone
        // gives 02:05.
        CTimeFormatEntry e;
        e.strDatePicture = r.date;
        e.strTimePicture = r.time;
        EXPECT_EQ(std::wstring(CSettingPageTimeInfo::FormatPreview(e, &t).GetString()), r.expected) << r.date << r.time;
    }
}

// Takes the stamp settings from the registry to the lists, through a change, and back at OK. The
// registry holds list positions, while the accessors give what those positions stand for.
TEST_F(SettingsTest, TimeStampChoiceIsShownAndStoredAtOK)
{
    SetPrefDword(2, L"TimeStampFormat");
    CSettingSheetDlg* sheet = MakeSheet();
    CFxRecWrapper wrapper(NULL);
    sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    Show(sheet);
    Click(sheet, IDC_SETTING_TAB_TIMEINFO);
    CSettingPageTimeInfo* page = sheet->GetTimeInfoPage();
    EXPECT_EQ(Selection(page, IDC_SETTING_STAMP_FORMAT_COMBO), 2);
    std::wstring preview = Text(page, IDS_SETTING_STAMP_PREVIEW);
    // The separator shows that format 2 has both a date and a time. The preview uses the running
    // clock, so the test looks at its shape and not at its full text.
    EXPECT_NE(preview.find(L" - "), std::wstring::npos) << preview;
    Choose(page, IDC_SETTING_STAMP_FORMAT_COMBO, 9);
    preview = Text(page, IDS_SETTING_STAMP_PREVIEW);
    EXPECT_EQ(preview.find(L" - "), std::wstring::npos) << preview;
    // Format 9 is hh':'mm without a date, which is five characters at any time of day, such as
    // 02:05.
    EXPECT_EQ(preview.size(), 5u) << preview;
    Choose(page, IDC_SETTING_STAMP_CORNER_COMBO, 2);
    Choose(page, IDC_SETTING_STAMP_COLOR_COMBO, 3);
    Choose(page, IDC_SETTING_STAMP_SIZE_COMBO, 1);
    // Not stored before OK.
    EXPECT_EQ(sheet->GetStampPlacement(), 0u);
    Click(sheet, IDC_SETTING_OK);
    EXPECT_EQ(PrefDword(L"TimeStampFormat"), 9u);
    EXPECT_EQ(PrefDword(L"TimeStampPlacement"), 2u);
    EXPECT_EQ(PrefDword(L"TimeStampFontColor"), 3u);
    EXPECT_EQ(PrefDword(L"TimeStampFontSize"), 1u);
    EXPECT_EQ(sheet->GetStampPlacement(), 2u);
    // From here on the chosen positions are read as values: colour 3 is 0xFF0000, size 1 is 14,
    // and format 9 has an empty date picture beside its time picture.
    EXPECT_EQ(*sheet->GetStampColor(), 0xFF0000u);
    EXPECT_EQ(sheet->GetStampFontSize(), 14u);
    EXPECT_TRUE(sheet->GetStampDateFormat()->IsEmpty());
    EXPECT_EQ(std::wstring(sheet->GetStampTimeFormat()->GetString()), L"hh':'mm");
}

// The default font name is answered even where that font is not installed, but the list offers
// installed fonts only. OK therefore stores the position shown in the list, and from then on the
// accessor names the font at that position.
TEST_F(SettingsTest, DefaultStampFontThatIsNotInstalledIsReplacedByTheFirstFontAtOK)
{
    const std::vector<CString>& fonts = GetInstalledFontNames();
    ASSERT_FALSE(fonts.empty());
    CSettingSheetDlg* sheet = MakeSheet();
    CString preferred = CSettingPageTimeInfo::DefaultStampFont();
    bool installed = false;
    for (const CString& f : fonts)
        installed = installed || f == preferred;
    // Nothing is stored and the page has not been shown yet, so this is the plain default,
    // installed or not.
    EXPECT_EQ(*sheet->GetStampFontName(), preferred);
    CFxRecWrapper wrapper(NULL);
    sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    Show(sheet);
    Click(sheet, IDC_SETTING_TAB_TIMEINFO);
    int shown = Selection(sheet->GetTimeInfoPage(), IDC_SETTING_STAMP_FONT_COMBO);
    Click(sheet, IDC_SETTING_OK);
    // Stops the test when the list has no selection. A shown of -1 would turn into a huge DWORD in
    // the next check and index outside fonts in the one after.
    ASSERT_GE(shown, 0);
    EXPECT_EQ(PrefDword(L"TimeStampFont"), (DWORD)shown);
    EXPECT_EQ(*sheet->GetStampFontName(), fonts[shown]);
    // With the default font installed its position depends on the machine, so only the replacement
    // case can be checked against a fixed number.
    if (!installed)
    {
        EXPECT_EQ(shown, 0);
    }
}

// ---- enhance page over the engine stand-in ----

class EnhancePageTest : public SettingsTest
{
protected:
    // The engine is filled before it is registered, because the wrapper looks for its engine and
    // its current camera while it is being created. A failed ASSERT here keeps the test body from
    // running without a wrapper, though TearDown still runs.
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_engine.cameras = {{L"Cam A", L"\\\\?\\usb#a"}};
        m_engine.monikers = {L"@device:pnp:a"};
        // In order: range result, lowest, highest, step, default, flags, current value. Brightness
        // runs from -10 to 10 in steps of 2 and stands at 4, which the slider shows as -5 to 5
        // with position 2.
        m_engine.procAmp[0] = FakeProcAmp{S_OK, -10, 10, 2, 0, 2, 4};
        m_engine.procAmp[1] = FakeProcAmp{S_OK, 0, 100, 5, 50, 2, 50};
        m_registration.reset(new CFakeEngineRegistration(&m_engine));
        m_wrapper.reset(CFxRecWrapper::CreateWithEngine(NULL));
        ASSERT_TRUE(m_wrapper && m_wrapper->HasEngine());
        ASSERT_EQ(m_wrapper->GetCurrentDeviceIndex(), 0);
    }
    // Taken down in the reverse order of use: the sheet was given a bare pointer to the wrapper,
    // and the wrapper uses the registered engine. After that only the engine's own first reference
    // may be left, so a count other than 1 means one was not released.
    void TearDown() override
    {
        m_sheet.reset();
        m_wrapper.reset();
        m_registration.reset();
        EXPECT_EQ(m_engine.refs, 1);
        SettingsTest::TearDown();
    }
    CSettingPageEnhance* Open()
    {
        CSettingSheetDlg* sheet = MakeSheet();
        sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
        Show(sheet);
        Click(sheet, IDC_SETTING_TAB_ENHANCE);
        return sheet->GetEnhancePage();
    }
    // Moves a slider by keys, as a user does.
    void Press(CWnd* page, UINT slider, UINT key, int times)
    {
        // The keys go straight to the slider's window and are handled before SendMessage returns.
        // The pumping afterwards lets through whatever the slider or the page has posted.
        HWND h = Item(page, slider);
        ::SetFocus(h);
        for (int i = 0; i < times; ++i)
            ::SendMessageW(h, WM_KEYDOWN, key, 0);
        PumpMessages(10);
    }
    CSettingsFakeEngine m_engine;
    std::unique_ptr<CFakeEngineRegistration> m_registration;
    std::unique_ptr<CFxRecWrapper> m_wrapper;
};

// Cancel must go back to the state before the first change, however many moves followed. For the
// mirror it goes back to the stored flag, which is missing here and so counts as off.
TEST_F(EnhancePageTest, CancelRestoresBrightnessFromBeforeTheFirstMoveAndTheStoredMirror)
{
    CSettingPageEnhance* page = Open();
    CQSlider* brightness = SettingItem<CQSlider>(page, IDC_SETTING_BRIGHTNESS_SLIDER);
    ASSERT_TRUE(brightness);
    int lo = 0, hi = 0;
    brightness->GetRange(lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(brightness->GetPos(), 2);
    PumpMessages(60);
    EXPECT_TRUE(MatchesReferencePicture(CaptureWindow(m_sheet->GetSafeHwnd()), L"SettingSheet_Enhance.png"));
    // Two separate moves, so that a backup taken anew at each move would show. Position 2 goes to
    // 3 and then to 5, which the camera gets as 6 and then 10. Cancel has to send 4, not 6.
    Press(page, IDC_SETTING_BRIGHTNESS_SLIDER, VK_RIGHT, 1);
    Press(page, IDC_SETTING_BRIGHTNESS_SLIDER, VK_RIGHT, 2);
    ASSERT_GE(m_engine.procAmpSets.size(), 2u);
    EXPECT_EQ(m_engine.procAmp[0].value, 10);
    Click(page, IDC_SETTING_MIRROR);
    ASSERT_FALSE(m_engine.mirrors.empty());
    EXPECT_EQ(m_engine.mirrors.back(), TRUE);
    // Emptied so that the last entry checked below can only come from Cancel.
    m_engine.procAmpSets.clear();
    Click(m_sheet.get(), IDC_SETTING_CANCEL);
    ASSERT_FALSE(m_engine.procAmpSets.empty());
    EXPECT_EQ(m_engine.procAmpSets.back(), std::make_pair(0L, 4L));
    EXPECT_EQ(m_engine.mirrors.back(), FALSE);
    // Neither value was in the registry before, and Cancel must not leave one behind.
    EXPECT_FALSE(PrefExists(L"BackupBrightnessValue"));
    EXPECT_FALSE(PrefExists(L"IsMirrorImage"));
}

// The contrast range fails, so its slider is disabled and has no value worth storing. OK has to
// skip it and leave the old backup of 35, while brightness and mirror are stored as usual.
TEST_F(EnhancePageTest, OKStoresTheValuesAndADisabledSliderKeepsItsBackup)
{
    SetBackupContrastValue(L"35");
    // Set before Open, since the page reads the range when it sets up its sliders.
    m_engine.procAmp[1].rangeResult = E_NOTIMPL;
    CSettingPageEnhance* page = Open();
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_SETTING_CONTRAST_SLIDER)));
    Press(page, IDC_SETTING_BRIGHTNESS_SLIDER, VK_LEFT, 3);
    Click(page, IDC_SETTING_MIRROR);
    Click(m_sheet.get(), IDC_SETTING_OK);
    // Three steps left take the slider from 2 to -1. What is stored is the camera's value, -1
    // times the step of 2, and not the slider position.
    EXPECT_EQ(PrefText(L"BackupBrightnessValue"), L"-2");
    EXPECT_EQ(PrefText(L"BackupContrastValue"), L"35");
    BOOL mirror = FALSE;
    GetPrefFlag(&mirror, L"IsMirrorImage", FALSE);
    EXPECT_TRUE(mirror);
}

// A backup belongs to the camera whose moniker is stored with it. With another moniker nothing may
// reach the engine, and with the matching one both values are sent, without the sheet being shown
// at all.
TEST_F(EnhancePageTest, StoredValuesAreAppliedOnlyToTheCameraTheyBelongTo)
{
    SetBackupBrightnessValue(L"-6");
    SetBackupContrastValue(L"80");
    SetCaptureDeviceMonikerName(L"@device:pnp:other");
    CSettingSheetDlg* sheet = MakeSheet();
    sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
    EXPECT_TRUE(m_engine.procAmpSets.empty());
    // Differs from the engine's moniker in case only and must still match.
    SetCaptureDeviceMonikerName(L"@DEVICE:PNP:A");
    sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
    EXPECT_EQ(m_engine.procAmp[0].value, -6);
    EXPECT_EQ(m_engine.procAmp[1].value, 80);
}

// The moniker matches this time, so the missing backups alone must keep the sheet from writing. A
// default or a zero sent here would change the user's camera.
TEST_F(EnhancePageTest, NoStoredValueLeavesTheCameraAsItIs)
{
    SetCaptureDeviceMonikerName(L"@device:pnp:a");
    CSettingSheetDlg* sheet = MakeSheet();
    sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
    EXPECT_TRUE(m_engine.procAmpSets.empty());
    EXPECT_EQ(m_engine.procAmp[0].value, 4);
}

// In IM mode the page learns the camera's ranges and values from WM_COPYDATA records. The test
// sends such records by hand and checks how good, early, failed and short ones move or disable the
// sliders.
TEST_F(EnhancePageTest, RangeRepliesOfTheVirtualCameraSetTheSliders)
{
    CSettingSheetDlg* sheet = MakeSheet();
    CVideoEffect effect;
    sheet->SetIMMode(&effect, NULL, FALSE);
    Show(sheet);
    sheet->GetEnhancePage()->EnableWindow(TRUE);
    sheet->SetActivePage(1);
    CSettingPageEnhance* page = sheet->GetEnhancePage();
    // WM_COPYDATA has to be sent, not posted, because the data is valid only during the call. It
    // also means that the sliders can be checked straight after each send.
    auto send = [&](ULONG_PTR kind, const void* data, DWORD size) {
        COPYDATASTRUCT cds = {kind, size, const_cast<void*>(data)};
        ::SendMessageW(page->GetSafeHwnd(), WM_COPYDATA, 0, (LPARAM)&cds);
    };
    // In order: result, property, lowest, highest, step, default, flags, value. Divided by the
    // step of 4, the range -20 to 20 becomes -5 to 5 and the value 8 becomes position 2.
    const int32_t brightness[8] = {S_OK, 0, -20, 20, 4, 0, 2, 8};
    send(WCS_REPLY_PROCAMP_RANGE, brightness, sizeof(brightness));
    CQSlider* slider = SettingItem<CQSlider>(page, IDC_SETTING_BRIGHTNESS_SLIDER);
    int lo = 0, hi = 0;
    slider->GetRange(lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(slider->GetPos(), 2);
    EXPECT_TRUE(::IsWindowEnabled(slider->GetSafeHwnd()));
    // In order: result, property, value, flags. The record carries no step, so the page uses the
    // one from the range reply: -12 divided by 4 is -3.
    const int32_t value[4] = {S_OK, 0, -12, 2};
    send(WCS_REPLY_PROCAMP, value, sizeof(value));
    EXPECT_EQ(slider->GetPos(), -3);

    // A value reply before any range (step 0) moves nothing.
    CQSlider* contrast = SettingItem<CQSlider>(page, IDC_SETTING_CONTRAST_SLIDER);
    // Without a range the contrast step is still 0, so 70 cannot be turned into a position.
    const int32_t early[4] = {S_OK, 1, 70, 2};
    send(WCS_REPLY_PROCAMP, early, sizeof(early));
    EXPECT_EQ(contrast->GetPos(), 0);
    EXPECT_EQ(page->GetHandler()->m_nContrastStep, 0);
    // The numbers are those of a usable range, so it is the failed result alone that has to
    // disable the slider.
    const int32_t failed[8] = {(int32_t)E_FAIL, 1, 0, 100, 5, 50, 2, 50};
    send(WCS_REPLY_PROCAMP_RANGE, failed, sizeof(failed));
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_SETTING_CONTRAST_SLIDER)));
    // This reply succeeds but has step 0 and flags of 1, and it must not bring the slider to life
    // either.
    const int32_t automatic[8] = {S_OK, 1, 0, 100, 0, 50, 1, 50};
    send(WCS_REPLY_PROCAMP_RANGE, automatic, sizeof(automatic));
    EXPECT_FALSE(::IsWindowEnabled(Item(page, IDC_SETTING_CONTRAST_SLIDER)));
    // Short records are not read.
    send(WCS_REPLY_PROCAMP_RANGE, brightness, 16);
    EXPECT_EQ(slider->GetPos(), -3);
}

// ---- capture page ----

TEST(CaptureFolderText, IsNormalisedBeforeItIsValidated)
{
    const struct
    {
        const wchar_t* typed;
        const wchar_t* stored;
    } rows[] = {
        {L"C:/a//b\\", L"C:\\a\\b"},
        {L"C:\\a\\\\\\b\\\\", L"C:\\a\\b"},
        {L"C:\\captures", L"C:\\captures"},
        {L"\\\\server\\share\\\\x\\", L"\\\\server\\share\\x"},
        {L"//server/share/", L"\\\\server\\share"},
        {L"", L""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(std::wstring(CSettingPageCapture::NormaliseFolder(r.typed).GetString()), r.stored) << r.typed;
}

// Zeros are dropped only while another digit follows, so 007 gives 7 but 00 gives 0. An empty text
// stays empty and does not become 0.
TEST(CaptureBurstText, LosesItsLeadingZerosButNotItsLastDigit)
{
    const struct
    {
        const wchar_t* typed;
        const wchar_t* stored;
    } rows[] = {{L"007", L"7"}, {L"10", L"10"}, {L"0", L"0"}, {L"00", L"0"}, {L"", L""}};
    for (const auto& r : rows)
        EXPECT_EQ(std::wstring(CSettingPageCapture::NormaliseBurst(r.typed).GetString()), r.stored) << r.typed;
}

// Covers the capture page from its limits to the stored values. The folder really exists here, so
// OK is not stopped by the folder check.
TEST_F(SettingsTest, BurstButtonsStayWithinOneToTenAndOKStoresTheCaptureValues)
{
    CTempFolder folder(L"capture");
    CSettingSheetDlg* sheet = MakeSheet();
    CFxRecWrapper wrapper(NULL);
    sheet->SetStandaloneMode(&wrapper, FALSE, FALSE);
    Show(sheet);
    CSettingPageCapture* page = sheet->GetCapturePage();
    EXPECT_EQ(Text(page, IDC_SETTING_BURST_EDIT), L"1");
    Click(page, IDC_SETTING_BURST_DOWN);
    EXPECT_EQ(Text(page, IDC_SETTING_BURST_EDIT), L"1");
    // Nine clicks reach 10 from 1, and the last three must have no effect.
    for (int i = 0; i < 12; ++i)
        Click(page, IDC_SETTING_BURST_UP);
    EXPECT_EQ(Text(page, IDC_SETTING_BURST_EDIT), L"10");
    Type(page, IDC_SETTING_BURST_EDIT, L"04");
    Choose(page, IDC_SETTING_SHUTTER_COMBO, 2);
    std::wstring typed = folder.Path();
    // The path is typed with slashes and a doubled end, so OK has to normalise it before storing.
    // The registry must then hold the folder's plain path.
    for (wchar_t& c : typed)
        if (c == L'\\')
            c = L'/';
    Type(page, IDC_SETTING_FOLDER_EDIT, (typed + L"//").c_str());
    Click(sheet, IDC_SETTING_OK);
    EXPECT_EQ(PrefText(L"BurstCount"), L"4");
    EXPECT_EQ(PrefDword(L"ShutterSpeed"), 2u);
    EXPECT_EQ(PrefText(L"VideoWorkFolder"), folder.Path());
    BOOL load = FALSE;
    // The fallback passed is FALSE and the test has not set this flag, so TRUE can only come from
    // the sheet storing it.
    GetPrefFlag(&load, L"IsLoadAfterLaunch", FALSE);
    EXPECT_TRUE(load);
    EXPECT_EQ(sheet->GetBurstCount(), 4);
    EXPECT_EQ(sheet->GetShutterInterval(), 2000u);
    CString out;
    sheet->GetCaptureFolder(out, TRUE);
    EXPECT_EQ(std::wstring(out.GetString()), folder.Path());
}

// The accessor itself checks the stored folder, even when the sheet was never shown. With an
// unusable folder it shows one message box naming the path and hands back an empty text.
TEST_F(SettingsTest, CaptureFolderThatCannotBeUsedIsReportedAndGivesAnEmptyFolder)
{
    SetVideoWorkFolder(L"C:\\no\\such\\folder\\at\\all");
    CSettingSheetDlg* sheet = MakeSheet();
    // Filled beforehand, so that the final check proves the text was cleared and not just left
    // alone.
    CString out = L"x";
    {
        CMessageBoxWatcher boxes;
        sheet->GetCaptureFolder(out, TRUE);
        PumpMessages(20);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_NE(boxes.Texts()[0].find(L"C:\\no\\such\\folder\\at\\all"), std::wstring::npos);
    }
    EXPECT_TRUE(out.IsEmpty());
}

} // namespace
