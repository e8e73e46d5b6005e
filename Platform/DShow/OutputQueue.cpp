/*
 * Samples handed to Receive are gathered into batches and passed to the connected input pin,
 * either on the caller's thread or through a FIFO drained by a worker thread. In thread mode end
 * of stream, new segment, SendAnyway and the flush mark travel through the same FIFO as the
 * samples, which keeps them in order. The state sits in a reference-counted core shared by the
 * queue object and its thread, under one lock that is not held while samples are delivered. The
 * first delivery result other than S_OK sticks and turns later samples away until EndFlush or
 * Reset clears it.
 */
#include "Platform/DShow/OutputQueue.h"

#include <deque>
#include <new>
#include <vector>
#include <vfwmsgs.h>

namespace {

enum EntryKind { ENTRY_SAMPLE, ENTRY_EOS, ENTRY_NEW_SEGMENT, ENTRY_SEND_ANYWAY, ENTRY_FLUSH_MARK };

// pSample carries a reference for ENTRY_SAMPLE and is NULL for the other kinds; the times and the
// rate count only for ENTRY_NEW_SEGMENT.
struct Entry
{
    EntryKind kind;
    IMediaSample* pSample;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    double dRate;
};

// Longest time EndFlush waits for the thread to reach its flush mark.
const DWORD FLUSH_WAIT_MS = 10000;

}  // namespace

struct COutputQueue::__Core
{
    // The initial reference belongs to the COutputQueue; the constructor adds another for the
    // thread.
    volatile LONG cRef = 1;
    CCritSec lock;
    IPin* pPin = NULL;
    IMemInputPin* pInputPin = NULL;
    bool bBatchExact = false;
    LONG lBatchSize = 1;

    std::deque<Entry> queue;            // Thread mode only.
    std::vector<IMediaSample*> batch;   // The batch being built.
    HANDLE hWork = NULL;                // Auto-reset: the thread has something to do.
    HANDLE hFlushDone = NULL;           // Auto-reset: the thread passed a flush mark.
    HANDLE hEventPop = NULL;            // Not owned.
    bool bFlushing = false;
    bool bTerminate = false;
    // Set in the same lock hold that pops an entry, so IsIdle cannot see an empty queue while that
    // entry is still being processed.
    bool bDelivering = false;
    HRESULT hr = S_OK;                  // Last delivery result; delivery stops while not S_OK.

    void AddRef() { InterlockedIncrement(&cRef); }
    void Release()
    {
        if (InterlockedDecrement(&cRef) == 0)
            delete this;
    }

    // Runs on whichever thread drops the last reference. Samples that were never sent are released
    // here.
    ~__Core()
    {
        DropQueue();
        DropBatch();
        if (pInputPin)
            pInputPin->Release();
        if (pPin)
            pPin->Release();
        if (hWork)
            CloseHandle(hWork);
        if (hFlushDone)
            CloseHandle(hFlushDone);
    }

    // Callers hold the lock, except the destructor, where no other reference is left. The same
    // goes for DropBatch.
    void DropQueue()
    {
        for (Entry& e : queue) {
            if (e.pSample)
                e.pSample->Release();
        }
        queue.clear();
    }
    void DropBatch()
    {
        for (IMediaSample* p : batch)
            p->Release();
        batch.clear();
    }

    // Sends the batch (outside the lock) and records the result. Samples are released.
    void SendBatch()
    {
        // Swapping the samples out under the lock makes them local, so a flush during the send
        // cannot release them a second time.
        std::vector<IMediaSample*> out;
        {
            CAutoLock l(&lock);
            out.swap(batch);
            if (hr != S_OK || bFlushing) {
                for (IMediaSample* p : out)
                    p->Release();
                return;
            }
        }
        if (out.empty())
            return;
        long nDone = 0;
        // One sample goes through Receive: some pins answer ReceiveMultiple differently (Wine's
        // Sample Grabber refuses it while paused).
        HRESULT hrSend = out.size() == 1 ? pInputPin->Receive(out[0])
                                         : pInputPin->ReceiveMultiple(out.data(), static_cast<long>(out.size()), &nDone);
        for (IMediaSample* p : out)
            p->Release();
        // A result that arrives during a flush is not kept, since it may only reflect the flush,
        // and an earlier failure is not overwritten.
        CAutoLock l(&lock);
        if (hr == S_OK && !bFlushing)
            hr = hrSend;
    }

    // Appends a sample to the batch; true when the batch is full.
    bool AddToBatch(IMediaSample* pSample)
    {
        CAutoLock l(&lock);
        batch.push_back(pSample);
        return static_cast<LONG>(batch.size()) >= lBatchSize;
    }

    void Push(const Entry& e)
    {
        CAutoLock l(&lock);
        queue.push_back(e);
        SetEvent(hWork);
    }

    // hWork is auto-reset, so several pushes can collapse into one wake-up; the inner loop
    // therefore drains the queue until it is empty. A push that lands after the emptiness check
    // sets the event again, and the next wait returns at once.
    DWORD ThreadProc()
    {
        for (;;) {
            WaitForSingleObject(hWork, INFINITE);
            for (;;) {
                Entry e;
                bool bLast;
                {
                    CAutoLock l(&lock);
                    // Tested before the queue, so entries still waiting at shutdown are not
                    // delivered; the core's destructor releases them.
                    if (bTerminate) {
                        bDelivering = false;
                        return 0;
                    }
                    if (queue.empty()) {
                        bDelivering = false;
                        break;
                    }
                    e = queue.front();
                    queue.pop_front();
                    bLast = queue.empty();
                    bDelivering = true;
                }
                Process(e, bLast);
                // Signalled after each processed entry, markers included.
                if (hEventPop)
                    SetEvent(hEventPop);
            }
        }
    }

    // With lBatchSize 4 and six samples waiting, the fourth fills a batch and sends four; the
    // sixth is the last one queued, so the remaining two go out as well. With bBatchExact those
    // two stay in the batch until more samples or a marker arrive.
    void Process(const Entry& e, bool bLast)
    {
        switch (e.kind) {
        case ENTRY_SAMPLE: {
            bool bFull = AddToBatch(e.pSample);
            if (bFull || (!bBatchExact && bLast))
                SendBatch();
            break;
        }
        case ENTRY_EOS:
            SendBatch();
            if (!bFlushing)
                pPin->EndOfStream();
            break;
        case ENTRY_NEW_SEGMENT:
            SendBatch();
            pPin->NewSegment(e.tStart, e.tStop, e.dRate);
            break;
        case ENTRY_SEND_ANYWAY:
            SendBatch();
            break;
        // Entries are handled one at a time, so reaching the mark proves that the delivery in
        // progress at BeginFlush has returned. The batch is emptied again because that entry may
        // have added its sample after BeginFlush cleared it.
        case ENTRY_FLUSH_MARK: {
            CAutoLock l(&lock);
            DropBatch();
            SetEvent(hFlushDone);
            break;
        }
        }
    }

    static DWORD WINAPI InitialThreadProc(LPVOID pv)
    {
        __Core* pCore = static_cast<__Core*>(pv);
        DWORD dw = pCore->ThreadProc();
        pCore->Release();
        return dw;
    }
};

// *phr is written only on failure, so an earlier error in it survives a successful construction.
COutputQueue::COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto, BOOL bQueue, LONG lBatchSize,
                           BOOL bBatchExact, LONG lListSize, DWORD dwPriority, bool bFlushingOpt)
    : m_pCore(NULL), m_hThread(NULL)
{
    (void)lListSize;
    (void)bFlushingOpt;
    HRESULT hrLocal = S_OK;
    if (phr == NULL)
        phr = &hrLocal;

    m_pCore = new (std::nothrow) __Core();
    if (m_pCore == NULL) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    if (pInputPin == NULL) {
        *phr = E_POINTER;
        return;
    }
    m_pCore->pPin = pInputPin;
    pInputPin->AddRef();
    HRESULT hr = pInputPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pCore->pInputPin));
    if (FAILED(hr)) {
        // A NULL pInputPin is what makes ReceiveMultiple answer VFW_E_NOT_CONNECTED and the core's
        // destructor skip the release.
        m_pCore->pInputPin = NULL;
        *phr = hr;
        return;
    }
    m_pCore->lBatchSize = lBatchSize > 0 ? lBatchSize : 1;
    m_pCore->bBatchExact = bBatchExact != FALSE;
    m_pCore->batch.reserve(static_cast<size_t>(m_pCore->lBatchSize));

    // S_FALSE (the pin does not block) selects direct delivery; if the query fails, the caller's
    // bQueue stays in force.
    if (bAuto) {
        hr = m_pCore->pInputPin->ReceiveCanBlock();
        if (SUCCEEDED(hr))
            bQueue = hr == S_OK;
    }
    if (!bQueue)
        return;

    m_pCore->hWork = CreateEventW(NULL, FALSE, FALSE, NULL);
    m_pCore->hFlushDone = CreateEventW(NULL, FALSE, FALSE, NULL);
    if (m_pCore->hWork == NULL || m_pCore->hFlushDone == NULL) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // Taken before the thread exists, because the new thread may end and release it at any moment.
    // The failure path below gives it back.
    m_pCore->AddRef();   // The thread's reference.
    DWORD dwThreadId = 0;
    m_hThread = CreateThread(NULL, 0, __Core::InitialThreadProc, m_pCore, 0, &dwThreadId);
    if (m_hThread == NULL) {
        m_pCore->Release();
        *phr = HRESULT_FROM_WIN32(GetLastError());
        if (SUCCEEDED(*phr))
            *phr = E_FAIL;
        return;
    }
    SetThreadPriority(m_hThread, static_cast<int>(dwPriority));
}

COutputQueue::~COutputQueue()
{
    if (m_pCore == NULL)
        return;
    if (m_hThread) {
        {
            CAutoLock l(&m_pCore->lock);
            m_pCore->bTerminate = true;
            SetEvent(m_pCore->hWork);
        }
        // The thread holds its own reference on the shared state: if it is late, it frees
        // the state itself when it ends.
        WaitForSingleObject(m_hThread, THREAD_JOIN_TIMEOUT);
        CloseHandle(m_hThread);
        m_hThread = NULL;
    }
    m_pCore->Release();
    m_pCore = NULL;
}

HRESULT COutputQueue::Receive(IMediaSample* pSample)
{
    long nProcessed = 0;
    return ReceiveMultiple(&pSample, 1, &nProcessed);
}

// Past the NULL check, the references on all nSamples are consumed whether or not the samples are
// delivered, so the caller must not release them. In direct mode without bBatchExact each sample
// goes out as soon as it is added: three samples become three Receive calls, whatever lBatchSize
// is.
HRESULT COutputQueue::ReceiveMultiple(IMediaSample** ppSamples, long nSamples, long* nSamplesProcessed)
{
    if (nSamplesProcessed)
        *nSamplesProcessed = 0;
    if (ppSamples == NULL)
        return E_POINTER;
    if (m_pCore == NULL || m_pCore->pInputPin == NULL) {
        for (long i = 0; i < nSamples; i++)
            ppSamples[i]->Release();
        return VFW_E_NOT_CONNECTED;
    }
    __Core* c = m_pCore;

    HRESULT hr;
    {
        CAutoLock l(&c->lock);
        // S_FALSE during a flush tells the source to stop sending without reporting an error.
        hr = c->bFlushing ? S_FALSE : c->hr;
    }
    if (hr != S_OK) {
        for (long i = 0; i < nSamples; i++)
            ppSamples[i]->Release();
        return hr;
    }

    if (IsQueued()) {
        // One lock hold for the whole array keeps entries pushed by other threads from landing
        // between its samples.
        CAutoLock l(&c->lock);
        for (long i = 0; i < nSamples; i++) {
            Entry e = { ENTRY_SAMPLE, ppSamples[i], 0, 0, 0.0 };
            c->queue.push_back(e);
        }
        SetEvent(c->hWork);
        // Counts samples accepted into the queue, not delivered. A delivery failure shows up in
        // the return value of a later call.
        if (nSamplesProcessed)
            *nSamplesProcessed = nSamples;
        return c->hr;
    }

    for (long i = 0; i < nSamples; i++) {
        bool bFull = c->AddToBatch(ppSamples[i]);
        if (bFull || !c->bBatchExact)
            c->SendBatch();
    }
    CAutoLock l(&c->lock);
    if (nSamplesProcessed && c->hr == S_OK)
        *nSamplesProcessed = nSamples;
    return c->hr;
}

void COutputQueue::EOS()
{
    if (m_pCore == NULL || m_pCore->pPin == NULL)
        return;
    if (IsQueued()) {
        Entry e = { ENTRY_EOS, NULL, 0, 0, 0.0 };
        m_pCore->Push(e);
    } else {
        m_pCore->SendBatch();
        m_pCore->pPin->EndOfStream();
    }
}

void COutputQueue::SendAnyway()
{
    if (m_pCore == NULL || m_pCore->pPin == NULL)
        return;
    if (IsQueued()) {
        Entry e = { ENTRY_SEND_ANYWAY, NULL, 0, 0, 0.0 };
        m_pCore->Push(e);
    } else {
        m_pCore->SendBatch();
    }
}

void COutputQueue::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    if (m_pCore == NULL || m_pCore->pPin == NULL)
        return;
    if (IsQueued()) {
        Entry e = { ENTRY_NEW_SEGMENT, NULL, tStart, tStop, dRate };
        m_pCore->Push(e);
    } else {
        m_pCore->SendBatch();
        m_pCore->pPin->NewSegment(tStart, tStop, dRate);
    }
}

void COutputQueue::BeginFlush()
{
    if (m_pCore == NULL || m_pCore->pPin == NULL)
        return;
    {
        // The lock ends with this block, before the downstream call, so the worker can still take
        // it while its blocked delivery unwinds.
        CAutoLock l(&m_pCore->lock);
        m_pCore->bFlushing = true;
        m_pCore->DropQueue();
        m_pCore->DropBatch();
    }
    // Downstream's flush also releases a delivery blocked in its Receive.
    m_pCore->pPin->BeginFlush();
}

// The order matters. A signal left by an earlier flush is reset before the mark is queued, or the
// wait could end too soon. bFlushing is cleared only after downstream's EndFlush, so new samples
// are turned away until downstream accepts data again.
void COutputQueue::EndFlush()
{
    if (m_pCore == NULL || m_pCore->pPin == NULL)
        return;
    if (IsQueued()) {
        // Wait until the thread is past whatever it was delivering.
        ResetEvent(m_pCore->hFlushDone);
        Entry e = { ENTRY_FLUSH_MARK, NULL, 0, 0, 0.0 };
        m_pCore->Push(e);
        WaitForSingleObject(m_pCore->hFlushDone, FLUSH_WAIT_MS);
    }
    {
        CAutoLock l(&m_pCore->lock);
        m_pCore->DropQueue();
        m_pCore->DropBatch();
    }
    m_pCore->pPin->EndFlush();
    CAutoLock l(&m_pCore->lock);
    m_pCore->bFlushing = false;
    m_pCore->hr = S_OK;
}

void COutputQueue::Reset()
{
    if (m_pCore == NULL)
        return;
    CAutoLock l(&m_pCore->lock);
    m_pCore->hr = S_OK;
}

// A partial batch counts as work: with bBatchExact, lBatchSize 4 and three samples held, the queue
// is not idle until the batch fills, is sent by a marker or is dropped by a flush.
BOOL COutputQueue::IsIdle()
{
    if (m_pCore == NULL)
        return TRUE;
    CAutoLock l(&m_pCore->lock);
    return m_pCore->queue.empty() && !m_pCore->bDelivering && m_pCore->batch.empty();
}

// The handle is borrowed, so it must stay open while the thread may signal it. NULL turns the
// signal off; direct delivery does not use it.
void COutputQueue::SetPopEvent(HANDLE hEvent)
{
    if (m_pCore == NULL)
        return;
    CAutoLock l(&m_pCore->lock);
    m_pCore->hEventPop = hEvent;
}
