// Helpers of the virtual camera's tests: the registered module, temporary folders, COM pointers.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>
#include <stdio.h>

#include <string>

#include "Platform/Com/ComPtr.h"
#include "Veilcast/VeilcastIds.h"

namespace VeilcastTest
{

// The filter's name in a failed last-Release check.
const char kTheFilter[] = "the virtual camera filter";

// The path that the registry gives for the filter's in-process server, empty when unregistered.
inline std::wstring RegisteredModulePath(REFCLSID clsid = CLSID_ZVWebCamSource)
{
    WCHAR guid[40] = L"";
    StringFromGUID2(clsid, guid, 40);
    std::wstring key = std::wstring(L"CLSID\\") + guid + L"\\InprocServer32";
    WCHAR value[MAX_PATH] = L"";
    LONG size = sizeof(value);
    if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS)
        return std::wstring();
    return value;
}

// The folder of a file path, with the trailing backslash.
inline std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A new empty folder under the temp folder, removed with its files by the destructor.
class CTempFolder
{
public:
    CTempFolder()
    {
        WCHAR temp[MAX_PATH] = L"";
        GetTempPathW(MAX_PATH, temp);
        WCHAR name[MAX_PATH];
        _snwprintf(name, MAX_PATH, L"%sveilcast-%lu-%lu\\", temp, GetCurrentProcessId(), GetTickCount());
        name[MAX_PATH - 1] = 0;
        m_path = name;
        CreateDirectoryW(m_path.c_str(), NULL);
    }
    ~CTempFolder()
    {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((m_path + L"*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((m_path + found.cFileName).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(m_path.c_str());
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const wchar_t* name) const { return m_path + name; }

private:
    std::wstring m_path;
};

inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

inline std::string HrText(HRESULT hr)
{
    char text[16];
    snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace VeilcastTest
