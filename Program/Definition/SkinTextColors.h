// Text colours of the skinned controls: a process-wide table of eleven
// entries (button states 0-2 and 4-6, their disabled grey at 3 and 7, the
// static texts at 8 and 9, the grey at 10), filled from the preferences.
#pragma once

#include <windows.h>

class CSkinTextColors
{
public:
    enum { kCount = 11 };
    static const COLORREF kGray = 0x817874;

    // Fills the table from CQBtnTextColor, CQStaticTextColor and
    // CQStaticTextColor_Customize1 (done at the first access, again on request).
    static void Load();
    // The entry's address; the table is filled first when needed.
    static const COLORREF* Entry(int index);

private:
    static COLORREF s_colors[kCount];
    static LONG s_loaded;
};

const COLORREF* GetBtnTextColor0();
const COLORREF* GetBtnTextColor1();
const COLORREF* GetBtnTextColor2();
const COLORREF* GetBtnTextColor4();
const COLORREF* GetBtnTextColor5();
const COLORREF* GetBtnTextColor6();
const COLORREF* GetStaticTextColor();
const COLORREF* GetStaticTextColorCustomize1();
const COLORREF* GetGrayTextColor();
// The constant 0xA68460, background of the combo-box drop-down lists.
const COLORREF* GetDropDownBkColor();
