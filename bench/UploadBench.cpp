// The video upload: a 100 MiB file posted to the loopback server on port 80
// (which counts the body without keeping it): the time of a whole post, the
// throughput, and the memory the process holds above its start while posting.
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "Program/Sharing/UploadJob.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"

namespace
{
const DWORD kFileBytes = 100 * 1024 * 1024;

// The process's private memory in use (Wine 8 reports it as the page-file use only).
SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

// Samples the process's private bytes at every progress report.
class CMemoryObserver : public CUploadObserverBase
{
public:
    void OnProgress(LPCWSTR, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) override
    {
        m_peak = std::max(m_peak, PrivateBytes());
    }
    SIZE_T m_peak = 0;
};

bool WriteTestFile(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<char> block(1024 * 1024);
    unsigned x = 12345;
    bool ok = true;
    for (DWORD done = 0; ok && done < kFileBytes; done += (DWORD)block.size())
    {
        for (char& c : block)
            c = (char)((x = x * 1103515245u + 12345u) >> 16);
        DWORD written = 0;
        ok = WriteFile(h, block.data(), (DWORD)block.size(), &written, NULL) && written == block.size();
    }
    CloseHandle(h);
    return ok;
}
} // namespace

int main()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    WCHAR name[64];
    swprintf(name, 64, L"UploadBench_%lu.bin", GetCurrentProcessId());
    std::wstring path = std::wstring(temp) + name;
    if (!WriteTestFile(path))
    {
        printf("Upload bench: the test file could not be written\n");
        return 1;
    }
    CLoopbackHttpServer server;
    server.SetDiscardBody(true);
    CHttpReply reply;
    reply.nStatus = 201;
    reply.strBody = "<entry/>";
    if (!server.Start(80, [&](const CHttpRecord&) { return reply; }))
    {
        DeleteFileW(path.c_str());
        printf("Upload bench: port 80 on 127.0.0.1 is taken\n");
        return 1;
    }
    CUploadRequest request;
    request.SetUrl("http://127.0.0.1/feeds/users/bench/uploads");
    request.AddField("client_id", "bench");
    request.AddField("video_title", "bench");
    request.AddFile(L"field_uploadfile", path.c_str(), L"application/octet-stream");

    std::vector<double> times;
    SIZE_T held = 0;
    bool ok = true;
    // The first post warms the file cache and the connection code; it is not counted.
    for (int run = 0; run < 6 && ok; ++run)
    {
        CUploadResponse response;
        CMemoryObserver observer;
        CUploadJob job(&observer, &request, &response);
        const SIZE_T before = PrivateBytes();
        const double a = bench::NowMs();
        HRESULT hr = job.Post();
        const double b = bench::NowMs();
        ok = hr == S_OK && response.dwHttpStatus == 201 && server.WaitForRecords((size_t)run + 1, 10000) &&
             server.Records().back().cbBody > kFileBytes;
        if (!ok)
            printf("Upload bench: post %d failed (0x%08lX, status %lu)\n", run, (unsigned long)hr,
                   (unsigned long)response.dwHttpStatus);
        if (run > 0)
        {
            times.push_back(b - a);
            held = std::max(held, observer.m_peak > before ? observer.m_peak - before : 0);
        }
    }
    server.Stop();
    DeleteFileW(path.c_str());
    if (!ok)
        return 1;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    bench::Report("upload of 100 MiB to the loopback server (median)", median);
    printf("%-52s %8.1f MiB/s\n", "upload throughput", 100.0 * 1000.0 / median);
    printf("%-52s %8.1f MiB\n", "memory held above the start during the upload", (double)held / (1024.0 * 1024.0));
    return 0;
}
