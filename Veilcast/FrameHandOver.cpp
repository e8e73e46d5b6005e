#include "Veilcast/FrameHandOver.h"

#include <string.h>

#include <new>

#include "Veilcast/BitmapStride.h"

CFrameHandOver::CFrameHandOver() : m_hFrameMutex(CreateMutexW(NULL, FALSE, NULL))
{
}

void CFrameHandOver::HandOver(const BYTE* bits, int size, int width, int height, BYTE stampFlag)
{
    if (m_hFrameRequestEvent == NULL || WaitForSingleObject(m_hFrameRequestEvent, 0) != WAIT_OBJECT_0)
        return;
    CAutoLock lock(&m_csFrameBuffer);
    const int stride = Rgb24Stride(width);
    const LONGLONG needed = static_cast<LONGLONG>(height) * stride;
    const BOOL usable = bits != NULL && size > 0 && width > 0 && height > 0 && needed <= 0x7FFFFFFF;
    if (!usable || width != m_nFrameBlockWidth || height != m_nFrameBlockHeight || m_pFrameBlock == NULL) {
        m_pFrameBlock.reset(usable ? new (std::nothrow) BYTE[static_cast<size_t>(needed)] : NULL);
        const BOOL made = m_pFrameBlock != NULL;
        m_nFrameBlockSize = made ? static_cast<int>(needed) : 0;
        m_nFrameBlockWidth = made ? width : 0;
        m_nFrameBlockHeight = made ? height : 0;
        m_nFrameBlockStride = made ? stride : 0;
        m_bFrameStampFlag = 0;
    }
    if (m_pFrameBlock != NULL) {
        // The block holds whole rows of the output format whatever the frame's size: a longer
        // frame is cut, a shorter one leaves the rest black.
        const int copy = size < m_nFrameBlockSize ? size : m_nFrameBlockSize;
        memcpy(m_pFrameBlock.get(), bits, static_cast<size_t>(copy));
        if (copy < m_nFrameBlockSize)
            memset(m_pFrameBlock.get() + copy, 0, static_cast<size_t>(m_nFrameBlockSize - copy));
        m_bFrameStampFlag = stampFlag;
    }
    // Without a block the consumer finds it empty; the ready event is set all the same.
    m_hFrameRequestEvent.Reset();
    m_hFrameReadyEvent.Set();
    ++m_nFramesHandedOver;
}

void CFrameHandOver::GrowFrameBuffer(int bytes)
{
    if (m_nFrameBufferSize >= bytes)
        return;
    BYTE* buffer = new (std::nothrow) BYTE[bytes];
    if (buffer != NULL) {
        m_pFrameBuffer.reset(buffer);
        m_nFrameBufferSize = bytes;
    }
}

void CFrameHandOver::FreeFrameBuffer()
{
    m_pFrameBuffer.reset();
    m_nFrameBufferSize = 0;
}

CFrameHandOver::CLease::CLease(CFrameHandOver& handOver, DWORD queueWaitMs)
    : m_owner(handOver), m_hr(E_FAIL), m_bMutex(FALSE), m_bBlock(FALSE)
{
    CFrameHandOver& h = handOver;
    if (h.m_hFrameMutex == NULL || h.m_hFrameRequestEvent == NULL || h.m_hFrameReadyEvent == NULL)
        return;
    // Consumers take turns: a turn fails when a whole turn's wait passes without a frame handed
    // to anybody, not because others asked first (six requests at once on a busy machine).
    LONG served = h.m_nFramesHandedOver;
    DWORD wait = WAIT_TIMEOUT;
    for (DWORD waited = 0; waited < queueWaitMs; waited += kTurnWaitMs) {
        wait = WaitForSingleObject(h.m_hFrameMutex.get(), kTurnWaitMs);
        const LONG now = h.m_nFramesHandedOver;
        if (wait != WAIT_TIMEOUT || now == served)
            break;
        served = now;
    }
    // A consumer thread that ended inside its turn leaves the mutex abandoned; the next one owns
    // it then, and the block is consistent under its own lock.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
        return;
    m_bMutex = TRUE;
    {
        // A frame that was made ready for a consumer that gave up is not this one's.
        CAutoLock lock(&h.m_csFrameBuffer);
        h.m_hFrameReadyEvent.Reset();
        h.m_hFrameRequestEvent.Set();
    }
    if (!h.m_hFrameReadyEvent.Wait(kTurnWaitMs)) {
        // Nobody served the request: it must not be answered into a later consumer's wait.
        CAutoLock lock(&h.m_csFrameBuffer);
        h.m_hFrameRequestEvent.Reset();
        h.m_hFrameReadyEvent.Reset();
        return;
    }
    h.m_csFrameBuffer.Lock();
    m_bBlock = TRUE;
    m_hr = h.m_pFrameBlock != NULL && h.m_nFrameBlockHeight > 0 ? S_OK : E_POINTER;
}

CFrameHandOver::CLease::~CLease()
{
    if (m_bBlock)
        m_owner.m_csFrameBuffer.Unlock();
    if (m_bMutex) {
        m_owner.m_hFrameReadyEvent.Reset();
        ReleaseMutex(m_owner.m_hFrameMutex.get());
    }
}
