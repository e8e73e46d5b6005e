/*
 * Finds the skin folder and the resource header from the running program's path. Each of the two
 * look-ups has its own static cache, worked out once under a common lock and then tested for
 * existence on every call. The resolution folder is not cached but joined to the skin folder each
 * time.
 */
#include "Program/Common/SkinFolder.h"

#include <shlwapi.h>
#include <wchar.h>

namespace {

// The static's initialiser runs once even when several threads arrive together, so the section is
// initialised before anyone enters it. It is never deleted.
CRITICAL_SECTION* CacheLock()
{
    static CRITICAL_SECTION* s_cs = [] {
        static CRITICAL_SECTION cs;
        ::InitializeCriticalSection(&cs);
        return &cs;
    }();
    return s_cs;
}

// buf must hold MAX_PATH characters. The length test protects the wcscpy; PathAppendW checks the
// joined length itself.
BOOL Join(LPWSTR buf, LPCWSTR folder, LPCWSTR leaf)
{
    if (wcslen(folder) >= MAX_PATH)
        return FALSE;
    wcscpy(buf, folder);
    return ::PathAppendW(buf, leaf);
}

HRESULT LookUpForProgram(LPCWSTR primary, LPCWSTR fallback, LPWSTR cache, LPWSTR out)
{
    WCHAR program[MAX_PATH];
    // A result of MAX_PATH means the path was cut off, so it cannot be used.
    DWORD n = ::GetModuleFileNameW(NULL, program, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;
    ::EnterCriticalSection(CacheLock());
    HRESULT hr = LookUpBesideProgram(program, primary, fallback, cache, out);
    ::LeaveCriticalSection(CacheLock());
    return hr;
}

} // namespace

HRESULT LookUpBesideProgram(LPCWSTR programPath, LPCWSTR primary, LPCWSTR fallback, LPWSTR cache, LPWSTR out)
{
    if (!out || !cache)
        return E_POINTER;
    out[0] = 0;
    if (!cache[0] && programPath && wcslen(programPath) < MAX_PATH)
    {
        WCHAR folder[MAX_PATH];
        wcscpy(folder, programPath);
        ::PathRemoveFileSpecW(folder);
        WCHAR path[MAX_PATH];
        if (Join(path, folder, primary) && ::PathFileExistsW(path))
            wcscpy(cache, path);
        else
        {
            ::PathRemoveFileSpecW(folder);
            ::PathRemoveFileSpecW(folder);
            // Cached without an existence test; the check below makes it. Once set, the cache is
            // not worked out again, even if the primary path appears later.
            if (Join(path, folder, fallback))
                wcscpy(cache, path);
        }
    }
    if (!cache[0] || !::PathFileExistsW(cache))
        return E_FAIL;
    wcscpy(out, cache);
    return S_OK;
}

HRESULT GetSkinFolder(LPWSTR out)
{
    static WCHAR s_cache[MAX_PATH];
    return LookUpForProgram(L"Skin\\", L"Skin\\", s_cache, out);
}

HRESULT GetSkinResolutionFolder(LPWSTR out)
{
    if (!out)
        return E_POINTER;
    WCHAR skin[MAX_PATH] = {0};
    WCHAR path[MAX_PATH];
    out[0] = 0;
    // Without a skin folder the join would name a folder relative to the
    // current directory.
    if (FAILED(GetSkinFolder(skin)) || !Join(path, skin, L"1024x768\\") || !::PathIsDirectoryW(path))
        return E_FAIL;
    wcscpy(out, path);
    return S_OK;
}

HRESULT GetResourceHeaderPath(LPWSTR out)
{
    static WCHAR s_cache[MAX_PATH];
    return LookUpForProgram(L"Resource.h", L"Program\\Resource.h", s_cache, out);
}
