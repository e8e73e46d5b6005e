// The main program's start: from CreateProcess to the main window painted and
// waiting for input, to the first camera frame in the preview area, and from
// its exit command to the process gone.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "BenchTiming.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "TestSupport/Lib/PatternCheck.h"

namespace
{
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// True once the preview window shows a frame of the test camera's pattern
// (its frame-number bar is readable on the screen).
bool PreviewShowsCamera(HWND frame)
{
    HWND preview = ::FindWindowExW(frame, NULL, L"Static", L"Vistelle Video");
    RECT rc;
    if (!preview || !::IsWindowVisible(preview) || !::GetWindowRect(preview, &rc))
        return false;
    std::vector<DWORD> pixels;
    if (!CaptureScreenRect(rc, &pixels))
        return false;
    TestSupport::Picture picture;
    picture.width = rc.right - rc.left;
    picture.height = rc.bottom - rc.top;
    picture.pixels.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        picture.pixels[i] = {(BYTE)(pixels[i] >> 16), (BYTE)(pixels[i] >> 8), (BYTE)pixels[i]};
    DWORD number = 0;
    return TestSupport::ReadPatternFrame(picture, &number);
}
} // namespace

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
            if (PreviewShowsCamera(frame))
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
    bench::Report("Facetta start to main window painted (median of 15)", Median(starts));
    bench::Report("Facetta start to first camera frame in the preview (median of 15)", Median(previews));
    bench::Report("Facetta exit command to process ended (median of 15)", Median(exits));
    return 0;
}
