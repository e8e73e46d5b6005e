// Boxlift.exe: unpacks the effect package named on its command line into a
// downloaded-effects folder and tells the main program's window by WM_COPYDATA.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "Outside/Boxlift/BoxliftExtract.h"
#include "Program/Common/PathAux.h"

#define COPYDATA_EXTRACTOR_OP_SUCCESS 0x1001
#define COPYDATA_EXTRACTOR_OP_FAIL 0x1002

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
    HWND main = FindWindowW(L"VIDEOEFFECT", NULL);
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
