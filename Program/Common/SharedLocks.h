// Two process-wide reference-counted locks shared by the main frame and the
// capture code: the capture lock and the device lock.
#pragma once

#include "Platform/Afx/AfxSync.h"

// Creates the lock on first use, adds one reference and returns it.
CCriticalSection* AcquireCaptureLock();
CCriticalSection* AcquireDeviceLock();
// Drops one reference; the lock is deleted when the count reaches 0.
// Nothing happens when the lock does not exist.
void ReleaseCaptureLock();
void ReleaseDeviceLock();

// References held now (0 when the lock does not exist).
UINT GetCaptureLockReferences();
UINT GetDeviceLockReferences();

// Guards the creation, counting and deletion of both locks.
CCriticalSection& GetSharedLockGuard();
