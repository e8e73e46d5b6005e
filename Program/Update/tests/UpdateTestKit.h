// Registry guards of the update tests: a key that is deleted (with its subkeys) before and
// after the case.
#pragma once

#include <windows.h>
#include <shlwapi.h>

#include <string>

class CRegKeyGuard
{
public:
    CRegKeyGuard(HKEY root, const std::wstring& path) : m_root(root), m_path(path) { SHDeleteKeyW(m_root, m_path.c_str()); }
    ~CRegKeyGuard() { SHDeleteKeyW(m_root, m_path.c_str()); }
    void SetString(LPCWSTR name, const std::wstring& value) const
    {
        HKEY key = NULL;
        if (RegCreateKeyExW(m_root, m_path.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    void SetDword(LPCWSTR name, DWORD value) const
    {
        HKEY key = NULL;
        if (RegCreateKeyExW(m_root, m_path.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
            return;
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }

private:
    HKEY m_root;
    std::wstring m_path;
};

// A value under a key that stays; deleted before and after.
class CRegValueGuard
{
public:
    CRegValueGuard(HKEY root, LPCWSTR path, LPCWSTR name) : m_root(root), m_path(path), m_name(name) { __Delete(); }
    ~CRegValueGuard() { __Delete(); }

private:
    void __Delete() { SHDeleteValueW(m_root, m_path.c_str(), m_name.c_str()); }
    HKEY m_root;
    std::wstring m_path, m_name;
};
