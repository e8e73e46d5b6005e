/*
 * Turns the update description text into numbered sections, each a list of entries whose fields
 * are wide strings looked up by number. Parse fills a local map line by line and swaps it into
 * m_sections only after the last line is accepted, so a failed parse leaves the previous content
 * readable. GetCount and GetField read that map, and a pointer to a stored field dies with the
 * next successful Parse.
 */
#include "Outside/Plaxor/Description.h"

#include <stdlib.h>

namespace {

std::wstring __Wide(const std::string& s)
{
    if (s.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), NULL, 0);
    std::wstring w(n > 0 ? n : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

// Nine digits at most keep the value within int: 999999999 fits, while a tenth digit could
// overflow. Signs, spaces and empty text fail.
bool __Number(const std::string& s, int* out)
{
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    *out = atoi(s.c_str());
    return true;
}

}  // namespace

BOOL CDescription::Parse(const std::string& text)
{
    std::map<int, std::vector<Entry>> sections;
    Entry* current = NULL;
    size_t at = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';')
            continue;
        int number = 0;
        if (line[0] == '[') {
            if (line.back() != ']' || !__Number(line.substr(1, line.size() - 2), &number))
                return FALSE;
            sections[number].push_back(Entry());
            // Taken anew after each push_back, which may move the section's older entries.
            current = &sections[number].back();
            continue;
        }
        // Only the first '=' splits, so "12=a=b" stores "a=b" in field 12; a repeated number
        // overwrites the earlier value.
        size_t eq = line.find('=');
        if (!current || eq == std::string::npos || !__Number(line.substr(0, eq), &number))
            return FALSE;
        (*current)[number] = __Wide(line.substr(eq + 1));
    }
    m_sections.swap(sections);
    return TRUE;
}

int CDescription::GetCount(int section) const
{
    std::map<int, std::vector<Entry>>::const_iterator it = m_sections.find(section);
    return it == m_sections.end() ? 0 : static_cast<int>(it->second.size());
}

const std::wstring* CDescription::GetField(int section, int index, int field) const
{
    static const std::wstring s_empty;
    std::map<int, std::vector<Entry>>::const_iterator it = m_sections.find(section);
    if (it == m_sections.end() || index < 0 || index >= static_cast<int>(it->second.size()))
        return NULL;
    Entry::const_iterator f = it->second[index].find(field);
    return f == it->second[index].end() ? &s_empty : &f->second;
}
