// Test double of the system MJPEG Decompressor: decodes MJPG video frames (through the Windows
// Imaging Component's JPEG decoder) to RGB24 or RGB32 of the same size.
#pragma once

#include <windows.h>
#include <wincodec.h>

#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"

class CMjpegDecompressor : public CTransformFilter
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CMjpegDecompressor() override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

private:
    CMjpegDecompressor(LPUNKNOWN pUnk, HRESULT* phr);

    IWICImagingFactory* m_pFactory;
    bool m_bComInit;
    CMediaType m_mtOut;
    CPictureConverter m_conv;
    std::vector<BYTE> m_rgb;
};
