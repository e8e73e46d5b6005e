// The shipped Facetta.exe under Xvfb, driven from another process as a user
// and the virtual camera drive it: start, screenshot, second start, the exit
// command and Alt+F4, the IM launch line, and WM_COPYDATA floods.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Program/Common/DefaultSound.h"
#include "Program/Common/Preference.h"
#include "Program/Component/tests/ToolkitTestKit.h"
#include "Program/Core/FacettaApp.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProgramValuesGuard.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{

SIZE WindowSize(HWND h)
{
    RECT rc;
    ::GetWindowRect(h, &rc);
    return {rc.right - rc.left, rc.bottom - rc.top};
}

// Nothing of the program is left: no process, no window, no guard, the sound back.
void ExpectNothingLeft(const CFacettaProcess& program, const CProgramValuesGuard& values)
{
    EXPECT_FALSE(program.IsRunning());
    EXPECT_TRUE(FindTopWindows(L"VIDEOEFFECT").empty());
    EXPECT_TRUE(FindTopWindows(L"WEBCAM_MASK_WINDOW").empty());
    EXPECT_TRUE(program.Windows().empty());
    HANDLE guard = ::OpenFileMappingW(FILE_MAP_READ, FALSE, CFacettaApp::SingleInstanceName());
    EXPECT_EQ(guard, (HANDLE)NULL);
    if (guard)
        ::CloseHandle(guard);
    EXPECT_EQ(CProgramValuesGuard::ReadSound(), values.m_sound);
}

void EndThroughExitCommand(CFacettaProcess& program, HWND frame)
{
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    DWORD code = 99;
    ASSERT_TRUE(program.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
}

} // namespace

// One program run: the values it may write put back, the process ended at the latest here.
class FacettaProgram : public ::testing::Test
{
protected:
    HWND StartProgram(const std::wstring& arguments = L"")
    {
        return m_program.Start(arguments) ? m_program.WaitForFrame() : NULL;
    }
    CProgramValuesGuard m_values;
    CFacettaProcess m_program;
};

TEST_F(FacettaProgram, StartsWithTheSkinnedWindowAndEndsThroughItsExitCommand)
{
    HWND frame = StartProgram();
    ASSERT_TRUE(frame);
    WCHAR title[64] = {0};
    ::GetWindowTextW(frame, title, 64);
    EXPECT_STREQ(title, L"Vistelle");
    EXPECT_EQ(WindowSize(frame).cx, 800);
    EXPECT_EQ(WindowSize(frame).cy, 545);
    // The mask dims the desktop behind the standalone window.
    std::vector<HWND> masks = FindTopWindows(L"WEBCAM_MASK_WINDOW", m_program.ProcessId());
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_TRUE(::IsWindowVisible(masks[0]));
    EXPECT_EQ(WindowSize(masks[0]).cx, ::GetSystemMetrics(SM_CXSCREEN));
    // The window as a person sees it; the camera picture in the preview area is left out.
    RECT rc;
    ::GetWindowRect(frame, &rc);
    WindowPicture shot;
    shot.width = rc.right - rc.left;
    shot.height = rc.bottom - rc.top;
    std::string why;
    EXPECT_TRUE(WaitForCaptureButtons(frame));
    ASSERT_TRUE(CaptureFrameShot(frame, &shot.pixels, &why)) << why;
    EXPECT_TRUE(MatchesReferencePicture(shot, L"FacettaStandaloneWindow.png"));
    EndThroughExitCommand(m_program, frame);
    ExpectNothingLeft(m_program, m_values);
}

TEST_F(FacettaProgram, ASecondStartCreatesNoWindowAndRestoresTheFirst)
{
    CProgramValuesGuard values;
    CFacettaProcess first;
    ASSERT_TRUE(first.Start());
    HWND frame = first.WaitForFrame();
    ASSERT_TRUE(frame);
    // Minimised through its own command.
    ::SendMessageW(frame, WM_COMMAND, 133, 0);
    ASSERT_TRUE(::IsIconic(frame));
    CFacettaProcess second;
    ASSERT_TRUE(second.Start());
    DWORD code = 99;
    ASSERT_TRUE(second.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(FindTopWindows(L"VIDEOEFFECT").size(), 1u);
    EXPECT_FALSE(::IsIconic(frame));
    EXPECT_TRUE(::IsWindowVisible(frame));
    EndThroughExitCommand(first, frame);
    ExpectNothingLeft(first, values);
}

TEST_F(FacettaProgram, AltF4EndsItAsTheExitCommandDoes)
{
    HWND frame = StartProgram();
    ASSERT_TRUE(frame);
    ::SetForegroundWindow(frame);
    INPUT keys[4] = {};
    for (INPUT& k : keys)
        k.type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_MENU;
    keys[1].ki.wVk = VK_F4;
    keys[2].ki.wVk = VK_F4;
    keys[2].ki.dwFlags = KEYEVENTF_KEYUP;
    keys[3].ki.wVk = VK_MENU;
    keys[3].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(::SendInput(4, keys, sizeof(INPUT)), 4u);
    DWORD code = 99;
    ASSERT_TRUE(m_program.WaitForExit(30000, &code));
    EXPECT_EQ(code, 0u);
    ExpectNothingLeft(m_program, m_values);
}

TEST_F(FacettaProgram, TheLaunchLineChoosesTheFirstMode)
{
    CRendezvousFile rendezvous(L"inst1");
    struct
    {
        std::wstring arguments;
        LONG width, height;
    } cases[] = {
        {L"/p \"" + rendezvous.path + L"\" /i \"inst1\"", 323, 638},              // IM two rows
        {L"/p \"" + rendezvous.path + L".missing\" /i \"inst1\"", 800, 545},      // no camera: standalone
        {L"/i \"inst1\"", 800, 545},                                              // no rendezvous file
        {L"/e \"C:\\no effect.vqp\"", 800, 545},                                  // an effect to import
    };
    for (const auto& c : cases)
    {
        CProgramValuesGuard values;
        CFacettaProcess program;
        ASSERT_TRUE(program.Start(c.arguments));
        HWND frame = program.WaitForFrame();
        ASSERT_TRUE(frame) << std::string(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(WindowSize(frame).cx, c.width);
        EXPECT_EQ(WindowSize(frame).cy, c.height);
        EndThroughExitCommand(program, frame);
        ExpectNothingLeft(program, values);
    }
}

TEST_F(FacettaProgram, CopyDataFromAnotherProcessIsCheckedBeforeItActs)
{
    HWND frame = StartProgram();
    ASSERT_TRUE(frame);
    std::mt19937 random(1612);
    std::vector<BYTE> data(2200);
    const DWORD codes[] = {1, 0x1011, 0x14, 0x1001, 3, 0};
    DWORD accepted = 0;
    for (int i = 0; i < 10000; ++i)
    {
        DWORD size = random() % (DWORD)data.size();
        for (DWORD b = 0; b < size; ++b)
            data[b] = (BYTE)random();
        COPYDATASTRUCT cds = {codes[random() % 6], size, data.data()};
        DWORD_PTR r = 0;
        ASSERT_TRUE(::SendMessageTimeoutW(frame, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_BLOCK, 10000, &r)) << i;
        accepted += r ? 1 : 0;
    }
    EXPECT_EQ(accepted, 0u);
    // A well-formed notice whose rendezvous file is not a camera's is refused too.
    WcsNotifyRecord notice = {};
    wcscpy(notice.rendezvousPath, L"C:\\windows\\win.ini");
    wcscpy(notice.instanceName, L"inst1");
    COPYDATASTRUCT cds = {1, sizeof(notice), &notice};
    DWORD_PTR r = 1;
    ASSERT_TRUE(::SendMessageTimeoutW(frame, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_BLOCK, 10000, &r));
    EXPECT_EQ(r, 0u);
    // Still the same standalone window, answering.
    ASSERT_TRUE(m_program.IsRunning());
    // Whatever a record could have posted has run once the program waits for input again.
    ::WaitForInputIdle(m_program.ProcessHandle(), 10000);
    EXPECT_EQ(WindowSize(frame).cx, 800);
    EXPECT_EQ(WindowSize(frame).cy, 545);
    EndThroughExitCommand(m_program, frame);
    ExpectNothingLeft(m_program, m_values);
}

TEST_F(FacettaProgram, AMessengerOpeningTheVirtualCameraTakesItIntoIMModeAndBack)
{
    HWND frame = StartProgram();
    ASSERT_TRUE(frame);
    // A messenger stand-in: opens the virtual camera in another process and records a few seconds.
    WCHAR temp[MAX_PATH] = {0};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = FacettaProgramFolder();
    std::wstring demo = folder.substr(0, folder.size() - 4) + L"testbin\\VeilcastDemo.exe";
    std::wstring out = std::wstring(temp) + L"FacettaMessenger";
    ::CreateDirectoryW(out.c_str(), NULL);
    std::wstring line = L"\"" + demo + L"\" 6 \"" + out + L"\"";
    std::vector<WCHAR> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(::CreateProcessW(demo.c_str(), buffer.data(), NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi));
    bool imSeen = false;
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 30000 && !imSeen;)
    {
        imSeen = WindowSize(frame).cx == 323 && WindowSize(frame).cy == 638;
        if (::WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0)
            break;
    }
    EXPECT_TRUE(imSeen) << "CHANGETOIMMODE from the virtual camera";
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // The camera's quit notice brings the standalone window back.
    bool standalone = false;
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 15000 && !standalone; ::Sleep(50))
        standalone = WindowSize(frame).cx == 800 && WindowSize(frame).cy == 545;
    EXPECT_TRUE(standalone) << "QUITMSG from the virtual camera";
    // What the stand-in recorded.
    WIN32_FIND_DATAW fd;
    HANDLE find = ::FindFirstFileW((out + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileW((out + L"\\" + fd.cFileName).c_str());
        while (::FindNextFileW(find, &fd));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(out.c_str());
    EndThroughExitCommand(m_program, frame);
    ExpectNothingLeft(m_program, m_values);
}
