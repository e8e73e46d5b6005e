/*
 * Copies one section of an INI file into a map while the object is built, and answers lookups from
 * that copy. The loader first fetches the list of key names, then each value with a call of its
 * own. Keys are upper-cased both when stored and when looked up, so their case does not matter.
 * SetValue changes the map and leaves the file as it was.
 */
#include "Program/Helper/IniSection.h"

#include <new>
#include <vector>
#include <wchar.h>

#include "Program/Common/DumpMsg.h"


namespace {

CString Upper(const CString& s)
{
    CString u(s);
    u.MakeUpper();
    return u;
}

} // namespace

CIniSection::CIniSection(LPCWSTR path, LPCWSTR section, BOOL createIfMissing)
    : m_strPath(path), m_strSection(section), m_nKeyListChars(0)
{
    __Read(createIfMissing);
}

void CIniSection::__Read(BOOL createIfMissing)
{
    if (m_strPath.IsEmpty() || m_strSection.IsEmpty())
        return;
    DWORD attr = GetFileAttributesW(m_strPath);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY))
    {
        // A folder of that name is left alone. OPEN_ALWAYS keeps the content of a file that
        // appeared since the check.
        if (createIfMissing && attr == INVALID_FILE_ATTRIBUTES)
        {
            HANDLE h = CreateFileW(m_strPath, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, NULL);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
        return;
    }

    // The section may set the size of its key list; an unbounded request is capped.
    WCHAR sizeText[260] = {0};
    // This key is part of the section too, so it also lands in the map and counts in GetKeyCount.
    GetPrivateProfileStringW(m_strSection, L"BuffserSizeForKey", L"0", sizeText, 260, m_strPath);
    long long requested = _wtoi64(sizeText);
    int chars = kMaxKeyListChars;
    // 4096 gives 4096 characters; 5, or a missing or non-numeric text, keeps the maximum of
    // 1048576; 2000000 is logged and also gets the maximum.
    if (requested >= 11)
    {
        if (requested > kMaxKeyListChars)
            DUMP_MSG(L"BuffserSizeForKey %s in <%s> is above %d; using %d\n", sizeText,
                    m_strPath.GetString(), kMaxKeyListChars, kMaxKeyListChars);
        else
            chars = (int)requested;
    }

    WCHAR* keys = new (std::nothrow) WCHAR[chars];
    if (!keys)
    {
        DUMP_MSG(L"No memory for the key list of <%s>\n", m_strPath.GetString());
        return;
    }
    m_nKeyListChars = chars;
    // A NULL key name asks for all names, each ended by a zero. Windows returns the size minus 2
    // when the buffer is too small: 9 for 11 characters.
    DWORD got = GetPrivateProfileStringW(m_strSection, NULL, L"", keys, chars, m_strPath);
    // A list that did not fit ends in a cut name, which is no key of the file.
    bool cut = chars >= 2 && got == (DWORD)chars - 2;
    if (got > (DWORD)chars - 1)
        got = chars - 1;
    keys[got] = 0;

    std::vector<CString> names;
    for (DWORD i = 0; i < got;)
    {
        DWORD len = (DWORD)wcslen(keys + i);
        if (len == 0)
            break;
        names.push_back(CString(keys + i, (int)len));
        // Steps over the name and its zero: for "A", "BC" the starts are 0 and 2, and the loop
        // ends at 5, the returned length.
        i += len + 1;
    }
    delete[] keys;
    if (cut && !names.empty())
    {
        DUMP_MSG(L"Key list of [%s] in <%s> cut at %d characters\n", m_strSection.GetString(),
                m_strPath.GetString(), chars);
        names.pop_back();
    }

    for (const CString& name : names)
    {
        WCHAR value[kValueChars] = {0};
        GetPrivateProfileStringW(m_strSection, name, L"", value, kValueChars, m_strPath);
        // Names that differ only in case share one entry.
        if (!name.IsEmpty())
            m_mapValues[Upper(name)] = value;
    }
}

void CIniSection::SetValue(const CString& key, const CString& value)
{
    m_mapValues[Upper(key)] = value;
}

const CString& CIniSection::GetValue(const CString& key) const
{
    // Static, so the returned reference outlives the call.
    static const CString s_empty;
    auto it = m_mapValues.find(Upper(key));
    return it == m_mapValues.end() ? s_empty : it->second;
}

BOOL CIniSection::HasKey(const CString& key) const
{
    return m_mapValues.find(Upper(key)) != m_mapValues.end();
}
