/*
 * Sizes the buffers of an output pin from its connected video type: DecideBufferSize takes the
 * filter's lock, has ImageSize work out the bytes of one frame and refuses an allocator that
 * grants smaller buffers.
 */
#include "Veilcast/FrameOutputPin.h"

#include "Veilcast/OutputFormat.h"

CFrameOutputPin::CFrameOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* filterLock, HRESULT* phr,
                                 LPCWSTR name)
    : CBaseOutputPin(objectName, filter, filterLock, phr, name)
{
}

DWORD CFrameOutputPin::ImageSize(const CMediaType& type)
{
    const BITMAPINFOHEADER* header = VideoHeader(type);
    if (header == NULL)
        return 0;
    if (header->biSizeImage != 0)
        return header->biSizeImage;
    // BI_RGB headers may leave the size 0: the rows of the bitmap decide it.
    LONG width = header->biWidth;
    // A negative height marks a top-down bitmap, so only its magnitude counts.
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    WORD bits = header->biBitCount != 0 ? header->biBitCount : 24;
    if (width <= 0 || width > kMaxOutputSide || height > kMaxOutputSide)
        return 0;
    // Rows are padded to 4 bytes: 638 pixels at 24 bits are 1914 bytes, rounded up to 1916, and
    // 480 such rows take 919680.
    return WIDTHBYTES(static_cast<DWORD>(width) * bits) * static_cast<DWORD>(height);
}

HRESULT CFrameOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    if (allocator == NULL || request == NULL)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    DWORD size = ImageSize(m_mt);
    if (size == 0)
        return E_FAIL;
    request->cBuffers = kOutputBufferCount;
    request->cbBuffer = static_cast<long>(size);
    if (request->cbAlign <= 0)
        request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr))
        return hr;
    // SetProperties may succeed with less than was asked, and a smaller buffer could not hold a
    // frame.
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

STDMETHODIMP CFrameOutputPin::Notify(IBaseFilter* sender, Quality q)
{
    (void)sender, (void)q;
    return S_OK;
}
