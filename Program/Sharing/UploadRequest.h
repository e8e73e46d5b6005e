// What one upload sends: the target, the form fields and the files.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <map>
#include <string>
#include <vector>

#include "Platform/Afx/AfxString.h"

struct CUploadFileEntry
{
    CString strFieldName;    // carried, not written to the wire
    CString strPath;
    CString strContentType;  // written in the file's part header
};

typedef std::map<std::string, std::string> CUploadFieldMap;
typedef std::vector<CUploadFileEntry> CUploadFileList;

class CUploadRequest
{
public:
    enum { kInitialRate = 5600 };  // bytes per 500 ms tick

    CUploadRequest();

    // Accepts "http" on port 80 or "https" on port 443, without user name,
    // password or extra part; FALSE, with nothing changed, otherwise.
    bool SetUrl(LPCSTR url);
    const std::string& GetUrl() const { return m_strUrl; }
    const std::string& GetHost() const { return m_strHost; }
    const std::string& GetPath() const { return m_strPath; }
    bool IsSecure() const { return m_bSecure; }
    INTERNET_PORT GetPort() const;

    void AddField(const std::string& name, const std::string& value) { m_fields[name] = value; }
    void ClearFields() { m_fields.clear(); }
    void GetFields(CUploadFieldMap& out) const { out = m_fields; }
    // The value of a field, empty when absent.
    std::string GetField(const char* name) const;

    void AddFile(LPCWSTR fieldName, LPCWSTR path, LPCWSTR contentType);
    void ClearFiles() { m_files.clear(); }
    void GetFiles(CUploadFileList& out) const { out = m_files; }
    const CUploadFileList& Files() const { return m_files; }

    DWORD GetRate() const { return m_dwRate; }
    void SetRate(DWORD rate) { m_dwRate = rate; }

private:
    std::string m_strUrl;
    std::string m_strHost;
    std::string m_strPath;
    CUploadFileList m_files;
    CUploadFieldMap m_fields;
    DWORD m_dwRate;
    bool m_bSecure;
};

struct CUploadResponse
{
    CUploadResponse() : hrResult(S_OK), dwHttpStatus(0xFFFFFFFF) {}
    HRESULT hrResult;
    DWORD dwHttpStatus;
};
