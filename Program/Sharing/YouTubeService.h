// The video-sharing site's account and metadata: sign-in, the upload URL, the
// category list, the form fields of an upload and the reachability probe.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <map>
#include <string>

#include "Platform/Com/CritSec.h"
#include "Program/Sharing/UploadRequest.h"

typedef std::map<std::string, std::string> CCategoryMap;  // term to label

class CYouTubeService
{
public:
    enum { kTextRoom = 260, kBodyRoom = 1040, kHeaderRoom = 260, kProbeWaits = 11, kProbeWaitMs = 500 };

    CYouTubeService();
    ~CYouTubeService();

    BOOL SetAppName(LPCSTR name);
    // Signs in over HTTPS; TRUE only when a token was obtained.
    BOOL ClientLogin(LPCSTR email, LPCSTR password);
    BOOL IsLoggedIn() const { return m_pszToken != NULL; }
    // TRUE when the category document's categories element was found.
    BOOL FetchCategories();
    // Rebuilds the form fields of an upload and takes their copy.
    BOOL SetVideoInfo(LPCWSTR title, LPCWSTR description, LPCWSTR tags, LPCWSTR category, LPCWSTR privacy);
    // Opens the URL on a worker thread, waiting at most 5.5 s.
    BOOL IsUrlReachable(LPCSTR url);

    LPCSTR GetUploadUrl() const { return m_szUploadUrl; }
    const std::string& GetLastReply() const { return m_strLastReply; }
    const std::string& GetCategoryScheme() const { return m_strCategoryScheme; }
    const std::string& GetClientId() const { return m_strClientId; }
    const CUploadFieldMap& GetFieldCopy() const { return m_fieldCopy; }
    const CCategoryMap& GetCategories() const { return m_categories; }

    // The sign-in form and its headers; FALSE when they do not fit their room.
    static BOOL BuildLoginForm(LPCSTR email, LPCSTR password, LPCSTR appName, std::string& body,
                               std::string& headers);
    // The token of a sign-in reply: after "Auth=" up to the next line feed.
    static BOOL ParseToken(const std::string& reply, std::string& token);
    // Parses a category document into scheme and categories; FALSE without
    // its categories element.
    static BOOL ParseCategories(const std::string& document, std::string& scheme, CCategoryMap& categories);

    CYouTubeService(const CYouTubeService&) = delete;
    CYouTubeService& operator=(const CYouTubeService&) = delete;

private:
    static DWORD WINAPI __ProbeThread(LPVOID param);
    void __Probe();
    void __AbortProbe();
    void __FreeToken();

    char* m_pszToken;
    char m_szAppName[kTextRoom];
    char m_szUploadUrl[kTextRoom];
    std::string m_strLastReply;
    std::string m_strCategoryScheme;
    std::string m_strClientId;
    CUploadFieldMap m_fields;
    CUploadFieldMap m_fieldCopy;
    CCategoryMap m_categories;
    HINTERNET m_hProbeRoot;
    HINTERNET m_hProbeUrl;
    BOOL m_bReachable;
    char m_szProbeUrl[kTextRoom];
    CCritSec m_csProbe;       // the probe handles, between worker and waiter
    BOOL m_bProbeAborted;
};

// Writes every byte of text to the file (created or truncated); FALSE when
// the file cannot be created or written.
BOOL WriteStringToFile(const std::string& text, LPCWSTR path);
