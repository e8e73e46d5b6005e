// The conversion notices: progress in percent on the 500 ms ticks, the disk-low notice once, the
// end notice once, and StopConvert's own end notice.
#include <gtest/gtest.h>

#include <stdio.h>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/TestCameraControl.h"

using namespace EngineTest;

TEST(EngineConvert, ProgressDiskLowAndDoneInOrder)
{
    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine e;
    CNotifyRecorder recorder;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    CEngineLog log(e.core);
    recorder.SetEngine(e.core);
    e.core->SetNotifyWindow(recorder.Window());
    ASSERT_EQ(S_OK, e.core->Init());
    ASSERT_HRESULT_SUCCEEDED(SelectCamera(e.property, camera.FriendlyName()));

    // A source of about four seconds, recorded by the engine itself.
    CTempFolder folder(L"reelcore-convert");
    const std::wstring source = folder.File(L"source.avi");
    RecordProfile avi = TestProfile(source);
    ASSERT_EQ(S_OK, e.core->SetProfile(&avi));
    ASSERT_EQ(S_OK, e.core->StartSeamlessPreview(0));
    ASSERT_HRESULT_SUCCEEDED(e.core->StartSeamlessRecord(3));
    Pump(4000);
    ASSERT_HRESULT_SUCCEEDED(e.core->StopSeamlessRecord());
    ASSERT_EQ(S_OK, e.core->StopSeamlessPreview());
    ASSERT_GT(FileSize(source), 6656);
    recorder.messages.clear();

    ASSERT_EQ(S_OK, e.core->SetFreeSpaceBoundary(0x7FFFFFFFFFFFFFFFLL));
    const std::wstring target = folder.File(L"converted.wmv");
    RecordProfile wmv = TestProfile(target, RP_VIDEO_WMV, RP_AUDIO_WMA);
    HRESULT hr = e.core->StartConvert(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, 2, source.c_str(), &wmv);
    ASSERT_EQ(S_OK, hr) << log.Text();
    int state = -1;
    e.core->GetCurrentState(&state);
    EXPECT_EQ(0, state);
    // A short file may end before the first tick: one tick now.
    SendMessageW(FindEngineWindow(), WM_TIMER, 2, 0);
    ASSERT_TRUE(PumpUntil(60000, [&] { return recorder.Count(WM_FXR_CONVERT_DONE) > 0; })) << log.Text();
    Pump(1100);  // no tick after the end

    WPARAM last = 0;
    bool done = false;
    for (const FxrMessage& m : recorder.messages) {
        printf("0x%X wParam=%lu\n", m.msg, static_cast<unsigned long>(m.wParam));
        EXPECT_FALSE(done) << "a notice after the end";
        EXPECT_EQ(0, m.lParam);
        if (m.msg == WM_FXR_CONVERT_PROGRESS) {
            EXPECT_LE(m.wParam, 100u);
            EXPECT_GE(m.wParam, last);
            last = m.wParam;
        }
        done = done || m.msg == WM_FXR_CONVERT_DONE;
    }
    EXPECT_GE(recorder.Count(WM_FXR_CONVERT_PROGRESS), 1u) << log.Text();
    EXPECT_EQ(1u, recorder.Count(WM_FXR_CONVERT_DISK_LOW));
    EXPECT_EQ(1u, recorder.Count(WM_FXR_CONVERT_DONE));
    EXPECT_GT(FileSize(target), 0);

    // StopConvert with nothing running still sends its end notice.
    recorder.messages.clear();
    EXPECT_HRESULT_SUCCEEDED(e.core->StopConvert());
    ASSERT_EQ(1u, recorder.messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_FXR_CONVERT_DONE), recorder.messages[0].msg);
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}
