// Boxlift.exe: unpacks the effect package named on its command line into a
// downloaded-effects folder and tells the main program's window by WM_COPYDATA.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <string>

#include "Outside/Boxlift/BoxliftExtract.h"
#include "Program/Common/PathAux.h"

#define COPYDATA_EXTRACTOR_OP_SUCCESS 0x1001
#define COPYDATA_EXTRACTOR_OP_FAIL 0x1002

namespace
{

// The process that started this one: the main program that asked for the package.
DWORD ParentProcess()
{
    DWORD parent = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId())
            parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
    return parent;
}

struct MainWindowSearch
{
    DWORD process;
    HWND window;
};

BOOL CALLBACK FindMainWindowOf(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<MainWindowSearch*>(param);
    WCHAR name[32] = L"";
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && GetClassNameW(window, name, 32) && lstrcmpW(name, L"VIDEOEFFECT") == 0)
    {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

// The main program's window: the one of the program that started the extractor, else any.
HWND MainWindow()
{
    MainWindowSearch search = {ParentProcess(), NULL};
    if (search.process != 0)
        EnumWindows(FindMainWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.window != NULL ? search.window : FindWindowW(L"VIDEOEFFECT", NULL);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring package = argv && argc >= 2 ? argv[1] : L"";
    if (argv)
        LocalFree(argv);

    std::wstring folder;
    bool ok = !package.empty() &&
              ExtractEffectPackage(package, GetDownloadedEmotionFolder().GetString(),
                                   GetDownloadedFrameFolder().GetString(), &folder);

    // The answer names this process through a window of its own.
    HWND self = CreateWindowExW(0, L"STATIC", L"Boxlift", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, instance, NULL);
    HWND main = MainWindow();
    if (main)
    {
        COPYDATASTRUCT cds = {};
        cds.dwData = ok ? COPYDATA_EXTRACTOR_OP_SUCCESS : COPYDATA_EXTRACTOR_OP_FAIL;
        if (ok)
        {
            cds.cbData = (DWORD)((folder.size() + 1) * sizeof(WCHAR));
            cds.lpData = (PVOID)folder.c_str();
        }
        DWORD_PTR result = 0;
        SendMessageTimeoutW(main, WM_COPYDATA, (WPARAM)self, (LPARAM)&cds, SMTO_ABORTIFHUNG, 10000, &result);
    }
    if (self)
        DestroyWindow(self);
    return ok ? 0 : 1;
}
