// The application object's own decisions: the command line, the screen and
// free-space checks (with the queries answered by the test) and the single
// instance guard.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Core/FacettaApp.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace
{
// Stands in for the machine: the size and free-space queries return the fields below, so the
// checks give the same result on any computer. ShowMessage records the id instead of opening a
// box, which would hold up the test run.
class CCheckedApp : public CFacettaApp
{
public:
    SIZE screen = {1024, 768};
    // Above the 104857600 bytes that the table below takes as the smallest passing value, so an
    // app left at its defaults passes both checks.
    ULONGLONG freeBytes = 200000000ULL;
    std::vector<UINT> messages;

protected:
    SIZE QueryScreenSize() override { return screen; }
    ULONGLONG QueryFreeSpace(LPCWSTR) override { return freeBytes; }
    void ShowMessage(UINT id) override { messages.push_back(id); }
};

// An empty string in imParam or effectPath means that the line must yield no such value. An empty
// imParam also means that IsIMLaunch must report FALSE.
struct CommandLineCase
{
    const wchar_t* line;
    const wchar_t* imParam;
    const wchar_t* effectPath;
};
} // namespace

TEST(FacettaCommandLine, RendezvousAndEffectPathsByTable)
{
    // The "/e" value runs to the end of the line, so in `/e "C:\a.vqp" /p x` the inner quote and
    // "/p " stay in the path, only the final x goes, and no "/p" value is found. In `/e "x` the
    // one character is the one dropped, which leaves an empty path.
    const CommandLineCase cases[] = {
        // The virtual camera's form: both values quoted, a temp folder with blanks survives.
        {L"\"C:\\Program Files\\Glintor\\Facetta.exe\" /p \"C:\\Documents and Settings\\Al Bo\\Temp\\WCS1.tmp\" /i "
         L"\"inst1\"",
         L"C:\\Documents and Settings\\Al Bo\\Temp\\WCS1.tmp", L""},
        // The unquoted short form ends at the next blank or slash; "/i" is ignored.
        {L"\"C:\\Glintor\\Facetta.exe\" /p C:\\DOCUME~1\\ALBO~1\\Temp\\WCS1.tmp /i inst1",
         L"C:\\DOCUME~1\\ALBO~1\\Temp\\WCS1.tmp", L""},
        {L"\"C:\\Glintor\\Facetta.exe\" /p C:\\a b\\WCS1.tmp", L"C:\\a", L""},
        {L"\"C:\\Glintor\\Facetta.exe\" /p C:\\Temp\\x.tmp/i inst", L"C:\\Temp\\x.tmp", L""},
        // An unquoted program path.
        {L"C:\\Glintor\\Facetta.exe /p C:\\Temp\\x.tmp", L"C:\\Temp\\x.tmp", L""},
        // A "/p" inside the program's own quoted path is not an argument.
        {L"\"C:\\x /p y\\Facetta.exe\"", L"", L""},
        {L"\"C:\\Glintor\\Facetta.exe\" /i inst1", L"", L""},
        // "/e": a quoted path to the end of the line, its last character dropped.
        {L"\"C:\\Glintor\\Facetta.exe\" /e \"C:\\Effects\\Smile face.vqp\"", L"", L"C:\\Effects\\Smile face.vqp"},
        {L"\"C:\\Glintor\\Facetta.exe\" /e \"C:\\a.vqp\" /p x", L"", L"C:\\a.vqp\" /p "},
        {L"\"C:\\Glintor\\Facetta.exe\" /e \"x", L"", L""},
        {L"\"C:\\Glintor\\Facetta.exe\" /p C:\\t.tmp /e \"C:\\b.vqp\"", L"C:\\t.tmp", L"C:\\b.vqp"},
        {L"\"C:\\Glintor\\Facetta.exe\"", L"", L""},
    };
    for (const CommandLineCase& c : cases)
    {
        CCheckedApp app;
        // The effect path is a buffer outside the app object, so a new app does not clear it.
        // Without this reset a case that expects no path would see the previous case's.
        GetCommandLineEffectPath()[0] = 0;
        app.ParseCommandLine(c.line);
        EXPECT_STREQ(app.GetIMParam(), c.imParam) << c.line;
        EXPECT_STREQ(GetCommandLineEffectPath(), c.effectPath) << c.line;
        EXPECT_EQ(app.IsIMLaunch() != FALSE, c.imParam[0] != 0) << c.line;
    }
    GetCommandLineEffectPath()[0] = 0;
}

TEST(FacettaCommandLine, TheVirtualCamerasLaunchLineGivesItsPathBack)
{
    WCHAR line[1024] = L"\"C:\\Glintor\\Facetta.exe\" ";
    size_t used = wcslen(line);
    // Formatter and parser have to agree on the quoting. The arguments are appended after the
    // program path and its blank, with only the remaining 1024 - used characters offered as room.
    ASSERT_TRUE(WcsFormatLaunchCommandLine(line + used, 1024 - used, L"C:\\Temp Folder\\WCS77.tmp", L"inst7"));
    CCheckedApp app;
    app.ParseCommandLine(line);
    EXPECT_STREQ(app.GetIMParam(), L"C:\\Temp Folder\\WCS77.tmp");
}

TEST(FacettaCommandLine, OverlongValuesAreCutToTheirBuffers)
{
    std::wstring longPath(400, L'a');
    CCheckedApp app;
    app.ParseCommandLine((L"\"C:\\Facetta.exe\" /p " + longPath).c_str());
    // MAX_PATH is 260, so 259 of the 400 characters stay and the last place holds the terminating
    // null.
    EXPECT_EQ(wcslen(app.GetIMParam()), (size_t)MAX_PATH - 1);
    GetCommandLineEffectPath()[0] = 0;
    app.ParseCommandLine((L"\"C:\\Facetta.exe\" /e \"" + longPath + L"\"").c_str());
    EXPECT_EQ(wcslen(GetCommandLineEffectPath()), (size_t)MAX_PATH - 1);
    GetCommandLineEffectPath()[0] = 0;
}

TEST(FacettaEnvironment, ScreenSizesByTable)
{
    struct
    {
        SIZE screen;
        // Both sides must reach their minimum: one pixel less in either width or height fails.
        BOOL passes;
    } cases[] = {{{1024, 768}, TRUE}, {{1024, 767}, FALSE}, {{1023, 768}, FALSE}, {{1280, 1024}, TRUE},
                 {{800, 600}, FALSE}};
    for (const auto& c : cases)
    {
        CCheckedApp app;
        app.screen = c.screen;
        EXPECT_EQ(app.CheckScreenResolution(), c.passes) << c.screen.cx << " x " << c.screen.cy;
    }
}

TEST(FacettaEnvironment, FreeSpaceOfTheProgramDriveByTable)
{
    struct
    {
        ULONGLONG bytes;
        // The limit is 100 x 1024 x 1024 bytes and is itself enough. The last two rows go past 32
        // bits: the low half of 0x100000000 + 5 is only 5, so a check that cut the value to 32
        // bits would wrongly refuse it.
        BOOL passes;
    } cases[] = {{104857600ULL, TRUE}, {104857599ULL, FALSE}, {0, FALSE}, {0x100000000ULL + 5, TRUE},
                 {0x100000000ULL * 7 + 104857599ULL, TRUE}};
    for (const auto& c : cases)
    {
        CCheckedApp app;
        app.freeBytes = c.bytes;
        EXPECT_EQ(app.CheckFreeSpace(), c.passes) << c.bytes;
    }
}

TEST(FacettaEnvironment, ASecondInstanceCreatesNoWindowAndShowsNoMessage)
{
    // The first instance's guard.
    HANDLE first = ::CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READONLY, 0, 32,
                                        CFacettaApp::SingleInstanceName());
    ASSERT_TRUE(first);
    // Creating a mapping under a name already in use also gives a valid handle, so only the last
    // error tells that this test really is the first holder.
    ASSERT_NE(::GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    {
        // The inner block destroys the app while the first guard is still open, so the name stays
        // taken for the app's whole life.
        CCheckedApp app;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(app.messages.empty());
        EXPECT_EQ(app.GetMainFrame(), nullptr);
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    ::CloseHandle(first);
}
