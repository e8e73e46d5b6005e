/*
 * Builds a named shared-memory channel and uses it as a mailbox with room for one record.
 * Construction either ends with a mapped view or leaves pView NULL, and PostRecord refuses to work
 * without that view. A post takes the mutex, writes at the start of the view, signals the request
 * event and lets the mutex go, so a reader that takes the same mutex finds a whole record. Handles
 * opened by a construction that failed stay open until Close, which the destructor also runs.
 */
#include "Veilcast/SharedChannel.h"

#include <string.h>
#include <strsafe.h>

namespace {

void CloseAndClear(HANDLE& handle)
{
    if (handle != NULL) {
        CloseHandle(handle);
        handle = NULL;
    }
}

}  // namespace

CSharedChannel::CSharedChannel(LPCWSTR mutex, LPCWSTR event, LPCWSTR replyEvent, LPCWSTR memory,
                               DWORD protection, DWORD viewAccess, DWORD size)
    : hMutex(NULL), hRequestEvent(NULL), hReplyEvent(NULL), hMapping(NULL), pView(NULL), viewSize(0)
{
    StringCchCopyW(mutexName, WCS_OBJECT_NAME_CHARS, mutex != NULL ? mutex : L"");
    StringCchCopyW(eventName, WCS_OBJECT_NAME_CHARS, event != NULL ? event : L"");
    StringCchCopyW(replyEventName, WCS_OBJECT_NAME_CHARS, replyEvent != NULL ? replyEvent : L"");
    StringCchCopyW(memoryName, WCS_OBJECT_NAME_CHARS, memory != NULL ? memory : L"");

    // Every object must be new: one that exists already belongs to someone else.
    BOOL fresh = TRUE;
    hMutex = CreateMutexW(NULL, FALSE, mutexName);
    // The last error is read right after each create call, because the next call may overwrite it.
    // Once fresh is FALSE it stays FALSE.
    fresh = fresh && GetLastError() != ERROR_ALREADY_EXISTS;
    hRequestEvent = CreateEventW(NULL, TRUE, FALSE, eventName);
    fresh = fresh && GetLastError() != ERROR_ALREADY_EXISTS;
    BOOL wantReply = replyEventName[0] != L'\0';
    if (wantReply) {
        hReplyEvent = CreateEventW(NULL, TRUE, FALSE, replyEventName);
        fresh = fresh && GetLastError() != ERROR_ALREADY_EXISTS;
    }
    hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, protection, 0, size, memoryName);
    fresh = fresh && GetLastError() != ERROR_ALREADY_EXISTS;
    // The NULL tests also catch a name held by another kind of object: creation then fails without
    // ERROR_ALREADY_EXISTS.
    if (fresh && hMutex != NULL && hRequestEvent != NULL && (!wantReply || hReplyEvent != NULL) && hMapping != NULL) {
        pView = (BYTE*)MapViewOfFile(hMapping, viewAccess, 0, 0, size);
        if (pView != NULL)
            viewSize = size;
    }
}

void CSharedChannel::Close()
{
    if (pView != NULL) {
        UnmapViewOfFile(pView);
        pView = NULL;
    }
    viewSize = 0;
    // Each handle becomes NULL once closed, so a Close by hand followed by the destructor closes
    // nothing twice.
    CloseAndClear(hMapping);
    CloseAndClear(hReplyEvent);
    CloseAndClear(hRequestEvent);
    CloseAndClear(hMutex);
}

BOOL CSharedChannel::Lock(DWORD timeoutMs, BOOL* abandoned)
{
    if (abandoned != NULL)
        *abandoned = FALSE;
    if (hMutex == NULL)
        return FALSE;
    DWORD result = WaitForSingleObject(hMutex, timeoutMs);
    if (result == WAIT_ABANDONED) {
        if (abandoned != NULL)
            *abandoned = TRUE;
        return TRUE;
    }
    return result == WAIT_OBJECT_0;
}

void CSharedChannel::Unlock()
{
    if (hMutex != NULL)
        ReleaseMutex(hMutex);
}

BOOL CSharedChannel::PostRecord(DWORD code, const void* payload, DWORD size, DWORD limit, DWORD timeoutMs)
{
    if (pView == NULL || limit > viewSize || size > limit - sizeof(WcsRecordHead))
        return FALSE;
    if (size != 0 && payload == NULL)
        return FALSE;
    // The abandoned flag is not asked for, since head and payload are written afresh over whatever
    // a dead owner left.
    if (!Lock(timeoutMs))
        return FALSE;
    WcsRecordHead head = { code, size };
    memcpy(pView, &head, sizeof(head));
    if (size != 0)
        memcpy(pView + sizeof(head), payload, size);
    // The event stays signalled until code outside this class resets it. A second post made before
    // the first is read replaces it, and the event does not count the two.
    SetEvent(hRequestEvent);
    Unlock();
    return TRUE;
}
