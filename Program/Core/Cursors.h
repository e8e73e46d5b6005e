// The system wait cursor or the arrow as the current cursor, around long
// steps of the capture code.
#pragma once

#include <windows.h>

inline BOOL SetWaitCursor()
{
    ::SetCursor(::LoadCursorW(NULL, IDC_WAIT));
    return TRUE;
}

inline BOOL SetArrowCursor()
{
    ::SetCursor(::LoadCursorW(NULL, IDC_ARROW));
    return TRUE;
}
