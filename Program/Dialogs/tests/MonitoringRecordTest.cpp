// Recordings set up through the monitoring dialog and run as the record
// handlers run them: the engine records until the dialog's chosen time, a time
// lapse at the dialog's interval.
#include <gtest/gtest.h>

#include <windows.h>

#include "Outside/Quillon/Quillon.h"
#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Dialogs/MonitoringDlg.h"
#include "Program/Dialogs/tests/DialogTestKit.h"
#include "Reelcore/Include/IReelcore.h"

namespace {

class CPickingDlg : public CMonitoringDlg
{
public:
    using CMonitoringDlg::CMonitoringDlg;
    LONGLONG secondsAhead = 0;
    BOOL __PickTime(__time64_t* out) override
    {
        *out = _time64(NULL) + secondsAhead;
        return TRUE;
    }
    void __ShowMessage(UINT) override {}
};
typedef CScripted<CPickingDlg> CDriven;

class MonitoringRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_texts.Loaded());
        ASSERT_EQ("", m_rig.Problem());
    }
    // What the handler does after 918: the recording of the dialog's type until its chosen time.
    ::testing::AssertionResult Run(CMonitoringDlg& dlg, const std::wstring& path)
    {
        CFxRecWrapper* w = m_rig.Wrapper();
        IReelcore* engine = w->GetEngine();
        RecordProfile p = AviProfile(path);
        if (FAILED(w->SetRecordFile(&p)))
            return ::testing::AssertionFailure() << "SetRecordFile";
        engine->StartSeamlessPreview(0);
        const bool lapse = dlg.m_nRecordType == CMonitoringDlg::E_TIME_LAPSE;
        if (lapse)
            w->SetTimeLapseInterval((int)dlg.m_nInterval);
        HRESULT hr = lapse ? w->StartTimeLapseRecord(3) : w->StartRecord(3);
        if (FAILED(hr))
            return ::testing::AssertionFailure() << "start 0x" << std::hex << hr;
        const DWORD delay = (DWORD)dlg.GetStartDelay(), start = ::GetTickCount();
        m_dwDelay = delay;
        PumpUntil([&] { return ::GetTickCount() - start >= delay; }, delay + 1000);
        if (lapse)
            engine->StopTimeLapseRecord();
        else
            engine->StopSeamlessRecord();
        engine->StopSeamlessPreview();
        return ::testing::AssertionSuccess();
    }
    DWORD m_dwDelay = 0; // ms from the start of the recording to the chosen time
    CProductValueGuard m_type{L"TimerRecordType"};
    CProductValueGuard m_interval{L"TimeLapsedIntervalTime"};
    CResourceTexts m_texts;
    CTestAppServices m_app;
    CTestFolder m_folder{L"monitoring"};
    CEngineRig m_rig;
};

TEST_F(MonitoringRecording, AScheduledRecordingLastsUntilTheChosenTime)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), m_rig.Wrapper());
    dlg.secondsAhead = 5;
    dlg.script = [](CDriven* d) {
        for (UINT id : {930u, 931u, 932u})
            ((CQRadioButton*)d->GetDlgItem(id))->SetCheck(id == 930);
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 906, 0);
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
    };
    ASSERT_EQ(918, dlg.DoModal());
    EXPECT_LE(dlg.GetStartDelay(), 5000);
    const std::wstring path = m_folder.File(L"scheduled.avi");
    ASSERT_TRUE(Run(dlg, path));
    ProbeResult probe = ProbeFile(path);
    ASSERT_TRUE(probe.ok) << probe.raw;
    EXPECT_GT(probe.width, 0);
    // It ends at the chosen time (the engine's start takes part of it).
    EXPECT_GT(m_dwDelay, 1000u);
    EXPECT_NEAR(m_dwDelay / 1000.0, probe.duration, 1.5) << probe.raw;
}

TEST_F(MonitoringRecording, ATimeLapseTakesOneFrameEachInterval)
{
    CDriven dlg(nullptr, m_app.GetLayoutMgr(), m_rig.Wrapper());
    dlg.secondsAhead = 8;
    dlg.script = [](CDriven* d) {
        for (UINT id : {930u, 931u, 932u})
            ((CQRadioButton*)d->GetDlgItem(id))->SetCheck(id == 931);
        ((CQSpinTimeEdit*)d->GetDlgItem(915))->SetCnsTime(20000000); // one frame every 2 s
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 907, 0);
        ::SendMessageW(d->GetSafeHwnd(), WM_COMMAND, 918, 0);
    };
    ASSERT_EQ(918, dlg.DoModal());
    EXPECT_EQ(2u, dlg.m_nInterval);
    const std::wstring path = m_folder.File(L"lapse.avi");
    ASSERT_TRUE(Run(dlg, path));
    ProbeResult probe = ProbeFile(path);
    ASSERT_TRUE(probe.ok) << probe.raw;
    // About 8 s at one frame every 2 s.
    EXPECT_GE(probe.frames, 2) << probe.raw;
    EXPECT_LE(probe.frames, 6) << probe.raw;
}

} // namespace
