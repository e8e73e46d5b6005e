/*
 * Looks a DWORD up under the root given at construction, then under HKEY_LOCAL_MACHINE with the
 * same names, and keeps the last value found.
 */
#include "Veilcast/RegDwordValue.h"

#include <strsafe.h>

CRegDwordValue::CRegDwordValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName) : m_hRoot(root), m_dwValue(0)
{
    StringCchCopyW(m_szSubKey, 512, subKey != NULL ? subKey : L"");
    StringCchCopyW(m_szValueName, 128, valueName != NULL ? valueName : L"");
}

BOOL CRegDwordValue::__ReadFrom(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD* value)
{
    HKEY key = NULL;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    // Reading into a local leaves the caller's earlier value alone when the query fails, as it
    // does with ERROR_MORE_DATA for data longer than 4 bytes.
    DWORD data = 0;
    DWORD size = sizeof(data);
    LONG rc = RegQueryValueExW(key, valueName, NULL, NULL, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return FALSE;
    *value = data;
    return TRUE;
}

BOOL CRegDwordValue::Read()
{
    if (__ReadFrom(m_hRoot, m_szSubKey, m_szValueName, &m_dwValue))
        return TRUE;
    return __ReadFrom(HKEY_LOCAL_MACHINE, m_szSubKey, m_szValueName, &m_dwValue);
}
