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
    Ch* b[6];
    for (int i = 0; i < 6; ++i)
        b[i] = &buffers[(size_t)i * cchPart];
    Components parts = {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = b[0];
    parts.dwSchemeLength = cchPart;
    parts.lpszHostName = b[1];
    parts.dwHostNameLength = cchPart;
    parts.lpszUserName = b[2];
    parts.dwUserNameLength = cchPart;
    parts.lpszPassword = b[3];
    parts.dwPasswordLength = cchPart;
    parts.lpszUrlPath = b[4];
    parts.dwUrlPathLength = cchPart;
    parts.lpszExtraInfo = b[5];
    parts.dwExtraInfoLength = cchPart;
    if (!Crack(url, &parts))
        return false;
    CUrlPartsT<Ch> split;
    split.nScheme = parts.nScheme;
    split.nPort = parts.nPort;
    split.strScheme.assign(b[0], parts.dwSchemeLength);
    split.strHost.assign(b[1], parts.dwHostNameLength);
    split.strUser.assign(b[2], parts.dwUserNameLength);
    split.strPassword.assign(b[3], parts.dwPasswordLength);
    split.strPath.assign(b[4], parts.dwUrlPathLength);
    split.strExtra.assign(b[5], parts.dwExtraInfoLength);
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
