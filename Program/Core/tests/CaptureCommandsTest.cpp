// The frame's capture commands on the real engine and the test camera: the
// frame is made in the test process over the shipped skin and resource DLL,
// with its own engine wrapper and standalone mode, and driven by the commands
// its buttons send. Pictures are read back and checked for the test pattern;
// recordings are left in facetta-capture-out with the expectations that the
// ffprobe entries of the test list read afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Common/PathAux.h"
#include "Program/Component/CountDown.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Dialogs/MonitoringDlg.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Setting/Pages/SettingPageTimeInfo.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/MessageBoxWatcher.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/FileType.h"
#include "Program/Setting/ProfileCatalog.h"
#include "Program/tests/LanguageSwitchGuard.h"
#include "Reelcore/tests/graph/GraphTestSupport.h"
#include "TestSupport/Lib/MessagePump.h"
#include "TestSupport/Lib/PatternCheck.h"
#include "TestSupport/Lib/TestCameraControl.h"

using ReelcoreGraphTest::Expectations;
using TestPattern::PixelFormat;
using TestSupport::CTestCameraDevice;

namespace
{
// The sheet's answers that a test chooses: size, folder, quality, burst.
struct SheetAnswers
{
    SIZE size = {320, 240};
    CString folder;
    int quality = 0;
    int burst = 1;
    UINT shutter = 1000;
};

// A sheet giving those answers; one for each frame, as its pages keep the frame's wrapper.
class CTestSheet : public CSettingSheetDlg
{
public:
    explicit CTestSheet(const SheetAnswers& answers) : m_answers(answers) {}
    void GetResolution(SIZE* s) const override { *s = m_answers.size; }
    void GetCaptureFolder(CString& out, BOOL) const override { out = m_answers.folder; }
    BOOL IsCaptureDeviceSelected() const override { return TRUE; }
    BOOL HasCaptureDevice() const override { return TRUE; }
    int GetCaptureQuality() const override { return m_answers.quality; }
    int GetBurstCount() const override { return m_answers.burst; }
    UINT GetShutterInterval() const override { return m_answers.shutter; }

private:
    const SheetAnswers& m_answers;
};

// The monitoring dialog as a user who confirmed it.
class CConfirmedMonitoring : public CMonitoringDlg
{
public:
    CConfirmedMonitoring(int type, UINT interval, ULONGLONG delay)
        : CMonitoringDlg(NULL, NULL, NULL), m_ullDelay(delay)
    {
        m_nRecordType = type;
        m_nInterval = interval;
    }
    INT_PTR DoModal() override
    {
        ++shown;
        return kResultStart;
    }
    LONGLONG GetStartDelay() const override { return (LONGLONG)m_ullDelay; }
    int shown = 0;

private:
    ULONGLONG m_ullDelay;
};

void DeletePrefValue(LPCWSTR name)
{
    HKEY key = NULL;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, GetProductKeyPath(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueW(key, name);
    ::RegCloseKey(key);
}

template <class F>
bool PumpUntil(F done, DWORD ms)
{
    return TestSupport::PumpMessagesUntil(ms, done);
}

void Pump(DWORD ms)
{
    PumpUntil([] { return false; }, ms);
}

std::wstring TestBinFolder()
{
    WCHAR path[MAX_PATH];
    ::GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring s(path);
    return s.substr(0, s.find_last_of(L'\\'));
}

// A folder of its own for the pictures and recordings of one test.
class CCaptureFolder
{
public:
    explicit CCaptureFolder(const std::wstring& name)
    {
        WCHAR temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"FacettaCapture-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
        // Wine reuses process ids: a crashed earlier case of this id may have left the folder.
        DeleteFolderTree(m_path.c_str());
        ::CreateDirectoryW(m_path.c_str(), NULL);
    }
    ~CCaptureFolder() { DeleteFolderTree(m_path.c_str()); }
    const std::wstring& Path() const { return m_path; }
    std::vector<std::wstring> Files() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = ::FindFirstFileW((m_path + L"\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(fd.cFileName);
        while (::FindNextFileW(h, &fd));
        ::FindClose(h);
        return names;
    }

private:
    std::wstring m_path;
};

// Where the recordings stay for the ffprobe check after the test.
std::wstring KeepRecording(const std::wstring& path, const std::wstring& name, const Expectations& e)
{
    const std::wstring out = TestBinFolder() + L"\\facetta-capture-out";
    ::CreateDirectoryW(out.c_str(), NULL);
    const std::wstring kept = out + L"\\" + name;
    ::DeleteFileW(kept.c_str());
    ::CopyFileW(path.c_str(), kept.c_str(), FALSE);
    ReelcoreGraphTest::WriteExpectations(kept, e);
    return kept;
}

std::wstring Today()
{
    return std::to_wstring(GetTodayDateNumber());
}

const wchar_t kVideoType[] = L"{73646976-0000-0010-8000-00AA00389B71}";

// A Windows Media profile of one video stream of the size, 30 frames a second.
std::wstring VideoProfile(int width, int height)
{
    return L"<profile version=\"589824\" name=\"Capture " + std::to_wstring(width) +
           L"\" description=\"\"><streamconfig majortype=\"" + kVideoType +
           L"\" streamnumber=\"1\" streamname=\"Video Stream\" inputname=\"Video409\" bitrate=\"694000\">"
           L"<wmmediatype><videoinfoheader dwbitrate=\"694000\" avgtimeperframe=\"333333\"><bitmapinfoheader biwidth=\"" +
           std::to_wstring(width) + L"\" biheight=\"" + std::to_wstring(height) +
           L"\" bibitcount=\"24\" bicompression=\"WMV3\"/></videoinfoheader></wmmediatype></streamconfig></profile>";
}

bool WriteUtf16(const std::wstring& path, const std::wstring& text)
{
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const WCHAR bom = 0xFEFF;
    ::WriteFile(h, &bom, 2, &written, NULL);
    ::WriteFile(h, text.c_str(), (DWORD)(text.size() * 2), &written, NULL);
    ::CloseHandle(h);
    return true;
}

class CaptureCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCaptureNameCounters();
        const std::wstring dll = FacettaProgramFolder() + L"Resora.dll";
        m_hResources = ::LoadLibraryExW(dll.c_str(), NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
        ASSERT_TRUE(m_hResources) << "the shipped resource DLL";
        m_hOldResources = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hResources);
        SetPrefFlag(FALSE, L"LargeSkinAlways");
        SetPrefFlag(FALSE, L"IsCaptureWithAudio");
        // A stored microphone that is present turns audio back on: an earlier case may have stored one.
        DeletePrefValue(L"AudioDevice");
        m_sheet.folder = m_folder.Path().c_str();
    }
    void TearDown() override
    {
        CloseFrame();
        m_camera.reset();
        AfxSetResourceHandle(m_hOldResources);
        if (m_hResources)
            ::FreeLibrary(m_hResources);
        ResetCaptureNameCounters();
    }

    // The camera with the capabilities, then the frame previewing it in the 320 x 240 layout.
    // With microphone, the preview takes the first microphone in.
    void OpenFrame(const wchar_t* caps, bool microphone = false)
    {
        TestCamera::DeviceSpec spec = CTestCameraDevice::Spec({PixelFormat::RGB24}, false);
        spec.caps.clear();
        ASSERT_TRUE(TestCamera::ParseCaps(caps, &spec.caps));
        m_camera.reset(new CTestCameraDevice(spec));
        ASSERT_HRESULT_SUCCEEDED(m_camera->Result());
        // The frame starts on this camera, not on one an earlier run stored (whose size would carry over).
        SetCaptureDevice(m_camera->FriendlyName().c_str());
        DeletePrefValue(L"CaptureDeviceMonikerName");
        m_frame = new CMainFrame();
        m_frame->m_pAppLayout = m_app.GetLayoutMgr();
        m_pSheet.reset(new CTestSheet(m_sheet));
        m_frame->m_pSettingSheet = m_pSheet.get();
        ASSERT_TRUE(m_frame->CreateEx(0, NULL, L"Vistelle", WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, 0, 0, 800, 545,
                                      NULL, NULL));
        ASSERT_TRUE(m_frame->m_pFxRecWrapper && m_frame->m_pFxRecWrapper->HasEngine()) << "the engine";
        m_frame->SwitchMode(MODE_STANDALONE_320x240, NULL);
        m_frame->ShowFrame(SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return !m_frame->IsDuringInitialize(); }, 20000));
        ASSERT_TRUE(Mode());
        Wrapper()->StopPreview();
        ASSERT_HRESULT_SUCCEEDED(Wrapper()->EnumDevices());
        ASSERT_HRESULT_SUCCEEDED(Wrapper()->SelectDeviceByName(m_camera->FriendlyName().c_str())) << DeviceList();
        if (microphone)
        {
            IReelcore* engine = Wrapper()->GetEngine();
            engine->EnumAudioDevice();
            int count = 0;
            ASSERT_HRESULT_SUCCEEDED(engine->GetAudioDeviceCount(&count));
            ASSERT_GE(count, 1) << "the test machine offers no microphone";
            ASSERT_HRESULT_SUCCEEDED(engine->SelectAudioDevice(0));
        }
        ASSERT_EQ(Mode()->StartPreview(), S_OK);
        ASSERT_TRUE(PumpUntil([&] { return State() == 1; }, 10000));
        Pump(500);
        m_frame->EnableCaptureButtons();
    }
    void CloseFrame()
    {
        if (!m_frame)
            return;
        if (m_frame->IsWindow())
            m_frame->DestroyWindow();
        delete m_frame;
        m_frame = nullptr;
        m_pSheet.reset();
        MSG m;
        while (::PeekMessageW(&m, NULL, 0, 0, PM_REMOVE))
        {
        }
    }
    CFxRecWrapper* Wrapper() const { return m_frame->m_pFxRecWrapper; }
    // The engine's devices, for a camera it does not list.
    std::string DeviceList() const
    {
        std::string out = "looking for " + ReelcoreGraphTest::Narrow(m_camera->FriendlyName()) + "; listed:";
        int count = 0;
        Wrapper()->GetDeviceCount(&count);
        for (int i = 0; i < count; ++i)
        {
            CString name;
            Wrapper()->GetDeviceName(i, name);
            out += " [" + ReelcoreGraphTest::Narrow(name.GetString()) + "]";
        }
        return out;
    }
    CStandalone_Mode* Mode() const { return m_frame->m_pStandAloneModeInstance; }
    int State() const
    {
        int s = -1;
        Wrapper()->GetCurrentState(&s);
        return s;
    }
    void Command(UINT id) { ::SendMessageW(m_frame->GetSafeHwnd(), WM_COMMAND, id, 0); }
    BOOL SnapshotButtonEnabled() const
    {
        CQButton* b = m_frame->GetButton(144);
        return b && b->IsWindowEnabled();
    }
    std::wstring Folder(const std::wstring& name) const { return m_folder.Path() + L"\\" + name; }
    bool Exists(const std::wstring& name) const
    {
        return ::GetFileAttributesW(Folder(name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::vector<std::wstring> Library() const
    {
        std::vector<std::wstring> out;
        for (const CString& f : m_frame->m_libraryFiles)
            out.push_back(f.GetString());
        return out;
    }
    // One snapshot through the button; the buttons come back with the time-out.
    void Snapshot()
    {
        Command(144);
        ASSERT_TRUE(PumpUntil([&] { return SnapshotButtonEnabled() == TRUE; }, 5000));
    }
    ::testing::AssertionResult HoldsPattern(const std::wstring& name) const
    {
        TestSupport::Picture picture;
        if (!TestSupport::LoadPicture(Folder(name).c_str(), &picture))
            return ::testing::AssertionFailure() << "cannot read " << ReelcoreGraphTest::Narrow(name);
        // JPEG shares the colour of the diagonal wave between neighbours (as the virtual camera's own tests allow).
        TestSupport::CompareOptions jpeg = TestSupport::ToleranceFor(PixelFormat::MJPG);
        jpeg.tolerance = 40;
        TestSupport::CompareResult r = TestSupport::CheckPatternFrame(picture, TestSupport::PictureControls(), jpeg);
        if (!r.match)
            return ::testing::AssertionFailure() << ReelcoreGraphTest::Narrow(name) << ": " << r.Describe();
        return ::testing::AssertionSuccess();
    }
    // A recording of about ms milliseconds through the record and stop buttons.
    void RecordFor(DWORD ms)
    {
        Command(351);
        ASSERT_TRUE(m_frame->m_bRecording) << "the recording did not start";
        EXPECT_EQ(State(), 2);
        Pump(ms);
        Command(355);
        EXPECT_FALSE(m_frame->m_bRecording);
        EXPECT_FALSE(m_frame->m_bBusy);
    }
    // A catalogue over a folder of one profile in place of the handler's own.
    void UseProfiles(CRecordHandler* handler, int width, int height)
    {
        const std::wstring folder = Folder(L"Profiles");
        ::CreateDirectoryW(folder.c_str(), NULL);
        ASSERT_TRUE(WriteUtf16(folder + L"\\Capture.prx", VideoProfile(width, height)));
        delete handler->m_pCatalog;
        handler->m_pCatalog = new CProfileCatalog(folder.c_str());
        ASSERT_TRUE(PumpUntil([&] { return handler->m_pCatalog->IsLoaded() == TRUE; }, 10000));
        ASSERT_EQ(handler->m_pCatalog->GetCount(), 1u);
    }
    // A manual Windows Media recording of the camera's size at the quality, from the handler's
    // own catalogue: the profiles that ship in the program folder, found through the program's
    // language-switch component as the program finds them.
    void RecordFromShippedProfile(int width, int height, int quality, const wchar_t* kept)
    {
        CLanguageSwitchGuard languages(FacettaProgramFolder().c_str());
        ASSERT_EQ(languages.Result(), S_OK) << "the shipped language-switch component";
        const std::wstring caps = L"RGB24 " + std::to_wstring(width) + L"x" + std::to_wstring(height);
        // The handler's default: with the microphone, when there is one.
        SetPrefFlag(TRUE, L"IsCaptureWithAudio");
        OpenFrame(caps.c_str(), true);
        m_sheet.size = {width, height};
        m_sheet.quality = quality;
        CProfileCatalog* catalog = Mode()->GetManualRecordHandler()->m_pCatalog;
        ASSERT_TRUE(PumpUntil([&] { return catalog->IsLoaded() == TRUE; }, 10000));
        ASSERT_EQ(catalog->GetCount(), 3u) << "one profile for each quality of the settings";
        // Long enough that the microphone's start (its first samples reach the recording up to
        // about 1.3 s late at 640 x 480 here) leaves most of the time to both streams.
        RecordFor(4000);
        const std::wstring name = L"Capture_" + Today() + L".wmv";
        ASSERT_TRUE(Exists(name));
        EXPECT_EQ(Library(), std::vector<std::wstring>({Folder(name)}));
        KeepRecording(Folder(name), kept, ReelcoreGraphTest::Recorded(width, height, 4000, true));
    }
    void UseMonitoring(CMonitoringDlg* dlg)
    {
        CTimerRecordHandler* timer = Mode()->GetTimerRecordHandler();
        delete timer->m_pMonitoringDlg;
        timer->m_pMonitoringDlg = dlg;
    }

    CProductValueGuard m_large{L"LargeSkinAlways"};
    CProductValueGuard m_audio{L"IsCaptureWithAudio"};
    CProductValueGuard m_audioDevice{L"AudioDevice"};
    CProductValueGuard m_device{L"CaptureDevice"};
    CProductValueGuard m_moniker{L"CaptureDeviceMonikerName"};
    // What the sheet's device handler stores of the camera it chose.
    CProductValueGuard m_resolution{L"DeviceResolution"};
    CProductValueGuard m_stillResolution{L"DeviceStillResolution"};
    CProductValueGuard m_firstLaunch{L"IsFirstLaunchVistelle"};
    CTestAppServices m_app;
    CCaptureFolder m_folder{L"case"};
    SheetAnswers m_sheet;
    std::unique_ptr<CTestSheet> m_pSheet;
    std::unique_ptr<CTestCameraDevice> m_camera;
    HMODULE m_hResources = NULL;
    HINSTANCE m_hOldResources = NULL;
    CMainFrame* m_frame = nullptr;
};
} // namespace

// ---------------------------------------------------------------- snapshots

TEST_F(CaptureCommands, SnapshotsAreNamedByTheDayThenNumberedAndHoldThePicture)
{
    OpenFrame(L"RGB24 320x240");
    for (int i = 0; i < 3; ++i)
        Snapshot();
    const std::wstring base = L"Snapshot_" + Today();
    const std::wstring names[3] = {base + L".jpg", base + L"_1.jpg", base + L"_2.jpg"};
    for (const std::wstring& n : names)
    {
        EXPECT_TRUE(Exists(n)) << ReelcoreGraphTest::Narrow(n);
        EXPECT_TRUE(HoldsPattern(n));
    }
    EXPECT_EQ(Library(), std::vector<std::wstring>({Folder(names[0]), Folder(names[1]), Folder(names[2])}));
    EXPECT_FALSE(m_frame->m_bBusy);

    // The next run goes on from the pictures of the folder.
    CloseFrame();
    OpenFrame(L"RGB24 320x240");
    Snapshot();
    EXPECT_TRUE(Exists(base + L"_3.jpg"));
    // Once the library knows a numbered picture of a later date, numbering follows it.
    UpdateCaptureNameCounters(FILE_TYPE_PICTURE, L"Snapshot_20991231_7.jpg");
    Snapshot();
    EXPECT_TRUE(Exists(L"Snapshot_20991231_8.jpg"));
}

TEST_F(CaptureCommands, ABurstTakesItsPicturesOneShutterIntervalApart)
{
    OpenFrame(L"RGB24 320x240");
    m_sheet.burst = 3;
    m_sheet.shutter = 1000;
    m_frame->m_bBurstMode = TRUE;
    std::vector<DWORD> taken;
    Command(144);
    taken.push_back(::GetTickCount());
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (m_folder.Files().size() > taken.size())
                taken.push_back(::GetTickCount());
            return taken.size() == 3;
        },
        10000));
    // The shots come from the burst timer: never sooner than one interval after the last.
    EXPECT_GE(taken[1] - taken[0], 900u);
    EXPECT_GE(taken[2] - taken[1], 900u);
    EXPECT_FALSE(SnapshotButtonEnabled());
    ASSERT_TRUE(PumpUntil([&] { return SnapshotButtonEnabled() == TRUE; }, 5000));
    Pump(1500);
    EXPECT_EQ(m_folder.Files().size(), 3u);
    const std::wstring base = L"Snapshot_" + Today();
    for (const std::wstring& n : {base + L".jpg", base + L"_1.jpg", base + L"_2.jpg"})
        EXPECT_TRUE(HoldsPattern(n));
    EXPECT_EQ(m_frame->m_nBurstTimer, 0u);
}

TEST_F(CaptureCommands, TheCountDownRunsBeforeExactlyOnePicture)
{
    OpenFrame(L"RGB24 320x240");
    Command(1024);
    ASSERT_TRUE(m_frame->m_pCountDown);
    Command(144);
    EXPECT_TRUE(m_frame->m_pCountDown->IsRunning());
    EXPECT_TRUE(m_folder.Files().empty());
    EXPECT_FALSE(SnapshotButtonEnabled());
    ASSERT_TRUE(PumpUntil([&] { return !m_folder.Files().empty(); }, 15000));
    ASSERT_TRUE(PumpUntil([&] { return SnapshotButtonEnabled() == TRUE; }, 5000));
    Pump(500);
    EXPECT_EQ(m_folder.Files(), std::vector<std::wstring>({L"Snapshot_" + Today() + L".jpg"}));
    EXPECT_FALSE(m_frame->m_pCountDown->IsRunning());
    // The count-down stays armed for the next press.
    EXPECT_TRUE(m_frame->m_bCountDownArmed);
}

TEST_F(CaptureCommands, WithoutRoomOnTheDriveThereIsNoPictureAndTheUserIsTold)
{
    OpenFrame(L"RGB24 320x240");
    // A folder on no fixed drive counts as a full one.
    m_sheet.folder = L"\\\\?\\NoSuchDrive\\Pictures";
    CMessageBoxWatcher boxes;
    Command(144);
    Pump(300);
    CString text;
    text.LoadString(1257);
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>({text.GetString()}));
    EXPECT_TRUE(Library().empty());
}

// ---------------------------------------------------------------- recordings

TEST_F(CaptureCommands, AManualRecordingBeyondTheRecordBoundIsAnAviOfThatSize)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    RecordFor(2000);
    const std::wstring name = L"Capture_" + Today() + L".avi";
    ASSERT_TRUE(Exists(name));
    EXPECT_EQ(Library(), std::vector<std::wstring>({Folder(name)}));
    EXPECT_EQ(State(), 1) << "the preview goes on";
    KeepRecording(Folder(name), L"ManualAvi.avi", ReelcoreGraphTest::Recorded(800, 600, 2000, false));
    // The next recording takes the next number.
    RecordFor(500);
    EXPECT_TRUE(Exists(L"Capture_" + Today() + L"_1.avi"));
}

TEST_F(CaptureCommands, AManualRecordingWithinTheBoundIsWindowsMediaFromTheProfile)
{
    OpenFrame(L"RGB24 320x240");
    UseProfiles(Mode()->GetManualRecordHandler(), 320, 240);
    RecordFor(2000);
    const std::wstring name = L"Capture_" + Today() + L".wmv";
    ASSERT_TRUE(Exists(name));
    KeepRecording(Folder(name), L"ManualWmv.wmv", ReelcoreGraphTest::Recorded(320, 240, 2000, false));
}

TEST_F(CaptureCommands, TheShippedGoodProfileRecordsWindowsMediaAt320x240)
{
    RecordFromShippedProfile(320, 240, 0, L"ShippedGood320.wmv");
}

TEST_F(CaptureCommands, TheShippedBestProfileRecordsWindowsMediaAt640x480)
{
    RecordFromShippedProfile(640, 480, 2, L"ShippedBest640.wmv");
}

TEST_F(CaptureCommands, AQualityBeyondTheCatalogueRecordsNothingAndSaysNothing)
{
    OpenFrame(L"RGB24 320x240");
    UseProfiles(Mode()->GetManualRecordHandler(), 320, 240);
    m_sheet.quality = 1;
    CMessageBoxWatcher boxes;
    Command(351);
    Pump(300);
    EXPECT_FALSE(m_frame->m_bRecording);
    EXPECT_FALSE(m_frame->m_bBusy);
    EXPECT_EQ(State(), 1);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(m_folder.Files().empty());
    EXPECT_TRUE(Mode()->GetManualRecordHandler()->GetRecordedFiles().empty());
    // The stop button finds nothing to stop: the engine is not told.
    std::vector<CString> files;
    EXPECT_EQ(Mode()->GetManualRecordHandler()->End(files), S_FALSE);
    EXPECT_EQ(State(), 1);
}

TEST_F(CaptureCommands, AudioOnWithoutAMicrophoneRecordsWithoutAudio)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    SetPrefFlag(TRUE, L"IsCaptureWithAudio");
    ASSERT_HRESULT_SUCCEEDED(Wrapper()->GetEngine()->SelectAudioDevice(-1));
    RecordFor(1500);
    const std::wstring name = L"Capture_" + Today() + L".avi";
    ASSERT_TRUE(Exists(name));
    KeepRecording(Folder(name), L"NoMicrophone.avi", ReelcoreGraphTest::Recorded(800, 600, 1500, false));
}

TEST_F(CaptureCommands, ARecordingSplitInThreeFilesAddsAllThree)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    Command(351);
    ASSERT_TRUE(m_frame->m_bRecording);
    // 1,440,000 bytes a frame: a split about every second.
    ASSERT_EQ(Wrapper()->GetEngine()->SetSplitSize(40000000), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return m_folder.Files().size() >= 3; }, 20000));
    Pump(300);
    Command(355);
    const std::vector<std::wstring> library = Library();
    ASSERT_EQ(library.size(), m_folder.Files().size());
    ASSERT_GE(library.size(), 3u);
    for (const std::wstring& f : library)
        EXPECT_NE(::GetFileAttributesW(f.c_str()), INVALID_FILE_ATTRIBUTES) << ReelcoreGraphTest::Narrow(f);
}

TEST_F(CaptureCommands, LowDiskStopsTheRecordingKeepsItAndTellsTheUser)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    Command(351);
    ASSERT_TRUE(m_frame->m_bRecording);
    Pump(1000);
    CMessageBoxWatcher boxes;
    // The drive now counts as running low: its free bytes are below the boundary.
    ASSERT_EQ(Wrapper()->GetEngine()->SetFreeSpaceBoundary(0x7FFFFFFFFFFFFFFFLL), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->m_bRecording; }, 10000));
    Pump(300);
    CString text;
    text.LoadString(1261);
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>({text.GetString()}));
    const std::wstring name = L"Capture_" + Today() + L".avi";
    EXPECT_EQ(Library(), std::vector<std::wstring>({Folder(name)}));
    EXPECT_EQ(State(), 1);
    // A second of recording, then up to a check interval of the engine before the stop.
    KeepRecording(Folder(name), L"LowDisk.avi", ReelcoreGraphTest::Sized(800, 600, 15, 150, false));
}

TEST_F(CaptureCommands, SessionEndDuringAManualRecordingDeletesItAndStopsThePreview)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    Command(351);
    ASSERT_TRUE(m_frame->m_bRecording);
    Pump(800);
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(m_frame->m_bRecording);
    EXPECT_TRUE(Library().empty());
    EXPECT_TRUE(m_folder.Files().empty());
    EXPECT_EQ(State(), 0);
}

// ---------------------------------------------------------------- timer handler

TEST_F(CaptureCommands, ATimeLapseRecordingTakesOneFrameAnIntervalUntilItsTime)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    CConfirmedMonitoring* dlg = new CConfirmedMonitoring(1, 1, 4000);
    UseMonitoring(dlg);
    Command(1007);
    EXPECT_EQ(dlg->shown, 1);
    ASSERT_TRUE(m_frame->m_bRecording);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->m_bRecording; }, 15000)) << "timer 7 ends it";
    const std::wstring name = L"Capture_" + Today() + L".avi";
    ASSERT_EQ(Library(), std::vector<std::wstring>({Folder(name)}));
    KeepRecording(Folder(name), L"TimeLapse.avi", ReelcoreGraphTest::Sized(800, 600, 2, 6, false));
}

TEST_F(CaptureCommands, ATimerRecordingWhoseTimeHasPassedStartsAndStopsAtOnce)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    UseMonitoring(new CConfirmedMonitoring(0, 3, 0));
    Command(1007);
    ASSERT_TRUE(PumpUntil([&] { return !m_frame->m_bRecording && !Library().empty(); }, 10000));
    const std::wstring name = L"Capture_" + Today() + L".avi";
    EXPECT_EQ(Library(), std::vector<std::wstring>({Folder(name)}));
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(Mode()->GetTimerRecordHandler()->m_nTimerId, 0u);
}

TEST_F(CaptureCommands, AScheduleBeyondTheLongestSystemTimerIsWaitedForInParts)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    // 30 days: more than one system timer can wait.
    UseMonitoring(new CConfirmedMonitoring(0, 3, 2592000000ULL));
    Command(1007);
    ASSERT_TRUE(m_frame->m_bRecording);
    CTimerRecordHandler* timer = Mode()->GetTimerRecordHandler();
    EXPECT_NE(timer->m_nTimerId, 0u);
    // The first part ends: the recording goes on.
    EXPECT_FALSE(timer->OnStopTimer());
    EXPECT_TRUE(m_frame->m_bRecording);
    // The second and last part ends: time to stop.
    EXPECT_TRUE(timer->OnStopTimer());
    Command(355);
    EXPECT_FALSE(m_frame->m_bRecording);
    EXPECT_EQ(timer->m_nTimerId, 0u);
}

TEST_F(CaptureCommands, MotionStartsARecordingThroughTheManualHandlerAndTheStopAddsIt)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    UseMonitoring(new CConfirmedMonitoring(2, 3, 60000));
    const float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Wrapper()->SetMotionDetection(rect, 50, 1000);
    Command(1007);
    ASSERT_TRUE(m_frame->m_bRecording);
    EXPECT_TRUE(Wrapper()->IsMotionDetectionOn());
    // The moving pattern is motion: the manual handler records it.
    ASSERT_TRUE(PumpUntil([&] { return Wrapper()->IsRecording() == TRUE; }, 15000));
    Pump(1500);
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_ENDSESSION, TRUE, 0);
    EXPECT_FALSE(Wrapper()->IsMotionDetectionOn());
    EXPECT_FALSE(Wrapper()->IsRecording());
    const std::vector<std::wstring> library = Library();
    ASSERT_EQ(library.size(), 1u);
    EXPECT_NE(::GetFileAttributesW(library[0].c_str()), INVALID_FILE_ATTRIBUTES) << "nothing deleted";
    KeepRecording(library[0], L"Motion.avi", ReelcoreGraphTest::Sized(800, 600, 10, 100000, false));
}

// ---------------------------------------------------------------- time stamp

TEST_F(CaptureCommands, TheTimeStampButtonDrawsTheCaptionThenTakesItAway)
{
    OpenFrame(L"RGB24 320x240");
    CProductValueGuard placement(L"TimeStampPlacement");
    CProductValueGuard format(L"TimeStampFormat");
    CProductValueGuard colour(L"TimeStampFontColor");
    SetPrefDword(3, L"TimeStampPlacement");
    SetPrefDword(2, L"TimeStampFormat");
    SetPrefDword(1, L"TimeStampFontColor");
    // The sheet's time page reads the stored choice when it is made, as after a restart.
    m_pSheet->GetTimeInfoPage()->Load(FALSE);
    ITimeStampMakerProxy* stamp = Wrapper()->GetTimeStampMaker();
    ASSERT_TRUE(stamp);
    Command(1023);
    EXPECT_TRUE(stamp->IsEnabled());
    TimeStampFormat f = {};
    stamp->GetFormat(&f);
    EXPECT_STREQ(f.dateFormat, L"yyyy'/'MM'/'dd");
    EXPECT_STREQ(f.timeFormat, L"hh':'mm':'ss");
    EXPECT_STREQ(f.separator, L" - ");
    TimeStampFont font = {};
    stamp->GetFont(&font);
    EXPECT_EQ(font.colour, 0xFFFF0000u);
    EXPECT_EQ(font.alignment, 2);
    EXPECT_FLOAT_EQ(font.size, 12.0f);
    float pos[2] = {-1, -1};
    stamp->GetPosition(pos);
    EXPECT_FLOAT_EQ(pos[0], 0.0f);
    EXPECT_GT(pos[1], 0.5f);
    EXPECT_LT(pos[1], 1.0f);
    Command(1023);
    EXPECT_FALSE(stamp->IsEnabled());
}

TEST_F(CaptureCommands, TheCountDownRunsBeforeAManualRecordingButNotBeforeATimerOne)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    Command(1024);
    Command(351);
    EXPECT_TRUE(m_frame->m_pCountDown->IsRunning());
    EXPECT_FALSE(m_frame->m_bRecording);
    EXPECT_TRUE(m_frame->m_bBusy);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_bRecording == TRUE; }, 15000));
    Command(355);
    EXPECT_EQ(Library().size(), 1u);
    UseMonitoring(new CConfirmedMonitoring(0, 3, 60000));
    Command(1007);
    EXPECT_TRUE(m_frame->m_bRecording) << "the timer handler starts at once";
    EXPECT_FALSE(m_frame->m_pCountDown->IsRunning());
    Command(355);
    EXPECT_EQ(Library().size(), 2u);
}

TEST_F(CaptureCommands, WithoutAPreviewTheRecordButtonStartsNothingAndAStopLeavesTheButtons)
{
    OpenFrame(L"RGB24 800x600");
    m_sheet.size = {800, 600};
    ASSERT_HRESULT_SUCCEEDED(Mode()->StopPreview());
    ASSERT_EQ(State(), 0);
    Command(351);
    EXPECT_FALSE(m_frame->m_bRecording);
    EXPECT_FALSE(m_frame->m_bBusy);
    EXPECT_TRUE(Mode()->GetManualRecordHandler()->GetRecordedFiles().empty());
    EXPECT_TRUE(m_folder.Files().empty());
    // A display change with nothing recording gives no buttons back.
    m_frame->DisableCaptureButtons();
    ::SendMessageW(m_frame->GetSafeHwnd(), WM_FXR_DISPLAY_CHANGED, 0, 0);
    EXPECT_FALSE(SnapshotButtonEnabled());
    EXPECT_TRUE(Library().empty());
}
