/*
 * Both conversions call the Windows API twice, first to learn the output size and then to fill a
 * string buffer of that size; null, empty or unconvertible input gives an empty string.
 */
#include "Platform/Afx/AfxConv.h"

#include <string.h>

CStringA AfxWideToNarrow(LPCWSTR psz, UINT nCodePage, int nLength)
{
    CStringA out;
    if (!psz)
        return out;
    if (nLength < 0)
        nLength = (int)wcslen(psz);
    if (nLength == 0)
        return out;
    int n = ::WideCharToMultiByte(nCodePage, 0, psz, nLength, NULL, 0, NULL, NULL);
    if (n <= 0)
        return out;
    char* p = out.GetBufferSetLength(n);
    n = ::WideCharToMultiByte(nCodePage, 0, psz, nLength, p, n, NULL, NULL);
    // The input length leaves out the terminator, so n counts text alone: "abc" gives 3.
    out.ReleaseBuffer(n > 0 ? n : 0);
    return out;
}

CStringW AfxNarrowToWide(LPCSTR psz, UINT nCodePage, int nLength)
{
    CStringW out;
    if (!psz)
        return out;
    if (nLength < 0)
        nLength = (int)strlen(psz);
    if (nLength == 0)
        return out;
    int n = ::MultiByteToWideChar(nCodePage, 0, psz, nLength, NULL, 0);
    if (n <= 0)
        return out;
    wchar_t* p = out.GetBufferSetLength(n);
    n = ::MultiByteToWideChar(nCodePage, 0, psz, nLength, p, n);
    out.ReleaseBuffer(n > 0 ? n : 0);
    return out;
}
