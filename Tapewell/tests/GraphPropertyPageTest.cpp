// The dump filter's property page in a real property frame, driven as a user would: it shows the
// filter's settings, writes a predefined profile, the edited fields and the stream switches (a
// refused switch shows what the filter kept), and its format sheet opens on the page of the
// profile's video type and writes that page's fields.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "Tapewell/ITapewell.h"
#include "Tapewell/PropertyPageIds.h"
#include "Tapewell/TapewellPropertyPage.h"
#include "Tapewell/tests/Support/AviReader.h"
#include "Tapewell/tests/Support/Recording.h"
#include "Tapewell/tests/Support/RecordingRig.h"
#include "TestSupport/Lib/LastRelease.h"
#include "TestSupport/Lib/PropertyFrame.h"

namespace {

// A failed creation shows as an empty pointer, because the result code is dropped; callers check
// the pointer before using it.
CComPtr<ITapewell> NewTapewell()
{
    CComPtr<ITapewell> tapewell;
    CoCreateInstance(CLSID_Tapewell, NULL, CLSCTX_INPROC_SERVER, IID_ITapewell, reinterpret_cast<void**>(&tapewell));
    return tapewell;
}

// Gives the position of the first equal entry, or -1 when the item is not in the list.
int IndexOf(const std::vector<std::wstring>& list, const std::wstring& item)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == item)
            return static_cast<int>(i);
    return -1;
}

// Carries the search through the single LPARAM of the enumeration: title goes in, and found comes
// back, staying NULL if nothing matches.
struct FindTitle
{
    const wchar_t* title;
    HWND found;
};

// Returning FALSE ends the enumeration at the first match. A window that is not visible yet is
// passed over, so a sheet still being built is found on a later round of WaitForWindow.
BOOL CALLBACK FindByTitle(HWND hwnd, LPARAM lp)
{
    FindTitle* f = reinterpret_cast<FindTitle*>(lp);
    WCHAR text[128] = L"";
    GetWindowTextW(hwnd, text, 128);
    if (wcscmp(text, f->title) == 0 && IsWindowVisible(hwnd)) {
        f->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Looks every 50 ms through the top-level windows of one thread, which leaves windows of the same
// title on other threads out of it. Gives NULL once the time is up.
HWND WaitForWindow(DWORD threadId, const wchar_t* title, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    // The unsigned subtraction gives the right elapsed time even when the tick counter wraps in
    // between.
    while (GetTickCount() - start < timeoutMs) {
        FindTitle f = { title, NULL };
        EnumThreadWindows(threadId, &FindByTitle, reinterpret_cast<LPARAM>(&f));
        if (f.found != NULL)
            return f.found;
        Sleep(50);
    }
    return NULL;
}

// Clicks the page's format button and waits for the format sheet it opens on the page's thread.
HWND OpenFormatSheet(HWND page)
{
    const DWORD pageThread = GetWindowThreadProcessId(page, NULL);
    // The click is posted, not sent. A sent message returns only when the page's handler has
    // finished, and that handler is what opens the sheet this function has to wait for.
    PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_TPW_FORMAT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_TPW_FORMAT)));
    HWND format = WaitForWindow(pageThread, L"Format Dependent Settings", 10000);
    // A visible sheet may still be filling its controls; the pause comes before callers read them.
    if (format != NULL)
        Sleep(200);
    return format;
}

// The answer holds for the page shown at this moment. After a change of page it has to be asked
// again, because each page is a window of its own.
HWND CurrentFormatPage(HWND format)
{
    return reinterpret_cast<HWND>(SendMessageW(format, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Presses the format sheet's OK and waits for it to close.
void AcceptFormatSheet(HWND format)
{
    TestSupport::PressFrameButton(format, PSBTN_OK);
    const DWORD start = GetTickCount();
    // Callers go on to press a button of the frame underneath, so the sheet should be gone first.
    // The wait ends after five seconds even if the sheet is still open.
    while (IsWindow(format) && GetTickCount() - start < 5000)
        Sleep(50);
}

}  // namespace

TEST(TapewellPropertyPage, ShowsTheFilterAndWritesAPredefinedProfileAndTheEditedFields)
{
    CComPtr<ITapewell> tapewell = NewTapewell();
    ASSERT_TRUE(tapewell != NULL);
    // Five seconds in units of 100 ns, set before the page opens so that the page has a value to
    // show that the test chose.
    ASSERT_HRESULT_SUCCEEDED(tapewell->SetInterval(50000000));

    // What the callback reads is kept in these variables and checked after the frame has closed.
    // An ASSERT inside the lambda would only leave the lambda, not the test.
    std::vector<std::wstring> policies, predefined;
    std::wstring policy, interval, width, height, path, widthAfterPick;
    UINT audio = 0, video = 0;
    WCHAR target[MAX_PATH];
    GetTempPathW(MAX_PATH, target);
    // GetTempPathW ends its result with a backslash, so the name can be appended directly.
    wcscat(target, L"PageRecording.mpg");
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(tapewell, IDC_TPW_POLICY, [&](HWND sheet, HWND page) {
        // All first values are read before anything is picked, because a predefined profile
        // overwrites the fields of the page.
        policies = TestSupport::ComboItems(page, IDC_TPW_POLICY);
        policy = TestSupport::ComboSelectionText(page, IDC_TPW_POLICY);
        interval = TestSupport::DialogText(page, IDC_TPW_INTERVAL);
        width = TestSupport::DialogText(page, IDC_TPW_WIDTH);
        height = TestSupport::DialogText(page, IDC_TPW_HEIGHT);
        path = TestSupport::DialogText(page, IDC_TPW_PATH);
        audio = IsDlgButtonChecked(page, IDC_TPW_AUDIO);
        video = IsDlgButtonChecked(page, IDC_TPW_VIDEO);
        predefined = TestSupport::ComboItems(page, IDC_TPW_PREDEFINED);
        // The position is looked up by name in the list just read, so the order of the entries is
        // checked separately below.
        TestSupport::PickComboItem(page, IDC_TPW_PREDEFINED, IndexOf(predefined, L"MPEG DVD LP"));
        // Read between the pick and the edits: this is the width of the predefined profile, 352,
        // before 320 is typed over it.
        widthAfterPick = TestSupport::DialogText(page, IDC_TPW_WIDTH);
        TestSupport::SetDialogText(page, IDC_TPW_INTERVAL, L"20000000");
        TestSupport::SetDialogText(page, IDC_TPW_WIDTH, L"320");
        TestSupport::SetDialogText(page, IDC_TPW_HEIGHT, L"240");
        TestSupport::SetDialogText(page, IDC_TPW_PATH, target);
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    // The checks below mean something only if the callback really ran; otherwise the variables
    // would still hold their starting values.
    ASSERT_TRUE(ran);
    EXPECT_EQ(policies, (std::vector<std::wstring>{ L"Block Stream", L"By-pass Stream", L"Time-elapsed by-pass Stream" }));
    EXPECT_EQ(policy, L"Block Stream");
    EXPECT_EQ(interval, L"50000000");
    EXPECT_EQ(width, L"640");
    EXPECT_EQ(height, L"480");
    EXPECT_EQ(path, L"C:\\test.wmv");
    EXPECT_EQ(audio, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(video, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(predefined, (std::vector<std::wstring>{ L"WMV 640x480", L"MPEG DVD LP", L"MPEG HD 1440x1080", L"AVI",
                                                      L"MPEG PDV", L"DV AVI" }));
    // Together with the 320 found in the filter's profile below, this shows both steps: the pick
    // fills the fields, and later edits win over it.
    EXPECT_EQ(widthAfterPick, L"352");

    LONGLONG written = 0;
    tapewell->GetInterval(&written);
    // The typed text 20000000, two seconds, has replaced the five seconds set through the
    // interface.
    EXPECT_EQ(written, 20000000);
    RecordProfile p;
    ASSERT_HRESULT_SUCCEEDED(tapewell->GetProfile(&p));
    // Types, bit rates and the picture pattern were not edited on the page, so they show what the
    // predefined profile wrote; size and path come from the edits.
    EXPECT_EQ(p.VideoType, 5);
    EXPECT_EQ(p.AudioType, 4);
    EXPECT_EQ(p.nOutputWidth, 320);
    EXPECT_EQ(p.nOutputHeight, 240);
    EXPECT_STREQ(p.wszOutputFileName, target);
    EXPECT_EQ(p.nVBitrate, 1750000);
    EXPECT_STREQ(p.szVPattern, "BBIBBPBBPBBPBBP");
    EXPECT_EQ(p.nSpeedQualityIndicator, 3);
    EXPECT_EQ(p.nVMinBitRate, 1500000);
    EXPECT_EQ(p.nVMaxBitRate, 3500000);
    EXPECT_EQ(p.bEnableDynamicGOP, 1);
    EXPECT_EQ(p.nABitrate, 2048);
    EXPECT_EQ(p.bACRC, 1);
    EXPECT_FLOAT_EQ(p.fVFrameRate, 29.97f);
    EXPECT_EQ(p.nVResize, 1);
    EXPECT_EQ(p.nALayer, 2);
    EXPECT_EQ(p.nAChannels, 2);
    DWORD state = 0;
    tapewell->GetDeliveryPolicy(&state);
    // The policy was left alone on the page, so writing the other settings must not start a
    // recording.
    EXPECT_EQ(state, static_cast<DWORD>(TPWD_BLOCK));
    EXPECT_TRUE(TestSupport::ReleaseLast(tapewell, "the dump filter"));
}

TEST(TapewellPropertyPage, StreamSwitchesAndTheRefusalOfBothOff)
{
    CComPtr<ITapewell> tapewell = NewTapewell();
    ASSERT_TRUE(tapewell != NULL);
    std::vector<std::wstring> audioSets;
    BOOL audioEnabled = TRUE;
    UINT audioAfter = 0, videoAfter = 0;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(tapewell, IDC_TPW_POLICY, [&](HWND sheet, HWND page) {
        // Video off: audio is the only stream left and cannot be switched off; the audio sets.
        TestSupport::ClickDialogButton(page, IDC_TPW_VIDEO);
        // Taken before anything is applied: the audio box is locked at the click on video, not
        // when the filter gets the change.
        audioEnabled = IsWindowEnabled(GetDlgItem(page, IDC_TPW_AUDIO));
        audioSets = TestSupport::ComboItems(page, IDC_TPW_PREDEFINED);
        // Apply leaves the frame open, so the same page can go on to the second, refused change.
        TestSupport::PressFrameButton(sheet, PSBTN_APPLYNOW);
        Sleep(300);
        // Both off (as another tool could ask): the filter refuses and the boxes show what it kept.
        CheckDlgButton(page, IDC_TPW_AUDIO, BST_UNCHECKED);
        // CheckDlgButton changes the box without sending a click to the page. That gets round the
        // page's own lock on the last stream, and it is also why the change has to be announced by
        // hand below.
        CheckDlgButton(page, IDC_TPW_VIDEO, BST_UNCHECKED);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_TPW_PATH, EN_CHANGE), 0);   // marks the page changed
        TestSupport::PressFrameButton(sheet, PSBTN_APPLYNOW);
        Sleep(300);
        // After the refusal the boxes must have gone back from both off to the last accepted
        // choice: audio on, video off.
        audioAfter = IsDlgButtonChecked(page, IDC_TPW_AUDIO);
        videoAfter = IsDlgButtonChecked(page, IDC_TPW_VIDEO);
        // Cancel drops nothing that matters here, because the first Apply has already reached the
        // filter; the flags are read from it below.
        TestSupport::PressFrameButton(sheet, PSBTN_CANCEL);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(audioEnabled);
    // With video off the list offers sets for sound alone, instead of the six video sets seen by
    // the test above.
    EXPECT_EQ(audioSets, (std::vector<std::wstring>{ L"WMA", L"WAV", L"Audio-only AVI" }));
    EXPECT_EQ(audioAfter, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(videoAfter, static_cast<UINT>(BST_UNCHECKED));
    DWORD flags = 0;
    tapewell->GetRecFlags(&flags);
    EXPECT_EQ(flags, static_cast<DWORD>(TPWD_RECFLAG_NO_VIDEO));
    EXPECT_TRUE(TestSupport::ReleaseLast(tapewell, "the dump filter"));
}

TEST(TapewellPropertyPage, FormatSheetOpensOnTheMpegPageAndWritesItsFields)
{
    CComPtr<ITapewell> tapewell = NewTapewell();
    ASSERT_TRUE(tapewell != NULL);
    RecordProfile profile;
    ASSERT_HRESULT_SUCCEEDED(tapewell->GetProfile(&profile));
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"MPEG PDV", 0, 0, &profile));
    // The type is changed after the predefined values are filled in, so the sheet has to show the
    // type found in the filter's profile, not one tied to the name of the set.
    profile.VideoType = 7;   // "SVCD"
    ASSERT_HRESULT_SUCCEEDED(tapewell->SetProfile(&profile));

    bool sheetShown = false, mpegPage = false;
    std::wstring videoType, audioType, pattern;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(tapewell, IDC_TPW_POLICY, [&](HWND sheet, HWND page) {
        HWND format = OpenFormatSheet(page);
        sheetShown = format != NULL;
        // Without a sheet there is nothing to drive. sheetShown stays false, and the ASSERT on it
        // reports the failure after the frame is done.
        if (format == NULL)
            return;
        HWND current = CurrentFormatPage(format);
        // The page is recognised by one of its controls: GetDlgItem gives NULL when another page
        // is in front.
        mpegPage = current != NULL && GetDlgItem(current, IDC_MPG_VIDEOTYPE) != NULL;
        if (mpegPage) {
            videoType = TestSupport::ComboSelectionText(current, IDC_MPG_VIDEOTYPE);
            audioType = TestSupport::ComboSelectionText(current, IDC_MPG_AUDIOTYPE);
            pattern = TestSupport::DialogText(current, IDC_MPG_PATTERN);
            TestSupport::SetDialogText(current, IDC_MPG_VBITRATE, L"1234567");
            // Item 5 of the list has to come back from the filter as VideoType 8, so the page must
            // translate positions into type codes.
            TestSupport::PickComboItem(current, IDC_MPG_VIDEOTYPE, 5);   // "MPEG 4"
        }
        AcceptFormatSheet(format);
        // The frame's OK comes after the sheet's. The page must not put back the profile values it
        // had before the sheet was opened, or the two edits would be lost.
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    ASSERT_TRUE(sheetShown);
    EXPECT_TRUE(mpegPage);
    EXPECT_EQ(videoType, L"SVCD");
    EXPECT_EQ(audioType, L"Linear PCM");
    EXPECT_EQ(pattern, L"BBIBBPBBPBBPBBP");
    RecordProfile after;
    ASSERT_HRESULT_SUCCEEDED(tapewell->GetProfile(&after));
    EXPECT_EQ(after.nVBitrate, 1234567);
    EXPECT_EQ(after.VideoType, 8);
    // Fields that were not touched on the sheet keep the values of the predefined profile.
    EXPECT_EQ(after.bDeinterlace, 1);
    EXPECT_EQ(after.nSpeedQualityIndicator, 3);
    EXPECT_TRUE(TestSupport::ReleaseLast(tapewell, "the dump filter"));
}

TEST(TapewellPropertyPage, FormatSheetStartPagesAndThePredefinedTable)
{
    // Page 2 belongs to DV, page 1 to the types 3 to 9, and page 0 to the rest, which includes
    // type 0, a profile without video.
    EXPECT_EQ(CTapewellPropertyPage::FormatStartPage(10), 2);
    for (int t = 3; t <= 9; ++t)
        EXPECT_EQ(CTapewellPropertyPage::FormatStartPage(t), 1) << t;
    for (int t : { 0, 1, 2 })
        EXPECT_EQ(CTapewellPropertyPage::FormatStartPage(t), 0) << t;

    // One profile is used for all the calls in a row, so each set has to write the fields checked
    // after it over what the previous set left there.
    RecordProfile p = {};
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"WMV 640x480", 1, 1, &p));
    EXPECT_EQ(p.VideoType, 1);
    EXPECT_EQ(p.AudioType, 1);
    EXPECT_EQ(p.dwVBitrate, 694000u);
    EXPECT_EQ(p.dwABitrate, 192240u);
    EXPECT_STREQ(p.wszOutputFileName, L"C:\\test.wmv");
    EXPECT_EQ(p.szCustomProfilePath[0], L'\0');
    // The width and height passed in are 1, yet 1440 is expected: this set has a fixed size of its
    // own.
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"MPEG HD 1440x1080", 1, 1, &p));
    EXPECT_EQ(p.nOutputWidth, 1440);
    EXPECT_EQ(p.nVBitrate, 25000000);
    EXPECT_EQ(p.nABitrate, 0x8000);
    EXPECT_EQ(p.bEnableDynamicGOP, 0);
    // This set takes the size passed in, here 176 x 144.
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"AVI", 176, 144, &p));
    EXPECT_EQ(p.VideoType, 2);
    EXPECT_EQ(p.nOutputWidth, 176);
    EXPECT_STREQ(p.wszOutputFileName, L"C:\\test.avi");
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"DV AVI", 1, 1, &p));
    EXPECT_EQ(p.VideoType, 10);
    EXPECT_EQ(p.nVideoFormat, 2000);
    EXPECT_EQ(p.nDVFormat, 2007);
    EXPECT_EQ(p.nResolution, 2012);
    EXPECT_EQ(p.bDVInfoPresent, 0);
    // A set for sound alone turns the video type to 0 but still carries a video bit rate.
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"WMA", 1, 1, &p));
    EXPECT_EQ(p.VideoType, 0);
    EXPECT_EQ(p.AudioType, 1);
    EXPECT_EQ(p.dwVBitrate, 694000u);
    EXPECT_STREQ(p.wszOutputFileName, L"C:\\test.wma");
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"WAV", 1, 1, &p));
    EXPECT_EQ(p.AudioType, 9);
    // An unknown name is answered with false.
    EXPECT_FALSE(CTapewellPropertyPage::MakePredefinedProfile(L"MOV", 1, 1, &p));
}

TEST(TapewellPropertyPage, ByPassStreamAppliedStartsARecordingToThePathShown)
{
    using namespace TapewellTest;
    // A recording needs samples, so this test shows the page on the filter of a running graph
    // instead of a filter on its own.
    CRecordingRig rig;
    RigOptions options;
    options.testCamera = false;
    ASSERT_HRESULT_SUCCEEDED(rig.Build(options)) << Narrow(rig.Failure());
    const std::wstring path = OutputPath(L"PropertyPageBypass.avi");
    // A file left by an earlier run would otherwise satisfy the reader at the end even if nothing
    // was recorded now.
    DeleteFileW(path.c_str());
    RecordProfile profile = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, path);
    ASSERT_HRESULT_SUCCEEDED(rig.Tapewell()->SetProfile(&profile));
    ASSERT_HRESULT_SUCCEEDED(rig.Run());
    Sleep(200);

    std::wstring shown;
    bool ran = false;
    // The pointer is borrowed from the rig, which is closed further down; the test takes no
    // reference of its own.
    IUnknown* object = rig.Tapewell();
    HRESULT hr = TestSupport::RunPropertyFrame(object, IDC_TPW_POLICY, [&](HWND sheet, HWND page) {
        shown = TestSupport::DialogText(page, IDC_TPW_PATH);
        TestSupport::PickComboItem(page, IDC_TPW_POLICY, 1);   // "By-pass Stream"
        TestSupport::PressFrameButton(sheet, PSBTN_OK);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    EXPECT_EQ(shown, path);
    DWORD policy = 99, state = 99;
    rig.Tapewell()->GetDeliveryPolicy(&policy);
    rig.Tapewell()->GetDumpState(&state);
    // The recording started from the page has to go on after the frame is closed.
    EXPECT_EQ(policy, static_cast<DWORD>(TPWD_SEND));
    EXPECT_EQ(state, static_cast<DWORD>(TPWD_RUNNING));
    Sleep(1500);
    // Going back to block finishes the file; only then can the reader find a complete AVI.
    ASSERT_HRESULT_SUCCEEDED(rig.Tapewell()->SetDeliveryPolicy(TPWD_BLOCK));
    rig.Stop();
    EXPECT_EQ("", rig.Close());

    AviFile avi;
    std::string error;
    ASSERT_TRUE(ReadAvi(path, &avi, &error, false)) << error;
    // A second and a half brings about 45 frames at thirty a second, so ten is a low floor that
    // still excludes a nearly empty file.
    EXPECT_GE(avi.StreamChunks(0).size(), 10u);
    DeleteFileW(path.c_str());
}

// The sheet opens on "DV AVI" for a DV profile; after a switch to "WMV" only that page writes (the
// DV page, applied after it, would put its format code over the same bytes).
TEST(TapewellPropertyPage, OnlyThePageLeftLastWritesTheProfile)
{
    CComPtr<ITapewell> tapewell = NewTapewell();
    ASSERT_TRUE(tapewell != NULL);
    RecordProfile profile;
    ASSERT_HRESULT_SUCCEEDED(tapewell->GetProfile(&profile));
    // The values are laid over the filter's own profile, and the size passed in is 0 by 0; the
    // page still has to show the 720x480 of the DV set.
    ASSERT_TRUE(CTapewellPropertyPage::MakePredefinedProfile(L"DV AVI", 0, 0, &profile));
    ASSERT_HRESULT_SUCCEEDED(tapewell->SetProfile(&profile));

    bool dvFirst = false, wmvShown = false;
    std::wstring resolution;
    bool ran = false;
    HRESULT hr = TestSupport::RunPropertyFrame(tapewell, IDC_TPW_POLICY, [&](HWND sheet, HWND page) {
        HWND format = OpenFormatSheet(page);
        if (format == NULL)
            return;
        HWND current = CurrentFormatPage(format);
        // The DV page must be the one in front before the switch, or the test would not show that
        // a page already visited stays silent.
        dvFirst = current != NULL && GetDlgItem(current, IDC_DV_RESOLUTION) != NULL;
        if (dvFirst)
            resolution = TestSupport::ComboSelectionText(current, IDC_DV_RESOLUTION);
        // Selects by position: page 0, where a DV profile opens on page 2.
        SendMessageW(format, PSM_SETCURSEL, 0, 0);
        Sleep(100);
        // The handle fetched before belongs to the DV page, so it is asked for again after the
        // switch.
        current = CurrentFormatPage(format);
        wmvShown = current != NULL && GetDlgItem(current, IDC_WMV_VBITRATE) != NULL;
        if (wmvShown)
            TestSupport::SetDialogText(current, IDC_WMV_VBITRATE, L"777");
        AcceptFormatSheet(format);
        // The frame is cancelled, yet 777 is expected in the filter: the sheet's own OK writes the
        // profile without any Apply of the frame.
        TestSupport::PressFrameButton(sheet, PSBTN_CANCEL);
    }, &ran);
    ASSERT_HRESULT_SUCCEEDED(hr);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(dvFirst);
    EXPECT_EQ(resolution, L"720x480");
    ASSERT_TRUE(wmvShown);
    RecordProfile after;
    ASSERT_HRESULT_SUCCEEDED(tapewell->GetProfile(&after));
    EXPECT_EQ(after.dwVBitrate, 777u);
    // The type is still DV: the WMV page writes its own fields and does not change the video type.
    EXPECT_EQ(after.VideoType, 10);
    EXPECT_TRUE(TestSupport::ReleaseLast(tapewell, "the dump filter"));
}
