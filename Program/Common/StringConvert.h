// ANSI to UTF-16 conversion into a new buffer.
#pragma once

#include <windows.h>

// *out = a new wide copy of text (system ANSI code page) that the caller frees
// with delete[]; *out = NULL and FALSE on failure.
BOOL MultiByteToWideNew(LPCSTR text, LPWSTR* out);

// Reads a decimal number at p as "%d" reads one (white space, a sign, digits)
// and moves p past it; FALSE when no digit follows or it does not fit a 32-bit int.
BOOL ReadDecimalInt(LPCWSTR& p, long* out);
