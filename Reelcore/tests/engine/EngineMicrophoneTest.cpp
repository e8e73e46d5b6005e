// The selected microphone is bound into the seamless graph (the engine log tells the failing
// step when it is not).
#include <gtest/gtest.h>

#include <shlwapi.h>
#include <stdio.h>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/TestCameraControl.h"

using namespace EngineTest;

namespace
{

std::vector<std::string> g_log;

LONG CALLBACK CatchLog(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* r = info->ExceptionRecord;
    if (r->ExceptionCode == 0x40010006 && r->NumberParameters >= 2) {
        std::string s(reinterpret_cast<const char*>(r->ExceptionInformation[1]),
                      static_cast<size_t>(r->ExceptionInformation[0]));
        if (s.compare(0, 11, "[Reelcore] ") == 0)
            g_log.push_back(s);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// The engine's log switched on through a registry path of the test's own.
class CEngineLog
{
public:
    explicit CEngineLog(IReelcore* core)
        : m_base(L"Software\\Valdrex\\ReelcoreEngineLog-" + std::to_wstring(GetCurrentProcessId()) + L"\\"),
          m_handler(AddVectoredExceptionHandler(1, CatchLog))
    {
        HKEY key = NULL;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (m_base + L"Reelcore").c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key,
                            NULL) == ERROR_SUCCESS) {
            DWORD one = 1;
            RegSetValueExW(key, L"DumpMsg", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof(one));
            RegCloseKey(key);
        }
        CComPtr<IZVRegPath> regPath;
        if (SUCCEEDED(core->QueryInterface(IID_IZVRegPath, reinterpret_cast<void**>(&regPath))))
            regPath->SetModuleRegPathW(HKEY_CURRENT_USER, m_base.c_str(), static_cast<int>(m_base.size()), 1);
    }
    ~CEngineLog()
    {
        RemoveVectoredExceptionHandler(m_handler);
        SHDeleteKeyW(HKEY_CURRENT_USER, m_base.c_str());
    }
    std::string Text() const
    {
        std::string all;
        for (const std::string& s : g_log)
            all += s;
        return all;
    }

private:
    std::wstring m_base;
    PVOID m_handler;
};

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
    e.property->SetIMMode(FALSE);
    int own = FindCamera(e.property, camera.FriendlyName());
    ASSERT_NE(-1, own);
    ASSERT_HRESULT_SUCCEEDED(e.property->SelectVideoDevice(own));
    ASSERT_HRESULT_SUCCEEDED(e.core->EnumAudioDevice());
    int count = 0;
    e.core->GetAudioDeviceCount(&count);
    ASSERT_GE(count, 1);
    ASSERT_EQ(S_OK, e.core->SelectAudioDevice(0));
    CTempFolder folder(L"reelcore-mic");
    RecordProfile profile = {};
    wcsncpy(profile.wszOutputFileName, folder.File(L"mic.avi").c_str(), 259);
    profile.VideoType = RP_VIDEO_AVI;
    profile.AudioType = RP_AUDIO_AVI_PCM;
    profile.nOutputWidth = 320;
    profile.nOutputHeight = 240;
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
}
