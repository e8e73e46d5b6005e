/*
 * Loads a language component DLL at run time and asks it which resource DLL, documents and profile
 * folder the program should use. Binding fills three file-level variables: the module handle, the
 * object and the Vista flag. The later queries read them, so they draw on the component only
 * between a successful initialisation and the release. Outside that span the path getters and the
 * resource loader fall back to names in the program folder.
 */
#include "Program/Common/LanguageSwitch.h"

#include <shlwapi.h>
#include <wchar.h>

#include "Outside/Lingshift/ILingshift.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"

namespace {

HMODULE g_hLingshift = NULL;
ILingshift* g_pLingshift = NULL;
// Set while binding and handed to the factory; afterwards it picks the current-language call in
// GetCurrentLanguageId.
BOOL g_bVista = FALSE;

BOOL FileExists(LPCWSTR path)
{
    DWORD attr = GetFileAttributesW(path);
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder ready for a file name to be added: "C:\App" becomes "C:\App\". Null or empty
// input stays empty, so the joined name is then a relative one.
CString Folder(LPCWSTR programFolder)
{
    CString folder(programFolder ? programFolder : L"");
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    return folder;
}

// Does not release the object itself; ReleaseLingshiftObject does that first. Clearing both
// variables makes later queries take their fallback and a second call harmless.
void Unbind()
{
    if (g_hLingshift)
        FreeLibrary(g_hLingshift);
    g_hLingshift = NULL;
    g_pLingshift = NULL;
}

// An entry with an empty path counts as missing. The fallback path is returned without a check
// that the file exists.
CString EntryOr(LPCWSTR entry, LPCWSTR fallbackName)
{
    WCHAR path[LINGSHIFT_TEXT_CHARS] = {0};
    if (SUCCEEDED(GetLingshiftEntryPath(entry, path)) && path[0])
        return CString(path);
    CString fallback(GetExeFolder());
    fallback += fallbackName;
    return fallback;
}

} // namespace

HRESULT InitLingshift()
{
    BOOL mui = TRUE;
    GetEnableMUI(&mui);
    CString lang(L"ENU");
    // The stored language is needed only with MUI off, because InitLingshiftFrom applies it only
    // then.
    if (!mui)
        GetCurrentLang(lang);
    return InitLingshiftFrom(GetExeFolder(), mui, lang, GetOSVersionCode() == 8);
}

HRESULT InitLingshiftFrom(LPCWSTR programFolder, BOOL mui, LPCWSTR lang, BOOL isVista)
{
    // An earlier binding is released first, otherwise its handle and object would be overwritten
    // below.
    if (g_hLingshift)
        ReleaseLingshiftObject();
    CString folder = Folder(programFolder);
    CString dll = folder + L"Lingshift\\Lingshift.dll";
    // With a full path, this flag makes the loader look for the DLL's own dependencies beside the
    // DLL instead of beside the executable.
    g_hLingshift = LoadLibraryExW(dll, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!g_hLingshift)
    {
        DUMP_MSG(L"InitLingshift: no %s\n", dll.GetString());
        return E_FAIL;
    }
    PFN_GETLINGSHIFT getLingshift = (PFN_GETLINGSHIFT)(void*)GetProcAddress(g_hLingshift, "GetLingshift");
    if (!getLingshift)
    {
        DUMP_MSG(L"InitLingshift: GetLingshift missing\n");
        Unbind();
        return E_FAIL;
    }
    CString resourceXml = folder + L"Lingshift\\MUIResource.xml";
    CString referenceXml = folder + L"Lingshift\\MUIReference.xml";
    CString startMenuXml = folder + L"Lingshift\\MUIStartMenu.xml";
    // All three descriptions must exist as files, not folders, before the factory is called.
    if (!FileExists(resourceXml) || !FileExists(referenceXml) || !FileExists(startMenuXml))
    {
        DUMP_MSG(L"InitLingshift: a description file is missing\n");
        Unbind();
        return E_FAIL;
    }

    g_bVista = isVista ? TRUE : FALSE;
    CString language(lang && *lang ? lang : L"ENU");
    g_pLingshift = getLingshift(resourceXml, referenceXml, startMenuXml, mui ? 1 : 0, g_bVista);
    if (!g_pLingshift)
    {
        // The second attempt passes 0 for the MUI argument. An object gained this way first gets
        // the component's language 0; with mui off, the requested language then replaces it below.
        g_pLingshift = getLingshift(resourceXml, referenceXml, startMenuXml, 0, g_bVista);
        if (!g_pLingshift)
        {
            DUMP_MSG(L"InitLingshift: the component gives no object\n");
            Unbind();
            return E_FAIL;
        }
        WCHAR code[LINGSHIFT_TEXT_CHARS] = {0}, name[LINGSHIFT_TEXT_CHARS] = {0};
        if (g_pLingshift->GetLanguageCount() < 1 || FAILED(g_pLingshift->GetLanguage(0, code, name)))
            return E_FAIL;
        code[LINGSHIFT_TEXT_CHARS - 1] = 0;
        g_pLingshift->SetLanguage(code);
    }
    // The caller's language takes effect only with MUI off.
    if (mui)
    {
        WCHAR current[LINGSHIFT_TEXT_CHARS] = {0};
        GetCurrentLanguageId(current);
    }
    else
        g_pLingshift->SetLanguage(language);
    return S_OK;
}

HMODULE LoadResourceDll()
{
    return LoadResourceDllFrom(GetExeFolder());
}

HMODULE LoadResourceDllFrom(LPCWSTR programFolder)
{
    CString folder = Folder(programFolder);
    if (g_pLingshift)
    {
        WCHAR path[LINGSHIFT_TEXT_CHARS] = {0};
        if (SUCCEEDED(g_pLingshift->GetResourceDllPath(path)))
        {
            path[LINGSHIFT_TEXT_CHARS - 1] = 0;
            CString dll(path);
            // A relative path is put below the program folder: "Lang\A.dll" with "C:\App" becomes
            // "C:\App\Lang\A.dll". A failed query, an empty path or a failed load all end at the
            // fallback below.
            if (!dll.IsEmpty() && PathIsRelativeW(dll))
                dll = folder + dll;
            HMODULE module = dll.IsEmpty() ? NULL : LoadLibraryExW(dll, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (module)
                return module;
            DUMP_MSG(L"LoadResourceDll: cannot load %s\n", dll.GetString());
        }
    }
    // Only the program folder's own copy, never one found on the search path.
    CString fallback = folder + L"Resora.dll";
    return LoadLibraryExW(fallback, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The buffer must hold LINGSHIFT_TEXT_CHARS characters, since its last slot is written even when
// the component's call fails.
HRESULT GetCurrentLanguageId(LPWSTR buffer)
{
    if (!g_pLingshift || !buffer)
        return E_FAIL;
    HRESULT hr = g_bVista ? g_pLingshift->GetCurrentLanguageVista(buffer) : g_pLingshift->GetCurrentLanguage(buffer);
    buffer[LINGSHIFT_TEXT_CHARS - 1] = 0;
    return hr;
}

// Searches the entries in order and takes the first match. On failure out is left as it was.
HRESULT GetLingshiftEntryPath(LPCWSTR name, LPWSTR out)
{
    if (!out || !name || !g_pLingshift)
        return E_FAIL;
    int count = g_pLingshift->GetEntryCount();
    for (int i = 0; i < count; ++i)
    {
        WCHAR entry[LINGSHIFT_TEXT_CHARS] = {0}, path[LINGSHIFT_TEXT_CHARS] = {0};
        // An unreadable entry is skipped, so that the ones after it can still match.
        if (FAILED(g_pLingshift->GetEntry(i, entry, path)))
            continue;
        entry[LINGSHIFT_TEXT_CHARS - 1] = 0;
        path[LINGSHIFT_TEXT_CHARS - 1] = 0;
        if (_wcsicmp(entry, name) == 0)
        {
            wcscpy(out, path);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT ReleaseLingshiftObject()
{
    if (!g_hLingshift)
        return E_FAIL;
    PFN_RELEASELINGSHIFT release = (PFN_RELEASELINGSHIFT)(void*)GetProcAddress(g_hLingshift, "ReleaseLingshift");
    // The object has to go before Unbind frees the DLL that made it. Without the export the DLL is
    // still unloaded and the result is S_OK.
    if (release && g_pLingshift)
        release(g_pLingshift);
    Unbind();
    return S_OK;
}

BOOL IsLingshiftBound() { return g_pLingshift != NULL; }
ILingshift* GetLingshiftObject() { return g_pLingshift; }

CString GetHelpFilePath() { return EntryOr(L"Help", L"Facetto.chm"); }
CString GetTutorialFilePath() { return EntryOr(L"Tutorial", L"VistelleFlash.txt"); }
CString GetReadmeFilePath() { return EntryOr(L"Readme", L"VistelleReadme.htm"); }

CString GetProfileFolder()
{
    WCHAR path[LINGSHIFT_TEXT_CHARS] = {0};
    if (SUCCEEDED(GetLingshiftEntryPath(L"Profile", path)) && path[0])
        return CString(path);
    WCHAR exe[MAX_PATH] = {0}, dir[MAX_PATH] = {0};
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    // The directory keeps its backslash, so "C:\App\x.exe" gives "C:\App\" and then
    // "C:\App\Profile".
    GetDriveAndDir(exe, dir, MAX_PATH);
    CString folder;
    folder.Format(L"%s%s", dir, L"Profile");
    return folder;
}

void GetProfileFolder(CString& out)
{
    out = GetProfileFolder();
}

BOOL GetCurrentLang(CString& out)
{
    return GetPrefString(out, L"CurrentLang", L"ENU");
}

BOOL GetEnableMUI(BOOL* out)
{
    return GetPrefFlag(out, L"EnableMUI", TRUE);
}
