// The main program's start: from CreateProcess to the main window painted and
// waiting for input, to the first camera frame in the preview area, and from
// its exit command to the process gone.
#include <windows.h>

#include <vector>

#include "BenchPreview.h"
#include "BenchTiming.h"
#include "Program/Core/tests/FacettaProcess.h"

int main()
{
    std::vector<double> starts, previews, exits;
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
        double shown = -1;
        while (bench::NowMs() - a < 30000)
        {
            DWORD number = 0;
            if (bench::ShownPreviewFrame(frame, &number))
            {
                shown = bench::NowMs();
                break;
            }
            ::Sleep(5);
        }
        if (shown < 0)
        {
            printf("Facetta start bench: no camera frame in the preview area\n");
            ::PostMessageW(frame, WM_COMMAND, 134, 0);
            program.WaitForExit(30000);
            return 1;
        }
        const double c = bench::NowMs();
        ::PostMessageW(frame, WM_COMMAND, 134, 0);
        if (!program.WaitForExit(30000))
        {
            printf("Facetta start bench: the program did not end\n");
            return 1;
        }
        if (run > 0)
        {
            starts.push_back(b - a);
            previews.push_back(shown - a);
            exits.push_back(bench::NowMs() - c);
        }
    }
    bench::Report("Facetta start to main window painted (median of 15)", bench::Median(starts));
    bench::Report("Facetta start to first camera frame in the preview (median of 15)", bench::Median(previews));
    bench::Report("Facetta exit command to process ended (median of 15)", bench::Median(exits));
    return 0;
}
