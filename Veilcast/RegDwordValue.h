// One DWORD value read from the registry, with a fallback to HKEY_LOCAL_MACHINE.
#pragma once
#include <windows.h>

class CRegDwordValue
{
public:
    CRegDwordValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName);
    virtual ~CRegDwordValue() {}

    // TRUE when the value was read under the root, or else under HKEY_LOCAL_MACHINE.
    BOOL Read();
    // The value last read (0 before a successful read).
    DWORD GetValue() const { return m_dwValue; }

private:
    static BOOL __ReadFrom(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD* value);

    WCHAR m_szSubKey[512];
    WCHAR m_szValueName[128];
    HKEY m_hRoot;
    DWORD m_dwValue;
};
