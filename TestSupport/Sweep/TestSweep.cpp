// Removes what crashed test processes left in the test prefix, so that no run depends on an
// earlier one: test camera devices of processes that are gone, camera switches of devices that
// are gone, rendezvous and suffix files whose channel objects no longer exist, and the test
// office program's registration.
// Prints one line per item; exits 0. With --check it only lists what it would remove and exits 1
// when there is any: the run's last step, so that a test that leaves something behind shows.
#include "TestSupport/Core/TestCameraDevice.h"
#include "TestSupport/Lib/TestCameraControl.h"
#include "TestSupport/Doubles/SlideDeckServer/SlideDeckIds.h"
#include "Veilcast/Shared/ChannelProtocol.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

namespace
{

bool g_bCheckOnly = false;

// Removes (or, checking, only names) one item; true when it counts.
template <class Remove> bool Sweep(const std::wstring& what, Remove remove)
{
    if (g_bCheckOnly)
    {
        wprintf(L"left behind: %ls\n", what.c_str());
        return true;
    }
    if (!remove())
        return false;
    wprintf(L"removed %ls\n", what.c_str());
    return true;
}


bool ProcessAlive(DWORD pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

std::vector<std::wstring> SubkeyNames(HKEY root, const std::wstring& path)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i)
    {
        wchar_t name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, chars);
    }
    RegCloseKey(key);
    return names;
}

// The command line that registered a device (the test camera helper writes it).
std::wstring Owner(const std::wstring& keyPath)
{
    wchar_t line[2048] = L"";
    DWORD bytes = sizeof(line) - sizeof(wchar_t);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS)
    {
        DWORD type = 0;
        if (RegQueryValueExW(key, L"Owner", nullptr, &type, reinterpret_cast<BYTE*>(line), &bytes) != ERROR_SUCCESS ||
            type != REG_SZ)
            line[0] = L'\0';
        RegCloseKey(key);
    }
    return line[0] != L'\0' ? std::wstring(line) : std::wstring(L"an unknown process");
}

// "<extra device prefix> <pid>-<n>": the pid, else 0.
DWORD OwnerOf(const std::wstring& device)
{
    // Earlier runs named them without the leading "~".
    size_t prefix = 0;
    for (const std::wstring& extra : {std::wstring(TestSupport::kExtraDevicePrefix) + L" ",
                                      std::wstring(TestSupport::kExtraDevicePrefix + 1) + L" "})
        if (device.compare(0, extra.size(), extra) == 0)
            prefix = extra.size();
    if (prefix == 0)
        return 0;
    wchar_t* end = nullptr;
    unsigned long pid = wcstoul(device.c_str() + prefix, &end, 10);
    return end != nullptr && *end == L'-' ? (DWORD)pid : 0;
}

int SweepDevices()
{
    int removed = 0;
    std::wstring instances = TestCamera::DeviceKeyPath(L"");
    instances.pop_back();
    for (const std::wstring& device : SubkeyNames(HKEY_CLASSES_ROOT, instances))
    {
        DWORD pid = OwnerOf(device);
        if (pid == 0 || ProcessAlive(pid))
            continue;
        removed += Sweep(L"test camera device \"" + device + L"\" of " + Owner(instances + L"\\" + device),
                         [&] { return SUCCEEDED(TestCamera::UnregisterDevice(device)); });
    }
    // Switches outlive a crash too; a device whose owner is gone has none that matter.
    for (const std::wstring& device : SubkeyNames(HKEY_CURRENT_USER, TestCamera::kSwitchRoot))
    {
        DWORD pid = OwnerOf(device);
        if (pid != 0 && ProcessAlive(pid))
            continue;
        const std::wstring key = std::wstring(TestCamera::kSwitchRoot) + L"\\" + device;
        removed += Sweep(L"camera switches of \"" + device + L"\"",
                         [&] { return RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str()) == ERROR_SUCCESS; });
    }
    return removed;
}

bool ChannelObjectExists(const WCHAR* mutexName)
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, mutexName);
    if (mutex != nullptr)
    {
        CloseHandle(mutex);
        return true;
    }
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

// The write mutex named in a rendezvous file; empty when the file is not one.
std::wstring RendezvousMutex(const std::wstring& path, std::wstring* host)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return L"";
    struct
    {
        ChannelInfoHeader header;
        ChannelNames names;
    } head = {};
    DWORD read = 0;
    BOOL ok = ReadFile(file, &head, sizeof(head), &read, nullptr) && read == sizeof(head);
    CloseHandle(file);
    if (!ok || head.header.magic != WCS_FILE_MAGIC)
        return L"";
    head.names.wszWriteMutexName[WCS_OBJECT_NAME_CHARS - 1] = L'\0';
    head.header.hostExeName[255] = L'\0';
    *host = head.header.hostExeName;
    return head.names.wszWriteMutexName;
}

int SweepFiles(const wchar_t* pattern, bool rendezvous)
{
    wchar_t temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    if (n == 0 || n >= MAX_PATH)
        return 0;
    int removed = 0;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((std::wstring(temp) + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring path = std::wstring(temp) + found.cFileName;
        std::wstring mutex, host;
        if (rendezvous)
        {
            mutex = RendezvousMutex(path, &host);
        }
        else
        {
            // A suffix file's title is the suffix of its channel objects.
            std::wstring title(found.cFileName);
            title = title.substr(0, title.rfind(L'.'));
            if (title.size() <= (size_t)WCS_MAX_SUFFIX_CHARS)
                mutex = std::wstring(WCS_NAME_MUTEX1) + L"-" + title;
        }
        if (mutex.empty() || ChannelObjectExists(mutex.c_str()))
            continue;
        removed += Sweep(host.empty() ? path : path + L" (host " + host + L")",
                         [&] { return DeleteFileW(path.c_str()) != FALSE; });
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return removed;
}

// What the filter keeps per host program and the main program's window hand-over: tests write
// them for their own exes and helpers, and a choice saved for a device of a finished run would
// steer the next one. Removed at the start of a run only (the filter writes them by design).
const struct
{
    HKEY root;
    const wchar_t* path;
} kHistoryKeys[] = {
    {HKEY_CURRENT_USER, L"Software\\Norvane\\Facetta"},
    {HKEY_CURRENT_USER, L"Software\\Norvane\\Common\\ZVWebCamSource\\StandAloneApp"},
    {HKEY_LOCAL_MACHINE, L"Software\\Norvane\\Common\\ZVWebCamSource\\AppName"},
};

int SweepHistory()
{
    int removed = 0;
    for (const auto& k : kHistoryKeys)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(k.root, k.path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        RegCloseKey(key);
        if (SHDeleteKeyW(k.root, k.path) == ERROR_SUCCESS)
        {
            wprintf(L"removed %ls\\%ls\n", k.root == HKEY_CURRENT_USER ? L"HKCU" : L"HKLM", k.path);
            ++removed;
        }
    }
    return removed;
}

// The main program beside the registered virtual camera is the real Facetta.exe: a messenger's
// filter that finds no main window would start it. In the test prefix the filter's main-program
// name names no program, so a test's filter starts nothing unless the test names a program itself
// (and puts this value back when it ends).
const wchar_t kNoMainProgram[] = L"NoMainProgramInTheTestPrefix";

void PointTheFilterAtNoProgram()
{
    wchar_t server[MAX_PATH] = L"";
    LONG size = sizeof(server);
    if (RegQueryValueW(HKEY_CLASSES_ROOT, L"CLSID\\{544A90A4-1C06-4FFC-ACB3-5FAEDA6F2580}\\InprocServer32", server,
                       &size) != ERROR_SUCCESS)
        return;
    std::wstring folder(server);
    const size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return;
    folder.resize(slash + 1);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Norvane\\Common\\ZVWebCamSource\\AppName", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, folder.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNoMainProgram),
                   sizeof(kNoMainProgram));
    RegCloseKey(key);
}

// The main program swaps the default sound for its silent wave while it runs and gives it back
// at its exit; one that was killed leaves the swap behind.
int SweepDefaultSound()
{
    const wchar_t kSoundKey[] = L"AppEvents\\Schemes\\Apps\\.Default\\.Default\\.Current";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSoundKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    wchar_t value[MAX_PATH] = L"";
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    DWORD type = 0;
    int removed = 0;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS &&
        type == REG_SZ)
    {
        const size_t n = wcslen(value);
        const wchar_t kSilent[] = L"\\SILENT.WAV";
        const size_t m = wcslen(kSilent);
        if (n >= m && _wcsicmp(value + n - m, kSilent) == 0 &&
            RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t)) == ERROR_SUCCESS)
        {
            wprintf(L"removed the default sound left at %ls\n", value);
            removed = 1;
        }
    }
    RegCloseKey(key);
    return removed;
}

// The test office program's registration under the application's ProgIDs.
int SweepSlideDeck()
{
    int removed = 0;
    std::vector<std::wstring> ids = {L"PowerPoint.Application"};
    for (int version = 7; version <= 16; ++version)
        ids.push_back(L"PowerPoint.Application." + std::to_wstring(version));
    for (const auto& id : ids)
    {
        wchar_t clsid[64] = L"";
        DWORD size = sizeof(clsid);
        if (SHGetValueW(HKEY_CLASSES_ROOT, (id + L"\\CLSID").c_str(), nullptr, nullptr, clsid, &size) != ERROR_SUCCESS ||
            _wcsicmp(clsid, SLIDE_DECK_CLSID_TEXT) != 0)
            continue;
        removed += Sweep(L"test office program as " + id,
                         [&] { return SHDeleteKeyW(HKEY_CLASSES_ROOT, id.c_str()) == ERROR_SUCCESS; });
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID\\" SLIDE_DECK_CLSID_TEXT, 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        RegCloseKey(key);
        removed += Sweep(L"test office program class", [] {
            return SHDeleteKeyW(HKEY_CLASSES_ROOT, L"CLSID\\" SLIDE_DECK_CLSID_TEXT) == ERROR_SUCCESS;
        });
    }
    return removed;
}

// The package extractor copied to its place by the package tests: nothing else of the test prefix
// installs it there, and a copy left by a killed case stops the next copy.
int SweepExtractor()
{
    wchar_t common[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, common)))
        return 0;
    const std::wstring path = std::wstring(common) + L"\\Norvane\\Shared Files\\Boxlift.exe";
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    return Sweep(path, [&] { return DeleteFileW(path.c_str()) != FALSE; });
}

} // namespace

int main(int argc, char** argv)
{
    g_bCheckOnly = argc > 1 && strcmp(argv[1], "--check") == 0;
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int removed = SweepDevices();
    removed += SweepFiles(L"ZVW*.tmp", true);
    removed += SweepFiles(L"WC*.tmp", false);
    removed += SweepSlideDeck();
    removed += SweepExtractor();
    if (!g_bCheckOnly)
    {
        removed += SweepHistory();
        removed += SweepDefaultSound();
        PointTheFilterAtNoProgram();
    }
    wprintf(g_bCheckOnly ? L"test sweep: %d item(s) left behind\n" : L"test sweep: %d item(s) removed\n", removed);
    if (SUCCEEDED(hr))
        CoUninitialize();
    return g_bCheckOnly && removed > 0 ? 1 : 0;
}
