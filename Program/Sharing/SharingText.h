// Text and error helpers of the sharing code: 8-bit texts exist only at the
// HTTP client, the video-site service and Simple MAPI.
#pragma once

#include <windows.h>

#include <string>

// *out = a new UTF-8 copy of text (delete[] it); FALSE, with *out = NULL and
// nothing allocated, when the conversion fails.
BOOL Utf16ToUtf8(LPCWSTR text, char** out);
// The same conversion into a string; an empty string when it fails.
std::string Utf16ToUtf8String(LPCWSTR text);
// The same conversion into the code page given (CP_ACP, CP_UTF8, ...).
std::string Utf16ToMultiByteString(LPCWSTR text, UINT codePage);

// Converts one NUL-terminated text into dest (cbDest bytes, the terminator
// included); NULL when a pointer is missing or the conversion fails (dest
// then holds the empty text).
LPSTR WideToMultiByte(LPSTR dest, LPCWSTR source, int cbDest, UINT codePage);

// A failed Windows call as an HRESULT: 0x80070000 with the low 16 bits of
// the error when there is one, else the value itself (E_FAIL for none).
HRESULT HResultFromError(DWORD error);
HRESULT HResultFromLastError();

// The result of a cancel by the user.
const HRESULT E_USER_CANCELLED = (HRESULT)0x80040301;
