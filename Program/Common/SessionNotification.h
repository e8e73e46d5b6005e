// Terminal-services session notices for a window, through wtsapi32 loaded by name.
#pragma once

#include <windows.h>

// FALSE (and the library freed) when wtsapi32 or its export is missing;
// TRUE otherwise, whatever the registration answers.
BOOL RegisterSessionNotification(HWND window, DWORD flags);
// FALSE when the library is not loaded; otherwise unregisters, frees the
// library and answers whether the export was found.
BOOL UnregisterSessionNotification(HWND window);
