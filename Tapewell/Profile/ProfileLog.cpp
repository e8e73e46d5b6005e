/*
 * Formats into a stack buffer that is valid only during the callback.
 */
#include "Tapewell/Profile/ProfileLog.h"

#include <stdarg.h>
#include <stdio.h>

void ProfileLogLine(PFN_PROFILE_LOG pfnLog, LPCWSTR pszFormat, ...)
{
    if (pfnLog == NULL)
        return;
    WCHAR szLine[512];
    va_list args;
    va_start(args, pszFormat);
    _vsnwprintf(szLine, 512, pszFormat, args);
    va_end(args);
    // _vsnwprintf writes no terminator when the text fills the buffer.
    szLine[511] = 0;
    pfnLog(szLine);
}
