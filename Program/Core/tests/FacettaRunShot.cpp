// Runs the program without a display of its own: starts it on the test
// camera in standalone mode, saves a screenshot of the main window once it is
// up, ends it through its own exit command and prints the screenshot's path.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "Program/Core/tests/FacettaProcess.h"

int main()
{
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring shot = argc > 1 && argv ? argv[1] : L"Facetta-main-window.png";
    ::LocalFree(argv);
    CFacettaProcess program;
    if (!program.Start())
    {
        fwprintf(stderr, L"Facetta.exe could not be started\n");
        return 1;
    }
    HWND frame = program.WaitForFrame();
    if (!frame)
    {
        HWND box = program.WaitForMessageBox(1000);
        fwprintf(stderr, L"the main window did not come up%s%s\n", box ? L": " : L"",
                 box ? MessageBoxText(box).c_str() : L"");
        return 1;
    }
    RECT rc;
    ::GetWindowRect(frame, &rc);
    std::vector<DWORD> pixels;
    bool saved = CaptureShownWindow(frame, &pixels) && SavePngFile(pixels, rc.right - rc.left, rc.bottom - rc.top, shot);
    // The program's own exit command, as its close button sends it.
    ::PostMessageW(frame, WM_COMMAND, 134, 0);
    DWORD code = 0;
    if (!program.WaitForExit(30000, &code))
    {
        fwprintf(stderr, L"Facetta.exe did not end after its exit command\n");
        return 1;
    }
    if (!saved)
    {
        fwprintf(stderr, L"the screenshot could not be saved\n");
        return 1;
    }
    WCHAR full[MAX_PATH] = {0};
    ::GetFullPathNameW(shot.c_str(), MAX_PATH, full, NULL);
    wprintf(L"%ls\n", full);
    return (int)code;
}
