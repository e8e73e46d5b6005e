/*
 * Scales a frame in RGB32, with a 3-byte source expanded before the scaler and a 3-byte
 * destination packed after it. The two frame buffers are made on first need and kept until the
 * size changes or Release is called.
 */
#include "Veilcast/ScaleConverter.h"

#include <new>

#include "Veilcast/FrameBuffer.h"
#include "Veilcast/PixelConvert.h"

namespace
{
// Makes the buffer when missing and (re)creates it when it does not hold width x height.
HRESULT EnsureBuffer(CFrameBuffer*& buffer, int width, int height)
{
    if (!buffer)
    {
        buffer = new (std::nothrow) CFrameBuffer;
        if (!buffer)
            return E_OUTOFMEMORY;
    }
    if (buffer->IsAllocated() && buffer->GetWidth() == width && buffer->GetHeight() == height)
        return S_OK;
    return buffer->Create(width, height);
}
}

CScaleConverter::CScaleConverter()
    : m_pSource(NULL), m_pScaled(NULL)
{
}

CScaleConverter::~CScaleConverter()
{
    Release();
}

void CScaleConverter::Release()
{
    // Resetting the pointers lets a later Convert make new buffers and keeps the destructor from
    // deleting them twice.
    delete m_pSource;
    m_pSource = NULL;
    delete m_pScaled;
    m_pScaled = NULL;
    m_scaler.Release();
}

HRESULT CScaleConverter::Convert(const BYTE* src, int srcWidth, int srcHeight,
    int srcBytesPerPixel, int srcStride, BYTE* dst, int dstWidth, int dstHeight,
    int dstBytesPerPixel, int dstStride)
{
    if (!src || !dst)
        return E_POINTER;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return E_INVALIDARG;

    const BYTE* from = src;
    int fromStride = srcStride;
    if (srcBytesPerPixel != 4)
    {
        HRESULT hr = EnsureBuffer(m_pSource, srcWidth, srcHeight);
        if (FAILED(hr))
            return hr;
        hr = m_pSource->CopyFrom(src, srcWidth, srcHeight, srcStride, E_FRAME_RGB24, FALSE);
        if (FAILED(hr))
            return hr;
        from = m_pSource->GetBits();
        fromStride = m_pSource->GetStride();
    }

    // An RGB32 destination is written by the scaler directly, without m_pScaled.
    if (dstBytesPerPixel == 4)
    {
        m_scaler.Scale(from, 0, 0, srcWidth, srcHeight, fromStride,
            dst, 0, 0, dstWidth, dstHeight, dstStride);
        return S_OK;
    }

    // From 640 x 480 to 320 x 240, both RGB24, m_pSource holds 640 x 480 and m_pScaled 320 x 240.
    HRESULT hr = EnsureBuffer(m_pScaled, dstWidth, dstHeight);
    if (FAILED(hr))
        return hr;
    m_scaler.Scale(from, 0, 0, srcWidth, srcHeight, fromStride,
        m_pScaled->GetBits(), 0, 0, dstWidth, dstHeight, m_pScaled->GetStride());
    PackRGB32ToRGB24(m_pScaled->GetBits(), dstWidth, dstHeight, m_pScaled->GetStride(),
        dst, dstWidth, dstHeight, dstStride);
    return S_OK;
}
