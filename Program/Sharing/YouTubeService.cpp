/*
 * Signs in to the video site over WinINet, fetches and parses its category list, gathers the form
 * fields of an upload and probes whether a URL opens. A sign-in leaves the token and the upload
 * URL in the object, a category fetch the scheme and the labels; SetVideoInfo takes token and
 * scheme as they stand, so it belongs after both. The probe runs on a worker thread that uses the
 * object itself, and the caller waits for that thread to end.
 */
#include "Program/Sharing/YouTubeService.h"

#include <msxml2.h>
#include <stdio.h>
#include <string.h>

#include "Platform/Com/ComPtr.h"
#include "Program/Sharing/InternetHandle.h"
#include "Program/Sharing/SharingSettings.h"
#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/UrlEncoder.h"

namespace {

const char kLoginPath[] = "/youtube/accounts/ClientLogin";
const char kCategoryPath[] = "/schemas/2007/categories.cat";
const DWORD kLoginFlags = 0x800800;  // secure, resynchronize

// Copies text into a room of cb bytes; FALSE (room emptied) when it does not fit.
BOOL CopyInto(char* room, size_t cb, LPCSTR text)
{
    // The terminator needs a byte too: a room of 260 takes at most 259 characters. Emptying the
    // room first means that a refused text leaves no older one behind.
    room[0] = '\0';
    if (!text || strlen(text) >= cb)
        return FALSE;
    memcpy(room, text, strlen(text) + 1);
    return TRUE;
}

// The root handle (the agent given, preconfigured access) and the HTTP
// connection to host and port.
BOOL OpenSession(CInternetHandle& root, CInternetHandle& connect, LPCSTR agent, const std::string& host,
                 INTERNET_PORT port, DWORD_PTR context)
{
    root = InternetOpenA(agent, INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
    if (!root)
        return FALSE;
    connect = InternetConnectA(root, host.c_str(), port, NULL, NULL, INTERNET_SERVICE_HTTP, 0, context);
    return connect != NULL;
}

// Appends the whole reply, read in chunks of up to 260 bytes.
void ReadAll(HINTERNET hRequest, std::string& out)
{
    char chunk[260];
    for (;;)
    {
        // At the end of the reply WinINet reports success with zero bytes, so the count has to be
        // tested besides the result.
        DWORD got = 0;
        if (!InternetReadFile(hRequest, chunk, sizeof(chunk), &got) || got == 0)
            break;
        out.append(chunk, got);
    }
}

std::string Ansi(BSTR text) { return Utf16ToMultiByteString(text, CP_ACP); }

// The text of an attribute of a node; FALSE when the node has none.
BOOL AttributeOf(IXMLDOMNode* node, LPCWSTR name, std::string& out)
{
    CComPtr<IXMLDOMNamedNodeMap> attributes;
    if (FAILED(node->get_attributes(&attributes)) || !attributes)
        return FALSE;
    CComPtr<IXMLDOMNode> attribute;
    BSTR bstrName = SysAllocString(name);
    HRESULT hr = attributes->getNamedItem(bstrName, &attribute);
    SysFreeString(bstrName);
    // getNamedItem answers S_FALSE for a missing attribute, which FAILED would let through; hence
    // the comparison with S_OK.
    if (hr != S_OK || !attribute)
        return FALSE;
    BSTR text = NULL;
    if (FAILED(attribute->get_text(&text)))
        return FALSE;
    out = Ansi(text);
    SysFreeString(text);
    return TRUE;
}

BOOL NameIs(IXMLDOMNode* node, LPCWSTR name)
{
    BSTR nodeName = NULL;
    if (FAILED(node->get_nodeName(&nodeName)) || !nodeName)
        return FALSE;
    BOOL same = wcscmp(nodeName, name) == 0;
    SysFreeString(nodeName);
    return same;
}

// The first child of a node with the qualified name given, or NULL.
IXMLDOMNode* ChildNamed(IXMLDOMNode* parent, LPCWSTR name)
{
    CComPtr<IXMLDOMNode> child;
    parent->get_firstChild(&child);
    while (child)
    {
        // Detach passes the reference on to the caller, who must release it; ParseCategories takes
        // it over with Attach.
        if (NameIs(child, name))
            return child.Detach();
        CComPtr<IXMLDOMNode> next;
        child->get_nextSibling(&next);
        child = next;
    }
    return NULL;
}

BOOL LoadXml(IXMLDOMDocument* doc, const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, NULL, 0);
    if (n <= 0)
        return FALSE;
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], n);
    BSTR bstr = SysAllocString(wide.c_str());
    VARIANT_BOOL ok = VARIANT_FALSE;
    HRESULT hr = doc->loadXML(bstr, &ok);
    SysFreeString(bstr);
    // Malformed XML gives S_FALSE, which SUCCEEDED accepts, so the flag has to agree.
    return SUCCEEDED(hr) && ok == VARIANT_TRUE;
}

} // namespace

CYouTubeService::CYouTubeService()
    : m_pszToken(NULL), m_strCategoryScheme(GetVideoSiteCategoryUrl()), m_strClientId("ytapi-norvane-vistelle"),
      m_hProbeRoot(NULL), m_hProbeUrl(NULL), m_bReachable(FALSE), m_bProbeAborted(FALSE)
{
    m_szAppName[0] = m_szUploadUrl[0] = m_szProbeUrl[0] = '\0';
}

CYouTubeService::~CYouTubeService()
{
    __FreeToken();
}

void CYouTubeService::__FreeToken()
{
    if (m_pszToken)
    {
        // Wiped before release, so the token does not linger in freed memory; SecureZeroMemory is
        // not optimized away as a plain memset could be.
        SecureZeroMemory(m_pszToken, strlen(m_pszToken));
        delete[] m_pszToken;
    }
    // NULL makes IsLoggedIn answer FALSE and lets a repeated call do nothing.
    m_pszToken = NULL;
}

BOOL CYouTubeService::SetAppName(LPCSTR name)
{
    if (!name)
        name = "";
    size_t n = strlen(name);
    if (n >= sizeof(m_szAppName))
        n = sizeof(m_szAppName) - 1;
    memcpy(m_szAppName, name, n);
    m_szAppName[n] = '\0';
    return TRUE;
}

BOOL CYouTubeService::BuildLoginForm(LPCSTR email, LPCSTR password, LPCSTR appName, std::string& body,
                                     std::string& headers)
{
    if (!email || !password || !appName)
        return FALSE;
    body = "Email=" + CUrlEncoder::Encode(email) + "&Passwd=" + CUrlEncoder::Encode(password) +
           "&service=youtube&source=" + appName;
    char text[kHeaderRoom];
    // The length is taken after encoding, where one byte may have grown to three: "a@b" counts as
    // the 5 bytes of "a%40b".
    int n = snprintf(text, sizeof(text), "Content-Type:application/x-www-form-urlencoded\nContent-Length:%d",
                     (int)body.size());
    if (body.size() >= kBodyRoom || n < 0 || n >= (int)sizeof(text))
        return FALSE;  // never cut into a wrong request
    headers = text;
    return TRUE;
}

BOOL CYouTubeService::ParseToken(const std::string& reply, std::string& token)
{
    size_t at = reply.find("Auth=");
    if (at == std::string::npos)
        return FALSE;
    // Steps over the five characters of "Auth=". In "SID=x\nAuth=abc\r\n" the mark is at 6, the
    // token starts at 11 and the line feed is at 15, so "abc\r" is cut out and then trimmed to
    // "abc".
    at += 5;
    size_t end = reply.find('\n', at);
    if (end == std::string::npos)
        return FALSE;
    token = reply.substr(at, end - at);
    // A reply with CR LF line ends: the CR is no part of the token.
    if (!token.empty() && token.back() == '\r')
        token.pop_back();
    return TRUE;
}

BOOL CYouTubeService::ClientLogin(LPCSTR email, LPCSTR password)
{
    m_strLastReply.clear();
    // The old token goes before anything can fail, so an unsuccessful sign-in leaves the object
    // signed out.
    __FreeToken();
    std::string body, headers;
    if (!BuildLoginForm(email, password, m_szAppName, body, headers))
        return FALSE;
    // Checked ahead of the network traffic: once the URL is known to fit, the copy at the end
    // cannot fail and its result need not be tested. BuildLoginForm has already refused a null
    // email.
    std::string uploadUrl = GetVideoSiteUploadBase() + "/feeds/users/" + email + "/uploads";
    if (uploadUrl.size() >= sizeof(m_szUploadUrl))
        return FALSE;

    // Locals are destroyed in reverse order, so request goes before connect and connect before
    // root; each parent handle outlasts its children.
    CInternetHandle root, connect;
    if (!OpenSession(root, connect, m_szAppName, GetVideoSiteLoginHost(), INTERNET_DEFAULT_HTTPS_PORT, 1))
        return FALSE;
    CInternetHandle request(HttpOpenRequestA(connect, "POST", kLoginPath, NULL, NULL, NULL, kLoginFlags, 1));
    if (!request)
        return FALSE;
    BOOL sent = HttpSendRequestA(request, headers.c_str(), (DWORD)headers.size(), (LPVOID)body.data(),
                                 (DWORD)body.size());
    // The body holds the password, so it is wiped as soon as the send call is over and before its
    // result is tested; both outcomes pass here.
    SecureZeroMemory(&body[0], body.size());
    if (!sent)
        return FALSE;
    ReadAll(request, m_strLastReply);

    std::string token;
    if (!ParseToken(m_strLastReply, token))
        return FALSE;
    m_pszToken = new char[token.size() + 1];
    memcpy(m_pszToken, token.c_str(), token.size() + 1);
    CopyInto(m_szUploadUrl, sizeof(m_szUploadUrl), uploadUrl.c_str());
    return TRUE;
}

BOOL CYouTubeService::ParseCategories(const std::string& document, std::string& scheme, CCategoryMap& categories)
{
    CLSID clsid;
    CComPtr<IXMLDOMDocument> doc;
    // COM must already be initialized on the calling thread, or no parser can be created and the
    // result is FALSE.
    if (FAILED(CLSIDFromProgID(L"MSXML.DOMDocument", &clsid)) ||
        FAILED(CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument, (void**)&doc)))
        return FALSE;
    if (!LoadXml(doc, document))
    {
        // Once more without the declaration: from the text after the first '>'.
        size_t gt = document.find('>');
        if (gt == std::string::npos || !LoadXml(doc, document.substr(gt + 1)))
            return FALSE;
    }
    CComPtr<IXMLDOMElement> root;
    if (FAILED(doc->get_documentElement(&root)) || !root)
        return FALSE;
    CComPtr<IXMLDOMNode> element;
    root->QueryInterface(IID_IXMLDOMNode, (void**)&element);
    if (!element || !NameIs(element, L"app:categories"))
        return FALSE;
    std::string value;
    // Without the attribute, scheme keeps the value the caller passed in, which for
    // FetchCategories is the current one.
    if (AttributeOf(element, L"scheme", value))
        scheme = value;
    CComPtr<IXMLDOMNode> child;
    element->get_firstChild(&child);
    while (child)
    {
        CComPtr<IXMLDOMNode> assignable;
        // An entry needs a yt:assignable child, a term and a label; its own element name is not
        // checked, and nodes such as comments drop out here.
        assignable.Attach(ChildNamed(child, L"yt:assignable"));
        std::string term, label;
        if (assignable && AttributeOf(child, L"term", term) && AttributeOf(child, L"label", label))
            categories.insert(CCategoryMap::value_type(term, label));  // the first label of a term stays
        CComPtr<IXMLDOMNode> next;
        child->get_nextSibling(&next);
        child = next;
    }
    return TRUE;
}

BOOL CYouTubeService::FetchCategories()
{
    CInternetHandle root, connect;
    if (!OpenSession(root, connect, m_szAppName, GetVideoSiteDataHost(), INTERNET_DEFAULT_HTTP_PORT, 0))
        return FALSE;
    CInternetHandle request(
        HttpOpenRequestA(connect, "GET", kCategoryPath, NULL, NULL, NULL, INTERNET_FLAG_RESYNCHRONIZE, 0));
    if (!request || !HttpSendRequestA(request, NULL, 0, NULL, 0))
        return FALSE;
    DWORD length = 0, cb = sizeof(length);
    if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &cb, NULL))
        return FALSE;
    m_strLastReply.clear();
    ReadAll(request, m_strLastReply);
    // Parsing works on copies, so a refused document leaves the scheme and the list as they were.
    // Since the copy starts with the known terms, a term fetched again keeps its earlier label.
    std::string scheme = m_strCategoryScheme;
    CCategoryMap categories = m_categories;
    if (!ParseCategories(m_strLastReply, scheme, categories))
        return FALSE;
    m_strCategoryScheme = scheme;
    m_categories.swap(categories);
    return TRUE;
}

BOOL CYouTubeService::SetVideoInfo(LPCWSTR title, LPCWSTR description, LPCWSTR tags, LPCWSTR category,
                                   LPCWSTR privacy)
{
    m_fields.clear();
    m_fields["client_id"] = m_strClientId;
    m_fields["developer_key"] = GetVideoSiteDeveloperKey();
    m_fields["auth_token"] = m_pszToken ? m_pszToken : "";
    m_fields["category_scheme"] = m_strCategoryScheme;
    m_fields["video_title"] = Utf16ToUtf8String(title);
    m_fields["video_description"] = Utf16ToUtf8String(description);
    m_fields["video_tags"] = Utf16ToUtf8String(tags);
    m_fields["video_category"] = Utf16ToUtf8String(category);
    CString lower(privacy ? privacy : L"");
    lower.MakeLower();
    // "Private" and "PRIVATE" give "true"; other values, null included, give "false".
    m_fields["privacy"] = lower == L"private" ? "true" : "false";
    m_fieldCopy = m_fields;
    return TRUE;
}

BOOL CYouTubeService::IsUrlReachable(LPCSTR url)
{
    m_bReachable = FALSE;
    if (!CopyInto(m_szProbeUrl, sizeof(m_szProbeUrl), url))
        return FALSE;
    m_bProbeAborted = FALSE;
    HANDLE thread = CreateThread(NULL, 0, &CYouTubeService::__ProbeThread, this, 0, NULL);
    if (!thread)
        return FALSE;
    // The waits add up to 11 times 500 ms, or 5.5 s; the loop ends early once the thread has
    // finished.
    DWORD wait = WaitForSingleObject(thread, kProbeWaitMs);
    for (int i = 1; wait == WAIT_TIMEOUT && i < kProbeWaits; ++i)
        wait = WaitForSingleObject(thread, kProbeWaitMs);
    if (wait == WAIT_TIMEOUT)
    {
        __AbortProbe();
        // The thread works on this object and its m_szProbeUrl, so it must have ended before the
        // call returns. The wait has no limit of its own and relies on the abort to free the
        // worker.
        WaitForSingleObject(thread, INFINITE);
    }
    CloseHandle(thread);
    return m_bReachable;
}

// Closing the handles makes the worker's blocked call return; every close
// happens under the lock and empties its field, so no handle closes twice.
void CYouTubeService::__AbortProbe()
{
    CAutoLock lock(&m_csProbe);
    m_bProbeAborted = TRUE;
    CloseSharedInternetHandle(m_hProbeUrl);
    CloseSharedInternetHandle(m_hProbeRoot);
}

DWORD WINAPI CYouTubeService::__ProbeThread(LPVOID param)
{
    static_cast<CYouTubeService*>(param)->__Probe();
    return 0;
}

void CYouTubeService::__Probe()
{
    HINTERNET root = NULL;
    {
        CAutoLock lock(&m_csProbe);
        m_hProbeRoot = m_hProbeUrl = NULL;
        // If the abort came first, there was no handle for it to close, so the worker must stop
        // here by itself. Opening and publishing the root under one lock leaves the abort two
        // cases: its flag is seen here, or the handle is there to close.
        if (m_bProbeAborted)
            return;
        root = InternetOpenA("Microsoft Internet Explorer", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
        m_hProbeRoot = root;
    }
    if (!root)
        return;
    // Blocks without the lock; holding it would keep __AbortProbe from closing the root, and the
    // waiter would be stuck as well.
    HINTERNET url = InternetOpenUrlA(root, m_szProbeUrl, NULL, 0, INTERNET_FLAG_RELOAD, 0);
    CAutoLock lock(&m_csProbe);
    if (url)
    {
        if (!m_bProbeAborted)
            m_bReachable = TRUE;  // any status counts
        InternetCloseHandle(url);
    }
    if (m_hProbeRoot)
        InternetCloseHandle(m_hProbeRoot);
    m_hProbeRoot = NULL;
}

BOOL WriteStringToFile(const std::string& text, LPCWSTR path)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    // An empty text succeeds with the creation alone. A short write counts as failure, and the
    // file then stays with what was written.
    BOOL ok = text.empty() || (WriteFile(h, text.data(), (DWORD)text.size(), &written, NULL) && written == text.size());
    CloseHandle(h);
    return ok;
}
