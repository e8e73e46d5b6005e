/*
 * Holds the target, form fields and files of one upload. SetUrl takes the URL apart and rebuilds
 * it from the checked pieces, and GetPort derives the port from the secure flag alone. Fields are
 * unique by name, while files keep their order and may repeat.
 */
#include "Program/Sharing/UploadRequest.h"

#include "Program/Sharing/UrlParts.h"

CUploadRequest::CUploadRequest() : m_dwRate(kInitialRate), m_bSecure(false) {}

bool CUploadRequest::SetUrl(LPCSTR url)
{
    CUrlPartsA parts;
    if (!SplitUrl(url, 260, parts))
        return false;
    // Scheme and port must match as a pair: https on port 80 fails both tests.
    bool plain = parts.strScheme == "http" && parts.nPort == INTERNET_DEFAULT_HTTP_PORT;
    bool secure = parts.strScheme == "https" && parts.nPort == INTERNET_DEFAULT_HTTPS_PORT;
    if (!(plain || secure) || !parts.strUser.empty() || !parts.strPassword.empty() || !parts.strExtra.empty())
        return false;
    m_bSecure = secure;
    m_strHost = parts.strHost;
    m_strPath = parts.strPath;
    m_strUrl = std::string(secure ? "https://" : "http://") + m_strHost + m_strPath;
    return true;
}

INTERNET_PORT CUploadRequest::GetPort() const
{
    return m_bSecure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
}

std::string CUploadRequest::GetField(const char* name) const
{
    // The name must not be null, since the lookup builds a std::string from it.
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
