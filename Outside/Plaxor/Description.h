// The update description: UTF-8 text of entries. "[section]" starts a new entry of that
// section (entries are numbered from 0 per section, in file order); "field=value" lines
// fill it; blank lines and lines starting with ";" are ignored.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class CDescription
{
public:
    // FALSE (and nothing kept) when a line is neither a header nor a numeric field of an entry.
    BOOL Parse(const std::string& utf8);
    int GetCount(int section) const;
    // NULL when the entry does not exist; empty for a missing field.
    const std::wstring* GetField(int section, int index, int field) const;

private:
    typedef std::map<int, std::wstring> Entry;
    std::map<int, std::vector<Entry>> m_sections;
};
