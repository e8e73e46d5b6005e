// Worker thread with the request/reply command protocol.
#pragma once

#include <windows.h>

#include "Platform/Com/CritSec.h"
#include "Platform/Com/Event.h"

// CallWorker(dw) sends a request to the worker and blocks until the worker calls Reply.
class CAMThread
{
public:
    explicit CAMThread(HRESULT* phr = NULL);
    virtual ~CAMThread();

    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Starts the worker (ThreadProc); FALSE when it exists already or cannot be created.
    BOOL Create();

    // Sends dwParam to the worker and returns the value it replies. Returns E_FAIL when no
    // worker exists, or when the worker ends without replying.
    DWORD CallWorker(DWORD dwParam);

    // Waits for the worker to end and closes its handle. Ask it to exit first.
    void Close();

    BOOL ThreadExists() const { return m_hThread != NULL; }

    // The worker body.
    virtual DWORD ThreadProc() = 0;

    // Worker side: answers the current request.
    void Reply(DWORD dw);
    // Worker side: the parameter of the current request.
    DWORD GetRequestParam() const { return m_dwParam; }
    // Worker side: TRUE with the parameter when a request is waiting (does not block).
    BOOL CheckRequest(DWORD* pParam);
    // Worker side: blocks until a request arrives and returns its parameter.
    DWORD GetRequest();
    // Signalled while a request is waiting.
    HANDLE GetRequestHandle() const { return m_EventSend; }

    // CoInitializeEx(COINIT_MULTITHREADED) with a fallback to CoInitialize.
    static HRESULT CoInitializeHelper();

    CCritSec m_AccessLock;   // Serialises callers of CallWorker.
    CCritSec m_WorkerLock;   // For the worker's own use.

protected:
    HANDLE m_hThread;

private:
    static DWORD WINAPI InitialThreadProc(LPVOID pv);

    CAMEvent m_EventSend;
    CAMEvent m_EventComplete;
    DWORD m_dwParam;
    DWORD m_dwReturnVal;
};
