// The capture-device handlers over the engine stand-in: cameras told apart by moniker,
// machines without a microphone, the first start, and the microphone choice.
#include "Program/Setting/Pages/tests/SettingsTestKit.h"

#include "Program/Resource.h"
#include "Program/Setting/Pages/IMCaptureDeviceHandler.h"
#include "Program/Setting/Pages/SettingPageCapture.h"
#include "Program/Setting/Pages/StandaloneCaptureDeviceHandler.h"
#include "Program/Setting/Pages/tests/SettingsFakeEngine.h"

namespace {

// Runs the handlers and the settings sheet against a fake engine whose cameras, monikers and
// microphones each test fills in. Make registers that engine, creates a wrapper over it and builds
// a standalone handler; tests of the sheet do the first two steps themselves. The device lists
// must be filled before the handler is built, because its constructor enumerates them. Results are
// checked both in the fake engine's recorded state and in the stored preferences.
class CaptureHandlerTest : public SettingsTest
{
protected:
    // The handler and the sheet go before the wrapper, because the handler keeps a plain pointer
    // to it, and the registration goes after the wrapper. A final count of 1 shows that every
    // reference taken on the fake engine was given back.
    void TearDown() override
    {
        m_handler.reset();
        m_sheet.reset();
        m_wrapper.reset();
        m_registration.reset();
        EXPECT_EQ(m_engine.refs, 1);
        SettingsTest::TearDown();
    }
    CStandaloneCaptureDeviceHandler* Make()
    {
        // The registration comes first, so that CreateWithEngine gets the fake engine.
        m_registration.reset(new CFakeEngineRegistration(&m_engine));
        m_wrapper.reset(CFxRecWrapper::CreateWithEngine(NULL));
        EXPECT_TRUE(m_wrapper && m_wrapper->HasEngine());
        m_handler.reset(new CStandaloneCaptureDeviceHandler(m_wrapper.get()));
        return m_handler.get();
    }
    CSettingsFakeEngine m_engine;
    std::unique_ptr<CFakeEngineRegistration> m_registration;
    std::unique_ptr<CFxRecWrapper> m_wrapper;
    std::unique_ptr<CStandaloneCaptureDeviceHandler> m_handler;
};

// The stored moniker differs in case from the listed one, which also covers the comparison that
// ignores case.
TEST_F(CaptureHandlerTest, TwoCamerasOfOneNameAreToldApartByTheStoredMoniker)
{
    m_engine.cameras = {{L"USB Camera", L"\\\\?\\usb#1"}, {L"USB Camera", L"\\\\?\\usb#2"}};
    m_engine.monikers = {L"@device:pnp:one", L"@device:pnp:two"};
    SetCaptureDevice(L"USB Camera");
    SetCaptureDeviceMonikerName(L"@DEVICE:PNP:TWO");
    CStandaloneCaptureDeviceHandler* h = Make();
    ASSERT_EQ(m_wrapper->GetCurrentDeviceIndex(), 0);
    // By name alone the first camera is found; only the moniker search inside SelectDevice moves
    // the choice to 1.
    EXPECT_EQ(h->FindRegisteredDevice(), 0);
    h->SelectDevice(FALSE);
    EXPECT_EQ(h->m_nPendingDevice, 1);
    EXPECT_EQ(m_engine.current, 1);
    EXPECT_EQ(h->GetCurrentDeviceIndex(), 1);
    EXPECT_EQ(PrefText(L"CaptureDevice"), L"USB Camera");
}

// The preference says "Cam B" while the engine is on "Cam A". With reselect the engine's camera is
// written first, so the lookup then agrees with it and no switch is needed; the pending index 0
// comes from that first step.
TEST_F(CaptureHandlerTest, ReselectStoresTheEngineCameraAndItsMoniker)
{
    m_engine.cameras = {{L"Cam A", L"a"}, {L"Cam B", L"b"}};
    m_engine.monikers = {L"@a", L"@b"};
    SetCaptureDevice(L"Cam B");
    CStandaloneCaptureDeviceHandler* h = Make();
    h->SelectDevice(TRUE);
    EXPECT_EQ(PrefText(L"CaptureDevice"), L"Cam A");
    EXPECT_EQ(PrefText(L"CaptureDeviceMonikerName"), L"@a");
    EXPECT_EQ(h->m_nPendingDevice, 0);
}

TEST_F(CaptureHandlerTest, WithoutAMicrophoneSoundIsSwitchedOffAndNoneIsChosen)
{
    m_engine.cameras = {{L"Cam A", L"a"}};
    SetCaptureWithAudio(TRUE);
    CStandaloneCaptureDeviceHandler* h = Make();
    // Already 0 before SelectDevice, because the constructor's RefreshDevices stores it when the
    // microphone list is empty.
    EXPECT_EQ(PrefDword(L"IsCaptureWithAudio"), 0u);
    h->SelectDevice(FALSE);
    EXPECT_TRUE(m_engine.audioSelections.empty());
    EXPECT_FALSE(h->HasAudioToSelect());
    EXPECT_FALSE(PrefExists(L"AudioDevice"));
}

// Covers two branches of SelectDevice: first no choice on either side, then a stored microphone
// that differs from the engine's.
TEST_F(CaptureHandlerTest, FirstMicrophoneIsChosenOnceAndTheStoredOneAfterwards)
{
    m_engine.cameras = {{L"Cam A", L"a"}};
    m_engine.microphones = {L"Line In", L"Headset"};
    CStandaloneCaptureDeviceHandler* h = Make();
    h->SelectDevice(FALSE);
    ASSERT_EQ(m_engine.audioSelections, std::vector<int>({0}));
    EXPECT_EQ(PrefText(L"AudioDevice"), L"Line In");
    // The stored name now resolves to index 1 while the engine is still on 0, so the second call
    // switches. Finding the stored microphone also sets the sound preference to 1.
    SetAudioDevice(L"HEADSET");
    h->SelectDevice(FALSE);
    EXPECT_EQ(m_engine.audioSelections.back(), 1);
    EXPECT_EQ(PrefDword(L"IsCaptureWithAudio"), 1u);
    EXPECT_EQ(h->GetRegAudioDeviceIndex(), 1);
}

TEST_F(CaptureHandlerTest, MicrophoneWithoutASoundEntryIsEnumeratedAgain)
{
    m_engine.cameras = {{L"Cam A", L"a"}};
    m_engine.microphones = {L"Line In", L"Webcam Mic"};
    CStandaloneCaptureDeviceHandler* h = Make();
    // Set after Make, so that the constructor's own enumeration does not use up the single
    // failure.
    m_engine.noDSoundOnce = {L"Webcam Mic"};
    int before = m_engine.audioEnumerations;
    h->RefreshDevices();
    // One enumeration opens the refresh and the second is the retry for "Webcam Mic". The entry
    // still lands at position 1, so its index stays valid for the engine.
    EXPECT_EQ(m_engine.audioEnumerations - before, 2);
    ASSERT_EQ(h->m_audioNames.size(), 2u);
    EXPECT_EQ(std::wstring(h->m_audioNames[1].GetString()), L"Webcam Mic");
}

// With no camera stored for the user, the machine-wide name leads to index 1. The engine starts on
// 0, so SelectDevice has to switch.
TEST_F(CaptureHandlerTest, FirstStartTakesTheMachineWideDefaultCamera)
{
    ResetFirstLaunchState();
    SetPrefFlag(TRUE, L"IsFirstLaunchVistelle");
    HKEY key = NULL;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, GetProductKeyPath(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    // sizeof counts the terminator as well, which a REG_SZ value needs in its length.
    const WCHAR name[] = L"Cam B";
    ::RegSetValueExW(key, L"DefaultCaptureDevice", 0, REG_SZ, (const BYTE*)name, sizeof(name));
    ::RegCloseKey(key);
    m_engine.cameras = {{L"Cam A", L"a"}, {L"Cam B", L"b"}};
    m_engine.monikers = {L"@a", L"@b"};
    CStandaloneCaptureDeviceHandler* h = Make();
    EXPECT_EQ(h->FindRegisteredDevice(), 1);
    h->SelectDevice(FALSE);
    EXPECT_EQ(m_engine.current, 1);
    EXPECT_EQ(h->m_nPendingDevice, 1);
}

// FindRegisteredDevice compares case exactly, unlike the moniker and microphone lookups. The
// result -1 differs from the current index 0, so SelectDevice takes the branch that stores the
// engine's camera name.
TEST_F(CaptureHandlerTest, StoredNameInAnotherCaseIsNotTheRegisteredCamera)
{
    m_engine.cameras = {{L"USB Camera", L"a"}};
    SetCaptureDevice(L"usb camera");
    CStandaloneCaptureDeviceHandler* h = Make();
    EXPECT_EQ(h->FindRegisteredDevice(), -1);
    h->SelectDevice(FALSE);
    // The engine's own choice stays and is stored.
    EXPECT_EQ(PrefText(L"CaptureDevice"), L"USB Camera");
    // No camera was switched and reselect was off, so the value stays at "nothing pending".
    EXPECT_EQ(h->m_nPendingDevice, -2);
}

// Choosing a camera on the page and confirming it only stores the name and leaves an index for
// later; the engine is not switched by the sheet.
TEST_F(CaptureHandlerTest, AnotherCameraChosenOnThePageIsLeftPendingForTheFrame)
{
    m_engine.cameras = {{L"Cam A", L"a"}, {L"Cam B", L"b"}};
    m_engine.monikers = {L"@a", L"@b"};
    SetCaptureDevice(L"Cam A");
    SetCaptureDeviceMonikerName(L"@a");
    CTempFolder folder(L"device");
    SetVideoWorkFolder(folder.Path().c_str());
    // The wrapper is made without Make, because the sheet is handed the wrapper and no separate
    // handler is needed.
    m_registration.reset(new CFakeEngineRegistration(&m_engine));
    m_wrapper.reset(CFxRecWrapper::CreateWithEngine(NULL));
    CSettingSheetDlg* sheet = MakeSheet();
    sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
    EXPECT_TRUE(sheet->HasCaptureDevice());
    EXPECT_TRUE(sheet->IsCaptureDeviceSelected());
    EXPECT_EQ(sheet->GetCaptureDeviceName(), CString(L"Cam A"));
    EXPECT_FALSE(sheet->IsDeviceChangePending());
    Show(sheet);
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
    // The enhance tab and the resolution list apply to the camera the engine is using, so picking
    // another one disables them. Going back to entry 0 enables the tab again, which shows that the
    // state follows the choice and not the mere fact of a change.
    Choose(sheet->GetCapturePage(), IDC_SETTING_DEVICE_COMBO, 1);
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet->GetCapturePage(), IDC_SETTING_RESOLUTION_COMBO)));
    Choose(sheet->GetCapturePage(), IDC_SETTING_DEVICE_COMBO, 0);
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
    Choose(sheet->GetCapturePage(), IDC_SETTING_DEVICE_COMBO, 1);
    Click(sheet, IDC_SETTING_OK);
    EXPECT_EQ(sheet->GetModalResult(), IDOK);
    EXPECT_TRUE(sheet->IsDeviceChangePending());
    EXPECT_EQ(sheet->GetPendingDeviceIndex(), 1);
    EXPECT_EQ(PrefText(L"CaptureDevice"), L"Cam B");
    // The engine keeps its camera until the frame switches it.
    EXPECT_EQ(m_engine.current, 0);
    sheet->ClearPendingDeviceIndex();
    EXPECT_FALSE(sheet->IsDeviceChangePending());
}

// An effect without channels gives an empty camera list, and an index out of range gives an empty
// name.
TEST_F(CaptureHandlerTest, IMHandlerWithoutChannelsHasNoCameras)
{
    CVideoEffect effect;
    CIMCaptureDeviceHandler h(&effect);
    EXPECT_TRUE(h.IsIMMode());
    EXPECT_TRUE(h.m_deviceNames.empty());
    EXPECT_EQ(h.GetCurrentDeviceIndex(), -1);
    EXPECT_EQ(h.GetDeviceName(3), CString());
    h.SelectDevice(TRUE);
    // The pending value is -1 here, not the -2 that the standalone handler uses for "nothing
    // pending".
    EXPECT_EQ(h.m_nPendingDevice, -1);
}

// Follows m_nPageState through three showings. Calls made while the sheet is hidden change that
// value and take effect when it is shown; calls made while it is shown act on the windows
// directly.
TEST_F(CaptureHandlerTest, PageStateIsRememberedWhileHiddenAndAppliedAtTheNextShowing)
{
    m_engine.cameras = {{L"Cam A", L"a"}};
    m_registration.reset(new CFakeEngineRegistration(&m_engine));
    m_wrapper.reset(CFxRecWrapper::CreateWithEngine(NULL));
    CSettingSheetDlg* sheet = MakeSheet();
    sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
    // The sheet has no window yet, so only the remembered state changes. Cancel stays usable at
    // the showing that follows, so the sheet can still be closed.
    sheet->DisableAllPages();
    EXPECT_EQ(sheet->m_nPageState, CSettingSheetDlg::PAGE_STATE_ALL_DISABLED);
    Show(sheet);
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet, IDC_SETTING_OK)));
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_DOCUMENT)));
    EXPECT_FALSE(::IsWindowEnabled(sheet->GetCapturePage()->GetSafeHwnd()));
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_CANCEL)));
    sheet->EnableAllPages();
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_OK)));
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_DOCUMENT)));
    // Enabling the shown sheet leaves the remembered state as it was.
    EXPECT_EQ(sheet->m_nPageState, CSettingSheetDlg::PAGE_STATE_ALL_DISABLED);
    // The two device events switch only the enhance tab, here off and on again.
    sheet->OnPageEvent(0, PAGE_EVENT_OTHER_DEVICE);
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
    sheet->OnPageEvent(0, PAGE_EVENT_SAME_DEVICE);
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
    sheet->DestroyWindow();

    // Hidden: remembered and applied at the next showing.
    sheet->EnableEnhancePage(FALSE);
    // The new state replaces the earlier "all disabled" and is not combined with it, which is why
    // OK is enabled at the next showing.
    EXPECT_EQ(sheet->m_nPageState, CSettingSheetDlg::PAGE_STATE_ENHANCE_DISABLED);
    Show(sheet);
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_OK)));
    sheet->DestroyWindow();
    // Called while hidden this time, so unlike the call on the shown sheet it does update the
    // remembered state.
    sheet->EnableAllPages();
    EXPECT_EQ(sheet->m_nPageState, CSettingSheetDlg::PAGE_STATE_ALL_ENABLED);
    Show(sheet);
    EXPECT_TRUE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
}

// The fake engine's camera list is left empty, and no page state is set: the missing camera alone
// keeps the enhance tab disabled.
TEST_F(CaptureHandlerTest, NoCameraLeavesTheEnhancePageOff)
{
    m_registration.reset(new CFakeEngineRegistration(&m_engine));
    m_wrapper.reset(CFxRecWrapper::CreateWithEngine(NULL));
    CSettingSheetDlg* sheet = MakeSheet();
    sheet->SetStandaloneMode(m_wrapper.get(), FALSE, FALSE);
    EXPECT_FALSE(sheet->HasCaptureDevice());
    Show(sheet);
    EXPECT_FALSE(::IsWindowEnabled(Item(sheet, IDC_SETTING_TAB_ENHANCE)));
}

} // namespace
