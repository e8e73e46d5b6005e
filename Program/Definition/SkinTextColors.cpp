/*
 * Serves text colours from a static table that is filled from three preferences at the first
 * lookup. The getters pass fixed indexes to Entry, which returns an address inside the table, so a
 * pointer kept by a caller shows the new values after another Load.
 */
#include "Program/Definition/SkinTextColors.h"

#include "Program/Common/Preference.h"

COLORREF CSkinTextColors::s_colors[CSkinTextColors::kCount];
LONG CSkinTextColors::s_loaded = 0;

void CSkinTextColors::Load()
{
    DWORD button = 0, text = 0, custom = 0;
    GetPrefDword(&button, L"CQBtnTextColor", 0xFFFFFF);
    GetPrefDword(&text, L"CQStaticTextColor", 0xFFFFFF);
    GetPrefDword(&custom, L"CQStaticTextColor_Customize1", 0xFFCC9A);
    // The order must match the indexes the getters pass: 8 is the static text, 9 the customized
    // one.
    COLORREF table[kCount] = {button, button, button, kGray, button, button, button, kGray, text, custom, kGray};
    for (int i = 0; i < kCount; ++i)
        s_colors[i] = table[i];
    ::InterlockedExchange(&s_loaded, 1);
}

const COLORREF* CSkinTextColors::Entry(int index)
{
    if (!s_loaded)
        Load();
    // Valid indexes run from 0 to 10; 11 or -1 gives null.
    if (index < 0 || index >= kCount)
        return nullptr;
    return &s_colors[index];
}

const COLORREF* GetBtnTextColor0() { return CSkinTextColors::Entry(0); }
const COLORREF* GetBtnTextColor1() { return CSkinTextColors::Entry(1); }
const COLORREF* GetBtnTextColor2() { return CSkinTextColors::Entry(2); }
const COLORREF* GetBtnTextColor4() { return CSkinTextColors::Entry(4); }
const COLORREF* GetBtnTextColor5() { return CSkinTextColors::Entry(5); }
const COLORREF* GetBtnTextColor6() { return CSkinTextColors::Entry(6); }
const COLORREF* GetStaticTextColor() { return CSkinTextColors::Entry(8); }
const COLORREF* GetStaticTextColorCustomize1() { return CSkinTextColors::Entry(9); }
const COLORREF* GetGrayTextColor() { return CSkinTextColors::Entry(10); }

const COLORREF* GetDropDownBkColor()
{
    static const COLORREF s_color = 0xA68460;
    return &s_color;
}
