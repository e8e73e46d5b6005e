// One named shared-memory channel of the filter: a mutex, a request event, an optional reply
// event and a page-file mapping with the filter's view of it.
#pragma once
#include <windows.h>

#include "Veilcast/Shared/ChannelProtocol.h"

class CSharedChannel
{
public:
    // Creates the objects in this order: mutex (not owned), request event and reply event (manual
    // reset, not signalled; no reply event when replyEventName is empty), mapping. The view is
    // mapped only when every object was made new (a name already in use by any object fails the
    // channel); the caller tests View().
    CSharedChannel(LPCWSTR mutexName, LPCWSTR eventName, LPCWSTR replyEventName, LPCWSTR memoryName,
                   DWORD protection, DWORD viewAccess, DWORD size);
    ~CSharedChannel() { Close(); }

    CSharedChannel(const CSharedChannel&) = delete;
    CSharedChannel& operator=(const CSharedChannel&) = delete;

    // Unmaps the view, then closes the mapping, the reply event, the request event and the mutex.
    void Close();

    BOOL IsGood() const { return pView != NULL; }
    BYTE* View() const { return pView; }
    DWORD ViewSize() const { return viewSize; }

    // Waits up to timeoutMs for the mutex. An abandoned mutex is owned too (abandoned set then);
    // the record under it may be torn.
    BOOL Lock(DWORD timeoutMs, BOOL* abandoned = NULL);
    void Unlock();

    // Writes one message record {code, size, payload} at offset 0 under the mutex and sets the
    // request event. FALSE when the mutex was not had within timeoutMs or the record does not fit
    // below limit.
    BOOL PostRecord(DWORD code, const void* payload, DWORD size, DWORD limit, DWORD timeoutMs);

    WCHAR mutexName[WCS_OBJECT_NAME_CHARS];
    WCHAR eventName[WCS_OBJECT_NAME_CHARS];
    WCHAR replyEventName[WCS_OBJECT_NAME_CHARS];
    WCHAR memoryName[WCS_OBJECT_NAME_CHARS];
    HANDLE hMutex;
    HANDLE hRequestEvent;
    HANDLE hReplyEvent;
    HANDLE hMapping;
    BYTE* pView;
    DWORD viewSize;
};
