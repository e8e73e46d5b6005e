// An outside program of the prefix: loads the Windows Media runtime by its system name and reads
// profiles through it, as the program's catalogue does.
//   RuntimeProbe.exe <result file> <profile.prx> ...
// The result file gets "runtime <path of the loaded wmvcore.dll>", "asfreader <0|1>" (Wine's ASF
// reader filter, which imports the runtime, loads), then "<hr> <streams> <profile>" per profile.
// Exit 0: every profile loaded; 1: bad arguments; 2: no profile manager; 3: a profile failed.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <vector>

#include "Tapewell/OutsideInterfaces/WMAsfWriter.h"

namespace {

bool ReadText(const wchar_t* path, std::vector<WCHAR>* text)
{
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(h, NULL), read = 0;
    text->assign(size / sizeof(WCHAR) + 1, 0);
    const bool ok = size != INVALID_FILE_SIZE && ReadFile(h, text->data(), size, &read, NULL) && read == size;
    CloseHandle(h);
    if (ok && !text->empty() && (*text)[0] == 0xFEFF) text->erase(text->begin());
    return ok;
}

int Probe(FILE* out, int argc, wchar_t** argv)
{
    HMODULE runtime = LoadLibraryW(L"wmvcore.dll");
    WCHAR path[MAX_PATH] = L"-";
    if (runtime) GetModuleFileNameW(runtime, path, MAX_PATH);
    fwprintf(out, L"runtime %ls\n", path);
    HMODULE reader = LoadLibraryW(L"qasf.dll");
    fwprintf(out, L"asfreader %d\n", reader ? 1 : 0);
    if (reader) FreeLibrary(reader);
    PFN_WMCreateProfileManager create =
        runtime ? reinterpret_cast<PFN_WMCreateProfileManager>(GetProcAddress(runtime, "WMCreateProfileManager")) : NULL;
    IWMProfileManager* manager = NULL;
    if (!create || FAILED(create(&manager)) || !manager) return 2;
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
        std::vector<WCHAR> text;
        HRESULT hr = ReadText(argv[i], &text) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
        IWMProfile* profile = NULL;
        if (SUCCEEDED(hr)) hr = manager->LoadProfileByData(text.data(), &profile);
        DWORD streams = 0;
        if (SUCCEEDED(hr) && profile) profile->GetStreamCount(&streams);
        if (profile) profile->Release();
        fwprintf(out, L"%08lx %lu %ls\n", static_cast<unsigned long>(hr), streams, argv[i]);
        if (FAILED(hr)) rc = 3;
    }
    manager->Release();
    return rc;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2) return 1;
    FILE* out = _wfopen(argv[1], L"w");
    if (!out) return 1;
    CoInitialize(NULL);
    const int rc = Probe(out, argc, argv);
    CoUninitialize();
    fclose(out);
    LocalFree(argv);
    return rc;
}
