/*
 * Fetches one file over HTTP or HTTPS and saves it under a name taken from the address.
 * DownloadPosterToFile leads through the steps: it checks the name first, so a refused address
 * causes no network traffic, then lets Fetch collect the body in memory, picks a free path and
 * writes the file. The file is created only after the whole body has passed the size and length
 * checks. The calls block until the transfer ends, and no state is kept between downloads.
 */
#include "Program/Dialogs/PosterDownload.h"

#include <wininet.h>

#include <vector>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Sharing/InternetHandle.h"
#include "Program/Sharing/UrlParts.h"

namespace {

// Windows reserves these names even with an extension, so only the part before the first dot
// counts: "con.jpg" is refused. COM1 to COM9 and LPT1 to LPT9 match, while "COM10" is too long to.
BOOL IsDeviceName(const CString& name)
{
    CString base = name;
    int dot = base.Find(L'.');
    if (dot >= 0)
        base = base.Left(dot);
    static const LPCWSTR kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CLOCK$"};
    for (LPCWSTR d : kDevices)
        if (base.CompareNoCase(d) == 0)
            return TRUE;
    if (base.GetLength() == 4 && (base.Left(3).CompareNoCase(L"COM") == 0 || base.Left(3).CompareNoCase(L"LPT") == 0) &&
        base[3] >= L'1' && base[3] <= L'9')
        return TRUE;
    return FALSE;
}

// The body of a GET, at most POSTER_MAX_BYTES; FALSE on any failure.
BOOL Fetch(LPCWSTR url, std::vector<char>& body)
{
    CUrlPartsW parts;
    if (!SplitUrl(url, 2084, parts))
        return FALSE;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        return FALSE;
    CInternetHandle session(InternetOpenW(L"Vistelle", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0));
    if (!session)
        return FALSE;
    SetInternetTimeouts(session, POSTER_TIMEOUT_MS);
    CInternetHandle connection(
        InternetConnectW(session, parts.strHost.c_str(), parts.nPort, NULL, NULL, INTERNET_SERVICE_HTTP, 0, 1));
    if (!connection)
        return FALSE;
    CString object = CString(parts.strPath.c_str()) + parts.strExtra.c_str();
    // Redirects are not followed. A 302 arrives as the status itself and fails the test for 200
    // below, so the body can only come from the host in the given address.
    DWORD flags = INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        flags |= INTERNET_FLAG_SECURE;
    CInternetHandle request(HttpOpenRequestW(connection, L"GET", object, NULL, NULL, NULL, flags, 1));
    if (!request)
        return FALSE;
    SetInternetTimeouts(request, POSTER_TIMEOUT_MS);
    static const WCHAR kType[] = L"Content-Type: application/x-www-form-urlencoded";
    HttpAddRequestHeadersW(request, kType, (DWORD)-1, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    if (!HttpSendRequestW(request, NULL, 0, NULL, 0))
        return FALSE;
    DWORD status = 0, cb = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &cb, NULL) ||
        status != 200)
        return FALSE;
    // A length that is announced must fit the limit; without one the body is read to its end.
    DWORD length = 0;
    cb = sizeof(length);
    BOOL announced = HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &cb, NULL);
    if (announced && length > POSTER_MAX_BYTES)
        return FALSE;
    DWORD start = GetTickCount();
    char chunk[8192];
    for (;;)
    {
        DWORD read = 0;
        if (!InternetReadFile(request, chunk, sizeof(chunk), &read))
            return FALSE;
        if (read == 0)
            break;
        // Tested before appending, so the buffer never exceeds the limit even when no length was
        // announced. Exactly 4194304 bytes still pass.
        if (body.size() + read > POSTER_MAX_BYTES)
            return FALSE;
        body.insert(body.end(), chunk, chunk + read);
        // A server that trickles its answer is given up as one that stalls.
        if (GetTickCount() - start > 2 * POSTER_TIMEOUT_MS)
            return FALSE;
    }
    // An announced length must be met in full: 800 bytes received of 1000 is a broken transfer.
    return !announced || body.size() == length;
}

} // namespace

CString GetPosterFolder()
{
    CString folder = GetWorkFolder();
    AppendPath(folder, L"Posters");
    CreateFolderPath(folder + L"\\");
    return folder;
}

BOOL GetPosterFileName(LPCWSTR url, CString& name)
{
    name.Empty();
    if (!url || !*url)
        return FALSE;
    CString address = url;
    // The last path element, without a query or a fragment.
    int end = address.GetLength();
    // The cut comes before the search for the last slash, so a slash in the query does no harm:
    // "/a/poster.jpg?x=1/2" gives "poster.jpg".
    for (int i = 0; i < address.GetLength(); ++i)
        if (address[i] == L'?' || address[i] == L'#')
        {
            end = i;
            break;
        }
    address = address.Left(end);
    int slash = address.ReverseFind(L'/');
    if (slash < 0)
        return FALSE;
    CString last = address.Mid(slash + 1);
    // The empty test must stay first because the others index into the string. Trailing dots and
    // spaces are refused since Windows drops them, which would save the file under another name.
    if (last.IsEmpty() || last.Find(L"..") >= 0 || last[0] == L'.' || last[last.GetLength() - 1] == L'.' ||
        last[last.GetLength() - 1] == L' ')
        return FALSE;
    for (int i = 0; i < last.GetLength(); ++i)
    {
        WCHAR ch = last[i];
        // With "%" in the set, an encoded name such as "my%20poster.jpg" is refused, not decoded.
        if (ch < 0x20 || wcschr(L"\\/:*?\"<>|%", ch))
            return FALSE;
    }
    if (last.GetLength() > 100 || IsDeviceName(last))
        return FALSE;
    name = last;
    return TRUE;
}

CString MakeUniquePosterPath(LPCWSTR folder, LPCWSTR name)
{
    CString base = name, ext;
    int dot = base.ReverseFind(L'.');
    // Only the last dot splits off the extension, so "a.b.jpg" becomes "a.b_0.jpg"; a dot in front
    // does not count as one.
    if (dot > 0)
    {
        ext = base.Mid(dot);
        base = base.Left(dot);
    }
    CString path = folder;
    AppendPath(path, name);
    // Folders count as taken too. The path is free only at the moment of the check.
    for (int n = 0; GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; ++n)
    {
        CString numbered;
        numbered.Format(L"%s_%d%s", base.GetString(), n, ext.GetString());
        path = folder;
        AppendPath(path, numbered);
    }
    return path;
}

CString DownloadPosterToFile(LPCWSTR url, LPCWSTR folder)
{
    CString name;
    if (!GetPosterFileName(url, name))
    {
        if (url && *url)
            DUMP_MSG(L"Poster address refused: %s\n", url);
        return CString();
    }
    std::vector<char> body;
    if (!Fetch(url, body))
    {
        DUMP_MSG(L"Poster not downloaded: %s\n", url);
        return CString();
    }
    CString path = MakeUniquePosterPath(folder, name);
    // CREATE_NEW fails if the name was taken since the check, so an existing file is not
    // overwritten.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return CString();
    DWORD written = 0;
    // An empty body skips the write and leaves an empty file, which counts as success.
    BOOL ok = body.empty() || WriteFile(file, body.data(), (DWORD)body.size(), &written, NULL);
    // The file was opened without sharing, so it must be closed before an incomplete one can be
    // deleted below.
    CloseHandle(file);
    if (!ok || written != body.size())
    {
        DeleteFileW(path);
        return CString();
    }
    return path;
}
