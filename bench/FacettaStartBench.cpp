// The main program's start: from CreateProcess to the main window painted and
// waiting for input, and from its exit command to the process gone.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "BenchTiming.h"
#include "Program/Core/tests/FacettaProcess.h"

namespace
{
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main()
{
    std::vector<double> starts, exits;
    // The first start warms the file cache and the prefix; it is not counted.
    for (int run = 0; run < 16; ++run)
    {
        CFacettaProcess program;
        const double a = bench::NowMs();
        HWND frame = program.Start() ? program.WaitForFrame() : NULL;
        const double b = bench::NowMs();
        if (!frame)
        {
            printf("Facetta start bench: the main window did not come up\n");
            return 1;
        }
        ::PostMessageW(frame, WM_COMMAND, 134, 0);
        if (!program.WaitForExit(30000))
        {
            printf("Facetta start bench: the program did not end\n");
            return 1;
        }
        if (run > 0)
        {
            starts.push_back(b - a);
            exits.push_back(bench::NowMs() - b);
        }
    }
    bench::Report("Facetta start to main window painted (median of 15)", Median(starts));
    bench::Report("Facetta exit command to process ended (median of 15)", Median(exits));
    return 0;
}
