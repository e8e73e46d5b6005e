/*
 * Unpacks a cabinet into a temporary folder, checks that it holds a readable Effect.ini, and moves
 * the result under the root that suits the effect's class. SetupIterateCabinetW drives the work by
 * calling CabinetCallback for the entries, and an Extraction passed as context carries the target
 * folder in and the outcome back. Entry names and the package's own name go through the same check
 * before they become part of a path.
 */
#include "Outside/Boxlift/BoxliftExtract.h"

#include <setupapi.h>
#include <shlwapi.h>

#include "Outside/Vantrel/VantrelEffectIni.h"
#include "Program/Common/PathAux.h"

namespace {

struct Extraction
{
    std::wstring target; // with a trailing backslash
    bool bFailed = false;
    int nFiles = 0;
};

UINT CALLBACK CabinetCallback(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR)
{
    Extraction* x = (Extraction*)context;
    switch (notification)
    {
    case SPFILENOTIFY_FILEINCABINET:
    {
        FILE_IN_CABINET_INFO_W* info = (FILE_IN_CABINET_INFO_W*)param1;
        std::wstring name = info->NameInCabinet;
        std::wstring full = x->target + name;
        // FullTargetName has room for MAX_PATH characters including the terminator, so a path may
        // have at most 259.
        if (!IsSafeEntryName(name) || full.size() >= MAX_PATH)
        {
            x->bFailed = true;
            return FILEOP_ABORT;
        }
        // Done before the folder is cut off at the last backslash: the entry "img/a.png" needs the
        // folder "img" to be created first.
        for (auto& c : full)
            if (c == L'/')
                c = L'\\';
        CreateFolderPath(CString(full.substr(0, full.find_last_of(L'\\') + 1).c_str()));
        lstrcpynW(info->FullTargetName, full.c_str(), MAX_PATH);
        return FILEOP_DOIT;
    }
    case SPFILENOTIFY_FILEEXTRACTED:
    {
        FILEPATHS_W* paths = (FILEPATHS_W*)param1;
        if (paths->Win32Error != NO_ERROR)
            x->bFailed = true;
        else
            ++x->nFiles;
        // A nonzero return stops the iteration, so the first file that fails ends the extraction.
        return paths->Win32Error;
    }
    case SPFILENOTIFY_NEEDNEWCABINET:
        // A package has to be complete in one cabinet; one that continues in another is refused.
        x->bFailed = true;
        return ERROR_FILE_NOT_FOUND;
    default:
        return NO_ERROR;
    }
}

std::wstring WithSlash(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

} // namespace

bool IsSafeEntryName(const std::wstring& name)
{
    // The colon test rules out drive letters and also stream names such as "a.txt:b".
    if (name.empty() || name[0] == L'\\' || name[0] == L'/' || name.find(L':') != std::wstring::npos)
        return false;
    size_t start = 0;
    // The <= lets the loop look past a final separator: for "a\" the second part is empty, so the
    // name is refused. "a\b/c" is checked as a, b and c.
    while (start <= name.size())
    {
        size_t end = name.find_first_of(L"\\/", start);
        std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part.empty() || part == L"." || part == L"..")
            return false;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return true;
}

bool ExtractEffectPackage(const std::wstring& package, const std::wstring& emotionRootIn, const std::wstring& frameRootIn,
                          std::wstring* folder)
{
    std::wstring emotionRoot = WithSlash(emotionRootIn), frameRoot = WithSlash(frameRootIn);
    WCHAR title[MAX_PATH];
    // The file name without its extension names the effect's folder: "C:\dl\Snow.cab" gives
    // "Snow".
    lstrcpynW(title, PathFindFileNameW(package.c_str()), MAX_PATH);
    PathRemoveExtensionW(title);
    if (!title[0] || !IsSafeEntryName(title) || emotionRoot.empty() || frameRoot.empty())
        return false;
    if (!CreateFolderPath(CString(emotionRoot.c_str())) || !CreateFolderPath(CString(frameRoot.c_str())))
        return false;

    // Unpacked beside the effects first, then moved into place as a whole.
    wchar_t stagingName[64];
    swprintf(stagingName, 64, L"~Boxlift_%lu_%lu\\", GetCurrentProcessId(), GetTickCount());
    Extraction x;
    x.target = emotionRoot + stagingName;
    // Fails if the folder already exists, so files never mix with those of another run.
    if (!CreateDirectoryW(x.target.c_str(), NULL))
        return false;
    BOOL iterated = SetupIterateCabinetW(package.c_str(), 0, CabinetCallback, &x);
    VantrelEffect effect;
    // The order matters: Effect.ini is read only after the whole cabinet came out without an error
    // and gave at least one file.
    bool ok = iterated && !x.bFailed && x.nFiles > 0 && ReadVantrelEffect(x.target + L"Effect.ini", &effect);
    if (ok)
    {
        bool frame = _wcsicmp(effect.classId.c_str(), L"CLASSID_FRAME") == 0;
        std::wstring final = (frame ? frameRoot : emotionRoot) + title + L"\\";
        if (GetFileAttributesW(final.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFolderTree(final.substr(0, final.size() - 1).c_str());
        // Both paths lose their trailing backslash, as they name the folders themselves.
        std::wstring from = x.target.substr(0, x.target.size() - 1), to = final.substr(0, final.size() - 1);
        ok = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED) != 0;
        if (ok)
            *folder = final;
    }
    // After a successful move the temporary folder is gone, so only a failure leaves something to
    // remove.
    if (!ok)
        DeleteFolderTree(x.target.substr(0, x.target.size() - 1).c_str());
    return ok;
}
