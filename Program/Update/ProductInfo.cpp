/*
 * Gathers what identifies the installed product, from the registry's App Paths key, the program's
 * version resource and the file APREG.url. GetProductInfo finds the program through App Paths,
 * splits its version text and then asks GetApregParam for each remaining field. Each source may be
 * missing: the folder and program fall back to the running executable's, and a value that cannot
 * be found ends up empty. IsNewerVersion stands apart and compares versions by number.
 */
#include "Program/Update/ProductInfo.h"

#include <stdlib.h>
#include <vector>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/DefFunction.h"

namespace {

// A string value of the App Paths key of the application (lower case, then with ".exe").
BOOL __ReadAppPathsValue(LPCWSTR appName, LPCWSTR valueName, CString& out)
{
    CString name(appName);
    name.MakeLower();
    const CString candidates[] = {name, name + L".exe"};
    for (const CString& sub : candidates) {
        CString path;
        path.Format(L"%s\\%s", GetAppPathsKeyPath(), static_cast<LPCWSTR>(sub));
        HKEY key = NULL;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        // The query may fill 1024 bytes, which is 512 characters, so the last element stays 0 and
        // ends a registry string stored without its terminator. A longer value fails the query and
        // the next key name is tried.
        WCHAR value[513] = {0};
        DWORD cb = 1024, type = 0;
        LONG err = RegQueryValueExW(key, valueName, NULL, &type, reinterpret_cast<BYTE*>(value), &cb);
        RegCloseKey(key);
        if (err == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            out = value;
            return TRUE;
        }
    }
    return FALSE;
}

// The version strings are filed under a language and code page, so the first pair of the
// translation table builds the query: 0x0409 and 0x04B0 give
// \StringFileInfo\040904b0\ProductVersion. The text found points into data, so it is returned as a
// CString copy.
CString __ProductVersion(LPCWSTR file)
{
    DWORD handle = 0;
    DWORD cb = GetFileVersionInfoSizeW(file, &handle);
    if (cb == 0)
        return CString();
    std::vector<BYTE> data(cb);
    if (!GetFileVersionInfoW(file, 0, cb, data.data()))
        return CString();
    WORD* translation = NULL;
    UINT len = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len)
        || len < 2 * sizeof(WORD))
        return CString();
    CString query;
    query.Format(L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation[0], translation[1]);
    LPWSTR text = NULL;
    if (!VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&text), &len) || !text)
        return CString();
    return CString(text);
}

}  // namespace

BOOL IsNewerVersion(LPCWSTR a, LPCWSTR b)
{
    int pa[3] = {0, 0, 0}, pb[3] = {0, 0, 0};
    LPCWSTR texts[2] = {a ? a : L"", b ? b : L""};
    int* parts[2] = {pa, pb};
    for (int t = 0; t < 2; ++t) {
        CString s(texts[t]);
        for (int i = 0; i < 3; ++i) {
            int dot = i < 2 ? s.Find(L'.') : -1;
            CString part = dot >= 0 ? s.Left(dot) : s;
            parts[t][i] = _wtoi(part);
            if (dot < 0) {
                s.Empty();
            } else {
                s = s.Mid(dot + 1);
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        if (pa[i] != pb[i])
            return pb[i] > pa[i];
    return FALSE;
}

BOOL GetApregParam(LPCWSTR key, LPCWSTR appName, CString& value)
{
    // The application's folder, else the program's own (never the current folder).
    CString folder;
    if (!__ReadAppPathsValue(appName, L"Path", folder) || folder.IsEmpty())
        folder = GetExeFolder();
    if (folder.Right(1) != L"\\")
        folder += L"\\";
    HANDLE h = CreateFileW(folder + L"APREG.url", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    std::string text;
    char chunk[4096];
    DWORD read = 0;
    // Reading stops once 1 MiB is held, so an oversized file cannot fill the memory.
    while (ReadFile(h, chunk, sizeof(chunk), &read, NULL) && read > 0 && text.size() < (1u << 20))
        text.append(chunk, read);
    CloseHandle(h);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.compare(0, 4, "URL=") != 0)
            continue;
        CString url(line.substr(4).c_str());   // ANSI code page
        int found = url.Find(key);
        // The first "URL=" line decides: when the key is not in it, later lines are not searched
        // and value stays as it was.
        if (found < 0)
            return FALSE;
        // With the key "Channel=" a line holding "Channel=Web&SR=2" gives "Web"; a last parameter
        // without "&" runs to the end of the line.
        CString rest = url.Mid(found + lstrlenW(key));
        int amp = rest.Find(L'&');
        value = amp >= 0 ? rest.Left(amp) : rest;
        return TRUE;
    }
    return FALSE;
}

void GetProductInfo(PRODUCT_ID_INFO* info)
{
    info->strProductName = GetProductName();
    CString program;
    if (!__ReadAppPathsValue(info->strProductName, NULL, program) || program.IsEmpty()) {
        WCHAR own[MAX_PATH] = {0};
        GetModuleFileNameW(NULL, own, MAX_PATH);
        program = own;
    }
    CString version = __ProductVersion(program);
    int first = version.Find(L'.');
    int second = first >= 0 ? version.Find(L'.', first + 1) : -1;
    // Version "7.5.1234.0" gives major "7", minor "5" and build "1234.0", everything after the
    // second dot. A version without a dot fills the major part only.
    info->strMajorVersion = first >= 0 ? version.Left(first) : version;
    info->strMinorVersion = first < 0 ? CString() : (second >= 0 ? version.Mid(first + 1, second - first - 1) : version.Mid(first + 1));
    info->strBuild = second >= 0 ? version.Mid(second + 1) : CString();
    struct { LPCWSTR key; CString* field; } keys[] = {
        {L"Version=", &info->strProductVersion}, {L"VersionType=", &info->strVersionType},
        {L"CustomerNO=", &info->strCustomerNo}, {L"Channel=", &info->strChannel},
        {L"Language=", &info->strLanguage}, {L"SR=", &info->strSR},
        {L"BU=", &info->strBU}, {L"Device=", &info->strDevice},
    };
    // GetApregParam leaves its output alone when it fails, so the field is emptied here.
    for (const auto& k : keys)
        if (!GetApregParam(k.key, info->strProductName, *k.field))
            k.field->Empty();
}
