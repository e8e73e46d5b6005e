// The engine wrapper against a recording stand-in of the engine (call order,
// renderer choice, device fall-back, record-file rules, a missing engine) and
// against the real engine on test cameras (fall-back, loss, snapshots).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Program/Common/OSVersion.h"
#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/tests/FakeEngine.h"
#include "Program/Core/tests/NoticeWindow.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/TestCameraControl.h"

namespace
{
FakeCamera Camera(const wchar_t* name, bool fails = false)
{
    FakeCamera c;
    c.name = name;
    c.path = std::wstring(L"\\\\?\\usb#vid_0001&pid_") + name + L"#1";
    c.failsPreview = fails;
    return c;
}

// Compares the first occurrence of each call and is false when either is missing, so an
// expectation built on it also fails if the engine was never called that way. A later repeat of a
// call does not count.
bool Before(const std::vector<std::string>& calls, const char* a, const char* b)
{
    auto ia = std::find(calls.begin(), calls.end(), a), ib = std::find(calls.begin(), calls.end(), b);
    return ia != calls.end() && ib != calls.end() && ia < ib;
}

// The engine's renderer values the prefix may hold, put back afterwards.
class EngineValues
{
protected:
    // EngineValues is a base of the fixture, so these guards are constructed before the fixture's
    // members and destroyed after them. The values are put back only when the wrapper and the
    // engine are gone.
    CProductValueGuard m_renderer{L"PreferedVideoRenderer"};
    CProductValueGuard m_device{L"CaptureDevice"};
    CProductValueGuard m_stillPin{L"IsSupportStillPin"};
    CProductValueGuard m_stillSize{L"DeviceStillResolution"};
    CProductValueGuard m_avatar{L"CustomizeAvatarSize"};
};

class FxRecWrapperFake : public ::testing::Test, protected EngineValues
{
protected:
    void TearDown() override
    {
        // The wrapper has to go before the count is read, since it holds references of its own.
        // The registration is a local of the test body and has already ended here, so a count
        // above 1 means a reference was leaked.
        m_wrapper.reset();
        // Only the test's own reference is left.
        EXPECT_EQ(m_engine.refs, 1);
    }
    // The test must have a CFakeEngineRegistration alive before it calls this, because the wrapper
    // creates its engine during the call. The returned pointer stays owned by m_wrapper and must
    // not be deleted.
    CFxRecWrapper* Make()
    {
        m_wrapper.reset(CFxRecWrapper::CreateWithEngine(m_owner.Hwnd()));
        return m_wrapper.get();
    }
    CFakeEngine m_engine;
    CNoticeWindow m_owner;
    // Declared last, so that it is destroyed before the window and the engine it refers to, even
    // if TearDown has not reset it.
    std::unique_ptr<CFxRecWrapper> m_wrapper;
};
} // namespace

// Checks the start-up sequence as a chain of neighbouring pairs. Each pair shares a call with the
// next, so together they fix one order from SetSupportMJPEG to SetNotifyWindow.
TEST_F(FxRecWrapperFake, InitComesFirstAndTheFilterLeavesIMModeBeforeTheWindowsAreSet)
{
    m_engine.cameras = {Camera(L"a")};
    CFakeEngineRegistration reg(&m_engine);
    ASSERT_HRESULT_SUCCEEDED(reg.Result());
    CFxRecWrapper* w = Make();
    ASSERT_TRUE(w->HasEngine());
    const std::vector<std::string>& c = m_engine.calls;
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), "Init");
    EXPECT_TRUE(Before(c, "SetSupportMJPEG", "SetPreferredFrameRate"));
    EXPECT_TRUE(Before(c, "SetPreferredFrameRate", "SetPreferredVideoRenderer"));
    EXPECT_TRUE(Before(c, "SetPreferredVideoRenderer", "SetFreeSpaceBoundary"));
    EXPECT_TRUE(Before(c, "SetFreeSpaceBoundary", "SetIMMode(0)"));
    EXPECT_TRUE(Before(c, "SetIMMode(0)", "EnumVideoDevice"));
    EXPECT_TRUE(Before(c, "EnumVideoDevice", "EnumAudioDevice"));
    EXPECT_TRUE(Before(c, "EnumAudioDevice", "SetVideoWindow"));
    EXPECT_TRUE(Before(c, "SetVideoWindow", "SetSilentWavPath"));
    EXPECT_TRUE(Before(c, "SetSilentWavPath", "SetNotifyWindow"));
    // Before looks at first occurrences only, so this count is what rules out a switch into IM
    // mode at any later point of the start-up.
    EXPECT_EQ(std::count(c.begin(), c.end(), "SetIMMode(1)"), 0);
    // With one camera listed, creation alone selects it. The wrapper's index and the engine's own
    // must agree.
    EXPECT_EQ(w->GetCurrentDeviceIndex(), 0);
    EXPECT_EQ(m_engine.current, 0);
}

struct RendererCase
{
    int stored; // -1: absent
    int expected; // -1: the system's own choice
};

class FxRecWrapperRenderer : public FxRecWrapperFake, public ::testing::WithParamInterface<RendererCase>
{
};

TEST_P(FxRecWrapperRenderer, StoredValuesInRangeArePassedAndOthersLeaveTheSystemsChoice)
{
    const RendererCase& rc = GetParam();
    // Absence is a case of its own and cannot be written as a number: -1 cast to DWORD would store
    // 0xFFFFFFFF, which is merely another value out of range. The value is therefore deleted, and
    // the fixture's guard restores it.
    if (rc.stored >= 0)
        SetPrefDword((DWORD)rc.stored, L"PreferedVideoRenderer");
    else
    {
        HKEY key = NULL;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
        {
            ::RegDeleteValueW(key, L"PreferedVideoRenderer");
            ::RegCloseKey(key);
        }
    }
    m_engine.cameras = {Camera(L"a")};
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    // An expected value of -1 is resolved here: 3 when the version code is 8, otherwise 2.
    const int system = GetOSVersionCode() == 8 ? 3 : 2;
    EXPECT_EQ(m_engine.renderer, rc.expected < 0 ? system : rc.expected);
    // A stored value out of range does not stop the engine.
    EXPECT_TRUE(w->HasEngine());
    EXPECT_TRUE(std::find(m_engine.calls.begin(), m_engine.calls.end(), "SetNotifyWindow") != m_engine.calls.end());
}

// 0, 2 and 3 must arrive unchanged, while 4 and 1000 must give the same result as an absent value.
// 0 differs from both system choices, so that case shows a stored value being passed on whatever
// the system.
INSTANTIATE_TEST_SUITE_P(Values, FxRecWrapperRenderer,
                         ::testing::Values(RendererCase{-1, -1}, RendererCase{0, 0}, RendererCase{2, 2},
                                           RendererCase{3, 3}, RendererCase{4, -1}, RendererCase{1000, -1}));

TEST_F(FxRecWrapperFake, AFailedInitLeavesAWrapperWhoseOperationsFailCleanly)
{
    m_engine.cameras = {Camera(L"a")};
    // The engine object is created but its Init fails. The wrapper must still be returned, keeping
    // this result for GetEngineResult.
    m_engine.initResult = E_OUTOFMEMORY;
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    EXPECT_FALSE(w->HasEngine());
    EXPECT_EQ(w->GetEngineResult(), E_OUTOFMEMORY);
    // Nothing after Init, no window handed over.
    EXPECT_EQ(m_engine.calls, std::vector<std::string>({"Init"}));
}

struct MissingEngineCase
{
    const char* name;
    HRESULT create;
};

class FxRecWrapperMissing : public ::testing::TestWithParam<MissingEngineCase>
{
};

// The engine class is not registered (or its object cannot be made): every
// operation the frame, the modes and the settings call answers, none crashes.
TEST_P(FxRecWrapperMissing, EveryOperationFailsWithoutTouchingAMissingFacade)
{
    CFakeEngine engine;
    // The registration answers creation with the case's error, so the wrapper never receives this
    // engine. The count of 1 at the end shows that nothing took a reference on the way.
    CFakeEngineRegistration reg(&engine, GetParam().create);
    CNoticeWindow owner;
    std::unique_ptr<CFxRecWrapper> w(CFxRecWrapper::CreateWithEngine(owner.Hwnd()));
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->HasEngine());
    EXPECT_EQ(w->GetEngineResult(), GetParam().create);
    EXPECT_EQ(w->GetCameraProperty(), nullptr);
    // Starts at a value other than 0 to show that the failing call still writes its output:
    // callers that ignore the result read state 0, not what was there before.
    int state = 7;
    EXPECT_EQ(w->GetCurrentState(&state), E_FAIL);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(w->StartPreview(0, FALSE), E_FAIL);
    EXPECT_EQ(w->StopPreview(), E_FAIL);
    EXPECT_EQ(w->SelectDevice(0), E_FAIL);
    EXPECT_EQ(w->SelectSavedDevice(), E_FAIL);
    EXPECT_EQ(w->Reinitialize(TRUE), E_FAIL);
    RecordProfile profile = {};
    EXPECT_EQ(w->SetRecordFile(&profile), E_FAIL);
    EXPECT_EQ(w->StartRecord(1), E_FAIL);
    EXPECT_EQ(w->SaveSnapshot(L"C:\\x.jpg", 1), E_FAIL);
    EXPECT_EQ(w->TakeStill(L"C:\\x.jpg"), E_FAIL);
    EXPECT_EQ(w->ClearFreeHand(), E_FAIL);
    EXPECT_EQ(w->EnableFreeHandDraw(TRUE), E_FAIL);
    EXPECT_EQ(w->StopAvatar(), E_FAIL);
    const float rect[4] = {0, 0, 1, 1};
    EXPECT_EQ(w->SetMotionDetection(rect, 50, 1000), E_FAIL);
    EXPECT_EQ(w->EnableMotionDetection(TRUE), E_FAIL);
    EXPECT_EQ(w->SetVideoPosition(0, 0, 320, 240), E_FAIL);
    // The two device notifications return 0 for "not handled" here, not an HRESULT, so they are
    // compared with 0 and not with E_FAIL.
    EXPECT_EQ(w->OnDeviceChange(0, L"\\\\?\\usb#x"), 0);
    EXPECT_EQ(w->OnDeviceLost(0, 0), 0);
    EXPECT_EQ(w->SetStandAloneApp(L"VIDEOEFFECT", NULL), E_FAIL);
    EXPECT_TRUE(owner.notices.empty());
    w.reset();
    EXPECT_EQ(engine.refs, 1);
}

INSTANTIATE_TEST_SUITE_P(Engine, FxRecWrapperMissing,
                         ::testing::Values(MissingEngineCase{"NotRegistered", REGDB_E_CLASSNOTREG},
                                           MissingEngineCase{"CreateFails", E_OUTOFMEMORY}),
                         [](const ::testing::TestParamInfo<MissingEngineCase>& i) { return i.param.name; });

struct FallbackCase
{
    const char* name;
    // The length is also the number of cameras listed, and the index is the device index that
    // selected and runningOn refer to.
    std::vector<bool> fails; // per device
    int selected;
    UINT notice;
    int runningOn; // -1: none
};

class FxRecWrapperFallback : public FxRecWrapperFake, public ::testing::WithParamInterface<FallbackCase>
{
};

// For FirstFailsSecondRuns, device 0 is selected and fails, device 1 runs, and the frame gets one
// AUTO_SELECTED notice with the text "cam0". The notice names the device that was selected, not
// the one now running.
TEST_P(FxRecWrapperFallback, AFailingDeviceFallsBackToTheNextAndTheFrameLearnsWhichFailed)
{
    const FallbackCase& fc = GetParam();
    // One name per possible camera: a case with more than three entries in fails needs more names
    // here.
    const wchar_t* names[] = {L"cam0", L"cam1", L"cam2"};
    for (size_t i = 0; i < fc.fails.size(); ++i)
        m_engine.cameras.push_back(Camera(names[i], fc.fails[i]));
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    ASSERT_EQ(w->SelectDevice(fc.selected), S_OK);
    HRESULT hr = w->StartPreview(0, FALSE);
    EXPECT_EQ(SUCCEEDED(hr), fc.runningOn >= 0);
    // One notice for the whole attempt, however many devices failed on the way. In AllFail three
    // previews fail, yet only one OCCUPIED notice arrives, naming cam2.
    ASSERT_EQ(m_owner.notices.size(), 1u);
    EXPECT_EQ(m_owner.notices[0].msg, fc.notice);
    EXPECT_EQ(m_owner.notices[0].text, names[fc.selected]);
    EXPECT_EQ(w->GetCurrentDeviceIndex(), fc.runningOn);
    if (fc.runningOn >= 0)
    {
        // Only the failed device is remembered as tried; the one that now runs is not in the list.
        EXPECT_EQ(w->GetTriedDevices(), std::vector<int>({fc.selected}));
        return;
    }
    // All failed: the next attempt tries every device again.
    EXPECT_TRUE(w->GetTriedDevices().empty());
    // Both records are emptied so that the checks below see the second attempt alone.
    m_engine.previewAttempts.clear();
    m_owner.notices.clear();
    ASSERT_EQ(w->SelectDevice(fc.selected), S_OK);
    w->StartPreview(0, FALSE);
    std::vector<int> attempts = m_engine.previewAttempts;
    // Sorting leaves the order of the attempts open but still demands that each device is tried
    // exactly once: a skipped or repeated index makes the vectors differ.
    std::sort(attempts.begin(), attempts.end());
    std::vector<int> all;
    for (size_t i = 0; i < fc.fails.size(); ++i)
        all.push_back((int)i);
    EXPECT_EQ(attempts, all);
    ASSERT_EQ(m_owner.notices.size(), 1u);
    EXPECT_EQ(m_owner.notices[0].msg, (UINT)WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED);
}

// SecondFailsFirstRuns selects the last device, so the search has to come round to index 0 and not
// stop at the end of the list. FirstFailsSecondRuns has a failing third device, which must not
// matter once the second runs.
INSTANTIATE_TEST_SUITE_P(
    Devices, FxRecWrapperFallback,
    ::testing::Values(
        FallbackCase{"SecondFailsFirstRuns", {false, true}, 1, WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED, 0},
        FallbackCase{"FirstFailsSecondRuns", {true, false, true}, 0, WM_FXR_WRAPPER_CAPTURE_DEVICE_AUTO_SELECTED, 1},
        FallbackCase{"AllFail", {true, true, true}, 2, WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED, -1},
        FallbackCase{"TheOnlyOneFails", {true}, 0, WM_FXR_WRAPPER_CAPTURE_DEVICE_OCCUPIED, -1}),
    [](const ::testing::TestParamInfo<FallbackCase>& i) { return i.param.name; });

// With no camera there is no device to name, so the failure is told by the return value alone.
TEST_F(FxRecWrapperFake, WithoutAnyDeviceThePreviewFailsWithoutAMessage)
{
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    EXPECT_EQ(w->GetCurrentDeviceIndex(), -1);
    EXPECT_TRUE(FAILED(w->StartPreview(0, FALSE)));
    EXPECT_TRUE(m_owner.notices.empty());
}

namespace
{
struct DriveCase
{
    const char* name;
    BOOL ntfs;
    ULONGLONG fixedFree; // 0 for a drive that is not fixed
    // The split size the engine must have been given, 0 meaning no splitting. It is checked for
    // the failing cases too.
    LONGLONG split;
    HRESULT result;
};
// The two query functions take only a path, so the current case reaches them through this pointer.
// It is set only while a CDriveQueriesGuard lives, and the functions must not be called outside
// that time.
const DriveCase* g_pDrive = nullptr;
BOOL DriveIsNtfs(LPCWSTR) { return g_pDrive->ntfs; }
ULONGLONG DriveFixedFree(LPCWSTR) { return g_pDrive->fixedFree; }

class CDriveQueriesGuard
{
public:
    // The previous queries are saved in the initialiser list, before the body replaces them. The
    // case is kept by address and must outlive the guard.
    explicit CDriveQueriesGuard(const DriveCase& c) : m_saved(CFxRecWrapper::GetDriveQueries())
    {
        g_pDrive = &c;
        CFxRecWrapper::SetDriveQueries({DriveIsNtfs, DriveFixedFree});
    }
    ~CDriveQueriesGuard()
    {
        CFxRecWrapper::SetDriveQueries(m_saved);
        g_pDrive = nullptr;
    }

private:
    RecordDriveQueries m_saved;
};
} // namespace

class FxRecWrapperRecordFile : public FxRecWrapperFake, public ::testing::WithParamInterface<DriveCase>
{
};

// The split size depends on the file system and the result on the free space, independently:
// UsbStick expects a split of 4 GB although the call fails with STG_E_MEDIUMFULL. The profile
// reaches the engine only on success.
TEST_P(FxRecWrapperRecordFile, SplitSizeAndFreeSpaceFollowTheDrive)
{
    const DriveCase& dc = GetParam();
    CDriveQueriesGuard drives(dc);
    m_engine.cameras = {Camera(L"a")};
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    RecordProfile profile = {};
    lstrcpyW(profile.wszOutputFileName, L"D:\\Capture.wmv");
    EXPECT_EQ(w->SetRecordFile(&profile), dc.result);
    EXPECT_EQ(m_engine.splitSize, dc.split);
    EXPECT_EQ(m_engine.profilesSet, dc.result == S_OK ? 1 : 0);
}

// The limit is 0x6400000 bytes, 100 x 1024 x 1024, and is inclusive: exactly that much passes and
// one byte less fails. A drive that is not fixed reports 0 free and so always falls below it.
INSTANTIATE_TEST_SUITE_P(
    Drives, FxRecWrapperRecordFile,
    ::testing::Values(DriveCase{"NtfsFixed200MB", TRUE, 200ull << 20, 0, S_OK},
                      DriveCase{"Fat32Fixed200MB", FALSE, 200ull << 20, 0x100000000LL, S_OK},
                      DriveCase{"NtfsFixedJustEnough", TRUE, 0x6400000ull, 0, S_OK},
                      DriveCase{"NtfsFixedBelow100MB", TRUE, 0x6400000ull - 1, 0, STG_E_MEDIUMFULL},
                      DriveCase{"UsbStick", FALSE, 0, 0x100000000LL, STG_E_MEDIUMFULL},
                      DriveCase{"NetworkNtfs", TRUE, 0, 0, STG_E_MEDIUMFULL}),
    [](const ::testing::TestParamInfo<DriveCase>& i) { return i.param.name; });

TEST_F(FxRecWrapperFake, ThePictureIsLetterBoxedIntoTheWindow)
{
    m_engine.cameras = {Camera(L"a")};
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    ASSERT_HRESULT_SUCCEEDED(w->SetVideoPosition(0, 0, 400, 200));
    // 4:3 in 400 x 200: 267 wide, centred, full height.
    EXPECT_EQ(m_engine.destination[1], 0);
    EXPECT_EQ(m_engine.destination[3], 200);
    // Elements 2 and 3 are width and height, not right and bottom. The width is 200 x 4 / 3 =
    // 266.7 and the left edge (400 - 267) / 2 = 66.5; the tolerance of 1 allows either rounding.
    EXPECT_NEAR(m_engine.destination[2], 267, 1);
    EXPECT_NEAR(m_engine.destination[0], 67, 1);
    // 640 x 480 is already 4:3, so no bars are needed and the size must match exactly.
    ASSERT_HRESULT_SUCCEEDED(w->SetVideoPosition(0, 0, 640, 480));
    EXPECT_EQ(m_engine.destination[2], 640);
    EXPECT_EQ(m_engine.destination[3], 480);
}

TEST_F(FxRecWrapperFake, TheCurrentDeviceGoneWhileRecordingGivesLostBusyBeforeLost)
{
    m_engine.cameras = {Camera(L"a"), Camera(L"b")};
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    // The last camera is selected, so removing it leaves the index of the other unchanged.
    ASSERT_EQ(w->SelectDevice(1), S_OK);
    ASSERT_EQ(w->StartPreview(0, FALSE), S_OK);
    // Set directly, without StartRecord: the flag is what makes the loss count as one during a
    // recording.
    w->m_bRecording = TRUE;
    // Copied before pop_back destroys the entry, because the path is still needed for the
    // notification.
    std::wstring gone = m_engine.cameras[1].path;
    m_engine.cameras.pop_back();
    m_engine.current = -1;
    EXPECT_EQ(w->OnDeviceChange(0, gone.c_str()), 1);
    // Compares the whole list, so both the order and the absence of any further notice are
    // checked.
    EXPECT_EQ(m_owner.Messages(), std::vector<UINT>({WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST_BUSY,
                                                     WM_FXR_WRAPPER_CAPTURE_DEVICE_LOST}));
    EXPECT_EQ(w->GetCurrentDeviceIndex(), -1);
    EXPECT_EQ(m_engine.state, FXR_STATE_IDLE);
}

TEST_F(FxRecWrapperFake, ADeviceArrivingWhileIdleIsReportedWithItsIndexAndNotWhilePreviewing)
{
    m_engine.cameras = {Camera(L"a")};
    CFakeEngineRegistration reg(&m_engine);
    CFxRecWrapper* w = Make();
    // Previewing: the current device is still listed, only the microphones are asked again.
    ASSERT_EQ(w->StartPreview(0, FALSE), S_OK);
    m_engine.cameras.push_back(Camera(L"b"));
    // The return value is 1 although the frame is told nothing, so it does not say whether a
    // notice was posted.
    EXPECT_EQ(w->OnDeviceChange(0, m_engine.cameras[1].path.c_str()), 1);
    EXPECT_TRUE(m_owner.notices.empty());
    EXPECT_EQ(w->GetCurrentDeviceIndex(), 0);
    // Idle: a new device is reported with its index (paths compared without case).
    ASSERT_HRESULT_SUCCEEDED(w->StopPreview());
    // The second camera was added during the preview and stays listed at index 1, so this one gets
    // index 2, the value expected in lp below.
    m_engine.cameras.push_back(Camera(L"c"));
    std::wstring upper = m_engine.cameras[2].path;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    // The first argument is passed through to the notice: 5 here comes back as wp.
    EXPECT_EQ(w->OnDeviceChange(5, upper.c_str()), 1);
    ASSERT_EQ(m_owner.notices.size(), 1u);
    EXPECT_EQ(m_owner.notices[0].msg, (UINT)WM_FXR_WRAPPER_CAPTURE_DEVICE_ARRIVAL);
    EXPECT_EQ(m_owner.notices[0].wp, 5u);
    EXPECT_EQ(m_owner.notices[0].lp, 2);
}
