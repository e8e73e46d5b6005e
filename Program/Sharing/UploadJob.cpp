/*
 * Posts files to a web server as one multipart request through WinInet, on the thread that calls
 * Post. The body is an Atom entry, one part per file and a closing delimiter, and its exact length
 * is worked out before the first byte goes out. Progress and connection statuses go to the
 * observer on that same thread. Cancel may come from another thread: it sets a flag and closes the
 * live request, and m_csAbort guards both so that the handle is closed once.
 */
#include "Program/Sharing/UploadJob.h"

#include <string.h>

#include <new>

#include "Program/Sharing/InternetHandle.h"
#include "Program/Sharing/SharingSettings.h"
#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/UploadWire.h"

namespace {

const DWORD kOpenFlags = 0x24080000;  // existing connection, no cache write, no cookies
const DWORD kNoEstimate = 0xFFFFFFFF;
const HRESULT kTooLarge = (HRESULT)0x800700DF;  // ERROR_FILE_TOO_LARGE
// A chunk goes to the connection in slices of this size, a cancel is seen between them.
const DWORD kWriteSlice = 256 * 1024;

// Time is counted in half-second ticks: 1499 ms is tick 2. Rates are therefore bytes per tick, not
// per second.
DWORD Tick(DWORD ms) { return ms / 500; }
DWORD TicksLeft(DWORD bytesLeft, DWORD rate) { return rate ? bytesLeft / rate : kNoEstimate; }

HANDLE OpenForReading(LPCWSTR path)
{
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}

// The size of a file; a file of 4 GiB or more does not fit the request's sizes.
HRESULT SizeOf(HANDLE hFile, DWORD* size)
{
    DWORD high = 0;
    DWORD low = GetFileSize(hFile, &high);
    // 0xFFFFFFFF is also the true low half of some sizes, such as 4 GiB less one byte, so only the
    // last error tells a failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return HResultFromLastError();
    if (high)
        return kTooLarge;
    *size = low;
    return S_OK;
}

HRESULT SizeOf(LPCWSTR path, DWORD* size)
{
    HANDLE h = OpenForReading(path);
    if (h == INVALID_HANDLE_VALUE)
        return HResultFromLastError();
    HRESULT hr = SizeOf(h, size);
    CloseHandle(h);
    return hr;
}

// The name of a file without its folder.
LPCWSTR FileNameOf(const CString& path)
{
    // "C:\a\b.jpg" gives "b.jpg"; a path without separators is returned whole. The result points
    // into the caller's string.
    LPCWSTR p = path.GetString();
    LPCWSTR name = p;
    for (; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            name = p + 1;
    return name;
}

// Some status texts come as 8-bit text even to a wide callback: the wide form
// of an ASCII text has a zero in its second byte.
CString StatusText(LPVOID pInfo, DWORD cbInfo)
{
    if (!pInfo || !cbInfo)
        return CString();
    const BYTE* bytes = (const BYTE*)pInfo;
    // The text "10" is 31 00 30 00 in wide form and 31 30 in 8-bit form, so the second byte
    // decides.
    if (cbInfo >= 2 && bytes[1] == 0 && bytes[0] != 0)
        return CString((LPCWSTR)pInfo);
    // The text may lack a terminator within cbInfo, so the length is bounded by it.
    std::string narrow((const char*)pInfo, strnlen((const char*)pInfo, cbInfo));
    int n = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, NULL, 0);
    CString out;
    if (n > 0)
    {
        std::wstring wide((size_t)n, L'\0');
        MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, &wide[0], n);
        out = wide.c_str();
    }
    return out;
}

// Whether an answer has a status line and headers of its own: the internet
// layer reads any other bytes as a headerless "200" answer.
bool HasHeaders(HINTERNET hRequest)
{
    char raw[512];
    // One byte is held back for the terminator written below.
    DWORD cb = sizeof(raw) - 1;
    if (!HttpQueryInfoA(hRequest, HTTP_QUERY_RAW_HEADERS_CRLF, raw, &cb, NULL))
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER;  // a long head has headers
    raw[cb < sizeof(raw) ? cb : sizeof(raw) - 1] = 0;
    // The first line break ends the status line. If the text stops there, or another line break
    // follows at once, there are no headers.
    const char* line = strstr(raw, "\r\n");
    return line && line[2] && strncmp(line + 2, "\r\n", 2) != 0;
}

} // namespace

CUploadJob::CUploadJob(IUploadObserver* pObserver, CUploadRequest* pRequest, CUploadResponse* pResponse)
    : m_pObserver(pObserver), m_pRequest(pRequest), m_pResponse(pResponse), m_pClock(CSystemUploadClock::Instance()),
      m_bAborted(false), m_hLiveRequest(NULL), m_dwWorker(0)
{
    // One shared observer stands in for a missing one, so the job can call m_pObserver without
    // testing it each time.
    static CUploadObserverBase s_silent;
    if (!m_pObserver)
        m_pObserver = &s_silent;
}

// Runs the whole exchange and blocks until it ends. The abort flag is not cleared here, so a job
// cancelled before Post does not send its request.
HRESULT CUploadJob::Post()
{
    m_strReplyBody.clear();
    m_dwWorker = GetCurrentThreadId();
    // Marks that no status was received; it is replaced only when the server's answer gives one.
    if (m_pResponse)
        m_pResponse->dwHttpStatus = 0xFFFFFFFF;
    // Closed in this order: request, connection, root.
    CInternetHandle root, connect, request;
    HRESULT hr = __Exchange(root, connect, request);
    {
        CAutoLock lock(&m_csAbort);
        // The field still holding the handle means that Cancel has not closed it, so this side
        // does. Otherwise the wrapper must let go, or its destructor would close the handle a
        // second time.
        if (m_hLiveRequest)
            request.Close();
        else
            request.Detach();  // none, or Cancel closed it
        m_hLiveRequest = NULL;
    }
    connect.Close();
    root.Close();
    if (m_pResponse)
        m_pResponse->hrResult = hr;
    return hr;
}

// Opens the handles into the caller's wrappers, so every early return leaves the closing to Post.
// An S_OK result means that an HTTP answer arrived, not that the server accepted the upload: a 403
// also returns S_OK, with the code in dwHttpStatus.
HRESULT CUploadJob::__Exchange(CInternetHandle& root, CInternetHandle& connect, CInternetHandle& request)
{
    if (!m_pRequest || m_pRequest->Files().empty() || m_pRequest->GetHost().empty())
        return E_INVALIDARG;
    const CUploadFileList& files = m_pRequest->Files();
    CUploadFieldMap fields;
    m_pRequest->GetFields(fields);
    DWORD_PTR context = (DWORD_PTR)this;

    root = InternetOpenW(L"WinInetPost/0.0.4", INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0);
    if (!root)
        return HResultFromLastError();
    // A connection that takes or gives nothing for this long fails the post.
    DWORD stallMs = GetVideoSiteUploadStallTimeout();
    SetInternetTimeouts(root, stallMs);
    // Set on the root before the connection is made, because handles created from it inherit the
    // callback.
    if (InternetSetStatusCallbackW(root, &CUploadJob::__StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
        return HResultFromLastError();

    std::wstring host(m_pRequest->GetHost().begin(), m_pRequest->GetHost().end());
    // The context is this job's address. WinInet hands it back to __StatusCallback, and makes no
    // callbacks for a handle whose context is zero.
    connect = InternetConnectW(root, host.c_str(), m_pRequest->GetPort(), NULL, NULL, INTERNET_SERVICE_HTTP, 0,
                               context);
    if (!connect)
        return HResultFromLastError();

    std::string path = CUploadWire::RequestPath(m_pRequest->GetPath(), fields);
    std::wstring widePath(path.begin(), path.end());
    DWORD flags = kOpenFlags | (m_pRequest->IsSecure() ? INTERNET_FLAG_SECURE : 0);
    request = HttpOpenRequestW(connect, L"POST", widePath.c_str(), NULL, NULL, NULL, flags, context);
    if (!request)
        return HResultFromLastError();
    {
        CAutoLock lock(&m_csAbort);
        // From here Cancel can close the request. A cancel that came earlier found no handle to
        // close, which is why the flag is tested under the same lock.
        m_hLiveRequest = request;
        if (m_bAborted)
            return E_USER_CANCELLED;
    }
    // Set before the request is sent: the layer applies them to the connection then.
    SetInternetTimeouts(request, stallMs);

    std::string boundary = CUploadWire::MakeBoundary();
    std::string headers;
    // Only the first file's name goes into the headers, even when several files are sent.
    if (!CUploadWire::RequestHeaders(fields, Utf16ToUtf8String(FileNameOf(files[0].strPath)), boundary, headers))
        return E_INVALIDARG;
    // The 8-bit form: the Slug's UTF-8 bytes go to the wire unchanged.
    if (!HttpAddRequestHeadersA(request, headers.c_str(), (DWORD)headers.size(), HTTP_ADDREQ_FLAG_ADD))
        return __Failure(HResultFromLastError());

    // Content length: every part and the closing delimiter, in 32 bits.
    std::string atom = CUploadWire::AtomEntry(fields, GetVideoSiteSchemaNamespace());
    std::string atomPart = CUploadWire::AtomPart(boundary, atom);
    // Summed in 64 bits so that the limit test below sees the true total instead of a wrapped one.
    ULONGLONG contentLength = atomPart.size();
    ULONGLONG allTotal = 0;
    for (const CUploadFileEntry& entry : files)
    {
        DWORD size = 0;
        HRESULT hr = SizeOf(entry.strPath.GetString(), &size);
        if (FAILED(hr))
            return hr;
        std::string type = Utf16ToMultiByteString(entry.strContentType.GetString(), CP_THREAD_ACP);
        // The 2 is the line break that __WritePart sends after the data: a 1000-byte file with a
        // 120-byte part header adds 1122. The header must be built from the same boundary and type
        // there, or the announced length would be wrong.
        contentLength += CUploadWire::FilePartHeader(boundary, type).size() + (ULONGLONG)size + 2;
        allTotal += size;
    }
    contentLength += CUploadWire::ClosingDelimiter(boundary).size();
    if (contentLength > 0xFFFFFFFFull)
        return kTooLarge;

    INTERNET_BUFFERSW buffers = {sizeof(buffers)};
    buffers.dwBufferTotal = (DWORD)contentLength;
    if (__IsAborted())
        return E_USER_CANCELLED;
    // Sends only the head of the request. The body follows through InternetWriteFile, and
    // HttpEndRequestW completes the request.
    if (!HttpSendRequestExW(request, &buffers, NULL, HSR_INITIATE, context))
        return __Failure(HResultFromLastError());

    HRESULT hr = __Write(request, atomPart.data(), (DWORD)atomPart.size());
    if (FAILED(hr))
        return hr;
    // The cast loses nothing: allTotal is smaller than contentLength, which was just checked
    // against 32 bits.
    Totals totals = {0, (DWORD)allTotal};
    for (const CUploadFileEntry& entry : files)
    {
        hr = __WritePart(request, boundary, entry, totals);
        if (FAILED(hr))
            return hr;
    }
    std::string closing = CUploadWire::ClosingDelimiter(boundary);
    hr = __Write(request, closing.data(), (DWORD)closing.size());
    if (FAILED(hr))
        return hr;
    if (__IsAborted())
        return E_USER_CANCELLED;
    if (!HttpEndRequestW(request, NULL, 0, context))
        return __Failure(HResultFromLastError());

    // Bytes that are no HTTP answer give no status: the post failed.
    hr = HasHeaders(request) ? S_OK : HResultFromError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
    DWORD status = 0, cb = sizeof(status);
    if (SUCCEEDED(hr) && HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &cb, NULL) &&
        m_pResponse)
        m_pResponse->dwHttpStatus = status;
    // The body is read whatever the status was, so a server's error text also ends up in
    // m_strReplyBody.
    __ReadReply(request);
    return hr;
}

// Sends the part header, the file's bytes and the line break after them. Once OnFileBegin was
// called, OnFileEnd follows with the result of the data, also on failure or cancel; a file that
// cannot be opened gets neither call.
HRESULT CUploadJob::__WritePart(HINTERNET hRequest, const std::string& boundary, const CUploadFileEntry& entry,
                                Totals& totals)
{
    std::string header =
        CUploadWire::FilePartHeader(boundary, Utf16ToMultiByteString(entry.strContentType.GetString(), CP_THREAD_ACP));
    HRESULT hr = __Write(hRequest, header.data(), (DWORD)header.size());
    if (FAILED(hr))
        return hr;
    LPCWSTR path = entry.strPath.GetString();
    HANDLE hFile = OpenForReading(path);
    if (hFile == INVALID_HANDLE_VALUE)
        return HResultFromLastError();
    DWORD size = 0;
    hr = SizeOf(hFile, &size);
    if (FAILED(hr))
    {
        CloseHandle(hFile);
        return hr;
    }
    m_pObserver->OnFileBegin(path);
    hr = __SendData(hRequest, hFile, size, path, totals);
    CloseHandle(hFile);
    m_pObserver->OnFileEnd(path, hr);
    if (FAILED(hr))
        return hr;
    return __Write(hRequest, "\r\n", 2);
}

// Sends the file chunk by chunk, sizing each chunk by how long the one before took. It reports
// once before the first byte, then when the tick changes, and once more when the file is complete.
HRESULT CUploadJob::__SendData(HINTERNET hRequest, HANDLE hFile, DWORD size, LPCWSTR path, Totals& totals)
{
    DWORD rate = m_pRequest->GetRate();
    DWORD chunk = CUploadWire::kMinChunk;
    DWORD startTick = Tick(m_pClock->Now());
    DWORD lastTick = startTick;
    DWORD sent = 0;
    // Until something is measured, the estimates rest on the rate kept in the request; a rate of 0
    // gives kNoEstimate.
    DWORD fileTicksLeft = TicksLeft(size, rate);
    DWORD allTicksLeft = TicksLeft(totals.dwAllTotal, rate);
    m_pObserver->OnProgress(path, 0, size, fileTicksLeft, totals.dwAllSent, totals.dwAllTotal, allTicksLeft, rate);
    if (m_pObserver->IsCancelled() || __IsAborted())
        return E_USER_CANCELLED;

    char* buffer = NULL;
    DWORD bufferSize = 0;
    HRESULT hr = S_OK;
    for (;;)
    {
        // Allocates on the first pass and whenever the chunk size has changed. The old content is
        // not needed, as it has been written by then.
        if (bufferSize != chunk)
        {
            delete[] buffer;
            buffer = new (std::nothrow) char[chunk];
            bufferSize = buffer ? chunk : 0;
        }
        // Never more than the size announced in the content length.
        DWORD want = size - sent < chunk ? size - sent : chunk;
        DWORD got = 0;
        if (!buffer)
        {
            hr = E_OUTOFMEMORY;
            break;
        }
        // With nothing left the read is skipped and got stays 0, which leads to the end test
        // below. An empty file therefore finishes on the first pass without a write.
        if (want && !ReadFile(hFile, buffer, want, &got, NULL))
        {
            hr = HResultFromLastError();
            break;
        }
        if (got == 0)
        {
            if (sent != size)
            {
                hr = HResultFromError(ERROR_HANDLE_EOF);  // the file shrank under the upload
                break;
            }
            // Kept so that the next file starts with a measured rate for its estimates.
            m_pRequest->SetRate(rate);
            m_pObserver->OnProgress(path, size, size, fileTicksLeft, totals.dwAllSent, totals.dwAllTotal,
                                    allTicksLeft, rate);
            break;
        }
        BOOL ok = FALSE;
        // The clock times the whole chunk while the lambda writes it in slices: 600 KiB goes out
        // as 256, 256 and 88. A cancel between slices returns FALSE, and __Failure below turns
        // that into E_USER_CANCELLED.
        DWORD elapsed = m_pClock->TimeWrite(
            [&]() {
                for (DWORD done = 0; done < got;)
                {
                    DWORD slice = got - done < kWriteSlice ? got - done : kWriteSlice;
                    DWORD written = 0;
                    if (__IsAborted())
                        return FALSE;
                    if (!InternetWriteFile(hRequest, buffer + done, slice, &written) || written != slice)
                        return FALSE;
                    done += slice;
                }
                return TRUE;
            },
            &ok);
        if (!ok)
        {
            hr = __Failure(HResultFromLastError());
            break;
        }
        chunk = CUploadWire::NextChunkSize(chunk, elapsed);
        sent += got;
        totals.dwAllSent += got;
        // This pause lies outside the timed write, so it does not affect the chunk size, but it
        // does count in the rate, which uses the time since the start.
        m_pClock->Pause(50);
        DWORD tick = Tick(m_pClock->Now());
        if (tick != lastTick)
        {
            // The rate is the average since this file began: 3,000,000 bytes in 6 ticks give
            // 500,000 per tick, and 1,000,000 bytes left then give 2 ticks, or one second.
            DWORD ticks = tick - startTick;
            rate = ticks ? sent / ticks : rate;
            fileTicksLeft = TicksLeft(size - sent, rate);
            allTicksLeft = TicksLeft(totals.dwAllTotal - totals.dwAllSent, rate);
            m_pObserver->OnProgress(path, sent, size, fileTicksLeft, totals.dwAllSent, totals.dwAllTotal,
                                    allTicksLeft, rate);
            lastTick = tick;
        }
        // A cancel can come in two ways: the observer is asked here, and Cancel sets the flag from
        // outside.
        if (m_pObserver->IsCancelled() || __IsAborted())
        {
            hr = E_USER_CANCELLED;
            break;
        }
    }
    delete[] buffer;
    return hr;
}

// Sends a small piece of the body in one call. Fewer bytes taken than given counts as a failure,
// since the announced length could no longer be met.
HRESULT CUploadJob::__Write(HINTERNET hRequest, const void* data, DWORD cb)
{
    if (__IsAborted())
        return E_USER_CANCELLED;
    DWORD written = 0;
    if (!InternetWriteFile(hRequest, data, cb, &written))
        return __Failure(HResultFromLastError());
    return written == cb ? S_OK : __Failure(E_FAIL);
}

void CUploadJob::Cancel()
{
    CAutoLock lock(&m_csAbort);
    // The flag is set before the handle is closed, so a worker whose call fails because of the
    // closing finds it set and reports a cancel.
    m_bAborted = true;
    CloseSharedInternetHandle(m_hLiveRequest);
}

bool CUploadJob::__IsAborted()
{
    CAutoLock lock(&m_csAbort);
    return m_bAborted;
}

// Closing the request makes the worker's pending WinInet call fail with an error of its own; after
// a cancel that error is replaced by E_USER_CANCELLED.
HRESULT CUploadJob::__Failure(HRESULT hr)
{
    return __IsAborted() ? E_USER_CANCELLED : hr;
}

// Reads until no data is left or a call fails. A failure does not change the result of the post;
// what arrived before it stays in m_strReplyBody.
void CUploadJob::__ReadReply(HINTERNET hRequest)
{
    char buffer[4096];
    for (;;)
    {
        DWORD available = 0;
        if (!InternetQueryDataAvailable(hRequest, &available, 0, 0) || available == 0)
            break;
        DWORD want = available < sizeof(buffer) ? available : sizeof(buffer);
        DWORD got = 0;
        if (!InternetReadFile(hRequest, buffer, want, &got) || got == 0)
            break;
        m_strReplyBody.append(buffer, got);
    }
}

void CUploadJob::__DispatchStatus(HINTERNET, DWORD dwStatus, LPVOID pInfo, DWORD cbInfo)
{
    // Closing the request from Cancel raises statuses on the cancelling thread: the observer hears only the worker.
    if (!m_pObserver || GetCurrentThreadId() != m_dwWorker)
        return;
    switch (dwStatus)
    {
    case INTERNET_STATUS_RESOLVING_NAME: m_pObserver->OnResolvingName(StatusText(pInfo, cbInfo)); break;
    case INTERNET_STATUS_NAME_RESOLVED: m_pObserver->OnNameResolved(StatusText(pInfo, cbInfo)); break;
    case INTERNET_STATUS_CONNECTING_TO_SERVER: m_pObserver->OnConnecting(StatusText(pInfo, cbInfo)); break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER: m_pObserver->OnConnected(StatusText(pInfo, cbInfo)); break;
    case INTERNET_STATUS_SENDING_REQUEST: m_pObserver->OnSendingRequest(); break;
    case INTERNET_STATUS_REQUEST_SENT:
        // The info is read as a number only when it is present and large enough; otherwise the
        // observer gets 0.
        m_pObserver->OnRequestSent(pInfo && cbInfo >= sizeof(DWORD) ? *(const DWORD*)pInfo : 0);
        break;
    case INTERNET_STATUS_RECEIVING_RESPONSE: m_pObserver->OnReceivingResponse(); break;
    case INTERNET_STATUS_RESPONSE_RECEIVED:
        m_pObserver->OnResponseReceived(pInfo && cbInfo >= sizeof(DWORD) ? *(const DWORD*)pInfo : 0);
        break;
    case INTERNET_STATUS_CLOSING_CONNECTION: m_pObserver->OnClosingConnection(); break;
    case INTERNET_STATUS_CONNECTION_CLOSED: m_pObserver->OnConnectionClosed(); break;
    default: break;
    }
}

void CALLBACK CUploadJob::__StatusCallback(HINTERNET hInternet, DWORD_PTR context, DWORD dwStatus, LPVOID pInfo,
                                           DWORD cbInfo)
{
    if (context)
        ((CUploadJob*)context)->__DispatchStatus(hInternet, dwStatus, pInfo, cbInfo);
}

// The outcome leaves through OnComplete alone, as the return value is 0 either way. A missing job
// is reported as E_POINTER, so the observer still hears an end.
DWORD CUploadThread::Run()
{
    HRESULT hr = m_pJob ? m_pJob->Post() : E_POINTER;
    if (m_pObserver)
        m_pObserver->OnComplete(hr);
    return 0;
}
