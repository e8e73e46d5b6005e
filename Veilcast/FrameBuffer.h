// An RGB32 frame (B, G, R, A per pixel, rows width x 4 bytes apart) that takes camera frames
// in four formats. Small frames live on the heap, large ones in 32-byte aligned virtual memory.
#pragma once
#include <windows.h>

// Source formats of CFrameBuffer::CopyFrom.
enum FrameFormat
{
    E_FRAME_RGB32 = 1,
    E_FRAME_RGB24 = 2,
    E_FRAME_YUY2 = 3,
    E_FRAME_AYUV = 4,
};

class CFrameBuffer
{
public:
    CFrameBuffer();
    virtual ~CFrameBuffer();

    CFrameBuffer(const CFrameBuffer&) = delete;
    CFrameBuffer& operator=(const CFrameBuffer&) = delete;

    // Frees the current block and allocates one for width x height pixels.
    // S_OK; E_OUTOFMEMORY (also for sizes whose byte count does not fit), E_INVALIDARG for
    // a negative size. A failure leaves the buffer empty.
    HRESULT Create(int width, int height);
    // 1 when nothing was held; otherwise releases the block and returns 0.
    int Free();
    // Copies a frame of the buffer's size in: E_POINTER (NULL source), E_INVALIDARG (size
    // differs), E_FAIL (format not taken); nothing changes then. srcStride is signed. With
    // flip the buffer is written from its last row upwards. A YUY2 row of an odd width
    // holds (width + 1) / 2 four-byte groups.
    HRESULT CopyFrom(const BYTE* src, int width, int height, int srcStride,
        FrameFormat srcFormat, BOOL flip);

    BYTE* GetBits() const { return m_pBits; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetStride() const { return m_nStride; }
    FrameFormat GetFormat() const { return m_eFormat; }
    BOOL IsAllocated() const { return m_bAllocated; }
    // 0 heap block, 1 virtual memory.
    int GetAllocKind() const { return m_nAllocKind; }

private:
    void* m_pBlock;          // virtual-memory block kept for its release; NULL for a heap block
    BYTE* m_pBits;           // first pixel
    int m_nWidth;
    int m_nHeight;
    int m_nStride;           // always width x 4
    FrameFormat m_eFormat;   // RGB32
    BOOL m_bAllocated;
    DWORD m_dwPageSize;
    int m_nAllocKind;
};
