/*
 * Maps a layout mode and icon size to the lists' icon category, spacing and replacement layout,
 * and works out timer elapses and the site link. The functions keep no state, so the same input
 * gives the same answer.
 */
#include "Program/Core/EffectListRules.h"

#include "Program/Component/HyperLink.h"
#include "Program/Core/MainFrame.h"

LPCWSTR EffectIconCategory(BOOL normal, int mode)
{
    if (normal)
        return L"NormalIcon";
    return IsIMMode(mode) ? L"SmallIM_Icon" : L"SmallIcon";
}

ListSpacing EffectListSpacing(BOOL normal, int mode)
{
    if (IsIMMode(mode))
        return normal ? ListSpacing{34, 9} : ListSpacing{3, 4};
    if (mode == MODE_STANDALONE_320x240)
        return normal ? ListSpacing{9, 4} : ListSpacing{14, 2};
    return normal ? ListSpacing{20, 8} : ListSpacing{10, 4};
}

ListSpacing EmotionListSpacing(BOOL normal, int mode)
{
    if (mode == MODE_STANDALONE_320x240)
        return normal ? ListSpacing{3, 7} : ListSpacing{1, 4};
    return normal ? ListSpacing{8, 8} : ListSpacing{3, 6};
}

int IMLayoutForIconSize(BOOL normal, int mode)
{
    // A layout that already has the requested size gives -1, and scrolling layouts stay scrolling.
    if (normal)
        return mode == MODE_IM_3ROW ? MODE_IM_2ROW : mode == MODE_IM_3ROW_SCROLL ? MODE_IM_2ROW_SCROLL : -1;
    return mode == MODE_IM_2ROW ? MODE_IM_3ROW : mode == MODE_IM_2ROW_SCROLL ? MODE_IM_3ROW_SCROLL : -1;
}

UINT EmotionTimerElapse(int durationMs, int repeat)
{
    if (repeat > 0)
        return 0xFFFFFFFF;
    return durationMs > 0 ? (UINT)durationMs : 0;
}

UINT ThumbnailTimerElapse(DWORD rate)
{
    // Whole-number division: 30 pictures a second give 33 ms, and a rate above 1000 gives 0.
    return rate ? 1000 / rate : 0;
}

BOOL TakeStagehallLink(const std::vector<std::pair<CString, CString>>& links, CString& address)
{
    BOOL taken = FALSE;
    // There is no early exit, so a later valid entry overwrites an earlier one.
    for (const auto& link : links)
        if (link.first.CompareNoCase(L"StagehallLink") == 0 && !link.second.IsEmpty() && CHyperLink::IsOpenableURL(link.second))
        {
            address = link.second;
            taken = TRUE;
        }
    return taken;
}
