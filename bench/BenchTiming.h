// Timing helpers shared by the benchmarks: a millisecond clock, the median time of one call and of
// a set of times, the process's CPU time, the one-line report and a run inside a COM apartment.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <utility>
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

// The median of a set of times.
inline double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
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
    return Median(std::move(times));
}

// CPU milliseconds (kernel and user) of this process so far.
inline double ProcessCpuMs()
{
    FILETIME creation, exit, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return (double)(k.QuadPart + u.QuadPart) / 10000.0;
}

// A bench's whole run on a thread of the single-threaded apartment; its exit code.
inline int RunInApartment(int (*run)())
{
    ::CoInitialize(NULL);
    const int rc = run();
    ::CoUninitialize();
    return rc;
}

inline void Report(const char* what, double ms)
{
    printf("%-52s %8.3f ms\n", what, ms);
}
}  // namespace bench
