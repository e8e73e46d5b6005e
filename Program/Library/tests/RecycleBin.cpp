#include "Program/Library/tests/RecycleBin.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace LibraryTest
{

namespace {

struct BinItem
{
    std::wstring name;    // the original file name
    std::wstring parsing; // the shell's parsing name of the item
};

std::vector<BinItem> ListBin()
{
    std::vector<BinItem> items;
    IShellFolder* desktop = NULL;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return items;
    LPITEMIDLIST binPidl = NULL;
    IShellFolder* bin = NULL;
    if (SUCCEEDED(SHGetSpecialFolderLocation(NULL, CSIDL_BITBUCKET, &binPidl)) &&
        SUCCEEDED(desktop->BindToObject(binPidl, NULL, IID_IShellFolder, (void**)&bin)))
    {
        IEnumIDList* e = NULL;
        if (bin->EnumObjects(NULL, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &e) == S_OK && e)
        {
            LPITEMIDLIST child = NULL;
            while (e->Next(1, &child, NULL) == S_OK)
            {
                BinItem item;
                STRRET sr;
                WCHAR text[MAX_PATH * 2];
                if (SUCCEEDED(bin->GetDisplayNameOf(child, SHGDN_NORMAL, &sr)) &&
                    SUCCEEDED(StrRetToBufW(&sr, child, text, MAX_PATH * 2)))
                    item.name = text;
                if (SUCCEEDED(bin->GetDisplayNameOf(child, SHGDN_FORPARSING, &sr)) &&
                    SUCCEEDED(StrRetToBufW(&sr, child, text, MAX_PATH * 2)))
                    item.parsing = text;
                items.push_back(item);
                CoTaskMemFree(child);
            }
            e->Release();
        }
        bin->Release();
    }
    if (binPidl)
        CoTaskMemFree(binPidl);
    desktop->Release();
    return items;
}

} // namespace

std::vector<std::wstring> RecycleBinNames()
{
    std::vector<std::wstring> names;
    for (const BinItem& i : ListBin())
        names.push_back(i.name);
    return names;
}

bool CRecycleBinGuard::Holds(const std::wstring& name) const
{
    for (const BinItem& i : ListBin())
        if (_wcsicmp(i.name.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

namespace {

// The folder of the desktop trash that Wine's recycle bin keeps the files in
// (files\ and info\ below it); empty when it cannot be found.
std::wstring TrashFolder()
{
    WCHAR env[1024];
    if (GetEnvironmentVariableW(L"XDG_DATA_HOME", env, 1024))
    {
        typedef LPWSTR(CDECL * PFN_DOS_NAME)(LPCSTR);
        PFN_DOS_NAME toDos = (PFN_DOS_NAME)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
        char unix[1024];
        if (!toDos || !WideCharToMultiByte(CP_UTF8, 0, env, -1, unix, sizeof(unix), NULL, NULL))
            return L"";
        LPWSTR dos = toDos(unix);
        if (!dos)
            return L"";
        std::wstring folder = std::wstring(dos) + L"\\Trash\\";
        HeapFree(GetProcessHeap(), 0, dos);
        return folder;
    }
    if (!GetEnvironmentVariableW(L"WINEHOMEDIR", env, 1024))
        return L"";
    std::wstring home = env;
    if (home.compare(0, 4, L"\\??\\") == 0)
        home = home.substr(4);
    return home + L"\\.local\\share\\Trash\\";
}

} // namespace

// Wine keeps the bin in the desktop trash: the test's entries are removed
// there, by their unique names, so that nothing else in the bin is touched.
void CRecycleBinGuard::Erase()
{
    std::wstring trash = TrashFolder();
    if (trash.empty())
        return;
    for (const std::wstring& name : m_names)
    {
        DeleteFileW((trash + L"files\\" + name).c_str());
        DeleteFileW((trash + L"info\\" + name + L".trashinfo").c_str());
    }
}

} // namespace LibraryTest
