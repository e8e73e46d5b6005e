/*
 * Converts ANSI text to an allocated wide string and parses signed decimal numbers without
 * overflow.
 */
#include "Program/Common/StringConvert.h"

#include <wctype.h>

#include <new>

BOOL MultiByteToWideNew(LPCSTR text, LPWSTR* out)
{
    if (!out)
        return FALSE;
    *out = NULL;
    if (!text)
        return FALSE;
    // The length -1 makes the count include the terminator, so n characters hold the whole result.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (n <= 0)
        return FALSE;
    WCHAR* buffer = new (std::nothrow) WCHAR[n];
    if (!buffer)
        return FALSE;
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, n) != n)
    {
        delete[] buffer;
        return FALSE;
    }
    *out = buffer;
    return TRUE;
}

BOOL ReadDecimalInt(LPCWSTR& p, long* out)
{
    while (iswspace(*p))
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    // From here on a failure leaves p already moved past the white space and sign, and *out
    // untouched.
    if (*p < L'0' || *p > L'9')
        return FALSE;
    long long value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p)
    {
        value = value * 10 + (*p - L'0');
        // Lets 2147483648 through because it is valid after a minus sign; the test after negation
        // rejects it when positive. Stopping here also keeps long digit runs from overflowing
        // value.
        if (value > 0x7FFFFFFFLL + 1)
            return FALSE;
    }
    if (negative)
        value = -value;
    if (value > 0x7FFFFFFFLL)
        return FALSE;
    *out = (long)value;
    return TRUE;
}
