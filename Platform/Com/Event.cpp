/*
 * Creates and closes a Win32 event and waits on a handle without holding up messages sent from
 * other threads. WaitMsg hands its event to WaitDispatchingSentMessages, which alternates between
 * waiting and dispatching until the handle is signalled, the time runs out or the wait fails.
 */
#include "Platform/Com/Event.h"

CAMEvent::CAMEvent(BOOL fManualReset, HRESULT* phr)
{
    m_hEvent = CreateEventW(NULL, fManualReset, FALSE, NULL);
    if (m_hEvent == NULL && phr != NULL && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CAMEvent::~CAMEvent()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

BOOL WaitDispatchingSentMessages(HANDLE hObject, DWORD dwTimeout)
{
    const DWORD dwStart = GetTickCount();
    for (;;) {
        DWORD dwWait = dwTimeout;
        if (dwTimeout != INFINITE) {
            // Each pass waits only for the rest: of 1000 ms with 300 gone, 700 remain. Unsigned
            // subtraction stays right when the tick count wraps.
            DWORD dwElapsed = GetTickCount() - dwStart;
            dwWait = dwElapsed >= dwTimeout ? 0 : dwTimeout - dwElapsed;
        }
        DWORD dw = MsgWaitForMultipleObjects(1, &hObject, FALSE, dwWait, QS_SENDMESSAGE);
        if (dw == WAIT_OBJECT_0)
            return TRUE;
        if (dw != WAIT_OBJECT_0 + 1)
            return FALSE;   // Timeout or failure.
        // Dispatch sent messages only (PeekMessage with PM_NOREMOVE does that).
        MSG msg;
        PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE);
    }
}

BOOL CAMMsgEvent::WaitMsg(DWORD dwTimeout)
{
    return WaitDispatchingSentMessages(m_hEvent, dwTimeout);
}
