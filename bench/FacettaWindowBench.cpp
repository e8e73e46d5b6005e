// The main window of the shipped program in each layout: a full repaint of
// the window with all its controls, and one step of a drag (the window moved
// by a pixel, its preview window placed again and the exposed parts painted).
// On a virtual machine whose cross-CPU wake-ups are slow, every window-server
// request pays one; run it on one CPU to see the program's own cost:
//   taskset -c 2 ./dev shell build/bench/FacettaWindowBench.exe
#include <windows.h>
#include <stdio.h>

#include <string>

#include "BenchTiming.h"
#include "Program/Common/Preference.h"
#include "Program/Core/tests/FacettaProcess.h"
#include "Program/Core/tests/ProductValueGuard.h"

namespace
{
const UINT kChangeMode = 0xC3A; // the frame's mode-change message

bool WaitForSize(HWND h, LONG w, LONG cy)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 30000; ::Sleep(20))
    {
        RECT rc;
        ::GetWindowRect(h, &rc);
        if (rc.right - rc.left == w && rc.bottom - rc.top == cy)
            return true;
    }
    return false;
}

// Waits until the program has handled everything sent and posted so far.
void Settle(HWND frame)
{
    DWORD_PTR r = 0;
    ::SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_BLOCK, 10000, &r);
}

void Measure(const char* layout, HWND frame)
{
    // The whole window invalid, as when it is uncovered; the program paints it in its own
    // time (each control painted from another process would add a round trip per control).
    double paint = bench::MedianMs(
        [&] {
            ::RedrawWindow(frame, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            WaitForPainted(frame);
        },
        1500);
    double forced = bench::MedianMs(
        [&] {
            ::RedrawWindow(frame, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            Settle(frame);
        },
        1500);
    RECT rc;
    ::GetWindowRect(frame, &rc);
    int step = 0;
    double move = bench::MedianMs(
        [&] {
            int dx = (step++ % 2) ? -1 : 1;
            ::GetWindowRect(frame, &rc);
            ::SetWindowPos(frame, NULL, rc.left + dx, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ::UpdateWindow(frame);
            Settle(frame);
        },
        1500);
    // What one request to the window server costs from here: most of a paint under Wine is
    // such requests (a control's paint is about six), and their cost is the machine's
    // cross-CPU wake-up.
    const double start = bench::NowMs();
    for (int i = 0; i < 2000; ++i)
        ::GetUpdateRect(frame, NULL, FALSE);
    const double request = (bench::NowMs() - start) * 1000.0 / 2000;
    printf("Facetta window %s: full repaint %.2f ms (%.2f ms painted from here), drag step %.2f ms; one "
           "window-server request %.0f us\n",
           layout, paint, forced, move, request);
}


struct Layout
{
    const char* name;
    int mode; // posted after the start; -1 none
    LONG w, h;
};

bool RunLayouts(const std::wstring& args, const Layout* layouts, int count)
{
    CFacettaProcess program;
    HWND frame = program.Start(args) ? program.WaitForFrame() : NULL;
    if (!frame)
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (layouts[i].mode >= 0)
            ::PostMessageW(frame, kChangeMode, 0, layouts[i].mode);
        if (!WaitForSize(frame, layouts[i].w, layouts[i].h))
            return false;
        ::WaitForInputIdle(program.ProcessHandle(), 10000);
        Settle(frame);
        Measure(layouts[i].name, frame);
    }
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    return program.WaitForExit(30000);
}
} // namespace

int main()
{
    DWORD_PTR mine = 0, system = 0;
    ::GetProcessAffinityMask(::GetCurrentProcess(), &mine, &system);
    int cpus = 0;
    for (DWORD_PTR m = mine; m; m &= m - 1)
        ++cpus;
    printf("Facetta window bench on %d CPU(s)%s\n", cpus,
           cpus == 1 ? " (program, window server and display share it: no cross-CPU wake-ups)" : "");
    CProductValueGuard large(L"LargeSkinAlways");
    CProductValueGuard corner(L"StandaloneTopLeft");
    CProductValueGuard imCorner(L"IM_TopLeft");
    std::wstring instance = L"bench" + std::to_wstring(::GetCurrentProcessId());
    CRendezvousFile rendezvous(instance);
    const Layout im[] = {{"IM two rows", -1, 323, 638},
                         {"IM two rows with scroll bars", 2, 323, 698},
                         {"IM three rows", 1, 262, 588},
                         {"IM three rows with scroll bars", 3, 262, 636}};
    const Layout small[] = {{"standalone 320x240", -1, 800, 545}};
    const Layout big[] = {{"standalone 640x480", -1, 1024, 736}};
    bool ok = RunLayouts(L"/p \"" + rendezvous.path + L"\" /i \"" + instance + L"\"", im, 4);
    SetPrefFlag(FALSE, L"LargeSkinAlways");
    ok = RunLayouts(L"", small, 1) && ok;
    SetPrefFlag(TRUE, L"LargeSkinAlways");
    ok = RunLayouts(L"", big, 1) && ok;
    if (!ok)
    {
        printf("Facetta window bench: a layout did not come up\n");
        return 1;
    }
    return 0;
}
