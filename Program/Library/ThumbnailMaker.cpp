/*
 * Makes thumbnails on up to kThreads worker threads, which are started as requests pile up. A path
 * moves from queue to making to ready, and Take removes it from ready and passes the bitmap to the
 * caller. These containers and the notify state sit in Shared under one critical section, and the
 * decoding runs outside it. Shared is reference-counted, so a thread that outlives the maker still
 * has valid data.
 */
#include "Program/Library/ThumbnailMaker.h"

#include <objbase.h>

#include <algorithm>

#include "Program/Library/FileItem.h"
#include "Program/Library/MediaThumbnail.h"

namespace {

const size_t kMaxReady = 512;

// Upper case makes paths that differ only in case share one request and one thumbnail.
CString Key(const CString& path)
{
    CString key(path);
    key.MakeUpper();
    return key;
}

} // namespace

// What the thread shares with its maker; the last of the two to let go deletes it.
struct CThumbnailMaker::Shared
{
    struct Request
    {
        CString key;
        CString path;
        int type;
    };
    CRITICAL_SECTION cs;
    // One for the maker and one for each running thread.
    LONG nRefs;
    HANDLE hWake;  // manual-reset: requests are waiting or the stop
    BOOL bStop;
    BOOL bPosted;  // the notify message is on its way
    HWND hNotify;
    UINT nMessage;
    std::deque<Request> queue;
    // Take looks here as well as in the queue, so a path being decoded is not queued a second
    // time.
    std::vector<CString> making; // keys of the thumbnails in the making
    // Owns its bitmaps until Take hands them out. A NULL value means the making failed, which
    // still counts as ready, so the path is not asked for over and over.
    std::map<CString, HBITMAP> ready;

    void DropReady()
    {
        for (auto& r : ready)
            if (r.second)
                DeleteObject(r.second);
        ready.clear();
    }
};

CThumbnailMaker::CThumbnailMaker() : m_pShared(new Shared), m_hThreads(), m_nThreads(0)
{
    InitializeCriticalSection(&m_pShared->cs);
    m_pShared->nRefs = 1;
    m_pShared->hWake = CreateEventW(NULL, TRUE, FALSE, NULL);
    m_pShared->bStop = FALSE;
    m_pShared->bPosted = FALSE;
    m_pShared->hNotify = NULL;
    m_pShared->nMessage = 0;
}

CThumbnailMaker::~CThumbnailMaker()
{
    // The stop, the cleared window and the emptied queue are set under one lock, so a thread that
    // finishes its thumbnail afterwards posts nothing and then leaves its loop. The manual-reset
    // event wakes all waiting threads at once.
    EnterCriticalSection(&m_pShared->cs);
    m_pShared->bStop = TRUE;
    m_pShared->hNotify = NULL;
    m_pShared->queue.clear();
    SetEvent(m_pShared->hWake);
    LeaveCriticalSection(&m_pShared->cs);
    // A thread still held up in a decoder lets go of the shared part itself.
    if (m_nThreads)
        WaitForMultipleObjects((DWORD)m_nThreads, m_hThreads, TRUE, 5000);
    // Closing a handle does not end its thread; one that is still running keeps its own reference
    // to the shared part.
    for (int i = 0; i < m_nThreads; ++i)
        CloseHandle(m_hThreads[i]);
    __Release(m_pShared);
}

void CThumbnailMaker::__Release(Shared* shared)
{
    if (InterlockedDecrement(&shared->nRefs) != 0)
        return;
    shared->DropReady();
    if (shared->hWake)
        CloseHandle(shared->hWake);
    DeleteCriticalSection(&shared->cs);
    delete shared;
}

void CThumbnailMaker::SetNotify(HWND window, UINT message)
{
    EnterCriticalSection(&m_pShared->cs);
    m_pShared->hNotify = window;
    m_pShared->nMessage = message;
    LeaveCriticalSection(&m_pShared->cs);
}

BOOL CThumbnailMaker::Take(const CString& path, int type, HBITMAP* out)
{
    *out = NULL;
    CString key = Key(path);
    BOOL taken = FALSE;
    EnterCriticalSection(&m_pShared->cs);
    auto found = m_pShared->ready.find(key);
    if (found != m_pShared->ready.end())
    {
        *out = found->second;
        m_pShared->ready.erase(found);
        taken = TRUE;
    }
    else if (std::find(m_pShared->making.begin(), m_pShared->making.end(), key) == m_pShared->making.end())
    {
        BOOL queued = FALSE;
        for (const Shared::Request& r : m_pShared->queue)
            if (r.key.Compare(key) == 0)
            {
                queued = TRUE;
                break;
            }
        if (!queued)
        {
            m_pShared->queue.push_back(Shared::Request{key, path, type});
            // One more thread while requests outnumber the idle ones.
            size_t idle = (size_t)m_nThreads - std::min((size_t)m_nThreads, m_pShared->making.size());
            if (m_nThreads < kThreads && m_pShared->queue.size() > idle)
                __StartThread();
            // No thread could be started at all, so the request is taken back and the caller makes
            // the thumbnail below, outside the lock.
            if (!m_nThreads)
                m_pShared->queue.pop_back();
            else
                SetEvent(m_pShared->hWake);
        }
    }
    LeaveCriticalSection(&m_pShared->cs);
    // Without a thread the caller makes it.
    if (!taken && !m_nThreads)
    {
        *out = MakeMediaThumbnail(path, type, CFileItem::kThumbWidth, CFileItem::kThumbHeight);
        taken = TRUE;
    }
    return taken;
}

void CThumbnailMaker::__StartThread()
{
    // The reference is counted before the thread exists, because the thread may run and release it
    // before CreateThread returns. After a failed start a plain decrement is enough, as the maker
    // still holds its own reference.
    InterlockedIncrement(&m_pShared->nRefs);
    HANDLE thread = CreateThread(NULL, 0, &CThumbnailMaker::__Run, m_pShared, 0, NULL);
    if (!thread)
    {
        InterlockedDecrement(&m_pShared->nRefs);
        return;
    }
    m_hThreads[m_nThreads++] = thread;
}

BOOL CThumbnailMaker::IsBusy()
{
    EnterCriticalSection(&m_pShared->cs);
    BOOL busy = !m_pShared->queue.empty() || !m_pShared->making.empty() || m_pShared->bPosted;
    LeaveCriticalSection(&m_pShared->cs);
    return busy;
}

void CThumbnailMaker::Notified()
{
    EnterCriticalSection(&m_pShared->cs);
    m_pShared->bPosted = FALSE;
    LeaveCriticalSection(&m_pShared->cs);
}

void CThumbnailMaker::Clear()
{
    // A thumbnail already in the making is not cancelled; it enters ready when it is done.
    EnterCriticalSection(&m_pShared->cs);
    m_pShared->queue.clear();
    m_pShared->DropReady();
    LeaveCriticalSection(&m_pShared->cs);
}

DWORD WINAPI CThumbnailMaker::__Run(LPVOID param)
{
    Shared* shared = (Shared*)param;
    // The video reader needs COM on its thread.
    HRESULT com = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    for (;;)
    {
        Shared::Request job;
        EnterCriticalSection(&shared->cs);
        BOOL stop = shared->bStop, have = !stop && !shared->queue.empty();
        if (have)
        {
            job = shared->queue.front();
            shared->queue.pop_front();
            shared->making.push_back(job.key);
        }
        else if (!stop)
            ResetEvent(shared->hWake);
        LeaveCriticalSection(&shared->cs);
        if (stop)
            break;
        if (!have)
        {
            // Woken by a request or the stop; the time-out only re-reads the state.
            WaitForSingleObject(shared->hWake, 1000);
            continue;
        }
        HBITMAP made = MakeMediaThumbnail(job.path, job.type, CFileItem::kThumbWidth, CFileItem::kThumbHeight);
        HWND notify = NULL;
        UINT message = 0;
        EnterCriticalSection(&shared->cs);
        shared->making.erase(std::find(shared->making.begin(), shared->making.end(), job.key));
        // Thumbnails nobody took (their items gone) are dropped in bulk: a paint asks again.
        if (shared->ready.size() >= kMaxReady)
            shared->DropReady();
        shared->ready[job.key] = made;
        // One message covers all thumbnails that become ready until Notified clears bPosted, so
        // the window's queue is not flooded.
        if (!shared->bPosted && shared->hNotify)
        {
            shared->bPosted = TRUE;
            notify = shared->hNotify;
            message = shared->nMessage;
        }
        LeaveCriticalSection(&shared->cs);
        // When posting fails, the flag is cleared again; otherwise no later thumbnail would be
        // announced.
        if (notify && !PostMessageW(notify, message, 0, 0))
        {
            EnterCriticalSection(&shared->cs);
            shared->bPosted = FALSE;
            LeaveCriticalSection(&shared->cs);
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    __Release(shared);
    return 0;
}
