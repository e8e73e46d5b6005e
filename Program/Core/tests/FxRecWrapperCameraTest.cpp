// The engine wrapper on the real engine with test cameras of the test's own:
// a camera lost while it previews, and pictures through the engine and
// through the still pin. (A camera whose pins refuse to connect or whose run
// fails does not fail the engine's preview: the engine's camera filter opens
// the device inside itself and streams its logo instead, so the fall-back is
// tested against the engine stand-in.)
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/tests/NoticeWindow.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/TestCameraControl.h"

using TestPattern::PixelFormat;
using TestSupport::CTestCameraDevice;

namespace
{
// The wrapper's messages, with the text they carry.
class COwnerWindow : public CNoticeWindow
{
public:
    bool WaitFor(UINT msg, DWORD ms, std::wstring* text = nullptr)
    {
        const Notice* n = CNoticeWindow::WaitFor(msg, ms);
        if (n && text)
            *text = n->text;
        return n != nullptr;
    }
};

void Pump(DWORD ms)
{
    DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms)
    {
        MSG m;
        while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&m);
        ::Sleep(10);
    }
}

// A file in the temporary folder, removed with the object.
struct CTempFile
{
    explicit CTempFile(const wchar_t* name)
    {
        WCHAR dir[MAX_PATH];
        ::GetTempPathW(MAX_PATH, dir);
        path = std::wstring(dir) + L"FxRecWrapper-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
        ::DeleteFileW(path.c_str());
    }
    ~CTempFile() { ::DeleteFileW(path.c_str()); }
    std::wstring path;
};

class FxRecWrapperCamera : public ::testing::Test
{
protected:
    void SetUp() override { m_wrapper.reset(CFxRecWrapper::CreateWithEngine(m_owner.Hwnd())); }
    void TearDown() override
    {
        if (m_wrapper)
            m_wrapper->StopPreview();
        m_wrapper.reset();
    }
    // The wrapper's camera list is read again (the test's camera came after it was made).
    void Enumerate() { ASSERT_HRESULT_SUCCEEDED(m_wrapper->EnumDevices()); }
    CProductValueGuard m_renderer{L"PreferedVideoRenderer"};
    CProductValueGuard m_stillPin{L"IsSupportStillPin"};
    CProductValueGuard m_stillSize{L"DeviceStillResolution"};
    COwnerWindow m_owner;
    std::unique_ptr<CFxRecWrapper> m_wrapper;
};
} // namespace

TEST_F(FxRecWrapperCamera, ACameraLostWhilePreviewingStopsThePreviewAndLeavesNoDeviceSelected)
{
    std::unique_ptr<CTestCameraDevice> camera(
        new CTestCameraDevice(CTestCameraDevice::Spec({PixelFormat::RGB24}, false)));
    ASSERT_HRESULT_SUCCEEDED(camera->Result());
    ASSERT_TRUE(m_wrapper->HasEngine());
    Enumerate();
    ASSERT_HRESULT_SUCCEEDED(m_wrapper->SelectDeviceByName(camera->FriendlyName().c_str()));
    ASSERT_EQ(m_wrapper->StartPreview(0, FALSE), S_OK);
    Pump(300);
    // The camera stops and its device goes, as an unplugged camera does; the
    // engine then reports the change with the interface's lower-cased path.
    ASSERT_HRESULT_SUCCEEDED(camera->StopDelivering(true));
    std::wstring path = camera->DevicePath();
    CharLowerBuffW(&path[0], (DWORD)path.size());
    camera.reset();
    EXPECT_EQ(m_wrapper->OnDeviceChange(0, path.c_str()), 1);
    EXPECT_TRUE(m_owner.WaitFor(WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST, 1000));
    EXPECT_FALSE(m_owner.WaitFor(WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST_BUSY, 0));
    EXPECT_EQ(m_wrapper->GetCurrentDeviceIndex(), -1);
    int state = 1;
    EXPECT_HRESULT_SUCCEEDED(m_wrapper->GetCurrentState(&state));
    EXPECT_EQ(state, 0);
    // Another camera previews afterwards.
    ASSERT_EQ(m_wrapper->SelectDevice(0), S_OK);
    EXPECT_EQ(m_wrapper->StartPreview(0, FALSE), S_OK);
}

TEST_F(FxRecWrapperCamera, TheEnginesSnapshotHoldsTheCameraPattern)
{
    CTestCameraDevice camera(CTestCameraDevice::Spec({PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    ASSERT_TRUE(m_wrapper->HasEngine());
    Enumerate();
    ASSERT_HRESULT_SUCCEEDED(m_wrapper->SelectDeviceByName(camera.FriendlyName().c_str()));
    ASSERT_EQ(m_wrapper->StartPreview(0, FALSE), S_OK);
    Pump(1000);
    CTempFile file(L"snapshot.bmp");
    ASSERT_HRESULT_SUCCEEDED(m_wrapper->SaveSnapshot(file.path.c_str(), 0));
    TestSupport::Picture picture;
    ASSERT_TRUE(TestSupport::LoadPicture(file.path.c_str(), &picture));
    TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestSupport::PictureControls(),
                                                                  TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();
}

TEST_F(FxRecWrapperCamera, AStillPinPictureArrivesWithItsPathAndHoldsTheCameraPattern)
{
    SetPrefFlag(TRUE, L"IsSupportStillPin");
    CTestCameraDevice camera(CTestCameraDevice::Spec({PixelFormat::RGB24}, true));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    ASSERT_TRUE(m_wrapper->HasEngine());
    Enumerate();
    ASSERT_HRESULT_SUCCEEDED(m_wrapper->SelectDeviceByName(camera.FriendlyName().c_str()));
    ASSERT_TRUE(m_wrapper->HasStillCaps());
    ASSERT_TRUE(m_wrapper->UseStillPin());
    ASSERT_EQ(m_wrapper->StartPreview(0, TRUE), S_OK);
    Pump(500);
    CTempFile file(L"still.bmp");
    ASSERT_HRESULT_SUCCEEDED(m_wrapper->TakeStill(file.path.c_str()));
    std::wstring saved;
    ASSERT_TRUE(m_owner.WaitFor(WM_STILL_IMAGE_SAVED, 10000, &saved));
    EXPECT_EQ(saved, file.path);
    EXPECT_HRESULT_SUCCEEDED(m_wrapper->UnregisterSink());
    TestSupport::Picture picture;
    ASSERT_TRUE(TestSupport::LoadPicture(file.path.c_str(), &picture));
    TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestSupport::PictureControls(),
                                                                  TestSupport::ToleranceFor(PixelFormat::RGB24));
    EXPECT_TRUE(r.match) << r.Describe();
}
