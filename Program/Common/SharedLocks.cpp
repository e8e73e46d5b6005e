/*
 * Keeps two critical sections alive by counting their users. Acquiring only counts and returns the
 * object; entering it is left to the caller. Each acquire needs one release, after which the
 * caller must drop the pointer, since the last release deletes the object.
 */
#include "Program/Common/SharedLocks.h"

namespace {

struct SharedLock
{
    CCriticalSection* pLock;
    UINT nRefs;
};

SharedLock g_captureLock = {NULL, 0};
SharedLock g_deviceLock = {NULL, 0};

CCriticalSection* Acquire(SharedLock& lock)
{
    CSingleLock guard(&GetSharedLockGuard(), TRUE);
    if (!lock.pLock)
    {
        lock.pLock = new CCriticalSection;
        lock.nRefs = 0;
    }
    ++lock.nRefs;
    return lock.pLock;
}

void Release(SharedLock& lock)
{
    CSingleLock guard(&GetSharedLockGuard(), TRUE);
    if (!lock.pLock)
        return;
    // After two acquires the first release leaves 1 and the lock stays; the second reaches 0 and
    // deletes it. The cleared pointer makes the next Acquire create a new one.
    if (--lock.nRefs == 0)
    {
        delete lock.pLock;
        lock.pLock = NULL;
    }
}

UINT References(const SharedLock& lock)
{
    CSingleLock guard(&GetSharedLockGuard(), TRUE);
    return lock.pLock ? lock.nRefs : 0;
}

} // namespace

CCriticalSection& GetSharedLockGuard()
{
    static CCriticalSection s_guard;
    return s_guard;
}

CCriticalSection* AcquireCaptureLock() { return Acquire(g_captureLock); }
CCriticalSection* AcquireDeviceLock() { return Acquire(g_deviceLock); }
void ReleaseCaptureLock() { Release(g_captureLock); }
void ReleaseDeviceLock() { Release(g_deviceLock); }
UINT GetCaptureLockReferences() { return References(g_captureLock); }
UINT GetDeviceLockReferences() { return References(g_deviceLock); }
