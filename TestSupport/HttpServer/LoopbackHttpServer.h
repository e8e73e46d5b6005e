// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request
// byte for byte and answers as the test's handler says, or misbehaves on
// purpose (holds its answer, drops the connection in the middle of a body).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct CHttpRecord
{
    std::string strMethod;
    std::string strTarget;
    std::string strHead;  // the whole head, request line to the blank line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string strBody;
    bool bComplete = false;  // the whole announced body arrived
    size_t cbBody = 0;       // body bytes that arrived, also when not kept

    // The value of the first header of that name (any case), empty when none.
    std::string Header(const char* name) const;
    bool HasHeader(const char* name) const;
};

struct CHttpReply
{
    int nStatus = 200;
    std::string strReason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string strBody;
    bool bContentLength = true;  // announce the body's length
    DWORD dwDelayMs = 0;         // wait before answering
    bool bHold = false;          // never answer: the connection stays open...
    DWORD dwHoldMs = INFINITE;   // ...this long (then it is dropped) or until Stop
    std::string strRaw;          // when not empty: these bytes are the whole answer
};

class CLoopbackHttpServer
{
public:
    typedef std::function<CHttpReply(const CHttpRecord&)> Handler;

    CLoopbackHttpServer();
    ~CLoopbackHttpServer();

    // Listens on 127.0.0.1; port 0 takes a free port.
    bool Start(USHORT port, Handler handler);
    void Stop();
    USHORT GetPort() const { return m_nPort; }

    // Drops the connection once this many body bytes arrived (npos: never).
    void SetDropAfterBodyBytes(size_t cb) { m_cbDropAfter = cb; }
    // Stops reading once this many body bytes arrived and keeps the connection
    // open, unanswered, until the server stops (npos: never).
    void SetStallAfterBodyBytes(size_t cb) { m_cbStallAfter = cb; }
    // Counts body bytes without keeping them (strBody stays empty).
    void SetDiscardBody(bool discard) { m_bDiscardBody = discard; }
    // Waits until a connection stalls as set above.
    bool WaitForStall(DWORD timeoutMs) const { return WaitForSingleObject(m_hStalled, timeoutMs) == WAIT_OBJECT_0; }

    std::vector<CHttpRecord> Records() const;
    size_t RecordCount() const;
    // Waits until count requests have ended (answered or dropped).
    bool WaitForRecords(size_t count, DWORD timeoutMs) const;

    CLoopbackHttpServer(const CLoopbackHttpServer&) = delete;
    CLoopbackHttpServer& operator=(const CLoopbackHttpServer&) = delete;

private:
    static DWORD WINAPI __ThreadProc(LPVOID param);
    void __Serve();
    void __Connection(UINT_PTR s);  // a SOCKET
    bool __Wait(DWORD ms) const;  // false when stopping
    void __Keep(const CHttpRecord& record);

    UINT_PTR m_listen;  // a SOCKET
    USHORT m_nPort;
    HANDLE m_hThread;
    HANDLE m_hStop;
    HANDLE m_hRecorded;
    Handler m_handler;
    volatile size_t m_cbDropAfter;
    volatile size_t m_cbStallAfter;
    volatile bool m_bDiscardBody;
    HANDLE m_hStalled;
    mutable CRITICAL_SECTION m_cs;
    std::vector<CHttpRecord> m_records;
    bool m_bWsa;
};
