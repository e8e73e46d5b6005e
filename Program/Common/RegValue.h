// Registry-backed values: each object stands for one value under a root key.
// Reads fall back from the given root to HKEY_LOCAL_MACHINE; writes go to the
// given root. Objects live on the stack for one access and hold no handle.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

// A 4-byte flag stored as REG_BINARY.
class CRegFlag
{
public:
    CRegFlag(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough);
    virtual ~CRegFlag() {}

    BOOL Read();
    BOOL Write();
    // With write-through the value is read again first.
    DWORD Get();
    CRegFlag& Set(DWORD value);

    BOOL m_bWriteThrough;
    WCHAR m_szSubKey[512];
    WCHAR m_szValueName[128];
    HKEY m_hRoot;
    DWORD m_dwValue;
};

// A number stored as REG_DWORD.
class CRegDword
{
public:
    CRegDword(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough);
    virtual ~CRegDword() {}

    BOOL Read();
    BOOL Write();
    DWORD Get() const { return m_dwValue; }
    CRegDword& Set(DWORD value);

    BOOL m_bWriteThrough;
    WCHAR m_szSubKey[512];
    WCHAR m_szValueName[128];
    HKEY m_hRoot;
    DWORD m_dwValue;
};

// A text of at most 1,023 characters stored as REG_SZ (without terminator).
class CRegString
{
public:
    enum { kMaxChars = 1023 };

    CRegString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough);
    virtual ~CRegString() {}

    BOOL Read();
    BOOL Write();
    LPCWSTR GetString() const { return m_szValue; }
    CRegString& Set(const CString& value) { return Set(value.GetString()); }
    CRegString& Set(LPCWSTR value);
    // Case-sensitive comparison with the cached text.
    BOOL IsEqual(LPCWSTR text) const;

    BOOL m_bWriteThrough;
    WCHAR m_szSubKey[512];
    WCHAR m_szValueName[128];
    HKEY m_hRoot;
    WCHAR m_szValue[1024];
};

// A text kept as a data-protection blob of the current user (REG_BINARY).
// The clear text is never written to the registry.
class CRegProtectedString
{
public:
    enum { kMaxChars = 1023 };

    CRegProtectedString(HKEY root, LPCWSTR subKey, LPCWSTR valueName, BOOL bWriteThrough);
    virtual ~CRegProtectedString();

    // TRUE when a value was found; a blob that cannot be unprotected reads as
    // the empty text, a clear REG_SZ left by an older writer as its text.
    BOOL Read();
    // FALSE, with nothing stored, when the text cannot be protected.
    BOOL Write();
    LPCWSTR GetString() const { return m_szValue; }
    CRegProtectedString& Set(LPCWSTR value);

    BOOL m_bWriteThrough;
    WCHAR m_szSubKey[512];
    WCHAR m_szValueName[128];
    HKEY m_hRoot;
    WCHAR m_szValue[1024];
};
