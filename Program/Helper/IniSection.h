// All keys of one section of an INI file, and the DevicePID.ini table.
#pragma once

#include <windows.h>
#include <map>

#include "Platform/Afx/AfxString.h"

class CIniSection
{
public:
    // Largest key-list buffer, in characters; also the size used when the
    // section does not set one of 11 characters or more.
    static const int kMaxKeyListChars = 0x100000;
    // Characters read for one value.
    static const int kValueChars = 260;

    // Reads the section at once. A missing file is created empty when createIfMissing.
    CIniSection(LPCWSTR path, LPCWSTR section, BOOL createIfMissing);
    virtual ~CIniSection() {}

    // map[upper-cased key] = value (inserts or replaces).
    void SetValue(const CString& key, const CString& value);
    // The value stored under the upper-cased key; a shared empty text when absent.
    const CString& GetValue(const CString& key) const;
    BOOL HasKey(const CString& key) const;
    // Number of keys held.
    int GetKeyCount() const { return (int)m_mapValues.size(); }

    const CString& GetPath() const { return m_strPath; }
    const CString& GetSection() const { return m_strSection; }
    const std::map<CString, CString>& GetValues() const { return m_mapValues; }
    // Characters of the buffer the key list was read into (0 when nothing was read).
    int GetKeyListBufferChars() const { return m_nKeyListChars; }

protected:
    CString m_strPath;
    CString m_strSection;
    std::map<CString, CString> m_mapValues;

private:
    void __Read(BOOL createIfMissing);
    int m_nKeyListChars;
};

// The process-wide table of DevicePID.ini, section "DevicePID", built on first use.
CIniSection& GetDevicePidIni();
