// Motion detection through the virtual camera: the flag and the parameters reach the inner
// graph's Track Filter, which reports when the picture starts to move.
#include <gtest/gtest.h>

#include <windows.h>

#include "TestSupport/Lib/TestCameraControl.h"
#include "Veilcast/IZVMotionDetect.h"
#include "Veilcast/tests/camera/SnapshotTestSupport.h"

using namespace VeilcastTest;
using TestPattern::PixelFormat;
using TestSupport::CTestCameraDevice;

namespace {

struct MotionLog
{
    volatile LONG starts = 0;
    volatile LONG stops = 0;
};

DWORD CALLBACK OnMotion(BOOL motion, DWORD, DWORD, void* context, DWORD)
{
    auto* log = static_cast<MotionLog*>(context);
    InterlockedIncrement(motion ? &log->starts : &log->stops);
    return 0;
}

bool WaitFor(volatile LONG* counter, LONG value, DWORD timeoutMs)
{
    DWORD end = GetTickCount() + timeoutMs;
    while (*counter < value && static_cast<LONG>(end - GetTickCount()) > 0)
        Sleep(20);
    return *counter >= value;
}

}  // namespace

TEST(CameraMotion, TrackFilterReportsTheBodyStartingToMove)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({ PixelFormat::RGB24 }, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    ASSERT_HRESULT_SUCCEEDED(camera.StaticBody(true));
    CRunningCamera cam;
    ASSERT_HRESULT_SUCCEEDED(cam.Create(camera.FriendlyName()));
    CComPtr<IZVMotionDetect> motion;
    ASSERT_HRESULT_SUCCEEDED(cam.filter->QueryInterface(IID_IZVMotionDetect, reinterpret_cast<void**>(&motion)));
    MotionLog log;
    // Kept by the inner graph before it is built (no Track Filter yet), then handed to it.
    motion->EnableMotionDetect(TRUE);
    // Below the frame counter's bar, which changes with every frame.
    motion->SetMotionDetectParameters(&OnMotion, &log, 50, 200, 0.0f, 1.0f, 0.3f, 1.0f, NULL);
    ASSERT_HRESULT_SUCCEEDED(cam.Start());
    Sleep(1500);
    EXPECT_EQ(0, log.starts) << "a still body is no motion";
    ASSERT_HRESULT_SUCCEEDED(camera.StaticBody(false));
    EXPECT_TRUE(WaitFor(&log.starts, 1, 5000)) << "the moving body is";
    // Switched off while running: no more reports.
    EXPECT_EQ(S_OK, motion->EnableMotionDetect(FALSE));
    cam.graph.Stop();
    motion.Release();
    EXPECT_TRUE(cam.Close());
}
