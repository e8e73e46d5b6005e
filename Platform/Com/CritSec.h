// Critical section and scoped lock.
#pragma once

#include <windows.h>

class CCritSec
{
public:
    CCritSec() { InitializeCriticalSection(&m_CritSec); }
    ~CCritSec() { DeleteCriticalSection(&m_CritSec); }

    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { EnterCriticalSection(&m_CritSec); }
    void Unlock() { LeaveCriticalSection(&m_CritSec); }

    // Whether the calling thread holds the lock (OwningThread is the owner's thread id).
    BOOL IsOwnedByCurrentThread() const
    {
        return m_CritSec.OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()))
            && m_CritSec.RecursionCount > 0;
    }

private:
    CRITICAL_SECTION m_CritSec;
};

// Holds a CCritSec for the lifetime of the object.
class CAutoLock
{
public:
    explicit CAutoLock(CCritSec* plock) : m_pLock(plock) { m_pLock->Lock(); }
    ~CAutoLock() { m_pLock->Unlock(); }

    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

protected:
    CCritSec* m_pLock;
};

inline BOOL CritCheckIn(const CCritSec* pcCrit) { return pcCrit->IsOwnedByCurrentThread(); }
inline BOOL CritCheckOut(const CCritSec* pcCrit) { return !pcCrit->IsOwnedByCurrentThread(); }
