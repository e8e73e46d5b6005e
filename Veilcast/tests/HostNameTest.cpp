// The host program's name decides the free-hand colour remap: a copy of this test exe runs under
// each name and makes a filter there.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdlib.h>

#include <string>

#include "Veilcast/IFreeHandDrawer.h"
#include "Veilcast/WebCamSourceFilter.h"
#include "Veilcast/tests/FilterTestSupport.h"

using namespace VeilcastTest;

namespace {

const char kExpectVariable[] = "VEILCAST_PROBE_FACTOR";

// Runs exe with the probe test; its exit code, or -1 when it could not run in time.
int RunProbe(const std::wstring& exe, const std::wstring& folder, int factor)
{
    std::wstring command = L"\"" + exe + L"\" --gtest_also_run_disabled_tests"
                           L" --gtest_filter=HostNameProbe.DISABLED_MakesAFilterWithTheExpectedFactor";
    SetEnvironmentVariableA(kExpectVariable, std::to_string(factor).c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::wstring line = command;
    BOOL started = CreateProcessW(exe.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, folder.c_str(), &startup,
                                  &process);
    SetEnvironmentVariableA(kExpectVariable, NULL);
    if (!started)
        return -1;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

TEST(HostName, MessengerNamesGetTheColourFactor180)
{
    const struct { const wchar_t* name; int factor; } cases[] = {
        { L"msnmsgr", 180 },
        { L"msn", 180 },        // a leading part of the messenger's name
        { L"MSNMSGR", 180 },
        { L"msnmsgrx", 256 },   // longer than the messenger's name
        { L"messenger", 256 },
    };
    WCHAR self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring logo = FolderOf(self) + L"ZVLogo.jpg";
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        CTempFolder folder;
        std::wstring exe = folder.File((std::wstring(c.name) + L".exe").c_str());
        ASSERT_TRUE(CopyFileW(self, exe.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(logo.c_str(), folder.File(L"ZVLogo.jpg").c_str(), FALSE));
        EXPECT_EQ(0, RunProbe(exe, folder.Path(), c.factor));
    }
}

// Run only by the test above, in a copy of this exe with another name.
TEST(HostNameProbe, DISABLED_MakesAFilterWithTheExpectedFactor)
{
    const char* expected = getenv(kExpectVariable);
    ASSERT_NE(nullptr, expected);
    const int factor = atoi(expected);
    HRESULT hr = S_OK;
    CUnknown* object = CWebCamSourceFilter::CreateInstance(NULL, &hr);
    ASSERT_EQ(S_OK, hr);
    object->NonDelegatingAddRef();
    CWebCamSourceFilter* filter = static_cast<CWebCamSourceFilter*>(object);
    EXPECT_EQ(factor, filter->ColourFactor());
    IFreeHandDrawer* drawer = static_cast<IFreeHandDrawer*>(filter);
    const Gdiplus::ARGB pen = 0xFF904830;
    Gdiplus::ARGB reached = 0;
    EXPECT_EQ(S_OK, drawer->SetPenColor(&pen));
    EXPECT_EQ(S_OK, drawer->GetPenColor(&reached));
    // Each of red, green and blue times 160 / 180, truncated; alpha kept.
    EXPECT_EQ(factor == 180 ? 0xFF80402Au : pen, reached);
    EXPECT_EQ(0u, object->NonDelegatingRelease());
}
