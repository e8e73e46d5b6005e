// Where the profile code writes its log lines (the owner's log; NULL: nowhere).
#pragma once

#include <windows.h>

typedef void(CALLBACK* PFN_PROFILE_LOG)(LPCWSTR pszLine);

// Formats one line (at most 511 characters; msvcrt wide formats: %s wide, %S narrow) and
// hands it to pfnLog.
void ProfileLogLine(PFN_PROFILE_LOG pfnLog, LPCWSTR pszFormat, ...);
