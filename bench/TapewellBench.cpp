// Recording 640x480 RGB24 at 30 fps (with 44.1 kHz stereo audio) to AVI through the dump
// filter for 30 s: the process CPU time per frame that recording adds (over the same graph
// with delivery blocked), the time one frame spends in the dump filter's video Receive
// (median and 99th percentile of wall time), and the frames the source delivered that did not
// reach the file.
#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "Tapewell/TapewellLog.h"
#include "Tapewell/tests/Support/AviReader.h"
#include "Tapewell/tests/Support/RecordingRig.h"
#include "bench/BenchTiming.h"

using namespace TapewellTest;

namespace
{

const DWORD kSeconds = 30;
using bench::ProcessCpuMs;

// Times the video pin's Receive from outside: a pin wrapper is not needed, the log's first and
// last line of a transfer ("0 TransferSample : ..." and "0 TransferSample end") bound it.
LARGE_INTEGER g_freq, g_start;
std::vector<double>* g_receiveUs = NULL;
bool g_inTransfer = false;

void CALLBACK TimeTransfers(LPCWSTR line)
{
    if (line[11] != L'0' || g_receiveUs == NULL)
        return;
    if (wcsstr(line, L"0 TransferSample : ")) {
        QueryPerformanceCounter(&g_start);
        g_inTransfer = true;
    } else if (g_inTransfer && wcsstr(line, L"0 TransferSample end")) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        g_receiveUs->push_back((double)(now.QuadPart - g_start.QuadPart) * 1e6 / (double)g_freq.QuadPart);
        g_inTransfer = false;
    }
}

struct Run
{
    double cpuMs = 0;
    LONG delivered = 0;   // frames the source delivered while recording
    LONG accepted = 0;    // frames the inner graph took
    size_t inFile = 0;    // frames in the written file
    size_t gaps = 0;      // frames missing inside the recording (empty chunks in their place)
};

Run Measure(bool record, std::vector<double>* receiveUs, DWORD seconds)
{
    Run run;
    RigOptions o;
    o.testCamera = false;
    o.width = 640;
    o.height = 480;
    o.pattern.prerendered = 32;
    CRecordingRig rig;
    if (FAILED(rig.Build(o))) {
        fwprintf(stderr, L"graph: %ls\n", rig.Failure().c_str());
        return run;
    }
    const std::wstring path = OutputPath(L"TapewellBench.avi");
    RecordProfile p = MakeProfile(RP_VIDEO_AVI, RP_AUDIO_AVI_PCM, path, 640, 480);
    rig.Tapewell()->SetProfile(&p);
    rig.Run();
    Sleep(500);
    IBaseFilter* video = NULL;
    rig.Graph()->FindFilterByName(L"Video Source", &video);
    CTestPatternSource* source = static_cast<CTestPatternSource*>(video);
    if (receiveUs) {
        g_receiveUs = receiveUs;
        TapewellLogOverride(1);
        TapewellLogSetSink(TimeTransfers);
    }
    if (record)
        rig.Tapewell()->SetDeliveryPolicy(TPWD_SEND);
    const LONG before = source->Delivered();
    const double cpu0 = ProcessCpuMs();
    Sleep(seconds * 1000);
    run.cpuMs = ProcessCpuMs() - cpu0;
    run.delivered = source->Delivered() - before;
    if (record)
        rig.Tapewell()->SetDeliveryPolicy(TPWD_BLOCK);
    if (receiveUs) {
        TapewellLogSetSink(NULL);
        TapewellLogOverride(-1);
        g_receiveUs = NULL;
    }
    run.accepted = rig.Filter()->AcceptedCount(0);
    rig.Stop();
    video->Release();
    if (record) {
        AviFile avi;
        std::string error;
        if (ReadAvi(path, &avi, &error, false)) {
            run.inFile = avi.StreamChunks(0).size();
            run.gaps = avi.StreamChunks(0, false).size() - run.inFile;
        }
        DeleteFileW(path.c_str());
    }
    return run;
}

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t i = (size_t)(q * (double)(v.size() - 1) + 0.5);
    return v[i];
}

} // namespace

int main()
{
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    QueryPerformanceFrequency(&g_freq);
    std::vector<double> receiveUs;
    receiveUs.reserve(kSeconds * 40);
    const Run baseline = Measure(false, NULL, kSeconds);
    const Run rec = Measure(true, NULL, kSeconds);
    // The time of one transfer, in a shorter run whose log lines bound each transfer.
    Measure(true, &receiveUs, 5);
    const double perFrame = rec.delivered > 0 ? (rec.cpuMs - baseline.cpuMs) / (double)rec.delivered : 0;
    printf("TapewellBench avi 640x480@30 cpu per recorded frame: %.2f ms (process %.0f ms vs %.0f ms blocked, %ld frames)\n",
           perFrame, rec.cpuMs, baseline.cpuMs, rec.delivered);
    printf("TapewellBench avi 640x480@30 video transfer per frame (copy, deliver, write): median %.0f us, 99%% %.0f us\n",
           Percentile(receiveUs, 0.5), Percentile(receiveUs, 0.99));
    // Dropped: frames missing between the first and the last recorded frame (the file keeps an
    // empty chunk in the place of each). Frames that arrive before both streams have started
    // are not part of the recording.
    printf("TapewellBench avi 640x480@30 frames dropped in %lu s: %lu (source delivered %ld while recording, %lu in the file)\n",
           (unsigned long)kSeconds, (unsigned long)rec.gaps, (long)rec.delivered, (unsigned long)rec.inFile);
    CoUninitialize();
    return 0;
}
