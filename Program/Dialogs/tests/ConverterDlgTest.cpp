// The converter: its estimates and remaining time, and a recording of the real
// engine converted to a Windows Media file, cancelled, or refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Dialogs/ConverterDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"
#include "Reelcore/Include/IReelcore.h"

namespace {

// The video bit rate scales with width x height x frame rate: 320x240 at 15 has an eighth of the
// pixels per second of 640x480 at 30, and 694000 / 8 = 86750. At 30 frames it is a quarter,
// 173500.
TEST(ConvertEstimate, SizesAndBitRateFromTheSource)
{
    struct Case
    {
        int w, h;
        float fps;
        LONGLONG bytes, duration;
        DWORD bitrate;
        const wchar_t* source;
        // The output covers more than the video bits: 694000 bits/s over 60 s is 5205000 bytes, or
        // 4.96 MB, while 6.33 is expected. In the last row 1048575 bytes, one short of a megabyte,
        // must give 0.99, so sizes are cut off and not rounded. Its duration is one unit short of
        // a second and must give 0.00, so only whole seconds count.
        const wchar_t* output;
    } cases[] = {
        {640, 480, 30.0f, 10485760, 600000000LL, 694000, L"10.00", L"6.33"},
        {320, 240, 15.0f, 1572864, 100000000LL, 86750, L"1.50", L"0.33"},
        {320, 240, 30.0f, 1048575, 9999999LL, 173500, L"0.99", L"0.00"},
    };
    for (const Case& c : cases)
    {
        ConvertEstimate e = EstimateConversion(c.w, c.h, c.fps, c.bytes, c.duration);
        EXPECT_EQ(c.bitrate, (DWORD)e.fVideoBitrate) << c.w;
        EXPECT_STREQ(c.source, e.strSourceSize.GetString()) << c.w;
        EXPECT_STREQ(c.output, e.strOutputSize.GetString()) << c.w;
    }
}

// The remaining time is elapsed x (100 - percent) / percent: 30 s at 25% leaves 30 x 75 / 25 = 90
// s, shown as 01:30. At 0% there is nothing to divide by and above 100% the result would be
// negative, so both show 00:00. The hours appear only when there are some: 4000 s is 01:06:40.
TEST(ConvertEstimate, RemainingTime)
{
    struct Case
    {
        LONGLONG elapsed;
        int percent;
        const wchar_t* text;
    } cases[] = {
        {100, 0, L"00:00"}, {100, 100, L"00:00"}, {10, 50, L"00:10"}, {30, 25, L"01:30"},
        {4000, 50, L"01:06:40"}, {30, 150, L"00:00"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.text, FormatRemainingTime(c.elapsed, c.percent).GetString()) << c.elapsed << " " << c.percent;
}

// Takes the place of the main frame and records what the dialog tells it, so that a test can check
// the order of the preview calls and the list of finished files.
class CFrameStandIn : public IConverterFrame
{
public:
    void EnablePreview(int enable) override { previews.push_back(enable); }
    void OnConvertFinished(const std::vector<CString>& files) override { finished = files; }
    std::vector<int> previews;
    std::vector<CString> finished;
};

class CTestConverterDlg : public CInspected<CConverterDlg>
{
public:
    using CInspected<CConverterDlg>::CInspected;
    // Answers the dialog's questions without showing a message box, which would block the test.
    // Only the question about stopping has a selectable answer; the others get IDOK. Each id is
    // recorded, so a test can also prove that nothing was asked.
    int __Ask(UINT id, UINT) override
    {
        asked.push_back(id);
        return id == kMessageConfirmStop ? confirmStop : IDOK;
    }
    std::vector<UINT> asked;
    int confirmStop = IDOK;
};
typedef CScripted<CTestConverterDlg> CDriven;

class ConverterDialog : public ::testing::Test
{
protected:
    // The texts and the engine are checked first, because the recording made here is the source
    // that the tests convert. The close-when-done preference is switched off so that the finished
    // dialog stays open for the scripts to inspect.
    void SetUp() override
    {
        ASSERT_TRUE(m_texts.Loaded());
        ASSERT_EQ("", m_rig.Problem());
        SetPrefFlag(FALSE, L"IsCloseConverterDialog");
        m_source = m_folder.File(L"source.avi");
        ASSERT_TRUE(m_rig.RecordAvi(m_source, 3000));
        m_rig.Wrapper()->GetEngine()->SetFreeSpaceBoundary(0);
    }
    // The frame's forwarding of the engine's conversion notices.
    void Forward(CConverterDlg* dlg) { m_rig.ForwardNotices(dlg); }
    // Returns -1 when the file cannot be queried, which keeps a missing file apart from an empty
    // one.
    static LONGLONG Size(const std::wstring& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA d;
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d))
            return -1;
        return ((LONGLONG)d.nFileSizeHigh << 32) | d.nFileSizeLow;
    }
    CProductValueGuard m_delete{L"IsDelOriginalFile"};
    CProductValueGuard m_closeWhenDone{L"IsCloseConverterDialog"};
    CResourceTexts m_texts;
    CTestAppServices m_app;
    // Members are destroyed in reverse order, so the engine rig below goes first and has let go of
    // its files before this folder deletes them.
    CTestFolder m_folder{L"convert"};
    CEngineRig m_rig;
    CFrameStandIn m_frame;
    std::wstring m_source;
};

TEST_F(ConverterDialog, ARecordingBecomesAWindowsMediaFileWithProgressShown)
{
    std::wstring output;
    int width = 0, height = 0;
    std::vector<CString> progressTexts;
    auto* dlg = new CDriven(m_source.c_str(), &m_frame, m_rig.Wrapper(), m_app.GetLayoutMgr(), nullptr);
    Forward(dlg);
    // The script runs while DoModal is active. It copies the output path and size out of the
    // profile because the checks below happen after the dialog has been deleted.
    dlg->script = [&](CDriven* d) {
        EXPECT_NE(-1, d->Text(1470).Find(L"source.avi")) << d->Text(1470).GetString();
        EXPECT_FALSE(d->Visible(1473));
        output = d->GetProfile().wszOutputFileName;
        EXPECT_EQ(1, d->GetProfile().VideoType);
        EXPECT_GT(d->GetProfile().nOutputWidth, 0);
        width = d->GetProfile().nOutputWidth;
        height = d->GetProfile().nOutputHeight;
        d->Command(1481);
        EXPECT_TRUE(d->Visible(1473));
        // The braces make a vector holding the single element 0: one call, which switched the
        // preview off when the conversion began.
        EXPECT_EQ(std::vector<int>{0}, m_frame.previews);
        // The conversion reports through window messages, so the wait has to pump them; a plain
        // sleep would never see it finish.
        ASSERT_TRUE(PumpUntil([&] {
            progressTexts.push_back(d->Text(1483));
            return d->IsFinished();
        }, 60000));
        EXPECT_STREQ(L"100%", d->Text(1483).GetString());
        EXPECT_TRUE(d->Visible(1474));
        EXPECT_FALSE(d->Visible(1473));
        EXPECT_FALSE(d->Visible(1481));
        // Once finished, the button that cancelled the conversion carries the close text, and
        // pressing it again ends the dialog with IDOK.
        CString closeText;
        closeText.LoadString(1477);
        EXPECT_STREQ(closeText.GetString(), d->Text(1482).GetString());
        d->Command(1482);
    };
    EXPECT_EQ(IDOK, dlg->DoModal());
    EXPECT_TRUE(dlg->asked.empty());
    delete dlg;
    // Checked after the delete, so calls made as late as the destructor count too. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{0, 1}), m_frame.previews);
    ASSERT_EQ(1u, m_frame.finished.size());
    EXPECT_STREQ(output.c_str(), m_frame.finished[0].GetString());
    EXPECT_NE(std::wstring::npos, output.find(L"Capture_"));
    EXPECT_EQ(L".wmv", output.substr(output.size() - 4));
    ProbeResult probe = ProbeFile(output);
    EXPECT_TRUE(probe.ok) << probe.raw;
    EXPECT_EQ(width, probe.width);
    EXPECT_EQ(height, probe.height);
    // The source was recorded for three seconds, so this is a loose floor that still catches a
    // file holding only a few frames.
    EXPECT_GT(probe.frames, 30) << probe.raw;
    EXPECT_FALSE(probe.hasAudio) << "a source without audio converts video only";
    EXPECT_GT(Size(m_source), 0) << "the source stays";
    ::DeleteFileW(output.c_str());
}

TEST_F(ConverterDialog, CancelAnsweredNoKeepsConvertingAndTheFileStillJoins)
{
    std::wstring output;
    bool stillConverting = false;
    auto* dlg = new CDriven(m_source.c_str(), &m_frame, m_rig.Wrapper(), m_app.GetLayoutMgr(), nullptr);
    Forward(dlg);
    // Here IDCANCEL answers the question about stopping, so it means to go on converting.
    dlg->confirmStop = IDCANCEL;
    dlg->script = [&](CDriven* d) {
        output = d->GetProfile().wszOutputFileName;
        d->Command(1481);
        d->Command(1482);
        // Taken inside the script, because after DoModal returns there is no window left to ask.
        stillConverting = !d->IsFinished() && d->IsWindowVisible();
        ASSERT_TRUE(PumpUntil([&] { return d->IsFinished(); }, 60000));
        d->Command(1482);
    };
    EXPECT_EQ(IDOK, dlg->DoModal());
    // The second press of 1482 comes after the end and must not ask again, hence exactly one
    // entry.
    EXPECT_EQ(std::vector<UINT>{CConverterDlg::kMessageConfirmStop}, dlg->asked);
    delete dlg;
    EXPECT_TRUE(stillConverting);
    ASSERT_EQ(1u, m_frame.finished.size());
    EXPECT_GT(Size(output), 0);
    ::DeleteFileW(output.c_str());
}

TEST_F(ConverterDialog, ConfirmedCancelStopsTheEngineAndDeletesThePartialFile)
{
    std::wstring output;
    auto* dlg = new CDriven(m_source.c_str(), &m_frame, m_rig.Wrapper(), m_app.GetLayoutMgr(), nullptr);
    Forward(dlg);
    // No wait is needed: confirmStop is IDOK by default, so the second command stops the
    // conversion and closes the dialog.
    dlg->script = [&](CDriven* d) {
        output = d->GetProfile().wszOutputFileName;
        d->Command(1481);
        d->Command(1482);
    };
    EXPECT_EQ(IDCANCEL, dlg->DoModal());
    delete dlg;
    EXPECT_TRUE(m_frame.finished.empty());
    // -1 means that the partial output no longer exists, not merely that it is empty.
    EXPECT_EQ(-1, Size(output));
    EXPECT_GT(Size(m_source), 0);
}

TEST_F(ConverterDialog, EnterWhileConvertingAsksBeforeStopping)
{
    auto* dlg = new CDriven(m_source.c_str(), &m_frame, m_rig.Wrapper(), m_app.GetLayoutMgr(), nullptr);
    Forward(dlg);
    dlg->confirmStop = IDCANCEL;
    bool open = false;
    dlg->script = [&](CDriven* d) {
        d->Command(1481);
        MSG msg = {d->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
        // The key takes the same path as in a message loop: dialog key handling comes first, and
        // the message is dispatched only if that did not consume it.
        if (!AfxPreTranslateMessage(&msg))
            ::DispatchMessageW(&msg);
        open = ::IsWindowVisible(d->GetSafeHwnd()) != FALSE;
        ASSERT_TRUE(PumpUntil([&] { return d->IsFinished(); }, 60000));
        d->Command(1482);
    };
    EXPECT_EQ(IDOK, dlg->DoModal());
    EXPECT_TRUE(open);
    // One question in all: Enter raised it, and closing the finished dialog did not.
    EXPECT_EQ(std::vector<UINT>{CConverterDlg::kMessageConfirmStop}, dlg->asked);
    delete dlg;
    ASSERT_EQ(1u, m_frame.finished.size());
    ::DeleteFileW(m_frame.finished[0]);
}

TEST_F(ConverterDialog, UnreadableSourcesAreRefusedWithAMessageAndLeftAlone)
{
    // A truncated copy of the recording, and a picture.
    std::wstring truncated = m_folder.File(L"truncated.avi");
    {
        HANDLE in = ::CreateFileW(m_source.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        HANDLE out = ::CreateFileW(truncated.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        // Only the first 2048 bytes are copied. RecordAvi accepts no recording under 8192 bytes,
        // so the copy is certain to be cut short.
        char buf[2048];
        DWORD n = 0, w = 0;
        ::ReadFile(in, buf, sizeof(buf), &n, NULL);
        ::WriteFile(out, buf, n, &w, NULL);
        ::CloseHandle(in);
        ::CloseHandle(out);
    }
    // The picture is saved under a .png name and then renamed, so that real PNG data sits behind
    // an .avi extension.
    std::wstring picture = m_folder.File(L"picture.avi");
    ASSERT_TRUE(WriteSolidPicture(m_folder.File(L"picture.png"), 64, 48, RGB(1, 2, 3)));
    ::MoveFileW(m_folder.File(L"picture.png").c_str(), picture.c_str());
    for (const std::wstring& bad : {truncated, picture, m_folder.File(L"missing.avi")})
    {
        // For the missing file this is -1 both before and after, so the comparison also proves
        // that the dialog did not create it.
        const LONGLONG before = Size(bad);
        CDriven dlg(bad.c_str(), &m_frame, m_rig.Wrapper(), m_app.GetLayoutMgr(), nullptr);
        dlg.script = [](CDriven* d) { d->Command(1482); };
        EXPECT_EQ(IDCANCEL, dlg.DoModal());
        // The refusal comes without pressing start: the script does nothing but close the dialog.
        EXPECT_EQ(std::vector<UINT>{CConverterDlg::kMessageFail}, dlg.asked);
        EXPECT_EQ(before, Size(bad));
    }
    EXPECT_TRUE(m_frame.finished.empty());
}

TEST_F(ConverterDialog, TheTwoBoxesAreRememberedWhenClicked)
{
    SetPrefFlag(FALSE, L"IsDelOriginalFile");
    CDriven dlg(m_source.c_str(), &m_frame, m_rig.Wrapper(), m_app.GetLayoutMgr(), nullptr);
    dlg.script = [](CDriven* d) {
        CWnd* box = d->GetDlgItem(1484);
        ASSERT_TRUE(box);
        RECT rc;
        ::GetClientRect(box->GetSafeHwnd(), &rc);
        // A real mouse click near the left edge, at half height, so the box's own click handling
        // is tested and not just its command.
        ClickAt(box->GetSafeHwnd(), 8, rc.bottom / 2);
        PumpMessages(20);
        d->Command(1482);
    };
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    BOOL on = FALSE;
    // Both the variable and the default are FALSE, so TRUE can only come from the stored
    // preference. The dialog was cancelled, so remembering the box does not depend on converting.
    GetPrefFlag(&on, L"IsDelOriginalFile", FALSE);
    EXPECT_TRUE(on);
}

} // namespace
