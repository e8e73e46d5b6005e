// Test double of the system DV Video Encoder: RGB24, RGB32 or YUY2 frames of any size to
// 25 Mbit/s SD DV ('dvsd', NTSC 720 x 480 or PAL 720 x 576) with IDVEnc. Only the DVSD format
// is made; DVHD and DVSL are refused by put_IFormatResolution.
#pragma once

#include <windows.h>
#include <memory>

#include "Platform/DShow/Streams.h"
#include "TestSupport/Doubles/DvEncoder/DvFrame.h"

class CDvEncoderFilter : public CTransformFilter, public IDVEnc
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT StartStreaming() override;

    // IDVEnc
    HRESULT WINAPI get_IFormatResolution(int* VideoFormat, int* DVFormat, int* Resolution, BYTE fDVInfo,
                                         DVINFO* sDVInfo) override;
    HRESULT WINAPI put_IFormatResolution(int VideoFormat, int DVFormat, int Resolution, BYTE fDVInfo,
                                         DVINFO* sDVInfo) override;

private:
    CDvEncoderFilter(LPUNKNOWN pUnk, HRESULT* phr);

    int m_nVideoFormat, m_nDVFormat, m_nResolution;
    DVINFO m_dvinfo;
    long m_lFrames;
    std::unique_ptr<CDvFrameBuilder> m_builder;
};
