// The rules of the frame's effect lists that depend on nothing but their
// inputs: thumbnail categories and spacings per layout, the two timers'
// elapses and the effects-site address taken from the update check.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

#include "Platform/Afx/AfxString.h"

struct ListSpacing
{
    int x;
    int y;
};

// The icon category of the effect lists: "NormalIcon"; small icons
// "SmallIM_Icon" in the IM layouts (modes 0 to 3) and "SmallIcon" otherwise.
LPCWSTR EffectIconCategory(BOOL normal, int mode);
// The spacing of the Avatar, Frame, Effect, Distortion and file-sharing lists.
ListSpacing EffectListSpacing(BOOL normal, int mode);
// The Emotion list's spacing in the standalone layouts (commands 1035 and 1036).
ListSpacing EmotionListSpacing(BOOL normal, int mode);
// The IM layout that commands 1035 (normal) and 1036 (small) re-lay out to; -1 when none.
int IMLayoutForIconSize(BOOL normal, int mode);

// Timer 0 for an applied emotion: the duration, or 0xFFFFFFFF when it repeats.
UINT EmotionTimerElapse(int durationMs, int repeat);
// Timer 6 for the preview rate (pictures a second); 0 when the timer stays off.
UINT ThumbnailTimerElapse(DWORD rate);

// The update check's link entries {key, value} in index order: the last
// "StagehallLink" (any case) with an address a link may
// open (CHyperLink::IsOpenableURL) replaces address. TRUE when replaced.
BOOL TakeStagehallLink(const std::vector<std::pair<CString, CString>>& links, CString& address);
