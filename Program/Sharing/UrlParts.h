// A URL split into its parts by the internet layer, in 8-bit or wide text.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

template <class Ch>
struct CUrlPartsT
{
    INTERNET_SCHEME nScheme = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT nPort = 0;
    std::basic_string<Ch> strScheme, strHost, strUser, strPassword, strPath, strExtra;
};
typedef CUrlPartsT<char> CUrlPartsA;
typedef CUrlPartsT<WCHAR> CUrlPartsW;

// Splits url; every part must fit cchPart characters (with its terminator).
// FALSE, with parts unchanged, when the layer refuses the URL or a part does not fit.
bool SplitUrl(LPCSTR url, DWORD cchPart, CUrlPartsA& parts);
bool SplitUrl(LPCWSTR url, DWORD cchPart, CUrlPartsW& parts);
