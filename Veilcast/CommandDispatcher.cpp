/*
 * Turns records in a shared view into handler calls, one at a time. Run repeats ServeOne until a
 * stop; ServeOne waits for a request and then the mutex, checks the record's head against the
 * table filled by Register, copies the payload, and acknowledges it before or after the handler
 * runs. Refused records are acknowledged as well, so the writer is not left waiting for the reply
 * event.
 */
#include "Veilcast/CommandDispatcher.h"

#include <string.h>

CCommandDispatcher::CCommandDispatcher() : m_nServed(0), m_nDropped(0) {}

void CCommandDispatcher::Register(uint32_t code, DWORD size, CommandHandler handler, BOOL inPlace)
{
    Entry entry = { size, inPlace, std::move(handler) };
    // A second registration of the same code replaces the first.
    m_handlers[code] = std::move(entry);
}

void CCommandDispatcher::__Acknowledge(CSharedChannel& channel)
{
    // The calling thread must own the mutex. The request event is reset before the release, so a
    // request raised by the next owner is not wiped out.
    SetEvent(channel.hReplyEvent);
    ResetEvent(channel.hRequestEvent);
    ReleaseMutex(channel.hMutex);
}

CCommandDispatcher::Result CCommandDispatcher::ServeOne(CSharedChannel& channel, HANDLE stopEvent)
{
    if (!channel.IsGood() || channel.hReplyEvent == NULL || stopEvent == NULL)
        return Stopped;

    HANDLE request[2] = { channel.hRequestEvent, stopEvent };
    if (WaitForMultipleObjects(2, request, FALSE, INFINITE) != WAIT_OBJECT_0)
        return Stopped;

    HANDLE lock[2] = { channel.hMutex, stopEvent };
    DWORD locked = WaitForMultipleObjects(2, lock, FALSE, INFINITE);
    if (locked == WAIT_ABANDONED_0) {
        // The writer died while it held the channel: the record may be half written.
        __Acknowledge(channel);
        InterlockedIncrement(&m_nDropped);
        return Dropped;
    }
    if (locked != WAIT_OBJECT_0) {
        // The mutex was not obtained here, so the writer is answered without the release that
        // __Acknowledge would make.
        SetEvent(channel.hReplyEvent);
        ResetEvent(channel.hRequestEvent);
        return Stopped;
    }

    // Read the head once; every later test uses these copies.
    const volatile BYTE* view = channel.pView;
    WcsRecordHead head;
    memcpy(&head, (const void*)view, sizeof(head));

    auto found = m_handlers.find(head.code);
    // The room is found by subtraction, because adding to a size near the top of its range would
    // wrap and pass.
    if (found == m_handlers.end() || head.size != found->second.size ||
        head.size > channel.viewSize - sizeof(WcsRecordHead)) {
        __Acknowledge(channel);
        InterlockedIncrement(&m_nDropped);
        return Dropped;
    }
    const Entry& entry = found->second;

    // Fixed payloads are at most 1 KB; larger sizes still copy safely.
    BYTE small[1024];
    BYTE* copy = head.size <= sizeof(small) ? small : new BYTE[head.size];
    if (head.size != 0)
        memcpy(copy, (const void*)(view + sizeof(head)), head.size);

    CCommandRecord record;
    record.code = head.code;
    record.size = head.size;
    record.payload = copy;
    record.tail = NULL;
    record.tailBytes = 0;

    // An in-place handler still reads the view, so the mutex is kept until it returns. Other
    // handlers need only the copy, and releasing first spares the writer a slow handler.
    if (entry.inPlace) {
        record.tail = channel.pView + sizeof(head) + head.size;
        record.tailBytes = channel.viewSize - (DWORD)sizeof(head) - head.size;
        if (entry.handler)
            entry.handler(record);
        __Acknowledge(channel);
    } else {
        __Acknowledge(channel);
        if (entry.handler)
            entry.handler(record);
    }
    if (copy != small)
        delete[] copy;
    InterlockedIncrement(&m_nServed);
    return Served;
}

void CCommandDispatcher::Run(CSharedChannel& channel, HANDLE stopEvent, volatile LONG* stop)
{
    while (stop == NULL || *stop == 0) {
        if (ServeOne(channel, stopEvent) == Stopped)
            return;
    }
}

BOOL CCommandDispatcher::SendReply(HWND window, DWORD code, const void* data, DWORD size, UINT timeoutMs,
                                   LRESULT* result)
{
    // Cleared first, so a failed send leaves 0.
    if (result != NULL)
        *result = 0;
    if (window == NULL || !IsWindow(window))
        return FALSE;
    COPYDATASTRUCT copy;
    copy.dwData = code;
    copy.cbData = size;
    copy.lpData = const_cast<void*>(data);
    DWORD_PTR answer = 0;
    BOOL sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, (LPARAM)&copy, SMTO_ABORTIFHUNG | SMTO_BLOCK, timeoutMs,
                                    &answer) != 0;
    if (sent && result != NULL)
        *result = (LRESULT)answer;
    return sent;
}
