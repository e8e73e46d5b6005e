// Delivers samples to an input pin, directly or through a queue and a thread of its own.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/Com/ComBase.h"

#define DEFAULTCACHE 10

class COutputQueue : public CCritSec
{
public:
    // bAuto: queue exactly when the pin's IMemInputPin::ReceiveCanBlock answers S_OK (bQueue
    // is then ignored). bQueue: queue with a thread. lBatchSize samples are handed to
    // ReceiveMultiple at once; with bBatchExact only full batches go out before a flush point
    // (end of stream, new segment, SendAnyway). lListSize: queue length hint. dwPriority: the
    // thread's priority. *phr receives failures.
    COutputQueue(IPin* pInputPin, HRESULT* phr, BOOL bAuto = TRUE, BOOL bQueue = TRUE, LONG lBatchSize = 1,
                 BOOL bBatchExact = FALSE, LONG lListSize = DEFAULTCACHE,
                 DWORD dwPriority = THREAD_PRIORITY_NORMAL, bool bFlushingOpt = false);
    // Tells the thread to end and joins it (bounded wait), releasing queued samples.
    ~COutputQueue();

    COutputQueue(const COutputQueue&) = delete;
    COutputQueue& operator=(const COutputQueue&) = delete;

    // Drops queued samples and passes BeginFlush on; Receive fails until EndFlush.
    void BeginFlush();
    void EndFlush();
    // Sends what is batched, then EndOfStream, in order.
    void EOS();
    // Sends an incomplete batch now.
    void SendAnyway();
    // Sends what is batched, then NewSegment, in order.
    void NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Takes over the caller's reference on each sample (the queue releases it).
    // Returns the last delivery failure (S_FALSE once downstream answered S_FALSE).
    HRESULT Receive(IMediaSample* pSample);
    HRESULT ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed);

    // Clears the last delivery result so that delivery starts again.
    void Reset();

    // Nothing queued and the thread not delivering.
    BOOL IsIdle();

    // Signalled each time a sample leaves the queue.
    void SetPopEvent(HANDLE hEvent);

    // Whether this queue delivers on its own thread.
    BOOL IsQueued() const { return m_hThread != NULL; }

    // How long the destructor waits for the thread, in milliseconds.
    static const DWORD THREAD_JOIN_TIMEOUT = 10000;

private:
    struct __Core;     // State shared with the thread; outlives the queue if the thread is late.
    __Core* m_pCore;
    HANDLE m_hThread;
};
