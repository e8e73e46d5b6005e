/*
 * Gives the channel tests a real window that records what it receives, a helper process that plays
 * the messenger, and rendezvous files built byte by byte. The window procedure copies each message
 * of interest into a list, which the query methods search after the test has pumped. The messenger
 * helper is started with an output file and a quit event, reports its rendezvous path through that
 * file, and runs until it is told to quit or is killed. The file builders produce the layout that
 * clients read at start-up.
 */
#include "Program/Channel/tests/ChannelTestSupport.h"

#include "TestSupport/Lib/MessagePump.h"

#include <stdio.h>
#include <string.h>

namespace ChannelTest
{

namespace
{
const wchar_t kFrameClass[] = L"FacettaChannelTestFrame";
}

CFrameWindow::CFrameWindow() : m_hWnd(NULL)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = __WndProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kFrameClass;
    RegisterClassW(&wc);
    m_hWnd = CreateWindowExW(0, kFrameClass, L"Channel test frame", WS_OVERLAPPED, 0, 0, 100, 100, NULL, NULL,
                             wc.hInstance, NULL);
    // The pointer is stored only after creation, so messages sent during CreateWindowExW find none
    // and take the default path in __WndProc.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
}

CFrameWindow::~CFrameWindow()
{
    if (m_hWnd != NULL)
        DestroyWindow(m_hWnd);
    // Windows refuses to unregister a class that still has a window, so the window goes first.
    UnregisterClassW(kFrameClass, GetModuleHandleW(NULL));
}

LRESULT CALLBACK CFrameWindow::__WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CFrameWindow* self = (CFrameWindow*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (self == NULL)
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    FrameMessage m;
    m.msg = msg;
    switch (msg) {
    case WM_COPYDATA:
    {
        const COPYDATASTRUCT* cds = (const COPYDATASTRUCT*)lParam;
        m.code = cds->dwData;
        // The sender's buffer is valid only while this message is handled, so the bytes are
        // copied.
        m.data.assign((const BYTE*)cds->lpData, (const BYTE*)cds->lpData + cds->cbData);
        self->m_messages.push_back(m);
        return 1;
    }
    case WM_SNAPSHOT_IMAGE:
    case WM_OUTPUT_FRAME:
    {
        // Copied now: the pointers are valid during the handler only.
        memcpy(m.format, (const void*)lParam, sizeof(m.format));
        // Multiplying in 64 bits keeps huge format words from wrapping to a small size. Above the
        // limit the message is recorded without pixels.
        uint64_t bytes = (uint64_t)m.format[2] * m.format[1];
        if (bytes <= WCS_MAX_IMAGE_BYTES)
            m.data.assign((const BYTE*)wParam, (const BYTE*)wParam + bytes);
        self->m_messages.push_back(m);
        return 0;
    }
    case WM_TIMER:
        m.code = wParam;
        self->m_messages.push_back(m);
        return 0;
    case WM_SNAPSHOT_FINISHED:
    case WM_IM_MODE_DEVICE_LIST:
    case WM_IM_MODE_DEVICE_LOST:
    case WM_IM_MODE_DEVICE_ARRIVAL:
    case WM_IM_MODE_DEVICE_SELECT:
        self->m_messages.push_back(m);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

bool CFrameWindow::PumpUntil(const std::function<bool()>& pred, DWORD ms)
{
    return TestSupport::PumpMessagesUntil(ms, pred);
}

int CFrameWindow::Count(UINT msg) const
{
    int n = 0;
    for (const FrameMessage& m : m_messages)
        n += m.msg == msg;
    return n;
}

const FrameMessage* CFrameWindow::Last(UINT msg, ULONG_PTR code) const
{
    // Searches from the newest message back. The code is compared for WM_COPYDATA and WM_TIMER
    // only and ignored otherwise. The pointer returned lies inside the list, so it is lost when
    // another message is added or the list is cleared.
    for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
        if (it->msg == msg && ((msg != WM_COPYDATA && msg != WM_TIMER) || it->code == code))
            return &*it;
    }
    return NULL;
}

std::vector<UINT> CFrameWindow::Order() const
{
    std::vector<UINT> order;
    for (const FrameMessage& m : m_messages)
        order.push_back(m.msg);
    return order;
}

std::vector<const FrameMessage*> CFrameWindow::All(UINT msg) const
{
    std::vector<const FrameMessage*> all;
    for (const FrameMessage& m : m_messages)
        if (m.msg == msg)
            all.push_back(&m);
    return all;
}

std::wstring TempFileName(const wchar_t* prefix, const wchar_t* extension)
{
    static LONG counter = 0;
    WCHAR temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    WCHAR name[MAX_PATH];
    // The process id separates test programs running side by side, and the counter separates calls
    // within one. Only a name is made; no file is created.
    _snwprintf(name, MAX_PATH, L"%s%s-%lu-%ld%s", temp, prefix, GetCurrentProcessId(), InterlockedIncrement(&counter),
               extension);
    // _snwprintf writes no terminator when the text fills the buffer.
    name[MAX_PATH - 1] = 0;
    return name;
}

CMessengerProcess::CMessengerProcess(const std::wstring& camera)
{
    m_strOut = TempFileName(L"MessengerOut", L".txt");
    WCHAR quitName[64];
    static LONG counter = 0;
    _snwprintf(quitName, 64, L"FacettaChannelQuit-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    quitName[63] = 0;
    // The event is created before the process starts, so the name on the command line already
    // exists when the other side opens it.
    m_hQuit = CreateEventW(NULL, TRUE, FALSE, quitName);
    WCHAR self[MAX_PATH] = L"";
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring folder = self;
    folder = folder.substr(0, folder.find_last_of(L"\\/") + 1);
    std::wstring exe = folder + L"MessengerStandIn.exe";
    std::wstring line = L"\"" + exe + L"\" \"" + camera + L"\" \"" + m_strOut + L"\" " + quitName;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, hence the modifiable string. After a failure
    // the process handle stays NULL and the rendezvous path empty.
    if (!CreateProcessW(exe.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &m_process))
        return;
    CloseHandle(m_process.hThread);
    m_process.hThread = NULL;
    DWORD start = GetTickCount();
    // The wait is both the 50 ms pause between tries and the check that the process still runs;
    // its exit, a path read or 30 seconds end the loop.
    while (m_strRendezvous.empty() && GetTickCount() - start < 30000 &&
           WaitForSingleObject(m_process.hProcess, 50) == WAIT_TIMEOUT) {
        // Write sharing is not granted, so opening fails while the messenger still has the file
        // open for writing, and a half-written path is not read.
        HANDLE file = CreateFileW(m_strOut.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        WCHAR text[MAX_PATH] = L"";
        DWORD read = 0;
        // One character is held back so that the zeroed buffer stays terminated.
        ReadFile(file, text, sizeof(text) - sizeof(WCHAR), &read, NULL);
        CloseHandle(file);
        m_strRendezvous = text;
    }
    // The file that reserves the instance's suffix ("WCSMutex1-<suffix>"), left behind by a kill.
    ChannelInfoFixed fixed;
    HANDLE file = CreateFileW(m_strRendezvous.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              NULL, OPEN_EXISTING, 0, NULL);
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE) {
        if (ReadFile(file, &fixed, sizeof(fixed), &read, NULL) && read == sizeof(fixed)) {
            // The name comes from a file, so it is terminated before it is searched. WCSMutex1-abc
            // then gives abc.tmp in the temporary folder.
            fixed.names.wszWriteMutexName[WCS_OBJECT_NAME_CHARS - 1] = 0;
            const wchar_t* dash = wcschr(fixed.names.wszWriteMutexName, L'-');
            WCHAR temp[MAX_PATH] = L"";
            GetTempPathW(MAX_PATH, temp);
            if (dash != NULL && dash[1] != 0)
                m_strSuffixFile = std::wstring(temp) + (dash + 1) + L".tmp";
        }
        CloseHandle(file);
    }
}

int CMessengerProcess::Quit()
{
    if (m_process.hProcess != NULL) {
        SetEvent(m_hQuit);
        // A process that ignores the event for 20 seconds is ended by force and reported as -1. A
        // second call finds no handle and returns the stored code.
        if (WaitForSingleObject(m_process.hProcess, 20000) != WAIT_OBJECT_0) {
            TerminateProcess(m_process.hProcess, 99);
            WaitForSingleObject(m_process.hProcess, 5000);
            m_nExitCode = -1;
        } else {
            DWORD code = 0;
            GetExitCodeProcess(m_process.hProcess, &code);
            m_nExitCode = (int)code;
        }
        CloseHandle(m_process.hProcess);
        m_process.hProcess = NULL;
    }
    return m_nExitCode;
}

void CMessengerProcess::Kill()
{
    if (m_process.hProcess != NULL) {
        TerminateProcess(m_process.hProcess, 98);
        WaitForSingleObject(m_process.hProcess, 5000);
        CloseHandle(m_process.hProcess);
        m_process.hProcess = NULL;
        m_nExitCode = 98;
    }
}

CMessengerProcess::~CMessengerProcess()
{
    // After Kill the handle is NULL, so this changes nothing and the code 98 survives for the
    // clean-up below.
    Quit();
    if (m_hQuit != NULL)
        CloseHandle(m_hQuit);
    DeleteFileW(m_strOut.c_str());
    // A killed messenger leaves its rendezvous file behind.
    if (m_nExitCode == 98 || m_nExitCode == -1) {
        DeleteFileW(m_strRendezvous.c_str());
        DeleteFileW(m_strSuffixFile.c_str());
    }
    RemoveHostChoice();
}

CRendezvousFileGuard::CRendezvousFileGuard(const std::vector<BYTE>& bytes)
    : m_strPath(TempFileName(L"ChannelInfo", L".tmp"))
{
    HANDLE file = CreateFileW(m_strPath.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    if (file != INVALID_HANDLE_VALUE) {
        WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        CloseHandle(file);
    }
}

CaptureDeviceRecord DeviceRecord(const wchar_t* name, const wchar_t* path, const wchar_t* moniker)
{
    CaptureDeviceRecord r;
    memset(&r, 0, sizeof(r));
    // The record was zeroed, and each copy stops one character short of its field, so long text is
    // cut but still terminated.
    wcsncpy(r.friendlyName, name, 255);
    wcsncpy(r.devicePath, path, 259);
    wcsncpy(r.monikerName, moniker, 259);
    return r;
}

std::vector<BYTE> RendezvousBytes(uint32_t word1, uint32_t word2, const wchar_t* suffix,
                                  const std::vector<CaptureDeviceRecord>& devices, int32_t selected)
{
    ChannelInfoFixed fixed;
    memset(&fixed, 0, sizeof(fixed));
    fixed.header.magic = WCS_FILE_MAGIC;
    fixed.header.word1 = word1;
    fixed.header.word2 = word2;
    // The name fields are treated as one array, so the bases below must stand in the order of the
    // fields in ChannelNames.
    WCHAR(*names)[WCS_OBJECT_NAME_CHARS] = reinterpret_cast<WCHAR(*)[WCS_OBJECT_NAME_CHARS]>(&fixed.names);
    const wchar_t* bases[10] = { WCS_NAME_MUTEX1, WCS_NAME_EVENT1, WCS_NAME_MUTEX2, WCS_NAME_EVENT2,
                                 WCS_NAME_REPLY_EVENT1, WCS_NAME_MEMORY1, WCS_NAME_MEMORY2, WCS_NAME_MUTEX3,
                                 WCS_NAME_EVENT3, WCS_NAME_MEMORY3 };
    for (int i = 0; i < 10; ++i) {
        _snwprintf(names[i], WCS_OBJECT_NAME_CHARS, WCS_NAME_FORMAT, bases[i], suffix);
        names[i][WCS_OBJECT_NAME_CHARS - 1] = 0;
    }
    fixed.deviceCount = (int32_t)devices.size();
    fixed.selectedIndex = selected;
    // After the fixed part come the 512-byte names of all devices, then all the full records.
    // Cutting the end therefore damages the last record first.
    std::vector<BYTE> bytes((BYTE*)&fixed, (BYTE*)&fixed + sizeof(fixed));
    for (const CaptureDeviceRecord& d : devices)
        bytes.insert(bytes.end(), (const BYTE*)d.friendlyName, (const BYTE*)d.friendlyName + 512);
    for (const CaptureDeviceRecord& d : devices)
        bytes.insert(bytes.end(), (const BYTE*)&d, (const BYTE*)&d + sizeof(d));
    return bytes;
}

}  // namespace ChannelTest
