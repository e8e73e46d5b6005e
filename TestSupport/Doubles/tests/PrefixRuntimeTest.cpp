// The Windows Media runtime double serves every program of the test prefix: an outside program
// started from a folder of its own, in the program folder, loads it from the system folder (not
// Wine's builtin), reads the profiles that ship with the program through it, and Wine's ASF
// reader filter, which imports the runtime, still loads.
#include <gtest/gtest.h>

#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

std::wstring ExeFolder()
{
    WCHAR self[MAX_PATH] = {0};
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring path(self);
    return path.substr(0, path.find_last_of(L'\\'));
}

// The program folder beside the test folder.
std::wstring ProgramFolder()
{
    const std::wstring tests = ExeFolder();
    return tests.substr(0, tests.find_last_of(L'\\')) + L"\\bin";
}

// A folder of this process's own, removed with what it holds.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        WCHAR temp[MAX_PATH] = {0};
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"wmruntime-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_path.c_str(), NULL);
    }
    ~CScratchFolder()
    {
        for (const std::wstring& f : m_files) DeleteFileW(f.c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    std::wstring File(const std::wstring& name)
    {
        m_files.push_back(m_path + L"\\" + name);
        return m_files.back();
    }

private:
    std::wstring m_path;
    std::vector<std::wstring> m_files;
};

std::vector<std::wstring> ShippedProfiles()
{
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd;
    const std::wstring folder = ProgramFolder() + L"\\Profile\\";
    HANDLE h = FindFirstFileW((folder + L"*.prx").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do out.push_back(folder + fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return out;
}

std::vector<std::wstring> Lines(const std::wstring& path)
{
    std::vector<std::wstring> out;
    FILE* f = _wfopen(path.c_str(), L"r");
    if (!f) return out;
    WCHAR line[1024];
    while (fgetws(line, 1024, f)) {
        std::wstring s(line);
        while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r')) s.pop_back();
        out.push_back(s);
    }
    fclose(f);
    return out;
}

std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end());
}

} // namespace

TEST(PrefixRuntime, AnOutsideProgramReadsTheShippedProfilesThroughTheSystemsRuntime)
{
    const std::vector<std::wstring> profiles = ShippedProfiles();
    ASSERT_EQ(profiles.size(), 3u) << "the profiles in the program folder";
    CScratchFolder scratch;
    const std::wstring probe = scratch.File(L"RuntimeProbe.exe");
    ASSERT_TRUE(CopyFileW((ExeFolder() + L"\\WmRuntimeProbe.exe").c_str(), probe.c_str(), FALSE));
    const std::wstring result = scratch.File(L"result.txt");
    std::wstring command = L"\"" + probe + L"\" \"" + result + L"\"";
    for (const std::wstring& p : profiles) command += L" \"" + p + L"\"";

    STARTUPINFOW si = {sizeof(si)};
    PROCESS_INFORMATION pi = {};
    std::vector<WCHAR> line(command.begin(), command.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessW(probe.c_str(), line.data(), NULL, NULL, FALSE, 0, NULL, ProgramFolder().c_str(), &si, &pi));
    const DWORD wait = WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    if (wait != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 9);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(wait, WAIT_OBJECT_0);

    const std::vector<std::wstring> lines = Lines(result);
    std::string text;
    for (const std::wstring& l : lines) text += Narrow(l) + "\n";
    EXPECT_EQ(code, 0u) << text;
    ASSERT_EQ(lines.size(), 2 + profiles.size()) << text;
    // Found in the system folder; Wine's builtin there would load no profile (E_NOTIMPL).
    std::wstring runtime = lines[0];
    CharLowerW(&runtime[0]);
    const std::wstring tail = L"\\windows\\system32\\wmvcore.dll";
    ASSERT_GE(runtime.size(), tail.size()) << text;
    EXPECT_EQ(runtime.substr(runtime.size() - tail.size()), tail) << text;
    EXPECT_EQ(lines[1], L"asfreader 1");
    for (size_t i = 0; i < profiles.size(); ++i)
        EXPECT_EQ(lines[2 + i], L"00000000 2 " + profiles[i]) << "audio and video of each profile";
}
