// Drives the channel test client (ChannelClient.exe in its pipe mode) from a test: a second
// process that plays the main program against the filter instances of the test process.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "TestSupport/ChannelClient/ChannelClientPipe.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace VeilcastTest
{

// Starts ChannelClient.exe and turns its pipe into plain method calls, so a test can send commands
// to a filter and collect what comes back. Every request goes through Call as an operation, a size
// and a payload, and waits for a status, a size and an answer; Send, NextCopyData, NextMessage and
// ReadImage pack and unpack those bytes. The free functions at the end find the rendezvous file of
// a new filter by comparing the temp folder before and after its creation. That path is what the
// client needs to open the channels, either at its start or later through Open.
struct ClientCopyData
{
    uint32_t code = 0;
    std::vector<BYTE> data;
    // Copies the smaller of the two sizes over a zeroed value, so short data leaves zero bytes and
    // long data is cut. A one-byte reply of 1 read as int32_t gives 1. T must be a type that may
    // be filled with memcpy.
    template <class T> T As() const
    {
        T value;
        memset(&value, 0, sizeof(value));
        memcpy(&value, data.data(), data.size() < sizeof(T) ? data.size() : sizeof(T));
        return value;
    }
};

// Owns the client process and the pipe to it, and so cannot be copied. Requests and answers
// alternate on the one pipe without a lock, so an object is for one thread at a time.
class CChannelClientProcess
{
public:
    // Starts the client; rendezvous may be empty (the channels are opened later with Open).
    CChannelClientProcess(const std::wstring& rendezvous, const std::wstring& windowClass = L"",
                          const std::wstring& windowTitle = L"")
    {
        // The process id keeps the pipe names of parallel test programs apart, and the counter
        // those of several clients in one test.
        static LONG counter = 0;
        WCHAR name[96];
        _snwprintf(name, 96, L"\\\\.\\pipe\\VeilcastChannelClient-%lu-%ld", GetCurrentProcessId(),
                   InterlockedIncrement(&counter));
        // _snwprintf writes no terminator when the text fills the buffer.
        name[95] = 0;
        std::wstring exe = ClientExe();
        std::wstring line = L"\"" + exe + L"\" /pipe " + std::wstring(name);
        if (!windowClass.empty())
            line += L" /class \"" + windowClass + L"\"";
        if (!windowTitle.empty())
            line += L" /title \"" + windowTitle + L"\"";
        if (!rendezvous.empty())
            line += L" /open \"" + rendezvous + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into its command line, so it gets the string's own buffer and
        // not a constant.
        if (!CreateProcessW(exe.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &m_process))
            return;
        CloseHandle(m_process.hThread);
        m_process.hThread = NULL;
        DWORD start = GetTickCount();
        // The pipe appears only once the client has created it, so opening is tried again for up
        // to 15 s. The 20 ms wait on the process is both the pause between tries and the way out
        // when the client has ended early.
        while (GetTickCount() - start < 15000) {
            m_hPipe = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
            if (m_hPipe != INVALID_HANDLE_VALUE)
                break;
            if (WaitForSingleObject(m_process.hProcess, 20) == WAIT_OBJECT_0)
                break;
        }
        uint32_t hello[3] = {};
        std::vector<BYTE> answer;
        // Without a pipe Call fails at once, m_window stays 0 and Ready() answers false; a
        // constructor has no result of its own to tell this.
        if (Call(kPipeHello, NULL, 0, &answer) == kPipeOk && answer.size() >= sizeof(hello)) {
            memcpy(hello, answer.data(), sizeof(hello));
            m_window = hello[0];
            m_bOpen = hello[2] != 0;
        }
    }

    // Asks the client to quit and closes the pipe, then gives it five seconds to end by itself
    // before terminating it, so no client outlives its test.
    ~CChannelClientProcess()
    {
        if (m_hPipe != INVALID_HANDLE_VALUE) {
            Call(kPipeQuit, NULL, 0, NULL);
            CloseHandle(m_hPipe);
        }
        if (m_process.hProcess != NULL) {
            if (WaitForSingleObject(m_process.hProcess, 5000) != WAIT_OBJECT_0)
                TerminateProcess(m_process.hProcess, 9);
            CloseHandle(m_process.hProcess);
        }
    }

    CChannelClientProcess(const CChannelClientProcess&) = delete;
    CChannelClientProcess& operator=(const CChannelClientProcess&) = delete;

    // The client beside this program (tests), else in the test folder beside its folder (benches).
    static std::wstring ClientExe()
    {
        WCHAR self[MAX_PATH] = L"";
        GetModuleFileNameW(NULL, self, MAX_PATH);
        std::wstring folder = self;
        // Keeps the last separator: "C:\bin\Tests.exe" becomes "C:\bin\". With no separator, npos
        // + 1 is 0 and the folder is empty.
        folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
        std::wstring beside = folder + L"ChannelClient.exe";
        if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
            return beside;
        return folder + L"..\\testbin\\ChannelClient.exe";
    }

    bool Ready() const { return m_hPipe != INVALID_HANDLE_VALUE && m_window != 0; }
    bool IsOpen() const { return m_bOpen; }
    WcsHwnd Window() const { return m_window; }

    // One request; the answer's status (kPipeFailed when the pipe broke).
    uint32_t Call(uint32_t op, const void* payload, uint32_t size, std::vector<BYTE>* answer)
    {
        if (m_hPipe == INVALID_HANDLE_VALUE)
            return kPipeFailed;
        std::vector<BYTE> request(8 + size);
        uint32_t head[2] = { op, size };
        memcpy(request.data(), head, 8);
        if (size != 0)
            memcpy(request.data() + 8, payload, size);
        if (!__Io(TRUE, request.data(), (DWORD)request.size()))
            return kPipeFailed;
        uint32_t reply[2];
        if (!__Io(FALSE, reply, 8))
            return kPipeFailed;
        std::vector<BYTE> bytes(reply[1]);
        // The answer is read even when the caller wants none; bytes left in the pipe would be
        // taken for the head of the next reply.
        if (reply[1] != 0 && !__Io(FALSE, bytes.data(), reply[1]))
            return kPipeFailed;
        if (answer != NULL)
            answer->swap(bytes);
        return reply[0];
    }

    bool Open(const std::wstring& rendezvous)
    {
        // The whole fixed-size buffer is sent, zeros included. A path longer than MAX_PATH - 1
        // characters is cut, and the last character stays zero.
        WCHAR path[MAX_PATH] = {};
        wcsncpy(path, rendezvous.c_str(), MAX_PATH - 1);
        m_bOpen = Call(kPipeOpen, path, sizeof(path), NULL) == kPipeOk;
        return m_bOpen;
    }

    // A command record on channel 1; true once the filter acknowledged it.
    bool Send(uint32_t code, const void* payload, uint32_t size)
    {
        std::vector<BYTE> record(sizeof(WcsRecordHead) + size);
        WcsRecordHead head = { code, size };
        memcpy(record.data(), &head, sizeof(head));
        if (size != 0)
            memcpy(record.data() + sizeof(head), payload, size);
        return Call(kPipeSend, record.data(), (uint32_t)record.size(), NULL) == kPipeOk;
    }
    template <class T> bool Send(uint32_t code, const T& payload) { return Send(code, &payload, sizeof(payload)); }
    bool SendEmpty(uint32_t code) { return Send(code, NULL, 0); }

    bool NextCopyData(DWORD timeoutMs, ClientCopyData* out)
    {
        std::vector<BYTE> answer;
        // The code is in the first four bytes and the payload starts at byte 8, so a shorter
        // answer is refused and out is left as it was.
        if (Call(kPipeNextCopyData, &timeoutMs, 4, &answer) != kPipeOk || answer.size() < 8)
            return false;
        memcpy(&out->code, answer.data(), 4);
        out->data.assign(answer.begin() + 8, answer.end());
        return true;
    }

    // The next channel-2 message: {code, payload}.
    bool NextMessage(DWORD timeoutMs, ClientCopyData* out)
    {
        std::vector<BYTE> answer;
        if (Call(kPipeNextMessage, &timeoutMs, 4, &answer) != kPipeOk || answer.size() < 8)
            return false;
        memcpy(&out->code, answer.data(), 4);
        out->data.assign(answer.begin() + 8, answer.end());
        return true;
    }

    // A ready image block of channel 2 or 3: header and pixels.
    bool ReadImage(int channel, DWORD timeoutMs, WcsImageBlockHeader* header, std::vector<BYTE>* pixels)
    {
        uint32_t args[2] = { (uint32_t)channel, timeoutMs };
        std::vector<BYTE> answer;
        if (Call(kPipeReadImage, args, sizeof(args), &answer) != kPipeOk || answer.size() < sizeof(*header))
            return false;
        memcpy(header, answer.data(), sizeof(*header));
        pixels->assign(answer.begin() + sizeof(*header), answer.end());
        return true;
    }

    void SetAnswer(int32_t answer) { Call(kPipeSetAnswer, &answer, 4, NULL); }
    void Clear() { Call(kPipeClear, NULL, 0, NULL); }

    // Waits for the client process to end; its exit code, or -1.
    int Wait(DWORD timeoutMs)
    {
        DWORD code = 0;
        if (m_process.hProcess == NULL || WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_process.hProcess, &code))
            return -1;
        return (int)code;
    }

private:
    bool __Io(BOOL write, void* data, DWORD size)
    {
        BYTE* at = static_cast<BYTE*>(data);
        // A pipe may pass fewer bytes than asked for, so the loop goes on until the full size is
        // through; a call that moves nothing counts as a broken pipe.
        while (size != 0) {
            DWORD done = 0;
            BOOL ok = write ? WriteFile(m_hPipe, at, size, &done, NULL) : ReadFile(m_hPipe, at, size, &done, NULL);
            if (!ok || done == 0)
                return false;
            at += done;
            size -= done;
        }
        return true;
    }

    PROCESS_INFORMATION m_process = {};
    HANDLE m_hPipe = INVALID_HANDLE_VALUE;
    WcsHwnd m_window = 0;
    bool m_bOpen = false;
};

// Rendezvous files of the temp folder.
inline std::set<std::wstring> RendezvousFiles()
{
    std::set<std::wstring> files;
    WCHAR temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((std::wstring(temp) + L"ZVW*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return files;
    do {
        files.insert(std::wstring(temp) + found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return files;
}

// The host name a rendezvous file names; empty when it cannot be read.
inline std::wstring RendezvousHost(const std::wstring& path)
{
    ChannelInfoFixed fixed;
    // Sharing read, write and delete lets this open succeed beside a filter that still holds the
    // file, and does not stop the file from being deleted meanwhile.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return std::wstring();
    DWORD read = 0;
    BOOL ok = ReadFile(file, &fixed, sizeof(fixed), &read, NULL) && read == sizeof(fixed);
    CloseHandle(file);
    if (!ok || fixed.header.magic != WCS_FILE_MAGIC)
        return std::wstring();
    // Ends the name inside its array even if the file holds no terminator.
    fixed.header.hostExeName[255] = 0;
    return fixed.header.hostExeName;
}

// The rendezvous file of this process that is not in before.
inline std::wstring NewRendezvousFile(const std::set<std::wstring>& before)
{
    WCHAR self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring host = self;
    size_t slash = host.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        host = host.substr(slash + 1);
    size_t dot = host.find_last_of(L'.');
    if (dot != std::wstring::npos)
        host = host.substr(0, dot);
    // Two filters are needed: the earlier listing rules out files that were already there, and the
    // host name, compared without case, rules out files another program has made since. For
    // "C:\bin\Tests.exe" the name looked for is "Tests".
    for (const std::wstring& path : RendezvousFiles()) {
        if (before.count(path) == 0 && _wcsicmp(RendezvousHost(path).c_str(), host.c_str()) == 0)
            return path;
    }
    return std::wstring();
}

}  // namespace VeilcastTest
