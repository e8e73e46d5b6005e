/*
 * Connects the program to a virtual camera through named mutexes, events and sections, with one
 * thread for each direction. The writer pops a request, writes it into channel 1 under the write
 * mutex, signals the write event and then waits for the process-message event before it takes
 * another. The reader polls channel 2 and hands each signalled record to the client. SendSync puts
 * a record into channel 1 from the caller's thread, sharing m_csChannelOne with the writer so that
 * the two never overlap. Shutdown sets a flag and a quit event, joins both threads and only then
 * releases the objects they use.
 */
#include "Program/Channel/ShareMemoryCommunicator.h"

#include "Program/Channel/ShareMemoryClient.h"
#include "Program/Channel/WebCameraRequest.h"
#include "Program/Common/DumpMsg.h"

namespace
{

// Together 10 polls of 100 ms, the 1000 ms limit of __Drain.
const DWORD kDrainPolls = 10;
const DWORD kDrainPollMs = 100;
const DWORD kEventWaitMs = 10;
const DWORD kWriterIdleMs = 50;
const DWORD kJoinMs = 5000;

HANDLE OpenMutexNamed(LPCWSTR name)
{
    return OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name);
}

HANDLE OpenEventNamed(LPCWSTR name)
{
    return OpenEventW(EVENT_ALL_ACCESS, FALSE, name);
}

// Opens the filter's section by name (creating it never helps: the filter removes its own).
HANDLE OpenSection(LPCWSTR name)
{
    return CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, WCS_CHANNEL_SIZE, name);
}

BYTE* MapSection(HANDLE mapping, DWORD access)
{
    return static_cast<BYTE*>(MapViewOfFile(mapping, access, 0, 0, WCS_CHANNEL_SIZE));
}

void CloseHandleField(HANDLE& h)
{
    if (h != NULL)
    {
        CloseHandle(h);
        h = NULL;
    }
}

template <class T> void UnmapField(T*& view)
{
    if (view != NULL)
    {
        UnmapViewOfFile(view);
        view = NULL;
    }
}

// A names block entry as a terminated string.
void CopyName(WCHAR (&dst)[WCS_OBJECT_NAME_CHARS + 1], const WCHAR (&src)[WCS_OBJECT_NAME_CHARS])
{
    // A name may fill its whole field without a NUL, hence the extra character in dst.
    memcpy(dst, src, sizeof(src));
    dst[WCS_OBJECT_NAME_CHARS] = L'\0';
}

}  // namespace

// The quit event is manual-reset: once set it stays set, so it ends the waits of both threads and
// any later wait. The threads start last, when every field they read has its value.
CShareMemoryCommunicator::CShareMemoryCommunicator(const ChannelNames& names, IShareMemoryClient* pClient)
    : m_pClient(pClient),
      m_lStop(0),
      m_dwReaderPause(500),
      m_hReaderThread(NULL),
      m_hWriterThread(NULL),
      m_hWriteMutex(NULL),
      m_hWriteMapping(NULL),
      m_hWriteEvent(NULL),
      m_pWriteView(NULL),
      m_hReadMutex(NULL),
      m_hReadMapping(NULL),
      m_hReadEvent(NULL),
      m_pReadView(NULL),
      m_hProcessMsgEvent(NULL),
      m_hOutputFrameMutex(NULL),
      m_hOutputFrameMapping(NULL),
      m_hOutputFrameEvent(NULL),
      m_pOutputFrameView(NULL),
      m_hQuitEvent(CreateEventW(NULL, TRUE, FALSE, NULL)),
      m_bOpen(FALSE)
{
    m_bOpen = Open(names);
    m_hReaderThread = CreateThread(NULL, 0, __ReaderThread, this, 0, NULL);
    m_hWriterThread = CreateThread(NULL, 0, __WriterThread, this, 0, NULL);
}

CShareMemoryCommunicator::~CShareMemoryCommunicator()
{
    // After an explicit Close both thread handles are NULL and the drain is not repeated. The quit
    // event goes last because the threads wait on it.
    if (m_hReaderThread != NULL || m_hWriterThread != NULL)
        Close();
    CloseHandles();
    CloseHandleField(m_hQuitEvent);
}

// Opens the objects in table order and stops at the first failure. Handles opened up to then stay
// in their fields for CloseHandles, and each loop checks the objects it needs, not m_bOpen.
BOOL CShareMemoryCommunicator::Open(const ChannelNames& names)
{
    struct Step
    {
        const WCHAR (*name)[WCS_OBJECT_NAME_CHARS];
        LPCWSTR format;
        HANDLE* handle;
        int kind;       // 0 mutex, 1 event, 2 section
        BYTE** view;
        DWORD access;
    };
    const Step steps[] = {
        { &names.wszWriteMutexName, L"wszWriteMutexName:%s\n", &m_hWriteMutex, 0, NULL, 0 },
        { &names.wszWriteEventName, L"wszWriteEventName:%s\n", &m_hWriteEvent, 1, NULL, 0 },
        { &names.wszSharedWriteMemoryName, L"wszSharedWriteMemoryName:%s\n", &m_hWriteMapping, 2, &m_pWriteView,
          FILE_MAP_WRITE },
        { &names.wszReadMutexName, L"wszReadMutexName:%s\n", &m_hReadMutex, 0, NULL, 0 },
        { &names.wszReadEventName, L"wszReadEventName:%s\n", &m_hReadEvent, 1, NULL, 0 },
        { &names.wszProcessMsgEventName, L"wszProcessMsgEventName:%s\n", &m_hProcessMsgEvent, 1, NULL, 0 },
        { &names.wszSharedReadMemoryName, L"wszSharedReadMemoryName:%s\n", &m_hReadMapping, 2, &m_pReadView,
          FILE_MAP_READ },
        { &names.wszOutputFrameReadMutexName, L"wszOutputFrameReadMutexName:%s\n", &m_hOutputFrameMutex, 0, NULL, 0 },
        { &names.wszOutputFrameReadEventName, L"wszOutputFrameReadEventName:%s\n", &m_hOutputFrameEvent, 1, NULL, 0 },
        { &names.wszOutputFrameSharedReadMemoryName, L"wszOutputFrameSharedReadMemoryName:%s\n",
          &m_hOutputFrameMapping, 2, &m_pOutputFrameView, FILE_MAP_READ },
    };
    for (const Step& step : steps)
    {
        WCHAR name[WCS_OBJECT_NAME_CHARS + 1];
        CopyName(name, *step.name);
        DUMP_MSG(step.format, name);
        if (step.kind == 0)
            *step.handle = OpenMutexNamed(name);
        else if (step.kind == 1)
            *step.handle = OpenEventNamed(name);
        else
            *step.handle = OpenSection(name);
        if (*step.handle == NULL)
        {
            DUMP_MSG(L"ShareMemory info error\n");
            return FALSE;
        }
        // A view that could not be mapped stays NULL; the loops and SendSync test for that before
        // using it.
        if (step.view != NULL)
            *step.view = MapSection(*step.handle, step.access);
    }
    return TRUE;
}

void CShareMemoryCommunicator::__SetStop()
{
    // The flag is set before the event, so a thread woken by the event already finds it.
    InterlockedExchange(&m_lStop, 1);
    if (m_hQuitEvent != NULL)
        SetEvent(m_hQuitEvent);
}

// FALSE covers timeout, quit and a failed wait alike. An abandoned mutex returns TRUE because the
// caller now owns it and has to release it.
BOOL CShareMemoryCommunicator::__WaitOrQuit(HANDLE h, DWORD dwTimeout, BOOL* pAbandoned)
{
    if (pAbandoned != NULL)
        *pAbandoned = FALSE;
    // The lowest signalled index is reported, so h wins when both are signalled; only h can be an
    // abandoned mutex, which is why WAIT_ABANDONED_0 is enough.
    HANDLE handles[2] = { h, m_hQuitEvent };
    DWORD rc = m_hQuitEvent != NULL ? WaitForMultipleObjects(2, handles, FALSE, dwTimeout)
                                    : WaitForSingleObject(h, dwTimeout);
    if (rc == WAIT_ABANDONED_0)
    {
        if (pAbandoned != NULL)
            *pAbandoned = TRUE;
        return TRUE;
    }
    return rc == WAIT_OBJECT_0;
}

void CShareMemoryCommunicator::__Drain()
{
    // Watches the queue only: a request already popped by the writer no longer counts as pending.
    for (DWORD i = 0; i < kDrainPolls && m_pClient != NULL && m_pClient->HasPendingRequest(); ++i)
        Sleep(kDrainPollMs);
}

void CShareMemoryCommunicator::Stop(BOOL bWait)
{
    if (bWait)
        __Drain();
    __SetStop();
}

void CShareMemoryCommunicator::__JoinThread(HANDLE& hThread)
{
    if (hThread == NULL)
        return;
    // The first wait only serves to log a slow end; the second has no limit, so this must not run
    // on the thread being joined.
    if (WaitForSingleObject(hThread, kJoinMs) == WAIT_TIMEOUT)
    {
        // Every wait of the threads ends with the quit event; one still running is inside a
        // client call and must end before the objects it uses go.
        DUMP_MSG(L"Channel thread still running after %u ms\n", kJoinMs);
        WaitForSingleObject(hThread, INFINITE);
    }
    CloseHandleField(hThread);
}

// Must be called from neither channel thread, so not from within OnReceive, which runs on the
// reader. The drain comes before the stop flag because the writer pops nothing once that is set.
void CShareMemoryCommunicator::Close()
{
    __Drain();
    __SetStop();
    __JoinThread(m_hWriterThread);
    __JoinThread(m_hReaderThread);
    CloseHandles();
}

// Sets every field back to NULL, so a second call does nothing. Both threads must have ended, as
// they use these handles and views without a lock.
void CShareMemoryCommunicator::CloseHandles()
{
    UnmapField(m_pOutputFrameView);
    CloseHandleField(m_hOutputFrameMapping);
    CloseHandleField(m_hOutputFrameMutex);
    CloseHandleField(m_hOutputFrameEvent);
    UnmapField(m_pReadView);
    CloseHandleField(m_hReadMapping);
    CloseHandleField(m_hReadMutex);
    CloseHandleField(m_hReadEvent);
    CloseHandleField(m_hProcessMsgEvent);
    UnmapField(m_pWriteView);
    CloseHandleField(m_hWriteMapping);
    CloseHandleField(m_hWriteMutex);
    CloseHandleField(m_hWriteEvent);
}

DWORD WINAPI CShareMemoryCommunicator::__ReaderThread(LPVOID p)
{
    static_cast<CShareMemoryCommunicator*>(p)->__ReaderLoop();
    return 0;
}

DWORD WINAPI CShareMemoryCommunicator::__WriterThread(LPVOID p)
{
    static_cast<CShareMemoryCommunicator*>(p)->__WriterLoop();
    return 0;
}

// Makes one attempt per pass and then pauses m_dwReaderPause (500 ms), so it takes about two
// messages a second at most. The pause waits on the quit event and thus ends early on a stop.
void CShareMemoryCommunicator::__ReaderLoop()
{
    if (__Stopped())
        return;
    for (;;)
    {
        if (m_hReadMutex == NULL || m_hReadEvent == NULL || m_pReadView == NULL)
            return;
        if (WaitForSingleObject(m_hReadEvent, kEventWaitMs) == WAIT_OBJECT_0)
        {
            DWORD rc = WaitForSingleObject(m_hReadMutex, kEventWaitMs);
            if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED)
            {
                // The client runs on this thread with the read mutex held, and the view is stable
                // only until it returns.
                int result = m_pClient != NULL ? m_pClient->OnReceive(m_pReadView) : 0;
                if (result == -1)
                {
                    __SetStop();
                    ResetEvent(m_hReadEvent);
                }
                else if (result != 1)
                {
                    // Reset while the mutex is still held, so that a signal for a record written
                    // under the mutex afterwards is not wiped out. Result 1 skips the reset and
                    // leaves the record for a later pass.
                    ResetEvent(m_hReadEvent);
                }
                ReleaseMutex(m_hReadMutex);
            }
        }
        if (m_hQuitEvent != NULL)
            WaitForSingleObject(m_hQuitEvent, m_dwReaderPause);
        else
            Sleep(m_dwReaderPause);
        if (__Stopped())
            return;
    }
}

// pCurrent outlives a pass: a request that was popped but not yet written is kept and tried again,
// for example after an abandoned mutex.
void CShareMemoryCommunicator::__WriterLoop()
{
    if (__Stopped())
        return;
    CWebCameraRequest* pCurrent = NULL;
    while (!__Stopped())
    {
        if (m_hWriteMutex == NULL || m_pWriteView == NULL || m_hWriteEvent == NULL || m_hProcessMsgEvent == NULL)
        {
            __WaitOrQuit(m_hQuitEvent, kWriterIdleMs);
            continue;
        }
        // Taken before the pop: a synchronous record waits until a popped request was written.
        CSingleLock lock(&m_csChannelOne, TRUE);
        if (pCurrent == NULL && m_pClient != NULL)
            pCurrent = m_pClient->PopRequest();
        if (pCurrent == NULL)
        {
            lock.Unlock();
            __WaitOrQuit(m_hQuitEvent, kWriterIdleMs);
            continue;
        }
        BOOL bAbandoned = FALSE;
        // The wait has no time limit, so it normally fails only on quit; the loop then ends and
        // the request is deleted below.
        if (!__WaitOrQuit(m_hWriteMutex, INFINITE, &bAbandoned))
            continue;
        if (bAbandoned)
        {
            // The last owner died inside its write: try again on a clean record.
            ReleaseMutex(m_hWriteMutex);
            continue;
        }
        // Clears an old acknowledgement first, for example one that came after SendSync had given
        // up; otherwise the wait below would end before this record was taken.
        ResetEvent(m_hProcessMsgEvent);
        pCurrent->Serialize(m_pWriteView, WCS_CHANNEL_SIZE);
        SetEvent(m_hWriteEvent);
        delete pCurrent;
        pCurrent = NULL;
        // The mutex is released before waiting for the answer, so the other side can get at the
        // record. m_csChannelOne stays locked until the answer comes, which keeps SendSync from
        // overwriting it.
        ReleaseMutex(m_hWriteMutex);
        if (__WaitOrQuit(m_hProcessMsgEvent, INFINITE))
            ResetEvent(m_hProcessMsgEvent);
    }
    // Frees a request that was still unwritten at the stop; otherwise the pointer is NULL.
    delete pCurrent;
}

namespace
{

// What is left of the synchronous send's time after start.
DWORD SyncRest(DWORD start)
{
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. With 300 ms spent 700 are left, and from 1000 on the result is 0, which makes the next
    // wait a mere poll.
    DWORD spent = GetTickCount() - start;
    return spent >= CShareMemoryCommunicator::kSyncReplyMs ? 0 : CShareMemoryCommunicator::kSyncReplyMs - spent;
}

}  // namespace

// Every stage draws on the same 1000 ms, counted from start. Nothing is returned, so a caller
// cannot tell a record that was taken from one that was dropped on timeout.
void CShareMemoryCommunicator::SendSync()
{
    if (m_hWriteMutex == NULL || m_pWriteView == NULL || m_hWriteEvent == NULL || m_hProcessMsgEvent == NULL ||
        m_pClient == NULL || __Stopped())
        return;
    // Queued requests go first (a pen-down before its moves); the writer may be waiting for the
    // filter, and the UI thread waits a bounded time only.
    DWORD start = GetTickCount();
    while (m_pClient->HasPendingRequest())
    {
        if (GetTickCount() - start >= kSyncReplyMs)
            return;
        Sleep(1);
    }
    // An empty queue is not enough, since the writer may have popped a request without having
    // written it. It locks before the pop and holds the lock until the filter answers, so getting
    // in here means that request is done. Polling replaces a plain lock, which could block without
    // limit.
    while (!TryEnterCriticalSection(&m_csChannelOne.m_sect))
    {
        if (GetTickCount() - start >= kSyncReplyMs)
            return;
        Sleep(1);
    }
    DWORD rest = SyncRest(start);
    BOOL bAbandoned = FALSE;
    if (__WaitOrQuit(m_hWriteMutex, rest, &bAbandoned))
    {
        // After an abandoned mutex nothing is written and no answer is awaited; the mutex is just
        // released. Unlike the writer, this call does not try again.
        if (!bAbandoned)
        {
            ResetEvent(m_hProcessMsgEvent);
            m_pClient->WriteSyncRequest(m_pWriteView);
            DUMP_MSG(L"Message send by SetEvent() succeed\n");
            SetEvent(m_hWriteEvent);
        }
        ReleaseMutex(m_hWriteMutex);
        if (!bAbandoned)
        {
            rest = SyncRest(start);
            if (__WaitOrQuit(m_hProcessMsgEvent, rest))
                ResetEvent(m_hProcessMsgEvent);
        }
    }
    LeaveCriticalSection(&m_csChannelOne.m_sect);
}
