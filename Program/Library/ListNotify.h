// What the thumbnail views tell their owner about the mouse: WM_NOTIFY with
// LLN_MOUSE or LLN_MOUSEWHEEL, which the owner hands to its smooth-scroll decorator.
#pragma once

#include <windows.h>

#include "Program/Component/ListViewOps.h"

// The records of LLN_MOUSE and LLN_MOUSEWHEEL.
struct NMLIBLISTMOUSE
{
    NMHDR hdr;
    UINT nFlags;
    int x;
    int y;
    UINT nMessage;
};
struct NMLIBLISTWHEEL
{
    NMHDR hdr;
    UINT nFlags;
    int nDelta;
    int x;
    int y;
};

// Sends LLN_MOUSE (button or move message at the point) to owner; nothing without one.
void NotifyListMouse(HWND owner, HWND list, UINT flags, POINT pt, UINT message);
// Sends LLN_MOUSEWHEEL to owner; nothing without one.
void NotifyListWheel(HWND owner, HWND list, UINT flags, short delta, POINT pt);
