// The channel test client steered over a pipe: it plays the main program against a real filter
// instance. One thread does everything: its window receives the WM_COPYDATA replies and
// notices, channel 2 is read as the main program reads it, and every wait also pumps both.
#include "TestSupport/ChannelClient/ChannelClientPipeMode.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "TestSupport/ChannelClient/ChannelClientChannels.h"
#include "TestSupport/ChannelClient/ChannelClientPipe.h"
#include "Veilcast/Shared/ChannelProtocol.h"

namespace {

// Longest wait for the next request. A client whose test has died ends by itself after two
// minutes, with exit code 3.
const DWORD kIdleLifetimeMs = 120000;

// State shared by the window procedure, the pump and the request handlers. It needs no lock
// because all of them run on one thread. Pump fills the two queues and the handlers empty them.
struct Client
{
    Channel channel[3];
    HANDLE replyEvent = NULL;
    BOOL open = FALSE;
    HWND window = NULL;
    LRESULT answer = 1;
    std::deque<std::vector<BYTE>> copyData;   // {dwData, cbData, data}
    std::deque<std::vector<BYTE>> messages;   // {code, size, payload}
};

Client g;

// ----- channels -----------------------------------------------------------------------------

BOOL OpenChannels(LPCWSTR path)
{
    // The old connection goes first, so a failed reopen leaves the client closed instead of still
    // talking to the previous filter. This also collects handles that an earlier, half-finished
    // open left behind.
    for (Channel& c : g.channel)
        CloseChannel(c);
    if (g.replyEvent != NULL)
        CloseHandle(g.replyEvent);
    g.replyEvent = NULL;
    g.open = FALSE;

    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    ChannelInfoFixed fixed;
    DWORD read = 0;
    BOOL ok = ReadFile(file, &fixed, sizeof(fixed), &read, NULL) && read == sizeof(fixed);
    CloseHandle(file);
    if (!ok || fixed.header.magic != WCS_FILE_MAGIC)
        return FALSE;
    ChannelNames& n = fixed.names;
    WCHAR* text = n.wszWriteMutexName;
    // The ten names are treated as one run of WCHARs starting at wszWriteMutexName: three for each
    // of the three channels, and the reply event's. The last character of each is forced to a
    // terminator, because the file's bytes may lack one. This depends on the names lying back to
    // back in the structure.
    for (int i = 0; i < 10; ++i)
        text[i * WCS_OBJECT_NAME_CHARS + WCS_OBJECT_NAME_CHARS - 1] = L'\0';
    // This is the three-argument function with the same name. The one-argument version in this
    // namespace hides it from plain lookup, so it is found through its global argument types.
    if (!OpenChannels(n, g.channel, &g.replyEvent))
        return FALSE;
    g.open = g.replyEvent != NULL;
    return g.open;
}

// The main program's writer, every wait bounded.
BOOL WriteRecord(const BYTE* record, size_t size)
{
    // Tested first, since the handles and the view may be null until a rendezvous file has been
    // opened.
    return g.open && WriteChannelRecord(g.channel[0], g.replyEvent, record, size);
}

// One channel-2 message if one is signalled, read as the main program reads it.
void ReadMessage()
{
    Channel& c = g.channel[1];
    if (!g.open || WaitForSingleObject(c.event, 0) != WAIT_OBJECT_0)
        return;
    if (!LockChannel(c))
        return;
    WcsRecordHead head;
    memcpy(&head, c.view, sizeof(head));
    // The limit is reduced instead of adding to head.size, which could wrap for a value near 4 GB.
    // A message that is too large is dropped, but its event is still reset below, so it does not
    // come up again.
    if (head.size <= WCS_MESSAGE_LIMIT - sizeof(head)) {
        std::vector<BYTE> message(sizeof(head) + head.size);
        memcpy(message.data(), c.view, message.size());
        g.messages.push_back(std::move(message));
    }
    // Reset while the mutex is still held. After the release, a new message could be signalled in
    // between and its signal would be wiped out.
    ResetEvent(c.event);
    ReleaseMutex(c.mutex);
}

// Handles window messages and channel 2 for up to ms, or until done() holds.
template <class Done>
BOOL Pump(DWORD ms, Done done)
{
    // Elapsed time is an unsigned difference, which stays right when the tick counter wraps: from
    // 0xFFFFFFF0 to 0x10 gives 32 ms.
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ReadMessage();
        // Tested before the time limit, so even Pump(0, ...) makes one full pass over window
        // messages and channel 2. Several callers rely on that to drain what is waiting.
        if (done())
            return TRUE;
        DWORD spent = GetTickCount() - start;
        if (spent >= ms)
            return FALSE;
        // At most 5 ms at a time, because done() may depend on something that this wait does not
        // watch, such as a pipe operation. With ms at 12 and 10 spent, it waits 2.
        DWORD wait = std::min<DWORD>(ms - spent, 5);
        if (g.open)
            MsgWaitForMultipleObjects(1, &g.channel[1].event, FALSE, wait, QS_ALLINPUT);
        else
            MsgWaitForMultipleObjects(0, NULL, FALSE, wait, QS_ALLINPUT);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* copy = (const COPYDATASTRUCT*)lParam;
        // A null pointer with a nonzero count is queued without data, while the second word still
        // reports the count the sender gave.
        DWORD bytes = copy->lpData != NULL ? copy->cbData : 0;
        std::vector<BYTE> data(8 + bytes);
        uint32_t words[2] = { (uint32_t)copy->dwData, (uint32_t)copy->cbData };
        memcpy(data.data(), words, 8);
        if (bytes != 0)
            memcpy(data.data() + 8, copy->lpData, bytes);
        // The sender's buffer is valid only during this call, so a copy is queued for a later
        // kPipeNextCopyData.
        g.copyData.push_back(std::move(data));
        // The sender sees this as the result of its SendMessage. Only these two notices get the
        // value chosen with kPipeSetAnswer.
        return copy->dwData == CHANGETOIMMODE || copy->dwData == QUITMSG ? g.answer : TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ----- fuzzing ------------------------------------------------------------------------------

struct Random
{
    // Must not be 0: every step XORs the state with a shifted copy of itself, so 0 would stay 0.
    // AnswerFuzz replaces a zero seed with 1.
    uint32_t state;
    // The sequence depends on the seed alone, so a fuzz run can be repeated. From state 1 the
    // steps give 8193, 8193 and then 270369.
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1. For n = 0 it returns 0 without advancing the state.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

// One draw in three is a free 32-bit value, the others come from the list of edge values.
int32_t Extreme(Random& r)
{
    static const int32_t values[] = { 0, -1, 1, INT32_MIN, INT32_MAX, -2000, 100000, 0x40000000, 65536, 2, 7 };
    return r.Below(3) == 0 ? (int32_t)r.Next() : values[r.Below(sizeof(values) / sizeof(values[0]))];
}

// Codes that block for a person (the modal property frame) or change what other processes of the
// session read (the main-program registration) are left out.
bool Fuzzable(uint32_t code)
{
    // A negative payload size marks a code that is not a known command, so it is not listed
    // either.
    return code != WCS_CMD_SHOW_PROPERTY_PAGE && code != WCS_CMD_SET_STANDALONE_APP && WcsCommandPayloadSize(code) >= 0;
}

// Builds one record from the generator: code, claimed size, filler, then fixes for certain
// commands. Adding or reordering draws changes every later record of a given seed.
void FillRecord(Random& r, std::vector<BYTE>& record)
{
    static std::vector<uint32_t> codes;
    // The list is built on the first call only, from the 2816 codes 0x1000 to 0x1AFF.
    if (codes.empty()) {
        for (uint32_t code = 0x1000; code < 0x1B00; ++code) {
            if (Fuzzable(code))
                codes.push_back(code);
        }
    }
    uint32_t code = r.Below(4) == 0 ? r.Next() : codes[r.Below((uint32_t)codes.size())];
    // A free draw can hit one of the two commands left out on purpose, and is then replaced.
    // Unknown codes, with a negative size, are kept so that the filter meets them too.
    if (!Fuzzable(code) && WcsCommandPayloadSize(code) >= 0)
        code = WCS_CMD_GET_RESOLUTION;
    int expected = WcsCommandPayloadSize(code);
    uint32_t size;
    // Six draws in ten use the right size. For a command expecting 4 bytes, case 0 claims 5 and
    // case 1 claims 3; when nothing can be taken off, case 1 claims 0xFFFFFFFF. Case 3 falls
    // within 8 bytes of the channel size on either side.
    switch (r.Below(10)) {
    case 0: size = expected >= 0 ? (uint32_t)expected + 1 : 3; break;
    case 1: size = expected > 0 ? (uint32_t)expected - 1 : 0xFFFFFFFF; break;
    case 2: size = r.Next(); break;
    case 3: size = WCS_CHANNEL_SIZE - 8 + r.Below(16); break;
    default: size = expected >= 0 ? (uint32_t)expected : r.Below(64); break;
    }
    // The head keeps the claimed size, but at most 2048 payload bytes are really written. A claim
    // of 0xFFFFFFFF gives 2048 bytes, and a claim of 4 gives 1024, so there is filler behind a
    // short payload as well.
    uint32_t written = std::min<uint32_t>(size, 2048);
    record.assign(sizeof(WcsRecordHead) + std::max<uint32_t>(written, 1024), 0);
    WcsRecordHead head = { code, size };
    memcpy(record.data(), &head, sizeof(head));
    BYTE* payload = record.data() + sizeof(head);
    size_t room = record.size() - sizeof(head);
    // Integers at the extremes, texts without a terminator, or noise.
    switch (r.Below(3)) {
    case 0:
        for (size_t i = 0; i + 4 <= room; i += 4) {
            int32_t value = Extreme(r);
            memcpy(payload + i, &value, 4);
        }
        break;
    case 1:
        // A text the whole block long, of characters no file name may hold.
        for (size_t i = 0; i + 2 <= room; i += 2) {
            WCHAR c = L"|<>\"*?"[r.Below(6)];
            memcpy(payload + i, &c, 2);
        }
        break;
    default:
        for (size_t i = 0; i < room; ++i)
            payload[i] = (BYTE)r.Next();
        break;
    }
    if (code == WCS_CMD_SNAPSHOT || code == WCS_CMD_SAVE_SNAPSHOT || code == WCS_CMD_FREEHAND_SET_STAMP_IMAGE ||
        code == WCS_CMD_START_AVATAR || code == WCS_CMD_APPLY_EFFECT) {
        // Paths stay unusable as file names whatever else the payload holds.
        WCHAR bar = L'|';
        // Done after the filling, so it replaces the first character whichever filler was drawn.
        memcpy(payload, &bar, 2);
    }
    if (code == WCS_CMD_SET_FILE_SHARING_IMAGE && room >= 16) {
        static const uint32_t formats[] = { 0x21808, 0x22009, 0x26200A, 0x30101, 0 };
        // Bytes 0 to 7 become two edge integers and bytes 12 to 15 one of the five formats. Bytes
        // 8 to 11 keep their filler.
        int32_t size2[2] = { Extreme(r), Extreme(r) };
        memcpy(payload, size2, 8);
        uint32_t format = formats[r.Below(5)];
        memcpy(payload + 12, &format, 4);
    }
}

// ----- pipe ---------------------------------------------------------------------------------

HANDLE g_pipe = INVALID_HANDLE_VALUE;

// Moves exactly size bytes, in as many pieces as the pipe delivers. The timeout applies to each
// piece, not to the whole transfer.
BOOL PipeIo(BOOL write, void* data, DWORD size, DWORD timeoutMs)
{
    BYTE* at = (BYTE*)data;
    while (size != 0) {
        OVERLAPPED io = {};
        io.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
        DWORD done = 0;
        BOOL ok = write ? WriteFile(g_pipe, at, size, NULL, &io) : ReadFile(g_pipe, at, size, NULL, &io);
        // ERROR_IO_PENDING is the normal case for an overlapped pipe. An operation that completes
        // at once also sets the event, so both go through the same Pump.
        if (!ok && GetLastError() != ERROR_IO_PENDING) {
            CloseHandle(io.hEvent);
            return FALSE;
        }
        // While waiting for the next request the client keeps serving its window and channel 2.
        BOOL finished = Pump(timeoutMs, [&] { return WaitForSingleObject(io.hEvent, 0) == WAIT_OBJECT_0; });
        if (!finished) {
            CancelIo(g_pipe);
            // The cancelled operation may still use io and the buffer, so its end is awaited
            // before they go out of scope.
            WaitForSingleObject(io.hEvent, 1000);
            CloseHandle(io.hEvent);
            return FALSE;
        }
        ok = GetOverlappedResult(g_pipe, &io, &done, FALSE);
        CloseHandle(io.hEvent);
        // Zero bytes count as a failure, since the loop would make no progress.
        if (!ok || done == 0)
            return FALSE;
        at += done;
        size -= done;
    }
    return TRUE;
}

// Head and data leave in one buffer. The result tells whether the pipe still works, not how the
// request went: FALSE ends the session, while kPipeFailed or kPipeTimeout is an ordinary answer.
BOOL Answer(uint32_t status, const void* data, uint32_t size)
{
    uint32_t head[2] = { status, size };
    std::vector<BYTE> bytes(8 + size);
    memcpy(bytes.data(), head, 8);
    if (size != 0)
        memcpy(bytes.data() + 8, data, size);
    return PipeIo(TRUE, bytes.data(), (DWORD)bytes.size(), 30000);
}

BOOL AnswerQueued(std::deque<std::vector<BYTE>>& queue, const std::vector<BYTE>& request)
{
    uint32_t timeout = 0;
    if (request.size() >= 4)
        memcpy(&timeout, request.data(), 4);
    // Without a timeout in the request this is 0, which still takes in what is already waiting
    // before the queue is judged empty.
    if (!Pump(timeout, [&] { return !queue.empty(); }))
        return Answer(kPipeTimeout, NULL, 0);
    std::vector<BYTE> item = std::move(queue.front());
    queue.pop_front();
    return Answer(kPipeOk, item.data(), (uint32_t)item.size());
}

BOOL AnswerImage(const std::vector<BYTE>& request)
{
    int32_t number = 0;
    uint32_t timeout = 0;
    if (request.size() >= 8) {
        memcpy(&number, request.data(), 4);
        memcpy(&timeout, request.data() + 4, 4);
    }
    if (!g.open || (number != 2 && number != 3))
        return Answer(kPipeFailed, NULL, 0);
    // Channel numbers start at 1 and the array at 0. Channel 1 is refused above, so the index is 1
    // or 2.
    const BYTE* block = g.channel[number - 1].view + WCS_IMAGE_BLOCK_OFFSET;
    uint32_t readyStatus = number == 2 ? WCS_SNAPSHOT_READY : WCS_FRAME_READY;
    uint32_t readyCode = number == 2 ? WCS_MSG_SNAPSHOT_IMAGE : WCS_MSG_OUTPUT_FRAME;
    std::vector<BYTE> copy;
    BOOL got = Pump(timeout, [&] {
        WcsImageBlockHeader header;
        memcpy(&header, block, sizeof(header));
        // The size is checked on the local header before the copy is sized from it, so a later
        // change in the shared block cannot enlarge the copy.
        if (header.status != readyStatus || header.code != readyCode || header.imageBytes > WCS_MAX_IMAGE_BYTES)
            return false;
        copy.resize(sizeof(header) + header.imageBytes);
        memcpy(copy.data(), block, copy.size());
        // A turn that began during the copy leaves the status at 0: read again.
        MemoryBarrier();
        // Reads the first four bytes of the block, so status has to stay the first field of the
        // header. A FALSE result makes Pump try again until the timeout.
        return *(volatile const uint32_t*)block == readyStatus;
    });
    return got ? Answer(kPipeOk, copy.data(), (uint32_t)copy.size()) : Answer(kPipeTimeout, NULL, 0);
}

BOOL AnswerFuzz(const std::vector<BYTE>& request)
{
    uint32_t args[2] = { 1, 0 };
    if (request.size() >= 8)
        memcpy(args, request.data(), 8);
    Random r = { args[0] != 0 ? args[0] : 1 };
    uint32_t result[2] = { 0, 0 };
    std::vector<BYTE> record;
    for (uint32_t i = 0; i < args[1]; ++i) {
        FillRecord(r, record);
        // Counts the attempt before its outcome is known. The gap between the two results is the
        // number of records not acknowledged, and the run goes on after such a record.
        ++result[0];
        if (WriteRecord(record.data(), record.size()))
            ++result[1];
        // Replies to windows of this client are taken and forgotten.
        Pump(0, [] { return false; });
        g.copyData.clear();
        g.messages.clear();
    }
    return Answer(kPipeOk, result, sizeof(result));
}

// Sorts the caller's vector. For an even count it takes the upper middle value: 10, 20, 30, 40
// gives 30.
uint32_t Median(std::vector<double>& values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return (uint32_t)values[values.size() / 2];
}

BOOL AnswerRoundTrip(const std::vector<BYTE>& request)
{
    // The request must hold the count and at least a whole record head.
    if (request.size() < 4 + sizeof(WcsRecordHead))
        return Answer(kPipeFailed, NULL, 0);
    uint32_t count = 0;
    memcpy(&count, request.data(), 4);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> times;
    for (uint32_t i = 0; i < count; ++i) {
        // An older reply still in the queue would end the measurement at once.
        g.copyData.clear();
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        if (!WriteRecord(request.data() + 4, request.size() - 4))
            break;
        if (!Pump(kReplyTimeoutMs, [] { return !g.copyData.empty(); }))
            break;
        QueryPerformanceCounter(&end);
        // Ticks to microseconds: at 10,000,000 ticks per second, 2,500 ticks make 250. The
        // constant 1e6 makes this floating-point arithmetic, so the product does not overflow an
        // integer.
        times.push_back((end.QuadPart - start.QuadPart) * 1e6 / frequency.QuadPart);
    }
    uint32_t result[3] = { (uint32_t)times.size(), 0, 0 };
    if (!times.empty()) {
        result[2] = (uint32_t)*std::min_element(times.begin(), times.end());
        result[1] = Median(times);
    }
    // A run that stopped early is still answered with kPipeOk; a first word below the requested
    // count shows it.
    return Answer(kPipeOk, result, sizeof(result));
}

BOOL AnswerFrameTimes(const std::vector<BYTE>& request)
{
    uint32_t args[2] = { 10, 5000 };
    if (request.size() >= 8)
        memcpy(args, request.data(), 8);
    if (!g.open)
        return Answer(kPipeFailed, NULL, 0);
    const BYTE* block = g.channel[2].view + WCS_IMAGE_BLOCK_OFFSET;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> seen;
    // A start value that no ordinary frame time equals, so the first ready frame counts as new.
    int64_t lastTime = INT64_MIN;
    DWORD start = GetTickCount();
    while (seen.size() < args[0] && GetTickCount() - start < args[1]) {
        WcsImageBlockHeader header;
        memcpy(&header, block, sizeof(header));
        // The poll sees the same frame many times, and the changed frame time marks a new one.
        // Window messages and channel 2 are not served during this loop.
        if (header.status == WCS_FRAME_READY && header.frameTime != lastTime) {
            lastTime = header.frameTime;
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            seen.push_back(now.QuadPart * 1e6 / frequency.QuadPart);
        }
        Sleep(1);
    }
    // Frames come when the camera's do, so single intervals vary; their mean is the rate.
    uint32_t mean = seen.size() >= 2 ? (uint32_t)((seen.back() - seen.front()) / (seen.size() - 1)) : 0;
    // Frames seen at 0, 33,000 and 66,000 us give a mean of 66,000 / 2 = 33,000. With fewer than
    // two frames it is 0.
    uint32_t result[2] = { (uint32_t)seen.size(), mean };
    return Answer(kPipeOk, result, sizeof(result));
}

#pragma pack(push, 4)
// Sent as it lies in memory. The packing of 4 makes it 12 bytes without the padding that would
// round it up to 16, so the reader can step through the answer in twelves.
struct FrameTick
{
    int64_t frameTime;
    uint32_t tick;
};
#pragma pack(pop)

BOOL AnswerFrameTicks(const std::vector<BYTE>& request)
{
    uint32_t args[2] = { 10, 5000 };
    if (request.size() >= 8)
        memcpy(args, request.data(), 8);
    if (!g.open)
        return Answer(kPipeFailed, NULL, 0);
    const volatile BYTE* block = g.channel[2].view + WCS_IMAGE_BLOCK_OFFSET;
    std::vector<FrameTick> seen;
    int64_t lastTime = INT64_MIN;
    DWORD start = GetTickCount();
    while (seen.size() < args[0] && GetTickCount() - start < args[1]) {
        WcsImageBlockHeader header;
        memcpy(&header, (const void*)block, sizeof(header));
        if (header.status == WCS_FRAME_READY && header.frameTime != lastTime) {
            lastTime = header.frameTime;
            seen.push_back(FrameTick{ header.frameTime, GetTickCount() });
        }
        // A tight poll: the figure is the frame's way, not this loop's sleep.
        SwitchToThread();
    }
    return Answer(kPipeOk, seen.data(), (uint32_t)(seen.size() * sizeof(FrameTick)));
}

}  // namespace

// The result becomes the exit code: 0 when the line was logged with a rendezvous path, 1 when it
// was logged without one, 2 when nothing could be logged.
int RecordLaunch(LPCWSTR commandLine)
{
    WCHAR path[MAX_PATH];
    bool found = WcsParseRendezvousPath(commandLine, path, MAX_PATH);
    if (!found)
        path[0] = L'\0';
    WCHAR log[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, log);
    // The >= keeps room for the terminator that wcscat adds.
    if (length == 0 || length + wcslen(kLaunchLogName) >= MAX_PATH)
        return 2;
    wcscat(log, kLaunchLogName);
    std::wstring line = std::wstring(path) + L"\t" + commandLine + L"\n";
    // The first call only measures. The length is passed explicitly, so no terminator is counted
    // or written to the log.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), (int)line.size(), NULL, 0, NULL, NULL);
    std::string text(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), (int)line.size(), &text[0], bytes, NULL, NULL);
    // Launches of several filters may meet: the append is retried while another one writes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Sharing allows readers but no second writer, so a concurrent launch fails to open the
        // file and tries again, for up to 100 waits of 20 ms.
        HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL);
            CloseHandle(file);
            return found ? 0 : 1;
        }
        Sleep(20);
    }
    return 2;
}

int RunPipeClient(LPCWSTR pipeName, LPCWSTR windowClass, LPCWSTR windowTitle, LPCWSTR rendezvous)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = windowClass;
    RegisterClassW(&wc);
    // The main program's window has an empty title.
    g.window = CreateWindowW(windowClass, windowTitle, WS_POPUP, 0, 0, 1, 1, NULL, NULL, wc.hInstance, NULL);
    if (g.window == NULL)
        return 2;
    // Opened before the pipe exists, so a test that manages to connect finds these channels ready.
    if (rendezvous != NULL && !OpenChannels(rendezvous))
        return 2;

    g_pipe = CreateNamedPipeW(pipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                              1 << 16, 1 << 16, 0, NULL);
    if (g_pipe == INVALID_HANDLE_VALUE)
        return 2;
    OVERLAPPED connect = {};
    connect.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    // An overlapped connect normally reports ERROR_IO_PENDING. ERROR_PIPE_CONNECTED means that the
    // test connected between the creation of the pipe and this call, which is a success.
    if (!ConnectNamedPipe(g_pipe, &connect)) {
        DWORD error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            if (!Pump(30000, [&] { return WaitForSingleObject(connect.hEvent, 0) == WAIT_OBJECT_0; }))
                return 3;
        } else if (error != ERROR_PIPE_CONNECTED) {
            return 3;
        }
    }
    CloseHandle(connect.hEvent);

    int exitCode = 0;
    for (;;) {
        uint32_t head[2];
        if (!PipeIo(FALSE, head, sizeof(head), kIdleLifetimeMs)) {
            exitCode = 3;
            break;
        }
        std::vector<BYTE> request(head[1]);
        // The largest request is a full channel record with 64 bytes to spare for arguments.
        // Beyond that the session ends, because an unread body would be taken for the next head.
        if (head[1] > WCS_CHANNEL_SIZE + 64 || (head[1] != 0 && !PipeIo(FALSE, request.data(), head[1], 30000))) {
            exitCode = 3;
            break;
        }
        BOOL ok = TRUE;
        switch (head[0]) {
        case kPipeHello: {
            uint32_t hello[3] = { WcsHwndToWire(g.window), GetCurrentProcessId(), (uint32_t)g.open };
            ok = Answer(kPipeOk, hello, sizeof(hello));
            break;
        }
        case kPipeOpen: {
            WCHAR path[MAX_PATH] = L"";
            // Copies at most 518 of the 520 bytes, so the last character keeps its zero and the
            // path is terminated.
            memcpy(path, request.data(), std::min<size_t>(request.size(), sizeof(path) - 2));
            ok = Answer(OpenChannels(path) ? kPipeOk : kPipeFailed, NULL, 0);
            break;
        }
        case kPipeSend:
            // kPipeTimeout stands for every failed write here, including one without open
            // channels.
            ok = Answer(WriteRecord(request.data(), request.size()) ? kPipeOk : kPipeTimeout, NULL, 0);
            break;
        case kPipeNextCopyData:
            ok = AnswerQueued(g.copyData, request);
            break;
        case kPipeNextMessage:
            ok = AnswerQueued(g.messages, request);
            break;
        case kPipeReadImage:
            ok = AnswerImage(request);
            break;
        case kPipeSetAnswer: {
            int32_t answer = 1;
            if (request.size() >= 4)
                memcpy(&answer, request.data(), 4);
            g.answer = answer;
            ok = Answer(kPipeOk, NULL, 0);
            break;
        }
        case kPipeFuzz:
            ok = AnswerFuzz(request);
            break;
        case kPipeRoundTrip:
            ok = AnswerRoundTrip(request);
            break;
        case kPipeFrameTimes:
            ok = AnswerFrameTimes(request);
            break;
        case kPipeFrameTicks:
            ok = AnswerFrameTicks(request);
            break;
        case kPipeHang: {
            uint32_t ms = 0;
            if (request.size() >= 4)
                memcpy(&ms, request.data(), 4);
            // Answered first, so the test knows that the silence is starting. Sleep serves neither
            // the window nor channel 2, and is limited to 60 seconds.
            ok = Answer(kPipeOk, NULL, 0);
            Sleep(std::min<uint32_t>(ms, 60000));
            break;
        }
        case kPipeClear:
            // One pass brings in what has arrived but is not yet queued, so that it is thrown away
            // too.
            Pump(0, [] { return false; });
            g.copyData.clear();
            g.messages.clear();
            ok = Answer(kPipeOk, NULL, 0);
            break;
        case kPipeQuit:
            Answer(kPipeOk, NULL, 0);
            DestroyWindow(g.window);
            return 0;
        default:
            // The body has already been read, so the stream is still in step and the session can
            // go on.
            ok = Answer(kPipeFailed, NULL, 0);
            break;
        }
        if (!ok) {
            exitCode = 3;
            break;
        }
    }
    DestroyWindow(g.window);
    return exitCode;
}
