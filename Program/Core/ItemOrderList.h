// The ordered key list of a user-defined item order: keys by position (a
// vacant position holds the vacant key), keys remembered from the order file
// by position, the pinned positions and the used count.
#pragma once

#include <windows.h>

#include <set>
#include <vector>

#include "Platform/Afx/AfxString.h"

// Index of the first element equal to s (ordinal comparison); -1 when absent.
inline int FindStringInVector(const std::vector<CString>& v, const CString& s)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == s)
            return (int)i;
    return -1;
}

class CItemOrderList
{
public:
    CItemOrderList(LPCWSTR vacantKey, int reserve) : m_keys(reserve > 0 ? (size_t)reserve : 0), m_nCount(0)
    {
        VacantKey() = vacantKey ? vacantKey : L"";
        for (auto& k : m_keys)
            k = VacantKey();
    }
    CItemOrderList(const CItemOrderList&) = delete;
    // Copies the key vector only; the caller copies the used count.
    CItemOrderList& operator=(const CItemOrderList& o)
    {
        if (this != &o)
            m_keys = o.m_keys;
        return *this;
    }

    // The text of a vacant position, shared by every list of the process.
    static CString& VacantKey()
    {
        static CString s_vacant;
        return s_vacant;
    }

    std::vector<CString> m_keys;       // by position
    std::vector<CString> m_remembered; // by position, from the order file
    std::set<int> m_pinned;
    int m_nCount;                      // positions 0 ... count - 1 are in use
};
