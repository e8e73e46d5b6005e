// The shipped program's snapshot button on the prefix's test camera: the
// pictures land in the capture folder named by the day and then numbered,
// and the numbering goes on after a restart of the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"
#include "TestSupport/Lib/PatternCheck.h"

namespace
{
// The capture folder of the test, removed with its pictures.
struct CProgramCaptureFolder
{
    CProgramCaptureFolder()
    {
        WCHAR temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"FacettaProgramCapture-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(path.c_str(), NULL);
    }
    ~CProgramCaptureFolder() { DeleteFolderTree(path.c_str()); }
    bool Has(const std::wstring& name) const
    {
        return ::GetFileAttributesW((path + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    std::wstring path;
};

// Starts the program, presses the snapshot button for each name in turn (the
// next press once that picture is there) and ends the program.
void TakeSnapshots(const CProgramCaptureFolder& folder, const std::vector<std::wstring>& names)
{
    CFacettaProcess program;
    ASSERT_TRUE(program.Start());
    HWND frame = program.WaitForFrame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(WaitUntil(20000, IsStandaloneFrameReady, frame)) << "no preview";
    for (const std::wstring& name : names)
    {
        ASSERT_TRUE(WaitUntil(10000, IsSnapshotButtonEnabled, frame)) << "the snapshot button stays off";
        ::PostMessageW(frame, WM_COMMAND, 144, 0);
        for (int w = 0; w < 100 && !folder.Has(name); ++w)
            ::Sleep(100);
        HWND box = folder.Has(name) ? NULL : program.WaitForMessageBox(0);
        const std::wstring text = box ? MessageBoxText(box) : L"";
        EXPECT_TRUE(folder.Has(name)) << std::string(name.begin(), name.end()) << "; message box: "
                                      << std::string(text.begin(), text.end());
    }
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    EXPECT_TRUE(program.WaitForExit(30000));
}
} // namespace

TEST(ProgramCapture, SnapshotsAreNumberedOnAcrossARestart)
{
    CProductValueGuard folderValue(L"VideoWorkFolder");
    CProductValueGuard corner(L"StandaloneTopLeft");
    CProgramCaptureFolder folder;
    SetPrefString(folder.path.c_str(), L"VideoWorkFolder");
    const std::wstring base = L"Snapshot_" + std::to_wstring(GetTodayDateNumber());
    const std::wstring third = base + L"_2.jpg";
    TakeSnapshots(folder, {base + L".jpg", base + L"_1.jpg"});
    TakeSnapshots(folder, {third});
    TestSupport::Picture picture;
    ASSERT_TRUE(TestSupport::LoadPicture((folder.path + L"\\" + third).c_str(), &picture));
    DWORD frame = 0;
    EXPECT_TRUE(TestSupport::ReadPatternFrame(picture, &frame)) << "the picture holds the test pattern";
}
