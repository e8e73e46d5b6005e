// Channel-1 record framing: takes one command record off the channel under its handshake, checks
// it against a handler table and runs the handler on a private copy of the payload.
#pragma once
#include <windows.h>

#include <functional>
#include <map>

#include "Veilcast/SharedChannel.h"

// One command as a handler sees it. The fixed payload is a private copy: the peer can change the
// view at any time. Only a handler registered as reading in place gets the bytes after it.
struct CCommandRecord
{
    uint32_t code;
    uint32_t size;
    const BYTE* payload;     // size bytes, copied
    const BYTE* tail;        // in-place handlers: the view after the fixed payload, else NULL
    DWORD tailBytes;         // bytes from tail to the end of the view

    template <class T> const T& As() const { return *reinterpret_cast<const T*>(payload); }
};

typedef std::function<void(const CCommandRecord&)> CommandHandler;

class CCommandDispatcher
{
public:
    enum Result
    {
        Served,     // a handler ran
        Dropped,    // acknowledged and dropped: unknown code, wrong size, torn record
        Stopped,    // the stop event was set, or a wait failed
    };

    CCommandDispatcher();

    // Registers the handler of code, before the dispatcher serves (the table is not locked). size is the payload size the record must carry; inPlace
    // handlers run before the record is acknowledged, with the rest of the view in tail.
    void Register(uint32_t code, DWORD size, CommandHandler handler, BOOL inPlace = FALSE);
    BOOL IsRegistered(uint32_t code) const { return m_handlers.count(code) != 0; }

    // Waits for one record on channel (request event, then mutex, each with the stop event) and
    // serves it. A mutex abandoned by a peer that died holding it is taken, its record dropped.
    Result ServeOne(CSharedChannel& channel, HANDLE stopEvent);

    // Serves records until the stop event is set or stop becomes non-zero.
    void Run(CSharedChannel& channel, HANDLE stopEvent, volatile LONG* stop);

    LONG ServedCount() const { return m_nServed; }
    LONG DroppedCount() const { return m_nDropped; }

    // Sends a WM_COPYDATA {code, bytes} to window (a get command's reply, or a notice to the main
    // program), waiting at most timeoutMs for its window procedure; its answer in *result. FALSE
    // when the window does not exist, is hung or the wait ran out.
    static BOOL SendReply(HWND window, DWORD code, const void* data, DWORD size, UINT timeoutMs = kReplyTimeoutMs,
                          LRESULT* result = NULL);
    static const UINT kReplyTimeoutMs = 2000;

private:
    struct Entry
    {
        DWORD size;
        BOOL inPlace;
        CommandHandler handler;
    };
    static void __Acknowledge(CSharedChannel& channel);

    std::map<uint32_t, Entry> m_handlers;
    volatile LONG m_nServed;
    volatile LONG m_nDropped;
};
