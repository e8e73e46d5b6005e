// The frame hand-over between the camera thread and the frame consumers (the snapshot calls and
// the output-frame publisher): a consumer asks, the camera thread copies its next output frame
// without flash into the block and says it is ready, the consumer reads it. Consumers take turns
// on m_hFrameMutex; m_csFrameBuffer guards the block and is a leaf.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "Platform/Com/CritSec.h"
#include "Platform/Com/Event.h"

class CFrameHandOver
{
public:
    // One turn's waits for the mutex and for the frame.
    static const DWORD kTurnWaitMs = 1000;
    // Longest wait in the queue of consumers while frames keep being handed to the ones ahead.
    static const DWORD kQueueWaitMs = 10000;

    CFrameHandOver();
    CFrameHandOver(const CFrameHandOver&) = delete;
    CFrameHandOver& operator=(const CFrameHandOver&) = delete;

    // Camera thread: when a consumer asks, the bottom-up RGB24 frame of width x height (size
    // bytes, cut or padded to the block's whole rows) and whether it shows the time stamp.
    // Costs one zero-time wait when nobody asks.
    void HandOver(const BYTE* bits, int size, int width, int height, BYTE stampFlag);

    // The working frame buffer of a capture: grown to at least bytes when it starts, freed when
    // it stops.
    void GrowFrameBuffer(int bytes);
    void FreeFrameBuffer();

    // A consumer's turn: the mutex, the request and the wait for the frame happen in the
    // constructor; the block stays locked until the destructor.
    class CLease
    {
    public:
        // queueWaitMs: kTurnWaitMs for one turn, kQueueWaitMs to keep a place in the queue.
        CLease(CFrameHandOver& handOver, DWORD queueWaitMs);
        ~CLease();
        CLease(const CLease&) = delete;
        CLease& operator=(const CLease&) = delete;

        // S_OK with a frame; E_FAIL without a turn or a frame in time; E_POINTER for an empty block.
        HRESULT Result() const { return m_hr; }
        int Width() const { return m_owner.m_nFrameBlockWidth; }
        int Height() const { return m_owner.m_nFrameBlockHeight; }
        int Stride() const { return m_owner.m_nFrameBlockStride; }
        // The frame already shows the time stamp.
        BYTE StampFlag() const { return m_owner.m_bFrameStampFlag; }
        // The whole block, bottom row first.
        const BYTE* Block() const { return m_owner.m_pFrameBlock.get(); }
        int BlockBytes() const { return Height() * Stride(); }
        // The top row of the bottom-up frame; the next rows follow at minus Stride().
        const BYTE* TopRow() const { return Block() + static_cast<INT_PTR>(Height() - 1) * Stride(); }

    private:
        CFrameHandOver& m_owner;
        HRESULT m_hr;
        BOOL m_bMutex;
        BOOL m_bBlock;
    };

private:
    struct CHandleCloser
    {
        void operator()(HANDLE handle) const { CloseHandle(handle); }
    };

    std::unique_ptr<void, CHandleCloser> m_hFrameMutex;
    CAMEvent m_hFrameRequestEvent{ TRUE };
    CAMEvent m_hFrameReadyEvent{ TRUE };
    CCritSec m_csFrameBuffer;
    std::atomic<LONG> m_nFramesHandedOver{ 0 };   // frames served to consumers: the queue's progress
    std::unique_ptr<BYTE[]> m_pFrameBlock;        // under m_csFrameBuffer
    int m_nFrameBlockSize = 0;
    int m_nFrameBlockWidth = 0;
    int m_nFrameBlockHeight = 0;
    int m_nFrameBlockStride = 0;
    BYTE m_bFrameStampFlag = 0;
    std::unique_ptr<BYTE[]> m_pFrameBuffer;       // under the device lock
    int m_nFrameBufferSize = 0;
};
