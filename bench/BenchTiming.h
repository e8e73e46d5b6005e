// Timing helpers shared by the benchmarks: a millisecond clock, the median time of one call,
// and the one-line report.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench
{
inline double NowMs()
{
    static LARGE_INTEGER frequency = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// Median time of one call, over at least 25 runs and about budget milliseconds.
inline double MedianMs(const std::function<void()>& job, double budget)
{
    job();
    std::vector<double> times;
    const double start = NowMs();
    while (times.size() < 25 || (NowMs() - start < budget && times.size() < 2000))
    {
        const double a = NowMs();
        job();
        times.push_back(NowMs() - a);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void Report(const char* what, double ms)
{
    printf("%-52s %8.3f ms\n", what, ms);
}
}  // namespace bench
