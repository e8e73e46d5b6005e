/*
 * Hands a URL to WinINet for cutting and copies the pieces into strings. The overloads of Crack
 * choose the 8-bit or the wide function, so one template serves both forms of SplitUrl, and the
 * result reaches the caller only once everything has succeeded.
 */
#include "Program/Sharing/UrlParts.h"

#include <vector>

namespace {

BOOL Crack(LPCSTR url, URL_COMPONENTSA* parts) { return InternetCrackUrlA(url, 0, 0, parts); }
BOOL Crack(LPCWSTR url, URL_COMPONENTSW* parts) { return InternetCrackUrlW(url, 0, 0, parts); }

template <class Ch, class Components>
bool Split(const Ch* url, DWORD cchPart, CUrlPartsT<Ch>& out)
{
    if (!url || !cchPart)
        return false;
    // Six buffers: scheme, host, user name, password, path, extra information.
    std::vector<Ch> buffers(6 * (size_t)cchPart, Ch(0));
    Components parts = {};
    parts.dwStructSize = sizeof(parts);
    Ch** texts[6] = {&parts.lpszScheme, &parts.lpszHostName, &parts.lpszUserName,
                     &parts.lpszPassword, &parts.lpszUrlPath, &parts.lpszExtraInfo};
    DWORD* lengths[6] = {&parts.dwSchemeLength, &parts.dwHostNameLength, &parts.dwUserNameLength,
                         &parts.dwPasswordLength, &parts.dwUrlPathLength, &parts.dwExtraInfoLength};
    // Each part gets its own stretch of cchPart characters: with cchPart 100, the host (i = 1)
    // starts at character 100. A pointer with a nonzero length makes WinINet copy the part there.
    for (int i = 0; i < 6; ++i)
    {
        *texts[i] = &buffers[(size_t)i * cchPart];
        *lengths[i] = cchPart;
    }
    if (!Crack(url, &parts))
        return false;
    CUrlPartsT<Ch> split;
    split.nScheme = parts.nScheme;
    split.nPort = parts.nPort;
    std::basic_string<Ch>* partsOut[6] = {&split.strScheme, &split.strHost, &split.strUser,
                                           &split.strPassword, &split.strPath, &split.strExtra};
    // On return the lengths count characters without the terminator, so they size the strings
    // directly.
    for (int i = 0; i < 6; ++i)
        partsOut[i]->assign(*texts[i], *lengths[i]);
    out = split;
    return true;
}

} // namespace

bool SplitUrl(LPCSTR url, DWORD cchPart, CUrlPartsA& parts)
{
    return Split<char, URL_COMPONENTSA>(url, cchPart, parts);
}

bool SplitUrl(LPCWSTR url, DWORD cchPart, CUrlPartsW& parts)
{
    return Split<WCHAR, URL_COMPONENTSW>(url, cchPart, parts);
}
