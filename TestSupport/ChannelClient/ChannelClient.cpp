// Channel test client: opens the channels that a rendezvous file names, as the main program
// does, and echoes. Every channel-2 message comes back as a channel-1 record with the same code
// and payload; every WM_COPYDATA its window receives comes back as kClientCopyData; a
// kClientReadImage request is answered with a report on that channel's image block.
//   ChannelClient.exe <rendezvous file>
// With "/pipe <name>" first it is steered over a pipe instead (ChannelClientPipe.h).
// Exit code: 0 after kClientQuit, 2 when the file or a channel cannot be opened, 3 when the
// filter stopped answering.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <deque>
#include <vector>

#include "TestSupport/ChannelClient/ChannelClientChannels.h"
#include "TestSupport/ChannelClient/ChannelClientCodes.h"
#include "TestSupport/ChannelClient/ChannelClientPipeMode.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace {

const DWORD kLifetimeMs = 60000;

Channel g_channel[3];
HANDLE g_replyEvent = NULL;
std::deque<std::vector<BYTE>> g_outbox;   // records waiting to be written on channel 1

void Queue(uint32_t code, const void* payload, uint32_t size)
{
    std::vector<BYTE> record(sizeof(WcsRecordHead) + size);
    WcsRecordHead head = { code, size };
    memcpy(record.data(), &head, sizeof(head));
    if (size != 0)
        memcpy(record.data() + sizeof(head), payload, size);
    g_outbox.push_back(std::move(record));
}

// The client side of channel 1, every wait bounded.
BOOL WriteRecord(const std::vector<BYTE>& record)
{
    return WriteChannelRecord(g_channel[0], g_replyEvent, record.data(), record.size());
}

void ReportImage(int32_t number)
{
    ClientImageReport report;
    memset(&report, 0, sizeof(report));
    report.channel = number;
    if (number == 2 || number == 3) {
        const BYTE* block = g_channel[number - 1].view + WCS_IMAGE_BLOCK_OFFSET;
        WcsImageBlockHeader header;
        memcpy(&header, block, sizeof(header));
        report.status = header.status;
        report.code = header.code;
        report.width = header.width;
        report.height = header.height;
        report.stride = header.stride;
        report.imageBytes = header.imageBytes;
        report.frameTimeLow = (uint32_t)header.frameTime;
        report.frameTimeHigh = (uint32_t)((uint64_t)header.frameTime >> 32);
        // Only a byte count that the view can hold is read.
        if (header.imageBytes <= WCS_MAX_IMAGE_BYTES)
            report.hash = ClientHash(block + sizeof(header), header.imageBytes);
    }
    Queue(kClientImage, &report, sizeof(report));
}

// One channel-2 message, read as the main program reads it. FALSE on kClientQuit.
BOOL ReadMessage()
{
    Channel& c = g_channel[1];
    if (WaitForSingleObject(c.event, 10) != WAIT_OBJECT_0)
        return TRUE;
    if (!LockChannel(c))
        return TRUE;
    WcsRecordHead head;
    memcpy(&head, c.view, sizeof(head));
    std::vector<BYTE> payload;
    BOOL bounded = head.size <= WCS_MESSAGE_LIMIT - sizeof(head);
    if (bounded) {
        payload.resize(head.size);
        if (head.size != 0)
            memcpy(payload.data(), c.view + sizeof(head), head.size);
    }
    ResetEvent(c.event);
    ReleaseMutex(c.mutex);
    if (!bounded)
        return TRUE;
    if (head.code == kClientQuit)
        return FALSE;
    if (head.code == kClientReadImage && payload.size() == 4) {
        int32_t number;
        memcpy(&number, payload.data(), 4);
        ReportImage(number);
        return TRUE;
    }
    Queue(head.code, payload.data(), head.size);
    return TRUE;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lParam;
        // Echoed after the sender's call returned: the filter's command thread waits for us now.
        std::vector<BYTE> data(8 + copy->cbData);
        uint32_t words[2] = { (uint32_t)copy->dwData, (uint32_t)copy->cbData };
        memcpy(data.data(), words, 8);
        if (copy->cbData != 0 && copy->lpData != NULL)
            memcpy(data.data() + 8, copy->lpData, copy->cbData);
        Queue(kClientCopyData, data.data(), (uint32_t)data.size());
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL ReadNames(LPCWSTR path, ChannelNames* names)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BYTE fixed[sizeof(ChannelInfoHeader) + sizeof(ChannelNames)];
    DWORD read = 0;
    BOOL ok = ReadFile(file, fixed, sizeof(fixed), &read, NULL) && read == sizeof(fixed);
    CloseHandle(file);
    if (!ok)
        return FALSE;
    ChannelInfoHeader header;
    memcpy(&header, fixed, sizeof(header));
    memcpy(names, fixed + sizeof(header), sizeof(*names));
    WCHAR* text = names->wszWriteMutexName;
    for (int i = 0; i < 10; ++i)
        text[i * WCS_OBJECT_NAME_CHARS + WCS_OBJECT_NAME_CHARS - 1] = L'\0';
    return header.magic == WCS_FILE_MAGIC;
}

}  // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc < 2)
        return 2;
    if (argc >= 3 && wcscmp(argv[1], L"/pipe") == 0) {
        LPCWSTR windowClass = L"VeilcastChannelClient";
        LPCWSTR windowTitle = L"";
        LPCWSTR rendezvous = NULL;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (wcscmp(argv[i], L"/class") == 0)
                windowClass = argv[i + 1];
            else if (wcscmp(argv[i], L"/title") == 0)
                windowTitle = argv[i + 1];
            else if (wcscmp(argv[i], L"/open") == 0)
                rendezvous = argv[i + 1];
        }
        return RunPipeClient(argv[2], windowClass, windowTitle, rendezvous);
    }
    // Started by a filter in place of the main program: the command line goes to the launch log.
    if (wcscmp(argv[1], L"/p") == 0)
        return RecordLaunch(GetCommandLineW());
    ChannelNames names;
    if (!ReadNames(argv[1], &names))
        return 2;
    if (!OpenChannels(names, g_channel, &g_replyEvent))
        return 2;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(NULL);
    windowClass.lpszClassName = L"VeilcastChannelClient";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                windowClass.hInstance, NULL);
    if (window == NULL)
        return 2;

    uint32_t hello[2] = { WcsHwndToWire(window), GetCurrentProcessId() };
    Queue(kClientHello, hello, sizeof(hello));

    DWORD start = GetTickCount();
    int exitCode = 0;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        while (!g_outbox.empty()) {
            std::vector<BYTE> record = std::move(g_outbox.front());
            g_outbox.pop_front();
            if (!WriteRecord(record)) {
                exitCode = 3;
                break;
            }
        }
        if (exitCode != 0 || !ReadMessage())
            break;
        if (GetTickCount() - start > kLifetimeMs) {
            exitCode = 3;
            break;
        }
        if (g_outbox.empty())
            MsgWaitForMultipleObjects(1, &g_channel[1].event, FALSE, 5, QS_ALLINPUT);
    }
    DestroyWindow(window);
    return exitCode;
}
