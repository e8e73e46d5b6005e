// Shared-memory channels between two processes: a channel-2 message echoed back by the channel
// test client as a channel-1 command (filter -> client -> filter, with the acknowledgement), and
// a 320x240 output frame published on channel 3 and read back whole by the client. Then the real
// filter on the test camera in this process (the messenger) steered by the client (the main
// program): a get command's round trip and the output frames arriving on channel 3.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/ChannelClient/ChannelClientCodes.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "Veilcast/ChannelServer.h"
#include "Veilcast/tests/camera/ChannelClientDriver.h"
#include "bench/BenchVeilcast.h"

namespace {

// Microseconds from the performance counter. The origin is arbitrary, so callers use only the
// difference of two readings.
double Now()
{
    static LARGE_INTEGER frequency = {};
    // Zero means the frequency has not been read yet. The static keeps it, so the query is made on
    // the first call and later timings do not pay for it.
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1e6 / (double)frequency.QuadPart;
}

// Works on a copy, so the caller's samples keep their order. With an even count it takes the upper
// of the two middle values: 1, 2, 3, 4 gives v[2] = 3. No samples give 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The first cut drops the program's file name, the second its folder, so the client is looked for
// in a sibling folder: C:\out\bench\ChannelBench.exe leads to C:\out\testbin\ChannelClient.exe.
std::wstring ClientPath()
{
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder(path);
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    return folder + L"\\testbin\\ChannelClient.exe";
}

// The registered filter on the RGB24 test camera at 320x240 in IM mode, steered by the client.
void FilterFigures()
{
    bench::CVeilcastOnCamera camera(L"Valdrex Test Camera RGB24");
    // Listed before the filter is opened, so that a file which appears with the filter can be told
    // from those already there.
    std::set<std::wstring> before = VeilcastTest::RendezvousFiles();
    if (!camera.Open()) {
        printf("channel bench: no filter on the test camera\n");
        return;
    }
    IBaseFilter* veilcast = camera.Filter();
    std::wstring rendezvous = VeilcastTest::NewRendezvousFile(before);
    // Only the major type and the subtype are set; size and frame rate stay open.
    CMediaType partial;
    partial.SetType(&MEDIATYPE_Video);
    partial.SetSubtype(&MEDIASUBTYPE_RGB24);
    TestSupport::CGrabberGraph g;
    // The order matters: the graph is built, then run, and must deliver four frames within ten
    // seconds before the client is started, so the figures do not include the stream's start.
    if (rendezvous.empty() || FAILED(g.Build(veilcast, &partial, NULL, false)) || FAILED(g.Run()) ||
        !g.WaitForFrames(4, 10000)) {
        printf("channel bench: the filter did not stream\n");
        return;
    }
    {
        // The inner block ends the client object's life before the graph is stopped.
        VeilcastTest::CChannelClientProcess client(rendezvous);
        if (client.IsOpen()) {
            // The request is packed without gaps: a 4-byte iteration count, the record head, then
            // the payload, whose size is also in the head. The head must be changed together with
            // the payload type.
            std::vector<BYTE> request(4 + sizeof(WcsRecordHead) + sizeof(WcsPayloadHwnd));
            uint32_t iterations = 500;
            WcsRecordHead head = { WCS_CMD_GET_RESOLUTION, sizeof(WcsPayloadHwnd) };
            WcsPayloadHwnd me = { client.Window() };
            memcpy(request.data(), &iterations, 4);
            memcpy(request.data() + 4, &head, sizeof(head));
            memcpy(request.data() + 4 + sizeof(head), &me, sizeof(me));
            std::vector<BYTE> answer;
            // Stays all zero when the call fails or the answer is short, so the line below then
            // prints zeros. The order is count, median, minimum.
            uint32_t result[3] = {};
            if (client.Call(kPipeRoundTrip, request.data(), (uint32_t)request.size(), &answer) == kPipeOk &&
                answer.size() >= sizeof(result))
                memcpy(result, answer.data(), sizeof(result));
            printf("filter command round trip (GET_RESOLUTION -> WM_COPYDATA reply, 2 processes): median %u us, "
                   "min %u us over %u\n", result[1], result[2], result[0]);

            // The format is set before the output is enabled, so the frames measured below have
            // the size that the printed line names.
            client.Send(WCS_CMD_SET_OUTPUT_FRAME_FORMAT, WcsPayloadSize{ 320, 240 });
            client.Send(WCS_CMD_ENABLE_OUTPUT_FRAME, WcsPayloadByte{ 1 });
            uint32_t watch[2] = { 40, 20000 };
            uint32_t frames[2] = {};
            if (client.Call(kPipeFrameTimes, watch, sizeof(watch), &answer) == kPipeOk && answer.size() >= 8)
                memcpy(frames, answer.data(), 8);
            // The second value is in microseconds: 33333 prints as 33.3 ms.
            printf("filter output frames 320x240x32 on channel 3 (camera -> hand-over -> client): %u frames, "
                   "mean interval %.1f ms\n", frames[0], frames[1] / 1000.0);

            // One frame's way: seen by the messenger's Sample Grabber, then by the client on
            // channel 3 (the same frame by its start time; both clocks are the system tick).
            g.SetKeepLimit(200);
            // Drops the frames grabbed during the earlier measurements, so the lookup below
            // searches only those of this one.
            g.ClearFrames();
            uint32_t ticksArgs[2] = { 30, 20000 };
            std::vector<double> latency;
            if (client.Call(kPipeFrameTicks, ticksArgs, sizeof(ticksArgs), &answer) == kPipeOk) {
                std::vector<TestSupport::GrabbedFrame> grabbed = g.Frames();
                // Each record takes 12 bytes: the frame's start time in 8, the client's tick in 4.
                // The bound leaves out an incomplete tail: 30 bytes give the records at 0 and 12,
                // not one at 24.
                for (size_t at = 0; at + 12 <= answer.size(); at += 12) {
                    int64_t frameTime;
                    uint32_t tick;
                    // Copied out because with 12-byte records every second start time is not
                    // aligned to 8 bytes.
                    memcpy(&frameTime, answer.data() + at, 8);
                    memcpy(&tick, answer.data() + at + 8, 4);
                    for (const TestSupport::GrabbedFrame& f : grabbed) {
                        // A client frame without a grabbed partner adds no sample, so the printed
                        // count can be lower than the number of records.
                        if (f.hasTime && f.start == frameTime) {
                            // The unsigned difference stays right when the tick count wraps:
                            // client tick 5 less grabber tick 0xFFFFFFFB is 10. The signed cast
                            // keeps a small negative difference negative instead of turning it
                            // into a huge value.
                            latency.push_back((double)(int32_t)(tick - f.tick));
                            break;
                        }
                    }
                }
            }
            printf("filter camera frame -> channel 3 in the client (grabber tick to client tick): median %.0f ms "
                   "over %u frames\n", Median(latency), (unsigned)latency.size());

        } else {
            printf("channel bench: the client did not open the filter's channels\n");
        }
    }
    g.Stop();
}

}  // namespace

int main()
{
    // Auto-reset: each successful wait consumes the signal. All three handlers share this event,
    // so only one message may be awaiting its answer at a time.
    HANDLE arrived = CreateEventW(NULL, FALSE, FALSE, NULL);
    // The handlers are registered before the server starts, so the client's first message finds
    // its handler in place.
    auto dispatcher = std::make_shared<CCommandDispatcher>();
    dispatcher->Register(kClientHello, 8, [&](const CCommandRecord&) { SetEvent(arrived); });
    dispatcher->Register(WCS_MSG_SELECT_DEVICE, 4, [&](const CCommandRecord&) { SetEvent(arrived); });
    dispatcher->Register(kClientImage, sizeof(ClientImageReport), [&](const CCommandRecord&) { SetEvent(arrived); });

    CChannelServer server;
    ChannelServerSetup setup = { L"", L"ChannelBench", NULL, 0, -1 };
    if (FAILED(server.Start(setup, dispatcher, NULL))) {
        printf("channel bench: server did not start\n");
        return 1;
    }
    std::wstring exe = ClientPath();
    // Both paths are quoted, so a folder with spaces stays one argument.
    std::wstring line = L"\"" + exe + L"\" \"" + server.ChannelInfoPath() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
    // The wait that follows is for the client's first message, which shows that it has the
    // channels open.
    if (!CreateProcessW(exe.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process) ||
        WaitForSingleObject(arrived, 10000) != WAIT_OBJECT_0) {
        printf("channel bench: client did not start\n");
        return 1;
    }

    std::vector<double> message;
    for (int i = 0; i < 300; ++i) {
        int32_t index = i;
        double t0 = Now();
        server.PostMessageRecord(WCS_MSG_SELECT_DEVICE, &index, 4, 1000);
        // A missing answer ends the loop but keeps the samples taken so far; the printed count
        // then shows fewer than 300.
        if (WaitForSingleObject(arrived, 5000) != WAIT_OBJECT_0)
            break;
        message.push_back(Now() - t0);
    }

    std::shared_ptr<CChannelSet> channels = server.Channels();
    // 320 * 240 * 4 = 307200 bytes, filled once ahead of the loop so that only the copy into the
    // channel is timed.
    std::vector<BYTE> frame(320 * 240 * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (BYTE)(i * 13);
    std::vector<double> image;
    for (int i = 0; i < 200; ++i) {
        double t0 = Now();
        // The pixels are written between BeginImage and CommitImage, and the client is told to
        // read only after the commit, so it is not sent to a half-written frame.
        BYTE* pixels = channels->BeginImage(3, WCS_MSG_OUTPUT_FRAME, 320, 240, 4, 3, i);
        memcpy(pixels, frame.data(), frame.size());
        channels->CommitImage(3, WCS_FRAME_READY);
        int32_t which = 3;
        server.PostMessageRecord(kClientReadImage, &which, 4, 1000);
        if (WaitForSingleObject(arrived, 5000) != WAIT_OBJECT_0)
            break;
        image.push_back(Now() - t0);
    }
    // Gives up this function's share of the channels before the server is stopped.
    channels.reset();

    server.PostMessageRecord(kClientQuit, NULL, 0, 1000);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Stopped before the event is closed, because the handlers signal that event.
    server.Stop();
    CloseHandle(arrived);

    printf("channel message round trip (filter -> client -> filter, 2 processes): median %.0f us over %u\n",
           Median(message), (unsigned)message.size());
    printf("channel 3 frame 320x240x32 publish -> client read and report: median %.0f us over %u\n",
           Median(image), (unsigned)image.size());

    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    // A function of its own, so that its COM objects are released on return, before
    // CoUninitialize.
    FilterFigures();
    CoUninitialize();
    return 0;
}
