/*
 * Owns one 32-bit pixel buffer and fills it from frames in four formats, converting to RGB32 where
 * needed. Create must have succeeded with the same size before CopyFrom copies anything. Create
 * and the destructor both release earlier pixels through Free.
 */
#include "Veilcast/FrameBuffer.h"

#include <new>
#include <stdint.h>
#include <string.h>

#include "Veilcast/PixelConvert.h"

CFrameBuffer::CFrameBuffer()
    : m_pBlock(NULL), m_pBits(NULL), m_nWidth(0), m_nHeight(0), m_nStride(0),
      m_eFormat(E_FRAME_RGB32), m_bAllocated(FALSE), m_dwPageSize(4096), m_nAllocKind(0)
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    if (info.dwPageSize)
        m_dwPageSize = info.dwPageSize;
}

CFrameBuffer::~CFrameBuffer()
{
    Free();
}

HRESULT CFrameBuffer::Create(int width, int height)
{
    // Old pixels go first, so a failed call leaves the buffer empty rather than at its former
    // size.
    Free();
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    const uint64_t pixels = (uint64_t)width * (uint64_t)height;
    const uint64_t bytes = pixels * 4;
    // Keeps the byte count plus the 32 spare bytes within a signed 32-bit integer.
    if (bytes > 0x7FFFFFFFull - 32)
        return E_OUTOFMEMORY;
    // Compares pixels, not bytes: with 4096-byte pages, 64 x 63 (4032 pixels, 16128 bytes) comes
    // from the heap and 64 x 64 from VirtualAlloc.
    if (pixels < m_dwPageSize)
    {
        m_pBits = new (std::nothrow) BYTE[(size_t)bytes];
        m_nAllocKind = 0;
    }
    else
    {
        m_pBlock = VirtualAlloc(NULL, (SIZE_T)bytes + 32, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        // Rounds up to a 32-byte boundary within the spare bytes; m_pBlock keeps the base address
        // that VirtualFree needs.
        if (m_pBlock)
            m_pBits = (BYTE*)(((uintptr_t)m_pBlock + 31) & ~(uintptr_t)31);
        m_nAllocKind = 1;
    }
    if (!m_pBits)
    {
        m_pBlock = NULL;
        m_nAllocKind = 0;
        return E_OUTOFMEMORY;
    }
    m_nWidth = width;
    m_nHeight = height;
    m_nStride = width * 4;
    m_bAllocated = TRUE;
    return S_OK;
}

int CFrameBuffer::Free()
{
    if (!m_bAllocated)
        return 1;
    // Only the VirtualAlloc path sets m_pBlock, so it selects the matching release.
    if (m_pBlock)
        VirtualFree(m_pBlock, 0, MEM_RELEASE);
    else
        delete[] m_pBits;
    m_pBlock = NULL;
    m_pBits = NULL;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nStride = 0;
    m_nAllocKind = 0;
    m_bAllocated = FALSE;
    return 0;
}

HRESULT CFrameBuffer::CopyFrom(const BYTE* src, int width, int height, int srcStride,
    FrameFormat srcFormat, BOOL flip)
{
    if (!src)
        return E_POINTER;
    if (width != m_nWidth || height != m_nHeight)
        return E_INVALIDARG;
    if (srcFormat < E_FRAME_RGB32 || srcFormat > E_FRAME_AYUV)
        return E_FAIL;
    if (!m_bAllocated || width == 0 || height == 0)
        return S_OK;

    BYTE* dst = m_pBits;
    int dstStride = m_nStride;
    if (flip)
    {
        // Starts at the last row and steps backwards: for 640 x 480, at byte 479 x 2560 = 1226240
        // with stride -2560.
        dst = m_pBits + (intptr_t)(height - 1) * m_nStride;
        dstStride = -m_nStride;
    }
    switch (srcFormat)
    {
    case E_FRAME_RGB32:
        for (int y = 0; y < height; ++y)
            memcpy(dst + (intptr_t)y * dstStride, src + (intptr_t)y * srcStride, (size_t)width * 4);
        break;
    case E_FRAME_RGB24:
        ExpandRGB24ToRGB32(width, height, srcStride, src, dstStride, dst);
        break;
    case E_FRAME_YUY2:
        ConvertYUY2ToRGB32(src, width, height, srcStride, dst, width, height, dstStride);
        break;
    case E_FRAME_AYUV:
        ConvertAYUVToRGB32(src, width, height, srcStride, dst, width, height, dstStride);
        break;
    }
    return S_OK;
}
