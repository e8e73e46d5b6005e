/*
 * Builds a request address from stored parameters, downloads the update description over WinINet
 * and hands out its fields by section, entry and field number. SetParam collects the query,
 * CheckUpdate sends it and parses the answer into m_description, and GetField copies from there,
 * so a check has to succeed before entries exist. Each outcome of CheckUpdate is also kept in
 * m_nLastResult. A failed check leaves the description of an earlier successful one in place.
 */
#include "Outside/Plaxor/UpgradeObj.h"

#include <wininet.h>
#include <wchar.h>

namespace {

const wchar_t kDefaultUrl[] = L"http://update.norvane.com/plaxor/description.txt";
const DWORD kDefaultTimeoutMs = 15000;

// Closes the handle at the end of the scope, so the early returns of CheckUpdate need no cleanup;
// a copy would close it twice.
class CNetHandle
{
public:
    explicit CNetHandle(HINTERNET h) : m_h(h) {}
    ~CNetHandle() { if (m_h) InternetCloseHandle(m_h); }
    operator HINTERNET() const { return m_h; }
    CNetHandle(const CNetHandle&) = delete;
    CNetHandle& operator=(const CNetHandle&) = delete;

private:
    HINTERNET m_h;
};

// Tries the user's key first, then the machine's; a value that is missing, too large for the
// buffer or of another type moves on to the next root.
bool __ReadSetting(LPCWSTR name, DWORD type, void* data, DWORD cb)
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        HKEY key = NULL;
        if (RegOpenKeyExW(root, PLAXOR_SETTINGS_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
            continue;
        DWORD size = cb, got = 0;
        LONG err = RegQueryValueExW(key, name, NULL, &got, static_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        if (err == ERROR_SUCCESS && got == type) {
            // Registry strings may be stored without a terminator, so the last element is forced
            // to zero: index 2047 for the 2048-character buffer of PlaxorUpdateUrl.
            if (type == REG_SZ)
                static_cast<wchar_t*>(data)[cb / sizeof(wchar_t) - 1] = 0;
            return true;
        }
    }
    return false;
}

// Percent-encoding of the UTF-8 form (unreserved characters stay).
std::wstring __Encode(const std::wstring& text)
{
    std::wstring out;
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), NULL, 0, NULL, NULL);
    std::string utf8(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], n, NULL, NULL);
    // The unsigned type keeps bytes from 0x80 up from being sign-extended in the format: U+00E9
    // becomes C3 A9 and then "%C3%A9".
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<wchar_t>(c);
        } else {
            wchar_t hex[4];
            swprintf(hex, 4, L"%%%02X", c);
            out += hex;
        }
    }
    return out;
}

int __Copy(const std::wstring& value, LPWSTR buffer, int* length)
{
    if (!length)
        return -1;
    if (!buffer) {
        *length = static_cast<int>(value.size());
        return 0;
    }
    // With five characters and *length 3, three are copied and buffer[3] gets the terminator.
    // *length itself is not updated, and a negative one yields an empty string.
    int n = *length < static_cast<int>(value.size()) ? *length : static_cast<int>(value.size());
    if (n < 0)
        n = 0;
    wmemcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return 0;
}

}  // namespace

std::wstring PlaxorUpdateUrl()
{
    wchar_t url[2048] = {0};
    // An empty user value still counts as found, so it selects the default address rather than the
    // machine-wide one.
    if (__ReadSetting(PLAXOR_URL_VALUE, REG_SZ, url, sizeof(url)) && url[0])
        return url;
    return kDefaultUrl;
}

DWORD PlaxorTimeoutMs()
{
    DWORD ms = 0;
    if (__ReadSetting(PLAXOR_TIMEOUT_VALUE, REG_DWORD, &ms, sizeof(ms)) && ms)
        return ms;
    return kDefaultTimeoutMs;
}

int CUpgradeObj::SetParam(LPCWSTR name, LPCWSTR value)
{
    if (!name || !name[0])
        return -1;
    // Replacing in place keeps the parameter's position, so the query follows the order in which
    // names were first set.
    for (auto& p : m_params)
        if (p.first == name) {
            p.second = value ? value : L"";
            return 0;
        }
    m_params.emplace_back(name, value ? value : L"");
    return 0;
}

int CUpgradeObj::GetParam(LPCWSTR name, LPWSTR buffer, int* length)
{
    for (const auto& p : m_params)
        if (name && p.first == name)
            return __Copy(p.second, buffer, length);
    return -1;
}

std::wstring CUpgradeObj::RequestUrl(int force) const
{
    std::wstring url = PlaxorUpdateUrl();
    // With parameters A=1 and B=2 and force set, an address without a query gains
    // "?A=1&B=2&FORCE=1"; one that already has '?' continues with '&'.
    wchar_t sep = url.find(L'?') == std::wstring::npos ? L'?' : L'&';
    for (const auto& p : m_params) {
        url += sep;
        url += __Encode(p.first) + L"=" + __Encode(p.second);
        sep = L'&';
    }
    if (force)
        url += std::wstring(1, sep) + L"FORCE=1";
    return url;
}

int CUpgradeObj::CheckUpdate(int force, int, int)
{
    DWORD timeout = PlaxorTimeoutMs();
    // Taken before the session opens, so the final check covers connecting, the headers and the
    // whole body; the unsigned subtraction there stays right when the tick counter wraps.
    DWORD start = GetTickCount();
    CNetHandle session(InternetOpenW(L"Plaxor", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0));
    if (!session)
        return m_nLastResult = UPGRADE_RESULT_UNREACHABLE;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout));
    InternetSetOptionW(session, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof(timeout));
    std::wstring url = RequestUrl(force);
    CNetHandle request(InternetOpenUrlW(session, url.c_str(), NULL, 0,
                                        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES
                                            | INTERNET_FLAG_NO_UI, 0));
    if (!request)
        return m_nLastResult = UPGRADE_RESULT_UNREACHABLE;
    DWORD status = 0, cb = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &cb, NULL) || status != 200)
        return m_nLastResult = UPGRADE_RESULT_HTTP_STATUS;
    std::string body;
    char chunk[4096];
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, chunk, sizeof(chunk), &read))
            return m_nLastResult = UPGRADE_RESULT_UNREACHABLE;
        if (read == 0)
            break;
        body.append(chunk, read);
        // One mebibyte bounds the memory an answer can take; anything longer counts as malformed.
        if (body.size() > (1u << 20))
            return m_nLastResult = UPGRADE_RESULT_MALFORMED;
    }
    // WinINet's time-outs do not cover every wait (Wine's do not bound the answer's head):
    // an answer that comes later than the bound counts as none.
    if (GetTickCount() - start > timeout)
        return m_nLastResult = UPGRADE_RESULT_UNREACHABLE;
    if (!m_description.Parse(body))
        return m_nLastResult = UPGRADE_RESULT_MALFORMED;
    return m_nLastResult = UPGRADE_RESULT_READY;
}

int CUpgradeObj::GetField(int section, int index, int field, LPWSTR buffer, int* length)
{
    const std::wstring* value = m_description.GetField(section, index, field);
    if (!value) {
        if (length && !buffer)
            *length = 0;
        else if (buffer)
            buffer[0] = 0;
        return -1;
    }
    return __Copy(*value, buffer, length);
}
