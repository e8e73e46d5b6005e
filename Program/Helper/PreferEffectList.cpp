/*
 * Turns a numbered INI list into a map from effect name to rank, read once at construction;
 * lookups afterwards touch only the map.
 */
#include "Program/Helper/PreferEffectList.h"

#include <stdio.h>

#include "Program/Common/PathAux.h"

CPreferEffectList::CPreferEffectList()
{
    CString path(GetExeFolder());
    AppendPath(path, L"EffectScript\\prefer_effect_list.ini");
    __Read(path);
}

CPreferEffectList::CPreferEffectList(LPCWSTR path)
{
    __Read(path);
}

void CPreferEffectList::__Read(LPCWSTR path)
{
    if (!path)
        return;
    DWORD attr = GetFileAttributesW(path);
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY))
        return;
    for (UINT n = 1; n <= kMaxPositions; ++n)
    {
        WCHAR key[32];
        swprintf(key, 32, L"effect_%u", n);
        WCHAR value[260] = {0};
        GetPrivateProfileStringW(L"order", key, L"", value, 260, path);
        // The first missing or empty key ends the list: with effect_1, effect_2 and effect_4
        // present, effect_4 is not read.
        if (!value[0])
            break;
        // A name listed twice keeps its later number.
        m_mapPositions[CString(value)] = n;
    }
}

BOOL CPreferEffectList::GetPosition(const CString& effectName, UINT* position) const
{
    auto it = m_mapPositions.find(effectName);
    if (it == m_mapPositions.end())
        return FALSE;
    if (position)
        *position = it->second;
    return TRUE;
}
