// The MPEG video encoder: intra-coded MPEG-1 (codec type 1) or MPEG-2 (2) elementary video, or
// H.264 baseline with PCM macroblocks (4), from RGB24, RGB32 or YUY2 frames. Codec type 3
// (MPEG-4) is accepted by SetCodecType but the output pin offers no type for it.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

#include "Outside/MediaKit/MpegVideoEncoder.h"
#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/MpegVideoEncoder.h"

// Output subtype of the H.264 elementary stream (MPEG-1: MEDIASUBTYPE_MPEG1Payload, MPEG-2:
// MEDIASUBTYPE_MPEG2_VIDEO).
extern const GUID MEDIASUBTYPE_NorvaneH264;         // 'H264'

class CMpegEncoderFilter : public CTransformFilter, public IZVSetting
{
public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT StartStreaming() override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT EndOfStream() override;

    // IZVSetting
    STDMETHODIMP SetCodecType(int codecType) override;
    STDMETHODIMP GetCodecType(int* pCodecType) override;
    STDMETHODIMP ResetParams() override;
    STDMETHODIMP IsParamSupported(DWORD id) override;
    STDMETHODIMP GetParamValue(DWORD id, void* pValue) override;
    STDMETHODIMP SetParamValue(DWORD id, const void* pValue) override;

private:
    CMpegEncoderFilter(LPUNKNOWN pUnk, HRESULT* phr);
    bool __Settings(const CMediaType* mtIn, MpegVideoSettings* s) const;
    static int __ParamIndex(DWORD id);

    int m_nCodec;
    int m_params[16];
    float m_fFrameRate;
    int m_outDim[2];
    std::string m_pattern;
    CMpegVideoEncoder m_enc;
    std::vector<uint8_t> m_coded;
    std::vector<BYTE> m_flip;
};
