// The preferred order of effects, from "EffectScript\prefer_effect_list.ini".
#pragma once

#include <windows.h>
#include <map>

#include "Platform/Afx/AfxString.h"

class CPreferEffectList
{
public:
    static const UINT kMaxPositions = 100;

    // Reads the file below the program folder.
    CPreferEffectList();
    // Reads the given file (section "order", keys effect_1 .. effect_100).
    explicit CPreferEffectList(LPCWSTR path);

    // The effect's preferred position (1 to 100); FALSE when it has none.
    BOOL GetPosition(const CString& effectName, UINT* position) const;
    int GetCount() const { return (int)m_mapPositions.size(); }
    const std::map<CString, UINT>& GetPositions() const { return m_mapPositions; }

private:
    void __Read(LPCWSTR path);
    std::map<CString, UINT> m_mapPositions;
};
