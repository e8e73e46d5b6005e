/*
 * Builds sets of eight button text colours, one from the skin's preferences and one for selected
 * buttons.
 */
#include "Program/Component/ButtonTextColors.h"

#include "Program/Definition/SkinTextColors.h"

TEXT_COLOR GetSkinButtonTextColors()
{
    const COLORREF* c[8] = {GetBtnTextColor0(), GetBtnTextColor1(), GetBtnTextColor2(), nullptr,
                            GetBtnTextColor4(), GetBtnTextColor5(), GetBtnTextColor6(), nullptr};
    TEXT_COLOR out;
    // Entries 3 and 7, and any colour whose getter answers null, become kGray.
    for (int i = 0; i < 8; ++i)
        out.color[i] = c[i] ? *c[i] : CSkinTextColors::kGray;
    return out;
}

TEXT_COLOR GetSelectedButtonTextColors()
{
    TEXT_COLOR out;
    for (int i = 0; i < 8; ++i)
        out.color[i] = (i == 3 || i == 7) ? CSkinTextColors::kGray : 0;
    return out;
}
