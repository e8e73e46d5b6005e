/*
 * Serves HTTP requests one at a time on a worker thread. Start binds the listener and creates the
 * thread; __Serve accepts a connection and passes it to __Connection, which reads one request,
 * stores it through __Keep and sends the handler's reply. Test threads read the stored requests
 * under m_cs, and events signal stop, a new record and a stall. The drop, stall and discard
 * settings are read once per request, after its head arrives, so a test sets them before it sends.
 * A held or stalled connection keeps later ones waiting.
 */
#include <winsock2.h>

#include "TestSupport/HttpServer/LoopbackHttpServer.h"
#include "TestSupport/HttpServer/SocketWait.h"

#include <ws2tcpip.h>
#include <stdio.h>
#include <string.h>

namespace {

bool SameName(const std::string& a, const char* b)
{
    return _stricmp(a.c_str(), b) == 0;
}

std::string Trim(const std::string& s)
{
    // For " a b " b is 1 and e is 3, so three characters are kept: "a b". Blank text has no first
    // position and gives an empty string.
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool SendAll(SOCKET s, const std::string& bytes)
{
    size_t off = 0;
    // send may take fewer bytes than offered, so the rest is offered again from off.
    while (off < bytes.size())
    {
        int n = send(s, bytes.data() + off, (int)(bytes.size() - off), 0);
        if (n <= 0)
            return false;
        off += (size_t)n;
    }
    return true;
}

} // namespace

std::string CHttpRecord::Header(const char* name) const
{
    for (const auto& h : headers)
        if (SameName(h.first, name))
            return h.second;
    return std::string();
}

bool CHttpRecord::HasHeader(const char* name) const
{
    // Tells an absent header from one with an empty value, which Header returns alike.
    for (const auto& h : headers)
        if (SameName(h.first, name))
            return true;
    return false;
}

CLoopbackHttpServer::CLoopbackHttpServer()
    : m_listen(INVALID_SOCKET), m_nPort(0), m_hThread(NULL), m_hStop(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_hRecorded(CreateEventW(NULL, FALSE, FALSE, NULL)), m_cbDropAfter(std::string::npos), m_cbStallAfter(std::string::npos), m_bDiscardBody(false),
      m_hStalled(CreateEventW(NULL, TRUE, FALSE, NULL)), m_bWsa(false)
{
    // The stop event is manual-reset, so every later __Wait sees it; the record event is
    // auto-reset and wakes one wait per signal.
    InitializeCriticalSection(&m_cs);
    WSADATA data;
    m_bWsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

CLoopbackHttpServer::~CLoopbackHttpServer()
{
    // The worker uses the events and the critical section, so it is stopped before they go.
    Stop();
    CloseHandle(m_hStop);
    CloseHandle(m_hRecorded);
    CloseHandle(m_hStalled);
    DeleteCriticalSection(&m_cs);
    if (m_bWsa)
        WSACleanup();
}

bool CLoopbackHttpServer::Start(USHORT port, Handler handler)
{
    if (m_hThread || !m_bWsa)
        return false;
    // Set before the thread exists, since the worker calls it without a lock.
    m_handler = handler;
    m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listen == INVALID_SOCKET)
        return false;
    // A fixed port may still have connections of an earlier run in TIME_WAIT.
    BOOL reuse = TRUE;
    if (port)
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, (const char*)&reuse, sizeof(reuse));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen, (sockaddr*)&addr, sizeof(addr)) != 0 || listen(m_listen, 8) != 0)
    {
        closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return false;
    }
    // With port 0 the system picked the port, and only the bound socket can tell which.
    int len = sizeof(addr);
    getsockname(m_listen, (sockaddr*)&addr, &len);
    m_nPort = ntohs(addr.sin_port);
    // The event is still set after an earlier Stop; without this a new worker would leave __Serve
    // at once.
    ResetEvent(m_hStop);
    m_hThread = CreateThread(NULL, 0, &CLoopbackHttpServer::__ThreadProc, this, 0, NULL);
    return m_hThread != NULL;
}

void CLoopbackHttpServer::Stop()
{
    if (!m_hThread)
        return;
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, 10000);
    CloseHandle(m_hThread);
    m_hThread = NULL;
    // Closed after the wait because the worker polls this socket. The records stay readable after
    // Stop.
    closesocket(m_listen);
    m_listen = INVALID_SOCKET;
}

std::vector<CHttpRecord> CLoopbackHttpServer::Records() const
{
    EnterCriticalSection(&m_cs);
    std::vector<CHttpRecord> copy = m_records;
    LeaveCriticalSection(&m_cs);
    return copy;
}

size_t CLoopbackHttpServer::RecordCount() const
{
    EnterCriticalSection(&m_cs);
    size_t n = m_records.size();
    LeaveCriticalSection(&m_cs);
    return n;
}

bool CLoopbackHttpServer::WaitForRecords(size_t count, DWORD timeoutMs) const
{
    DWORD start = GetTickCount();
    // The count is checked again after each wake: two records stored in quick succession may leave
    // a single signal. The count runs over the server's whole life, not from this call.
    while (RecordCount() < count)
    {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        WaitForSingleObject(m_hRecorded, timeoutMs - spent);
    }
    return true;
}

DWORD WINAPI CLoopbackHttpServer::__ThreadProc(LPVOID param)
{
    static_cast<CLoopbackHttpServer*>(param)->__Serve();
    return 0;
}

bool CLoopbackHttpServer::__Wait(DWORD ms) const
{
    // Serves both as a stop test (0 ms) and as a sleep that Stop cuts short.
    return WaitForSingleObject(m_hStop, ms) == WAIT_TIMEOUT;
}

void CLoopbackHttpServer::__Keep(const CHttpRecord& record)
{
    EnterCriticalSection(&m_cs);
    m_records.push_back(record);
    LeaveCriticalSection(&m_cs);
    SetEvent(m_hRecorded);
}

void CLoopbackHttpServer::__Serve()
{
    while (__Wait(0))
    {
        // accept would block and miss the stop event, so it is called only when a connection is
        // waiting.
        if (WaitReadable(m_listen, 20) <= 0)
            continue;
        SOCKET s = accept(m_listen, NULL, NULL);
        if (s == INVALID_SOCKET)
            continue;
        __Connection(s);
        // __Connection returns from many places; closing here covers them all.
        closesocket(s);
    }
}

// One request on a connection, then the connection is closed.
void CLoopbackHttpServer::__Connection(UINT_PTR s)
{
    CHttpRecord record;
    std::string data;
    char buffer[65536];
    size_t headEnd = std::string::npos;
    // Reads with a short poll so that Stop is seen; false when the peer closed.
    auto readMore = [&]() -> bool {
        for (;;)
        {
            if (!__Wait(0))
                return false;
            int ready = WaitReadable(s, 20);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;
            int n = recv(s, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return false;
            data.append(buffer, (size_t)n);
            return true;
        }
    };
    // The whole data is searched each time, as the blank line may be split between two reads. A
    // peer that leaves before it is not recorded.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readMore())
            return;
    record.strHead = data.substr(0, headEnd + 4);
    size_t lineEnd = record.strHead.find("\r\n");
    std::string line = record.strHead.substr(0, lineEnd);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4:
    // "/a". With fewer than two spaces the target stays empty.
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    record.strMethod = line.substr(0, sp1);
    record.strTarget = sp2 > sp1 ? line.substr(sp1 + 1, sp2 - sp1 - 1) : std::string();
    for (size_t pos = lineEnd + 2; pos < headEnd;)
    {
        size_t next = record.strHead.find("\r\n", pos);
        std::string h = record.strHead.substr(pos, next - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos)
            record.headers.push_back(std::make_pair(Trim(h.substr(0, colon)), Trim(h.substr(colon + 1))));
        pos = next + 2;
    }
    size_t length = 0;
    if (record.HasHeader("Content-Length"))
        length = (size_t)strtoul(record.Header("Content-Length").c_str(), NULL, 10);
    // What remains is the start of the body that came along with the head.
    data.erase(0, headEnd + 4);
    size_t dropAfter = m_cbDropAfter;
    size_t stallAfter = m_cbStallAfter;
    bool discard = m_bDiscardBody;
    size_t let = 0;  // body bytes counted and let go
    auto forget = [&] {
        if (discard)
        {
            let += data.size();
            data.clear();
        }
    };
    forget();
    while (let + data.size() < length)
    {
        // Checked between reads, so more than the limit may arrive: with a limit of 1000, reads of
        // 600 and 700 bytes stop at 1300. A body that is complete by then is answered as usual.
        if (let + data.size() >= dropAfter || let + data.size() >= stallAfter)
            break;
        if (!readMore())
            break;
        forget();
    }
    size_t received = let + data.size();
    record.cbBody = received < length ? received : length;
    record.bComplete = received >= length;
    record.strBody = data.substr(0, length);
    if (!record.bComplete && received >= stallAfter)
    {
        // Reads nothing more: the client's writes fill the connection and block.
        __Keep(record);
        // Set after __Keep, so a test woken by WaitForStall finds the record.
        SetEvent(m_hStalled);
        __Wait(INFINITE);  // until the server stops
        return;
    }
    if (!record.bComplete)
    {
        __Keep(record);
        return;  // dropped by the peer or on purpose
    }
    // Runs on the worker with no lock held, so the handler may call Records; this request is not
    // in there yet.
    CHttpReply reply = m_handler ? m_handler(record) : CHttpReply();
    // Recorded before the answer: a client that has its answer finds the record.
    __Keep(record);
    if (reply.bHold)
    {
        // Holds the connection until the client goes, the time is up or the server stops.
        DWORD start = GetTickCount();
        while ((reply.dwHoldMs == INFINITE || GetTickCount() - start < reply.dwHoldMs) && __Wait(0))
        {
            // Anything more the client sends is thrown away; a result of 0 or less means it has
            // gone.
            if (WaitReadable(s, 20) > 0 && recv(s, buffer, sizeof(buffer), 0) <= 0)
                break;
        }
        return;
    }
    if (reply.dwDelayMs && !__Wait(reply.dwDelayMs))
        return;
    if (!reply.strRaw.empty())
    {
        SendAll(s, reply.strRaw);
        shutdown(s, SD_SEND);
        return;
    }
    char status[64];
    snprintf(status, sizeof(status), "HTTP/1.1 %d ", reply.nStatus);
    std::string out = status + reply.strReason + "\r\n";
    for (const auto& h : reply.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Without the length, the client knows the body's end only by the close of the connection.
    if (reply.bContentLength)
    {
        char cl[64];
        snprintf(cl, sizeof(cl), "Content-Length: %u\r\n", (unsigned)reply.strBody.size());
        out += cl;
    }
    out += "Connection: close\r\n\r\n" + reply.strBody;
    SendAll(s, out);
    shutdown(s, SD_SEND);
}
