/*
 * Runs one worker thread and passes it one command at a time. CallWorker stores the parameter,
 * signals m_EventSend and waits on m_EventComplete; the worker reads it through GetRequest or
 * CheckRequest and answers with Reply. m_AccessLock keeps a second caller out until the first has
 * its answer, so single parameter and return fields suffice.
 */
#include "Platform/DShow/AMThread.h"

#include <objbase.h>

CAMThread::CAMThread(HRESULT* phr)
    : m_hThread(NULL), m_EventSend(TRUE, phr), m_EventComplete(FALSE, phr), m_dwParam(0), m_dwReturnVal(0)
{
}

CAMThread::~CAMThread()
{
    // The derived part is already destroyed here, so a derived class must have ended its worker
    // before this runs.
    Close();
}

BOOL CAMThread::Create()
{
    CAutoLock lock(&m_AccessLock);
    if (ThreadExists())
        return FALSE;
    DWORD threadid = 0;
    m_hThread = CreateThread(NULL, 0, CAMThread::InitialThreadProc, this, 0, &threadid);
    return m_hThread != NULL;
}

DWORD WINAPI CAMThread::InitialThreadProc(LPVOID pv)
{
    HRESULT hrCoInit = CAMThread::CoInitializeHelper();
    CAMThread* pThread = static_cast<CAMThread*>(pv);
    DWORD dw = pThread->ThreadProc();
    if (SUCCEEDED(hrCoInit))
        CoUninitialize();
    return dw;
}

DWORD CAMThread::CallWorker(DWORD dwParam)
{
    CAutoLock lock(&m_AccessLock);
    if (!ThreadExists())
        return static_cast<DWORD>(E_FAIL);

    // The parameter must be in place and a leftover reply cleared before m_EventSend is set, since
    // the worker may read and answer at once.
    m_dwParam = dwParam;
    m_EventComplete.Reset();
    m_EventSend.Set();

    // The reply, or the worker's end without one.
    HANDLE handles[2] = { m_EventComplete, m_hThread };
    DWORD dw = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (dw == WAIT_OBJECT_0)
        return m_dwReturnVal;
    // The thread ended: a reply given right before its end still counts.
    if (m_EventComplete.Check())
        return m_dwReturnVal;
    m_EventSend.Reset();
    return static_cast<DWORD>(E_FAIL);
}

void CAMThread::Close()
{
    // The exchange lets only one of several callers get the handle and close it.
    HANDLE hThread = static_cast<HANDLE>(InterlockedExchangePointer(&m_hThread, NULL));
    if (hThread) {
        WaitForSingleObject(hThread, INFINITE);
        CloseHandle(hThread);
    }
}

void CAMThread::Reply(DWORD dw)
{
    m_dwReturnVal = dw;
    // The request is answered: reset it before waking the caller, who may send the next one.
    m_EventSend.Reset();
    m_EventComplete.Set();
}

BOOL CAMThread::CheckRequest(DWORD* pParam)
{
    if (!m_EventSend.Check())
        return FALSE;
    if (pParam)
        *pParam = m_dwParam;
    return TRUE;
}

DWORD CAMThread::GetRequest()
{
    m_EventSend.Wait();
    return m_dwParam;
}

HRESULT CAMThread::CoInitializeHelper()
{
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE || FAILED(hr))
        hr = CoInitialize(NULL);
    return hr;
}
