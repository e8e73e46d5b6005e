// ANSI to UTF-16 conversion into a new buffer.
#pragma once

#include <windows.h>

// *out = a new wide copy of text (system ANSI code page) that the caller frees
// with delete[]; *out = NULL and FALSE on failure.
BOOL MultiByteToWideNew(LPCSTR text, LPWSTR* out);
