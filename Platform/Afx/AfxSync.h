// Synchronisation objects in the manner of the class library's CCriticalSection / CSingleLock.
#pragma once

#include <windows.h>

// Ties the critical section's setup and deletion to the object's lifetime. Copying is disabled
// because a CRITICAL_SECTION must not be copied or moved.
class CCriticalSection
{
public:
    CCriticalSection() { InitializeCriticalSection(&m_sect); }
    ~CCriticalSection() { DeleteCriticalSection(&m_sect); }

    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // Blocks until the section is free. The owning thread may enter again, but each Lock then
    // needs its own Unlock.
    BOOL Lock()
    {
        EnterCriticalSection(&m_sect);
        return TRUE;
    }
    BOOL Unlock()
    {
        LeaveCriticalSection(&m_sect);
        return TRUE;
    }
    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};

// Holds a critical section from Lock (or construction with bInitialLock) until
// Unlock or destruction.
class CSingleLock
{
public:
    // pObject is not owned and must outlive this object, since the destructor may still use it.
    explicit CSingleLock(CCriticalSection* pObject, BOOL bInitialLock = FALSE)
        : m_pObject(pObject), m_bAcquired(FALSE)
    {
        if (bInitialLock)
            Lock();
    }
    ~CSingleLock() { Unlock(); }

    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock()
    {
        // A repeated Lock does not enter again, so a single Unlock releases it. With a null object
        // the result is FALSE.
        if (m_pObject && !m_bAcquired)
            m_bAcquired = m_pObject->Lock();
        return m_bAcquired;
    }
    BOOL Unlock()
    {
        if (m_pObject && m_bAcquired)
        {
            m_pObject->Unlock();
            m_bAcquired = FALSE;
        }
        return TRUE;
    }
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CCriticalSection* m_pObject;
    BOOL m_bAcquired;
};
