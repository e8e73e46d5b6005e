// The WM_FXR_ messages the engine sends to its notify window: device interfaces, the dump
// filter's first data, and a recording's free-space, data and split notices in their order.
#include <gtest/gtest.h>

#include <stdio.h>

#include "Reelcore/tests/engine/EngineTestSupport.h"
#include "TestSupport/Lib/TestCameraControl.h"

#include <dbt.h>

using namespace EngineTest;

namespace
{

// {A5DCBF10-6530-11D2-901F-00C04FB951ED} (USB devices): not a capture interface.
const GUID kUsbInterface = {0xa5dcbf10, 0x6530, 0x11d2, {0x90, 0x1f, 0x00, 0xc0, 0x4f, 0xb9, 0x51, 0xed}};

// An engine on a camera of the test's own, previewing through the dump filter.
struct CPreviewingEngine
{
    TestSupport::CTestCameraDevice camera{TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false)};
    CEngine e;
    CNotifyRecorder recorder;
    std::string failure;

    bool Start(const std::wstring& output)
    {
        if (FAILED(camera.Result()))
            return Fail("camera", camera.Result());
        HRESULT hr = e.Create();
        if (FAILED(hr))
            return Fail("create", hr);
        recorder.SetEngine(e.core);
        e.core->SetNotifyWindow(recorder.Window());
        if (FAILED(hr = e.core->Init()))
            return Fail("Init", hr);
        e.property->SetIMMode(FALSE);
        int own = FindCamera(e.property, camera.FriendlyName());
        if (own < 0)
            return Fail("camera not listed", E_FAIL);
        if (FAILED(hr = e.property->SelectVideoDevice(own)))
            return Fail("SelectVideoDevice", hr);
        e.core->SelectAudioDevice(-1);
        RecordProfile profile = TestProfile(output);
        if (FAILED(hr = e.core->SetProfile(&profile)))
            return Fail("SetProfile", hr);
        if (FAILED(hr = e.core->StartSeamlessPreview(0)))
            return Fail("StartSeamlessPreview", hr);
        return true;
    }
    bool Fail(const char* what, HRESULT hr)
    {
        char s[128];
        sprintf(s, "%s failed with 0x%08lx", what, static_cast<unsigned long>(hr));
        failure = s;
        return false;
    }
    ~CPreviewingEngine()
    {
        if (e.core != NULL) {
            e.core->Uninit();
            EXPECT_TRUE(e.Release());
        }
    }
};

unsigned long Distance32(DWORD a, DWORD b)
{
    DWORD d = a - b;
    return d < 0x80000000u ? d : 0u - d;
}

} // namespace

TEST(EngineNotify, CaptureInterfaceChangesReachTheNotifyWindowLowerCased)
{
    TestSupport::CTestCameraDevice camera(TestSupport::CTestCameraDevice::Spec({TestPattern::PixelFormat::RGB24}, false));
    ASSERT_HRESULT_SUCCEEDED(camera.Result());
    CEngine e;
    CNotifyRecorder recorder;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    e.core->SetNotifyWindow(recorder.Window());
    ASSERT_EQ(S_OK, e.core->Init());
    HWND window = FindEngineWindow();
    ASSERT_NE((HWND)NULL, window);

    // What the system broadcasts when the camera is plugged in and pulled out.
    const std::wstring path = L"\\\\?\\ROOT#IMAGE#0000#{65E8773D-8F56-11D0-A3B9-00A0C9223196}\\" + camera.Name();
    std::wstring lower = path;
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    std::vector<BYTE> arrival = DeviceBroadcast(kKsCategoryCapture, path);
    EXPECT_EQ(0, SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(arrival.data())));
    std::vector<BYTE> removal = DeviceBroadcast(kKsCategoryCapture, path);
    EXPECT_EQ(0, SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                              reinterpret_cast<LPARAM>(removal.data())));

    // Not a capture interface, not an interface, another event, a truncated broadcast.
    std::vector<BYTE> usb = DeviceBroadcast(kUsbInterface, L"\\\\?\\USB#VID_046D&PID_0825#1");
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(usb.data()));
    DEV_BROADCAST_HDR volume = {sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_VOLUME, 0};
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
    std::vector<BYTE> cut = DeviceBroadcast(kKsCategoryCapture, path);
    reinterpret_cast<DEV_BROADCAST_HDR*>(cut.data())->dbch_size = 8;
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(cut.data()));

    ASSERT_EQ(2u, recorder.messages.size());
    EXPECT_EQ(static_cast<UINT>(WM_FXR_DEVICE_CHANGE), recorder.messages[0].msg);
    EXPECT_EQ(0x8000, recorder.messages[0].lParam);
    EXPECT_EQ(lower, recorder.messages[0].text);
    EXPECT_EQ(static_cast<UINT>(WM_FXR_DEVICE_CHANGE), recorder.messages[1].msg);
    EXPECT_EQ(0x8004, recorder.messages[1].lParam);
    EXPECT_EQ(lower, recorder.messages[1].text);
    // The engine copies the path: the system's broadcast is left as it was.
    EXPECT_EQ(0, wcscmp(reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(arrival.data())->dbcc_name, path.c_str()));

    // Without a notify window nothing is sent, and nothing fails.
    e.core->SetNotifyWindow(NULL);
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(arrival.data()));
    EXPECT_EQ(2u, recorder.messages.size());
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}

TEST(EngineNotify, DumpFilterFirstDataBecomesDataReady)
{
    CEngine e;
    CNotifyRecorder recorder;
    ASSERT_HRESULT_SUCCEEDED(e.Create());
    e.core->SetNotifyWindow(recorder.Window());
    ASSERT_EQ(S_OK, e.core->Init());
    HWND window = FindEngineWindow();
    ASSERT_NE((HWND)NULL, window);
    PostMessageW(window, 0x709, 0, 0);
    PostMessageW(window, 0x709, 0, 0);
    Pump(200);
    ASSERT_EQ(2u, recorder.messages.size());  // answered each time it comes
    for (const FxrMessage& m : recorder.messages) {
        EXPECT_EQ(static_cast<UINT>(WM_FXR_DATA_READY), m.msg);
        EXPECT_EQ(0u, m.wParam);
        EXPECT_EQ(0, m.lParam);
    }
    // Graph notices of graphs with no events and timers of nothing running are harmless.
    PostMessageW(window, WM_APP + 1, 0, 0);
    PostMessageW(window, WM_APP + 1, 1, 0);
    PostMessageW(window, WM_TIMER, 1, 0);
    PostMessageW(window, WM_TIMER, 2, 0);
    Pump(200);
    EXPECT_EQ(2u, recorder.messages.size());
    EXPECT_EQ(S_OK, e.core->Uninit());
    EXPECT_TRUE(e.Release());
}

// A seamless recording with a split size and a free-space boundary above the free space: the
// disk-low notice once, the data notice, each split with its new file and the dump filter's new
// first-data notice after it, all while recording.
TEST(EngineNotify, RecordingNoticesComeInOrderWithTheirParameters)
{
    CTempFolder folder(L"reelcore-notices");
    const std::wstring output = folder.File(L"notice.avi");
    CPreviewingEngine p;
    ASSERT_TRUE(p.Start(output)) << p.failure;

    DWORD freeAtNotice = 0;
    p.recorder.onMessage = [&](const FxrMessage& m) {
        if (m.msg == WM_FXR_DISK_LOW)
            freeAtNotice = static_cast<DWORD>(FreeBytes(folder.Path()));
    };
    ASSERT_EQ(S_OK, p.e.core->SetSplitSize(10000000));
    ASSERT_EQ(S_OK, p.e.core->SetFreeSpaceBoundary(0x7FFFFFFFFFFFFFFFLL));
    ASSERT_HRESULT_SUCCEEDED(p.e.core->StartSeamlessRecord(3));
    PumpUntil(20000, [&] { return p.recorder.Count(WM_FXR_FILE_SPLIT) >= 2; });
    Pump(700);  // the second split's first-data notice
    EXPECT_HRESULT_SUCCEEDED(p.e.core->StopSeamlessRecord());
    int state = -1, sub = -1;
    p.e.core->GetCurrentState(&state);
    p.e.core->GetCurrentSubState(&sub);
    EXPECT_EQ(1, state);
    EXPECT_EQ(2, sub);
    const size_t total = p.recorder.messages.size();
    Pump(1100);  // the timer is gone with the recording
    EXPECT_EQ(total, p.recorder.messages.size());
    EXPECT_EQ(S_OK, p.e.core->StopSeamlessPreview());

    const std::vector<FxrMessage>& msgs = p.recorder.messages;
    for (const FxrMessage& m : msgs)
        printf("0x%X wParam=%lu lParam=%ld %s\n", m.msg, static_cast<unsigned long>(m.wParam),
               static_cast<long>(m.lParam), Narrow(m.text).c_str());
    ASSERT_EQ(1u, p.recorder.Count(WM_FXR_DISK_LOW));
    const FxrMessage* low = p.recorder.First(WM_FXR_DISK_LOW);
    EXPECT_LT(Distance32(static_cast<DWORD>(low->wParam), freeAtNotice), 64ul << 20);
    EXPECT_EQ(0, low->lParam);

    ASSERT_EQ(2u, p.recorder.Count(WM_FXR_FILE_SPLIT));
    int split = 0;
    bool dataBeforeSplit = false, dataAfterSplit = false;
    for (const FxrMessage& m : msgs) {
        EXPECT_EQ(2, m.state) << "sent while recording";
        EXPECT_EQ(0, m.lParam);
        if (m.msg == WM_FXR_DATA_READY) {
            if (split == 0)
                dataBeforeSplit = true;
            else
                dataAfterSplit = dataAfterSplit || m.wParam == 0;
        }
        if (m.msg == WM_FXR_FILE_SPLIT) {
            EXPECT_EQ(folder.File(L"notice" + std::to_wstring(split) + L".avi"), m.text);
            if (split == 1) {
                EXPECT_TRUE(dataAfterSplit) << "the first split's file brought its own first-data notice";
            }
            dataAfterSplit = false;
            split++;
        }
    }
    EXPECT_TRUE(dataBeforeSplit);
    EXPECT_TRUE(dataAfterSplit);
    // Each file stopped within the margin of the split size.
    EXPECT_GT(FileSize(output), 10000000 - 0x100000 - 2000000);
    EXPECT_LT(FileSize(output), 10000000);
    EXPECT_GT(FileSize(folder.File(L"notice0.avi")), 8000000);
    EXPECT_GT(FileSize(folder.File(L"notice1.avi")), 0);
}

// A recording on a volume that runs low: one notice with the free bytes, on which the main
// program stops the recording; the file is closed and the preview goes on.
TEST(EngineNotify, LowDiskSpaceOnASmallVolume)
{
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    const std::wstring volume = std::wstring(dir) + L"\\reelcore-small";
    if (GetFileAttributesW(volume.c_str()) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW((volume + L"\\NOT_A_SMALL_VOLUME").c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no small volume at " << Narrow(volume);
    const std::wstring output = volume + L"\\low-" + std::to_wstring(GetCurrentProcessId()) + L".avi";
    DeleteFileW(output.c_str());
    const ULONGLONG freeAtStart = FreeBytes(volume);
    ASSERT_GT(freeAtStart, 9ull << 20);

    CPreviewingEngine p;
    ASSERT_TRUE(p.Start(output)) << p.failure;
    HRESULT hrStop = E_PENDING;
    p.recorder.onMessage = [&](const FxrMessage& m) {
        if (m.msg == WM_FXR_DISK_LOW)
            hrStop = p.e.core->StopSeamlessRecord();  // as the main program does
    };
    const LONGLONG boundary = static_cast<LONGLONG>(freeAtStart) - (3 << 20);
    ASSERT_EQ(S_OK, p.e.core->SetFreeSpaceBoundary(boundary));
    ASSERT_HRESULT_SUCCEEDED(p.e.core->StartSeamlessRecord(3));
    EXPECT_TRUE(PumpUntil(15000, [&] { return p.recorder.Count(WM_FXR_DISK_LOW) > 0; }));
    Pump(1100);
    ASSERT_EQ(1u, p.recorder.Count(WM_FXR_DISK_LOW));
    const FxrMessage* low = p.recorder.First(WM_FXR_DISK_LOW);
    EXPECT_LT(static_cast<LONGLONG>(low->wParam), boundary);
    EXPECT_GT(low->wParam, 0u);
    EXPECT_EQ(2, low->state);
    EXPECT_HRESULT_SUCCEEDED(hrStop);
    int state = -1;
    p.e.core->GetCurrentState(&state);
    EXPECT_EQ(1, state);
    const LONGLONG size = FileSize(output);
    EXPECT_GT(size, 6656);
    EXPECT_LT(size, static_cast<LONGLONG>(freeAtStart));
    // The closed file: a RIFF AVI whose header gives its length.
    HANDLE h = CreateFileW(output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD header[3] = {0, 0, 0}, got = 0;
    ReadFile(h, header, sizeof(header), &got, NULL);
    CloseHandle(h);
    EXPECT_EQ(0x46464952u, header[0]);  // "RIFF"
    EXPECT_EQ(0x20495641u, header[2]);  // "AVI "
    EXPECT_LE(static_cast<LONGLONG>(header[1]) + 8, size);
    EXPECT_EQ(S_OK, p.e.core->StopSeamlessPreview());
    DeleteFileW(output.c_str());
}

// The camera stops with a device error in the middle of a recording, then the system reports
// it removed: the engine goes on answering, sends the removal, and stops cleanly.
TEST(EngineNotify, CameraLostMidRecording)
{
    CTempFolder folder(L"reelcore-lost");
    CPreviewingEngine p;
    ASSERT_TRUE(p.Start(folder.File(L"lost.avi"))) << p.failure;
    ASSERT_HRESULT_SUCCEEDED(p.e.core->StartSeamlessRecord(3));
    PumpUntil(5000, [&] { return p.recorder.Count(WM_FXR_DATA_READY) > 0; });
    ASSERT_HRESULT_SUCCEEDED(p.camera.RaiseDeviceError(TestCamera::kDeviceErrorLost));
    Pump(1500);
    std::vector<BYTE> removal = DeviceBroadcast(kKsCategoryCapture, p.camera.DevicePath());
    SendMessageW(FindEngineWindow(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(removal.data()));
    const FxrMessage* change = p.recorder.First(WM_FXR_DEVICE_CHANGE);
    ASSERT_NE(nullptr, change);
    EXPECT_EQ(0x8004, change->lParam);
    std::wstring lower = p.camera.DevicePath();
    CharLowerBuffW(&lower[0], static_cast<DWORD>(lower.size()));
    EXPECT_EQ(lower, change->text);

    int state = -1;
    EXPECT_EQ(S_OK, p.e.core->GetCurrentState(&state));
    EXPECT_EQ(2, state);
    EXPECT_HRESULT_SUCCEEDED(p.e.core->StopSeamlessRecord());
    EXPECT_EQ(S_OK, p.e.core->StopSeamlessPreview());
    EXPECT_GT(FileSize(folder.File(L"lost.avi")), 6656);
    p.camera.ClearSwitches();
}

TEST(EngineLife, ReleaseWithoutUninitWhileRecording)
{
    CTempFolder folder(L"reelcore-release");
    {
        CPreviewingEngine p;
        ASSERT_TRUE(p.Start(folder.File(L"released.avi"))) << p.failure;
        ASSERT_HRESULT_SUCCEEDED(p.e.core->StartSeamlessRecord(3));
        Pump(800);
        EXPECT_TRUE(p.e.Release());  // the main program going away without Uninit
        EXPECT_EQ(NULL, FindEngineWindow());
    }
    Pump(700);
    EXPECT_GT(FileSize(folder.File(L"released.avi")), 6656);
}

// A profile path so long that no numbered name fits beside it: the recording goes on in its
// file past the split size instead of stopping, and no split is announced.
TEST(EngineNotify, NoSplitWhenTheNumberedNameDoesNotFit)
{
    CTempFolder folder(L"reelcore-long");
    std::wstring output = folder.Path() + L"\\";
    output += std::wstring(259 - output.size() - 4, L'n') + L".avi";  // 259 characters
    ASSERT_EQ(259u, output.size());
    CPreviewingEngine p;
    ASSERT_TRUE(p.Start(output)) << p.failure;
    ASSERT_EQ(S_OK, p.e.core->SetSplitSize(10000000));
    ASSERT_HRESULT_SUCCEEDED(p.e.core->StartSeamlessRecord(3));
    PumpUntil(20000, [&] { return FileSize(output) > 12000000; });
    Pump(600);
    int state = -1;
    p.e.core->GetCurrentState(&state);
    EXPECT_EQ(2, state);
    EXPECT_EQ(0u, p.recorder.Count(WM_FXR_FILE_SPLIT));
    EXPECT_GT(FileSize(output), 12000000);
    EXPECT_HRESULT_SUCCEEDED(p.e.core->StopSeamlessRecord());
    EXPECT_EQ(S_OK, p.e.core->StopSeamlessPreview());
}
