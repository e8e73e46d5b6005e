#include "Program/Sharing/UploadRequest.h"

#include <string.h>

CUploadRequest::CUploadRequest() : m_dwRate(kInitialRate), m_bSecure(false) {}

bool CUploadRequest::SetUrl(LPCSTR url)
{
    if (!url)
        return false;
    char scheme[260], host[260], user[260], password[260], path[260], extra[260];
    URL_COMPONENTSA parts = {sizeof(parts)};
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof(user);
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof(password);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof(extra);
    if (!InternetCrackUrlA(url, 0, 0, &parts))
        return false;
    bool plain = strcmp(scheme, "http") == 0 && parts.nPort == INTERNET_DEFAULT_HTTP_PORT;
    bool secure = strcmp(scheme, "https") == 0 && parts.nPort == INTERNET_DEFAULT_HTTPS_PORT;
    if (!(plain || secure) || parts.dwUserNameLength || parts.dwPasswordLength || parts.dwExtraInfoLength)
        return false;
    m_bSecure = secure;
    m_strHost = host;
    m_strPath = path;
    m_strUrl = std::string(secure ? "https://" : "http://") + m_strHost + m_strPath;
    return true;
}

INTERNET_PORT CUploadRequest::GetPort() const
{
    return m_bSecure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
}

std::string CUploadRequest::GetField(const char* name) const
{
    CUploadFieldMap::const_iterator it = m_fields.find(name);
    return it == m_fields.end() ? std::string() : it->second;
}

void CUploadRequest::AddFile(LPCWSTR fieldName, LPCWSTR path, LPCWSTR contentType)
{
    CUploadFileEntry entry;
    entry.strFieldName = fieldName ? fieldName : L"";
    entry.strPath = path ? path : L"";
    entry.strContentType = contentType ? contentType : L"";
    m_files.push_back(entry);
}
