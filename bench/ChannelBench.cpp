// Shared-memory channels between two processes: a channel-2 message echoed back by the channel
// test client as a channel-1 command (filter -> client -> filter, with the acknowledgement), and
// a 320x240 output frame published on channel 3 and read back whole by the client.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport/ChannelClient/ChannelClientCodes.h"
#include "Veilcast/ChannelServer.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart * 1e6 / (double)frequency.QuadPart;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::wstring ClientPath()
{
    WCHAR path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder(path);
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    folder = folder.substr(0, folder.find_last_of(L'\\'));
    return folder + L"\\testbin\\ChannelClient.exe";
}

}  // namespace

int main()
{
    HANDLE arrived = CreateEventW(NULL, FALSE, FALSE, NULL);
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
    std::wstring line = L"\"" + exe + L"\" \"" + server.ChannelInfoPath() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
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
        if (WaitForSingleObject(arrived, 5000) != WAIT_OBJECT_0)
            break;
        message.push_back(Now() - t0);
    }

    std::shared_ptr<CChannelSet> channels = server.Channels();
    std::vector<BYTE> frame(320 * 240 * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (BYTE)(i * 13);
    std::vector<double> image;
    for (int i = 0; i < 200; ++i) {
        double t0 = Now();
        BYTE* pixels = channels->BeginImage(3, WCS_MSG_OUTPUT_FRAME, 320, 240, 4, 3, i);
        memcpy(pixels, frame.data(), frame.size());
        channels->CommitImage(3, WCS_FRAME_READY);
        int32_t which = 3;
        server.PostMessageRecord(kClientReadImage, &which, 4, 1000);
        if (WaitForSingleObject(arrived, 5000) != WAIT_OBJECT_0)
            break;
        image.push_back(Now() - t0);
    }
    channels.reset();

    server.PostMessageRecord(kClientQuit, NULL, 0, 1000);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    server.Stop();
    CloseHandle(arrived);

    printf("channel message round trip (filter -> client -> filter, 2 processes): median %.0f us over %u\n",
           Median(message), (unsigned)message.size());
    printf("channel 3 frame 320x240x32 publish -> client read and report: median %.0f us over %u\n",
           Median(image), (unsigned)image.size());
    return 0;
}
