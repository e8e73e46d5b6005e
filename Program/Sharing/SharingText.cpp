/*
 * Converts UTF-16 text to 8-bit forms and Windows errors to HRESULTs. The conversions that
 * allocate measure first and then convert into a buffer of that size.
 */
#include "Program/Sharing/SharingText.h"

#include <new>

namespace {

// The converted length in bytes with the terminator, or 0.
int ConvertedBytes(LPCWSTR text, UINT codePage)
{
    return WideCharToMultiByte(codePage, 0, text, -1, NULL, 0, NULL, NULL);
}

} // namespace

BOOL Utf16ToUtf8(LPCWSTR text, char** out)
{
    if (!out)
        return FALSE;
    *out = NULL;
    if (!text)
        return FALSE;
    int n = ConvertedBytes(text, CP_UTF8);
    if (n <= 0)
        return FALSE;
    char* buffer = new (std::nothrow) char[n];
    if (!buffer)
        return FALSE;
    // Both passes must agree on the length; otherwise the buffer is freed and *out stays NULL.
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, n, NULL, NULL) != n)
    {
        delete[] buffer;
        return FALSE;
    }
    *out = buffer;
    return TRUE;
}

std::string Utf16ToMultiByteString(LPCWSTR text, UINT codePage)
{
    if (!text || !*text)
        return std::string();
    int n = ConvertedBytes(text, codePage);
    // The length includes the terminator, so 1 means no characters.
    if (n <= 1)
        return std::string();
    std::string out((size_t)n, '\0');
    if (WideCharToMultiByte(codePage, 0, text, -1, &out[0], n, NULL, NULL) != n)
        return std::string();
    // Drops the terminator that the conversion wrote: "abc" gives n = 4 and a string of 3.
    out.resize((size_t)n - 1);
    return out;
}

std::string Utf16ToUtf8String(LPCWSTR text)
{
    return Utf16ToMultiByteString(text, CP_UTF8);
}

LPSTR WideToMultiByte(LPSTR dest, LPCWSTR source, int cbDest, UINT codePage)
{
    if (!dest || !source || cbDest <= 0)
        return NULL;
    dest[0] = '\0';
    // A dest that is too small fails instead of cutting the text: "abc" needs 4 bytes.
    if (WideCharToMultiByte(codePage, 0, source, -1, dest, cbDest, NULL, NULL) <= 0)
    {
        dest[0] = '\0';
        return NULL;
    }
    return dest;
}

HRESULT HResultFromError(DWORD error)
{
    // Error 5 becomes 0x80070005; a value with the top bit set is already an HRESULT and passes
    // unchanged.
    if ((LONG)error > 0)
        return (HRESULT)(0x80070000 | (error & 0xFFFF));
    // A failure that left no error code must not read as success.
    return error ? (HRESULT)error : E_FAIL;
}

HRESULT HResultFromLastError()
{
    return HResultFromError(GetLastError());
}
