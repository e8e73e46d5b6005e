// Test entry point: COM is initialised once per test process. With VALDREX_WATCHDOG_S set (a
// diagnostic for one test run by hand: the debugger stops the process and its children while it
// reads them, which timing-bound cases of a full run would not stand), a test still running after
// that many seconds has the debugger print the stack of every thread of this process and of the
// processes it started, so that a hang shows where it waits.
#include <windows.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// Debugger commands: each process (this one and its children) attached in turn, the stack of
// each of its threads, detached again.
std::string StackCommands()
{
    std::vector<DWORD> processes(1, GetCurrentProcessId());
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return std::string();
    PROCESSENTRY32W pe = {sizeof(pe)};
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
        if (pe.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(pe.szExeFile, L"winedbg.exe") != 0)
            processes.push_back(pe.th32ProcessID);
    std::string commands;
    char line[64];
    for (DWORD pid : processes)
    {
        snprintf(line, sizeof(line), "attach 0x%lx\n", pid);
        commands += line;
        THREADENTRY32 te = {sizeof(te)};
        for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te))
        {
            if (te.th32OwnerProcessID != pid)
                continue;
            snprintf(line, sizeof(line), "bt 0x%lx\n", te.th32ThreadID);
            commands += line;
        }
        commands += "detach\n";
    }
    CloseHandle(snap);
    return commands + "quit\n";
}

// Runs the debugger on those commands with this process's output as its own; bounded at 60 s.
void PrintEveryStack(DWORD elapsedS)
{
    printf("\n[watchdog] still running after %lu s; the stacks of this process and its children follow\n",
           elapsedS);
    fflush(stdout);
    const std::string commands = StackCommands();
    SECURITY_ATTRIBUTES sa = {sizeof(sa), NULL, TRUE};
    HANDLE readEnd = NULL, writeEnd = NULL;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0))
        return;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = readEnd;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    wchar_t line[] = L"winedbg.exe";
    if (CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi))
    {
        DWORD written = 0;
        WriteFile(writeEnd, commands.data(), (DWORD)commands.size(), &written, NULL);
        CloseHandle(writeEnd);
        writeEnd = NULL;
        if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (writeEnd)
        CloseHandle(writeEnd);
    CloseHandle(readEnd);
    printf("[watchdog] end of the stacks\n");
    fflush(stdout);
}

struct WatchdogArgs
{
    HANDLE done;
    DWORD seconds;
};

DWORD WINAPI WatchdogThread(void* param)
{
    WatchdogArgs* args = static_cast<WatchdogArgs*>(param);
    DWORD elapsed = 0;
    // First after the set time, then every four minutes for the long cases.
    for (DWORD wait = args->seconds; WaitForSingleObject(args->done, wait * 1000) == WAIT_TIMEOUT; wait = 240)
    {
        elapsed += wait;
        PrintEveryStack(elapsed);
    }
    return 0;
}

// The watchdog thread, ended before the process returns from main.
class CWatchdog
{
public:
    CWatchdog() : m_args{CreateEventW(NULL, TRUE, FALSE, NULL), Seconds()}, m_thread(NULL)
    {
        if (m_args.done && m_args.seconds > 0)
            m_thread = CreateThread(NULL, 0, WatchdogThread, &m_args, 0, NULL);
    }
    ~CWatchdog()
    {
        if (m_args.done)
            SetEvent(m_args.done);
        if (m_thread)
        {
            WaitForSingleObject(m_thread, 70000);
            CloseHandle(m_thread);
        }
        if (m_args.done)
            CloseHandle(m_args.done);
    }
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

private:
    static DWORD Seconds()
    {
        const char* text = getenv("VALDREX_WATCHDOG_S");
        return text && *text ? strtoul(text, NULL, 10) : 0;
    }
    WatchdogArgs m_args;
    HANDLE m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    CWatchdog watchdog;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int rc = RUN_ALL_TESTS();
    if (SUCCEEDED(hr))
        CoUninitialize();
    return rc;
}
