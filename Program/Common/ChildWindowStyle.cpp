/*
 * ORs style bits into each direct child of a window; grandchildren are not visited and no bit is
 * cleared.
 */
#include "Program/Common/ChildWindowStyle.h"

void ModifyChildrenStyle(HWND parent, DWORD style)
{
    if (!parent)
        return;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SetWindowLongW(child, GWL_STYLE, ::GetWindowLongW(child, GWL_STYLE) | (LONG)style);
}
