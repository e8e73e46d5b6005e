// Win32 event wrapper.
#pragma once

#include <windows.h>

// TRUE when the object is signalled within dwTimeout milliseconds; meanwhile the messages
// sent to the calling thread's windows are dispatched.
BOOL WaitDispatchingSentMessages(HANDLE hObject, DWORD dwTimeout);

class CAMEvent
{
public:
    explicit CAMEvent(BOOL fManualReset = FALSE, HRESULT* phr = NULL);
    ~CAMEvent();

    CAMEvent(const CAMEvent&) = delete;
    CAMEvent& operator=(const CAMEvent&) = delete;

    operator HANDLE() const { return m_hEvent; }

    void Set() { SetEvent(m_hEvent); }
    void Reset() { ResetEvent(m_hEvent); }
    // TRUE when signalled within dwTimeout milliseconds.
    BOOL Wait(DWORD dwTimeout = INFINITE) { return WaitForSingleObject(m_hEvent, dwTimeout) == WAIT_OBJECT_0; }
    // TRUE when signalled now (does not wait).
    BOOL Check() { return Wait(0); }

protected:
    HANDLE m_hEvent;
};

// An event whose wait keeps dispatching sent messages of the calling thread.
class CAMMsgEvent : public CAMEvent
{
public:
    explicit CAMMsgEvent(HRESULT* phr = NULL) : CAMEvent(FALSE, phr) {}
    BOOL WaitMsg(DWORD dwTimeout = INFINITE);
};
