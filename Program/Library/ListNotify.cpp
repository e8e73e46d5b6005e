#include "Program/Library/ListNotify.h"

void NotifyListMouse(HWND owner, HWND list, UINT flags, POINT pt, UINT message)
{
    if (!owner)
        return;
    NMLIBLISTMOUSE nm = {};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
    nm.hdr.code = LLN_MOUSE;
    nm.nFlags = flags;
    nm.x = pt.x;
    nm.y = pt.y;
    nm.nMessage = message;
    SendMessageW(owner, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}

void NotifyListWheel(HWND owner, HWND list, UINT flags, short delta, POINT pt)
{
    if (!owner)
        return;
    NMLIBLISTWHEEL nm = {};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(list);
    nm.hdr.code = LLN_MOUSEWHEEL;
    nm.nFlags = flags;
    nm.nDelta = delta;
    nm.x = pt.x;
    nm.y = pt.y;
    SendMessageW(owner, WM_NOTIFY, nm.hdr.idFrom, (LPARAM)&nm);
}
