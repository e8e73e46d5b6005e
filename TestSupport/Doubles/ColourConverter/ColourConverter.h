// Test double of the system Colour Space Converter: converts uncompressed video between RGB32,
// RGB24, RGB565, RGB555 (outputs) and those plus YUY2 and UYVY (inputs), at the same size.
#pragma once

#include <windows.h>

#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"

class CColourConverter : public CTransformFilter
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

private:
    CColourConverter(LPUNKNOWN pUnk, HRESULT* phr);
    CPictureConverter m_conv;
    CMediaType m_mtOut;
};
