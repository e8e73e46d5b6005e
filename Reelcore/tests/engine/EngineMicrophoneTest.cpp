// The selected microphone is bound into the seamless graph (the engine log tells the failing
// step when it is not).
#include <gtest/gtest.h>

#include <stdio.h>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/TestCameraControl.h"

using namespace EngineTest;

namespace
{

// The first microphone's filter has an output pin (Wine 8's audio capture filter has none).
bool MicrophoneHasOutputPin()
{
    std::vector<TestSupport::DeviceInfo> devices;
    if (FAILED(TestSupport::EnumerateCategory(CLSID_AudioInputDeviceCategory, &devices)) || devices.empty())
        return false;
    CComPtr<IBaseFilter> filter;
    if (FAILED(TestSupport::BindDevice(devices[0].displayName, &filter)))
        return false;
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)))
        return false;
    CComPtr<IPin> pin;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION dir;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT)
            return true;
        pin.Release();
    }
    return false;
}

} // namespace

TEST(EngineDevices, SelectedMicrophoneJoinsTheSeamlessGraph)
{
    if (!MicrophoneHasOutputPin())
        GTEST_SKIP() << "the system's audio capture filter offers no output pin";
    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine e;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    CEngineLog log(e.core);
    ASSERT_EQ(S_OK, e.core->Init());
    ASSERT_HRESULT_SUCCEEDED(SelectCamera(e.property, camera.FriendlyName()));
    ASSERT_HRESULT_SUCCEEDED(e.core->EnumAudioDevice());
    int count = 0;
    e.core->GetAudioDeviceCount(&count);
    ASSERT_GE(count, 1);
    ASSERT_EQ(S_OK, e.core->SelectAudioDevice(0));
    CTempFolder folder(L"reelcore-mic");
    RecordProfile profile = TestProfile(folder.File(L"mic.avi"));
    ASSERT_EQ(S_OK, e.core->SetProfile(&profile));
    HRESULT hr = e.core->StartSeamlessPreview(0);
    ASSERT_EQ(S_OK, hr) << log.Text();
    // The source is in the graph: its level can be read (or the device has no mixer).
    double level = -1;
    hr = e.core->GetAudioCaptureVol(&level);
    printf("capture level 0x%08lx %f\n", static_cast<unsigned long>(hr), level);
    EXPECT_NE(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), hr);
    ASSERT_HRESULT_SUCCEEDED(e.core->StartSeamlessRecord(1));
    Pump(1500);
    EXPECT_HRESULT_SUCCEEDED(e.core->StopSeamlessRecord());
    EXPECT_EQ(S_OK, e.core->StopSeamlessPreview());
    EXPECT_GT(FileSize(folder.File(L"mic.avi")), 6656);
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}
