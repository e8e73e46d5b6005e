/*
 * Runs a frame through a COM regulator that is configured for RGB32 on both sides, so 3-byte
 * frames go through blocks kept in the object. Such a source is first expanded into the input
 * block; for such a destination the regulator writes to the output block, which is packed into the
 * destination at the end. A side that is already RGB32 is used in place with the caller's stride.
 */
#include "Veilcast/RegulatorConverter.h"

#include <new>
#include <stdint.h>

#include "Veilcast/PixelConvert.h"

namespace
{
// Keeps an RGB32 block of width x height pixels, re-made when the size changed.
HRESULT EnsureBlock(BYTE*& block, int& blockWidth, int& blockHeight, int& blockStride,
    int width, int height)
{
    if (block && blockWidth == width && blockHeight == height)
        return S_OK;
    // The old block and its recorded size go before the new size is checked, so a failure leaves
    // an empty state that the next call rebuilds.
    delete[] block;
    block = NULL;
    blockWidth = blockHeight = blockStride = 0;
    // The product is formed in 64 bits because it can pass the int range before the check; 1920 x
    // 1080 gives 8,294,400 bytes.
    const uint64_t bytes = (uint64_t)width * 4 * (uint64_t)height;
    if (bytes > 0x7FFFFFFFull)
        return E_OUTOFMEMORY;
    block = new (std::nothrow) BYTE[(size_t)bytes];
    if (!block)
        return E_OUTOFMEMORY;
    blockWidth = width;
    blockHeight = height;
    blockStride = width * 4;
    return S_OK;
}
}

CRegulatorConverter::CRegulatorConverter()
    : m_nInWidth(0), m_nInHeight(0), m_nInStride(0), m_nOutWidth(0), m_nOutHeight(0),
      m_nOutStride(0), m_pInBlock(NULL), m_pOutBlock(NULL), m_pRegulator(NULL)
{
    void* regulator = NULL;
    // If creation fails, m_pRegulator stays NULL and Convert answers E_FAIL.
    if (SUCCEEDED(CoCreateInstance(CLSID_ZVVideoRegulator, NULL, CLSCTX_INPROC_SERVER,
            IID_IZVFrameRegulator, &regulator)))
        m_pRegulator = (IZVFrameRegulator*)regulator;
}

CRegulatorConverter::CRegulatorConverter(IZVFrameRegulator* regulator)
    : m_nInWidth(0), m_nInHeight(0), m_nInStride(0), m_nOutWidth(0), m_nOutHeight(0),
      m_nOutStride(0), m_pInBlock(NULL), m_pOutBlock(NULL), m_pRegulator(regulator)
{
    if (m_pRegulator)
        m_pRegulator->AddRef();
}

CRegulatorConverter::~CRegulatorConverter()
{
    if (m_pRegulator)
        m_pRegulator->Release();
    m_pRegulator = NULL;
    delete[] m_pInBlock;
    delete[] m_pOutBlock;
}

HRESULT CRegulatorConverter::Convert(const BYTE* src, int srcWidth, int srcHeight,
    int srcBytesPerPixel, int srcStride, BYTE* dst, int dstWidth, int dstHeight,
    int dstBytesPerPixel, int dstStride)
{
    if (!m_pRegulator)
        return E_FAIL;
    if (!src || !dst)
        return E_POINTER;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return E_INVALIDARG;

    const BYTE* in = src;
    int inStride = srcStride;
    if (srcBytesPerPixel != 4)
    {
        HRESULT hr = EnsureBlock(m_pInBlock, m_nInWidth, m_nInHeight, m_nInStride,
            srcWidth, srcHeight);
        if (FAILED(hr))
            return hr;
        ExpandRGB24ToRGB32(srcWidth, srcHeight, srcStride, src, m_nInStride, m_pInBlock);
        in = m_pInBlock;
        inStride = m_nInStride;
    }

    BYTE* out = dst;
    int outStride = dstStride;
    if (dstBytesPerPixel != 4)
    {
        HRESULT hr = EnsureBlock(m_pOutBlock, m_nOutWidth, m_nOutHeight, m_nOutStride,
            dstWidth, dstHeight);
        if (FAILED(hr))
            return hr;
        out = m_pOutBlock;
        outStride = m_nOutStride;
    }

    // Configure is repeated on every call, before Process, since sizes and strides may differ from
    // the last frame's.
    HRESULT hr = m_pRegulator->Configure(ZVFR_FORMAT_RGB32, srcWidth, srcHeight, inStride, 1,
        ZVFR_FORMAT_RGB32, dstWidth, dstHeight, outStride, 1);
    if (FAILED(hr))
        return hr;
    hr = m_pRegulator->Process(in, out);
    if (FAILED(hr))
        return hr;
    if (dstBytesPerPixel != 4)
        PackRGB32ToRGB24(out, dstWidth, dstHeight, outStride, dst, dstWidth, dstHeight, dstStride);
    return S_OK;
}
