// Gives a test its own HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE: both
// predefined keys are mapped, for this process, onto fresh keys below
// HKCU\Software\ValdrexTests, which are deleted afterwards. Tests running in
// parallel processes therefore never see each other's values.
#pragma once

#include <windows.h>
#include <shlwapi.h>
#include <stdio.h>

#include <string>

class CRegistrySandbox
{
public:
    // bCrypto: copy the crypto provider keys, which the data-protection calls need.
    explicit CRegistrySandbox(bool bCrypto = true) : m_hUser(NULL), m_hMachine(NULL), m_bActive(false)
    {
        static LONG s_counter = 0;
        swprintf(m_szBase, 128, L"Software\\ValdrexTests\\%lu_%lu_%ld", GetCurrentProcessId(), GetTickCount(),
                 InterlockedIncrement(&s_counter));
        WCHAR user[160], machine[160];
        swprintf(user, 160, L"%ls\\CU", m_szBase);
        swprintf(machine, 160, L"%ls\\LM", m_szBase);
        if (RegCreateKeyExW(HKEY_CURRENT_USER, user, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &m_hUser, NULL) != ERROR_SUCCESS ||
            RegCreateKeyExW(HKEY_CURRENT_USER, machine, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &m_hMachine, NULL) !=
                ERROR_SUCCESS)
            return;
        // The crypto providers are looked up machine-wide: the data-protection
        // calls need their keys in the substitute.
        HKEY crypto = NULL;
        if (bCrypto && RegCreateKeyExW(m_hMachine, L"Software\\Microsoft\\Cryptography", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &crypto,
                            NULL) == ERROR_SUCCESS)
        {
            SHCopyKeyW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Cryptography", crypto, 0);
            RegCloseKey(crypto);
        }
        if (RegOverridePredefKey(HKEY_CURRENT_USER, m_hUser) != ERROR_SUCCESS)
            return;
        if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_hMachine) != ERROR_SUCCESS)
        {
            RegOverridePredefKey(HKEY_CURRENT_USER, NULL);
            return;
        }
        m_bActive = true;
    }

    ~CRegistrySandbox()
    {
        if (m_bActive)
        {
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, NULL);
            RegOverridePredefKey(HKEY_CURRENT_USER, NULL);
        }
        if (m_hUser)
            RegCloseKey(m_hUser);
        if (m_hMachine)
            RegCloseKey(m_hMachine);
        SHDeleteKeyW(HKEY_CURRENT_USER, m_szBase);
    }

    CRegistrySandbox(const CRegistrySandbox&) = delete;
    CRegistrySandbox& operator=(const CRegistrySandbox&) = delete;

    bool IsActive() const { return m_bActive; }

private:
    HKEY m_hUser;
    HKEY m_hMachine;
    bool m_bActive;
    WCHAR m_szBase[128];
};

// Raw registry access for checks, through the (mapped) predefined keys.
struct RawValue
{
    bool bFound = false;
    DWORD dwType = REG_NONE;
    std::basic_string<BYTE> data;
};

inline RawValue ReadRaw(HKEY root, LPCWSTR subKey, LPCWSTR name)
{
    RawValue v;
    HKEY h = NULL;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return v;
    DWORD cb = 0;
    if (RegQueryValueExW(h, name, NULL, &v.dwType, NULL, &cb) == ERROR_SUCCESS)
    {
        v.data.resize(cb);
        if (RegQueryValueExW(h, name, NULL, &v.dwType, cb ? &v.data[0] : NULL, &cb) == ERROR_SUCCESS)
        {
            v.data.resize(cb);
            v.bFound = true;
        }
    }
    RegCloseKey(h);
    return v;
}

inline bool WriteRaw(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD type, const void* data, DWORD cb)
{
    HKEY h = NULL;
    if (RegCreateKeyExW(root, subKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &h, NULL) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExW(h, name, 0, type, (const BYTE*)data, cb);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

inline void DeleteRaw(HKEY root, LPCWSTR subKey, LPCWSTR name)
{
    HKEY h = NULL;
    if (RegOpenKeyExW(root, subKey, 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(h, name);
    RegCloseKey(h);
}

inline bool WriteRawDword(HKEY root, LPCWSTR subKey, LPCWSTR name, DWORD value)
{
    return WriteRaw(root, subKey, name, REG_DWORD, &value, sizeof(value));
}

// Without the terminator the text is passed from a buffer whose next
// character is not null, so that the system does not add one.
inline bool WriteRawText(HKEY root, LPCWSTR subKey, LPCWSTR name, LPCWSTR text, bool terminator = true)
{
    std::wstring buf(text);
    DWORD cb = (DWORD)((buf.size() + (terminator ? 1 : 0)) * sizeof(WCHAR));
    if (!terminator)
        buf.push_back(L'#');
    return WriteRaw(root, subKey, name, REG_SZ, buf.c_str(), cb);
}
