/*
 * Finds Effect.ini files below a folder and turns one into a VantrelEffect. ListVantrelEffects
 * gives the paths, and ReadVantrelEffect is then called per path. Missing keys are filled from
 * what is at hand: the folder's name, the anchor, the effect's picture. The helpers that return or
 * take a folder rely on its trailing slash, because file names are simply appended to it.
 */
#include "Outside/Vantrel/VantrelEffectIni.h"

#include <shlwapi.h>

#include <algorithm>

namespace {

// Returns fallback when the key is missing; longer values are cut at 1023 characters.
std::wstring IniText(const std::wstring& ini, LPCWSTR section, LPCWSTR key, LPCWSTR fallback)
{
    WCHAR text[1024];
    GetPrivateProfileStringW(section, key, fallback, text, 1024, ini.c_str());
    return text;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring WithSlash(const std::wstring& folder)
{
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        return folder + L"\\";
    return folder;
}

// A picture path of the .ini, relative to its folder unless absolute.
std::wstring Resolve(const std::wstring& folder, const std::wstring& file)
{
    // An empty name must stay empty, as joining it would yield the folder itself as a picture
    // path.
    if (file.empty())
        return file;
    if (!PathIsRelativeW(file.c_str()))
        return file;
    WCHAR joined[MAX_PATH];
    if (!PathCombineW(joined, folder.c_str(), file.c_str()))
        return std::wstring();
    return joined;
}

// Adds the folder's own file first, then goes down in name order. depth is the number of levels
// still allowed: at 0 the folder's own file is still taken, but its subfolders are not.
void ListInto(const std::wstring& folder, int depth, std::vector<std::wstring>* out)
{
    std::wstring ini = folder + L"Effect.ini";
    if (GetFileAttributesW(ini.c_str()) != INVALID_FILE_ATTRIBUTES)
        out->push_back(ini);
    if (depth == 0)
        return;
    std::vector<std::wstring> subfolders;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        // Reparse points are left out because a junction to a parent folder would list the same
        // effects again.
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(fd.cFileName, L".") != 0 &&
            wcscmp(fd.cFileName, L"..") != 0 && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            subfolders.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    // The find handle is closed before the recursion, so no handles pile up per level. Sorting is
    // needed because FindFirstFile promises no order.
    std::sort(subfolders.begin(), subfolders.end(),
              [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    for (const std::wstring& sub : subfolders)
        ListInto(folder + sub + L"\\", depth - 1, out);
}

} // namespace

bool ReadVantrelEffect(const std::wstring& iniPath, VantrelEffect* effect)
{
    *effect = VantrelEffect();
    // The profile calls return their fallbacks for a missing file, so without this test it would
    // pass as an effect made of defaults. *effect has already been reset by then.
    if (GetFileAttributesW(iniPath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    std::wstring folder = FolderOf(iniPath);
    std::wstring folderName = folder.substr(0, folder.size() - 1);
    folderName = folderName.substr(folderName.find_last_of(L"\\/") + 1);
    effect->path = iniPath;
    effect->name = IniText(iniPath, L"Catalogue", L"Name", folderName.c_str());
    // Any anchor other than "frame", in either case, counts as a face effect; this picks the
    // default class id below.
    bool frame = _wcsicmp(IniText(iniPath, L"Effect", L"Anchor", L"face").c_str(), L"frame") == 0;
    effect->classId = IniText(iniPath, L"Catalogue", L"ClassId", frame ? L"CLASSID_FRAME" : L"CLASSID_EMOTION");
    std::wstring picture = IniText(iniPath, L"Effect", L"Picture", L"");
    // Without a Thumbnail key the effect's own picture serves, resolved against the same folder.
    effect->thumbnailPath = Resolve(folder, IniText(iniPath, L"Catalogue", L"Thumbnail", picture.c_str()));
    effect->description = IniText(iniPath, L"Catalogue", L"Description", L"");
    effect->duration = (LONG)GetPrivateProfileIntW(L"Catalogue", L"Duration", 0, iniPath.c_str());
    effect->repeat = (LONG)GetPrivateProfileIntW(L"Catalogue", L"Repeat", 0, iniPath.c_str());
    effect->state = (LONG)GetPrivateProfileIntW(L"Catalogue", L"State", 0, iniPath.c_str());
    return true;
}

std::vector<std::wstring> ListVantrelEffects(const std::wstring& folder)
{
    std::vector<std::wstring> out;
    if (!folder.empty())
        ListInto(WithSlash(folder), 4, &out);
    return out;
}
