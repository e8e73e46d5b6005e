/*
 * Small helpers for a video transform whose output picture has the input's size. The caller passes
 * in the media types, allocator properties and samples; nothing is kept here between calls.
 */
#include "Outside/MediaKit/VideoTransform.h"

#include <stdlib.h>

#include "Outside/MediaKit/MediaTypes.h"

bool VideoOutputFits(const AM_MEDIA_TYPE* pmtOut, int width, int height)
{
    const BITMAPINFOHEADER* out = VideoHeader(pmtOut);
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(pmtOut->pbFormat);
    // With an 800-wide header and an rcTarget of 0 to 720, the picture is 720 wide and the other
    // 80 pixels are row padding.
    int pictureWidth = IsRectEmpty(&vih->rcTarget) ? out->biWidth : vih->rcTarget.right - vih->rcTarget.left;
    return pictureWidth == width && abs(out->biHeight) == height && out->biWidth >= width;
}

HRESULT SameSizeVideoType(const AM_MEDIA_TYPE* pmtIn, PixelKind kind, CMediaType* pmt)
{
    const BITMAPINFOHEADER* bih = VideoHeader(pmtIn);
    if (!MakeVideoType(pmt, kind, bih->biWidth, abs(bih->biHeight), VideoFrameDuration(pmtIn))) return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT SetVideoBuffers(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp, long size)
{
    if (pProp->cBuffers < 2) pProp->cBuffers = 2;
    if (pProp->cbBuffer < size) pProp->cbBuffer = size;
    if (pProp->cbAlign < 1) pProp->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    // SetProperties can succeed with less than was asked, so the granted size is tested.
    return actual.cbBuffer < size ? E_FAIL : S_OK;
}

void TakeSampleVideoType(IMediaSample* pOut, CMediaType* pmtOut, CMediaType* pmtPin)
{
    AM_MEDIA_TYPE* pmtChanged = NULL;
    if (pOut->GetMediaType(&pmtChanged) == S_OK && pmtChanged) {
        if (VideoPixelKind(pmtChanged) != PIXEL_NONE) {
            *pmtOut = *pmtChanged;
            *pmtPin = *pmtChanged;
        }
        // GetMediaType hands over an allocated copy, which is freed even when its kind is ignored.
        DeleteMediaType(pmtChanged);
    }
}
