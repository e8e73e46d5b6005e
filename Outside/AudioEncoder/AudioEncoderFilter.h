// The audio encoder: 16-bit PCM to MPEG-1 audio Layer II (type code 2) or to big-endian LPCM
// for a program stream (type codes 4 and 256). Dolby Digital and AAC (1, 32, 64) are refused
// by SetConfig with E_NOTIMPL and are not reported in the capabilities.
#pragma once

#include <windows.h>
#include <vector>

#include "Outside/MediaKit/MpegAudioEncoder.h"
#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/AudioEncoder.h"

// Capability bits beyond the ones callers test: the codings this encoder can make.
enum
{
    ZVAE_CAP_MPEG1_LAYER2 = 0x02,
    ZVAE_CAP_LPCM = 0x04,
};

// Bits per second of a one-bit bit-rate code (bit 0: 32000 ... bit 29: 4608000); 0 for others.
DWORD AudioBitrateOfCode(LONGLONG code);

class CAudioEncoderFilter : public CTransformFilter, public IZVAudEnc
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
    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT EndOfStream() override;

    // IZVAudEnc
    STDMETHODIMP GetCapabilities(DWORD* pdwCaps) override;
    STDMETHODIMP GetConfig(ZVAudEncConfig* pConfig) override;
    STDMETHODIMP GetOutputBitrate(DWORD* pdwBitsPerSecond) override;
    STDMETHODIMP ResetConfig() override;
    STDMETHODIMP SetConfig(const ZVAudEncConfig* pConfig) override;

private:
    CAudioEncoderFilter(LPUNKNOWN pUnk, HRESULT* phr);
    bool __IsLpcm() const { return m_config.dwType == ZVAE_TYPE_LPCM || m_config.dwType == ZVAE_TYPE_BDLPCM; }
    HRESULT __DeliverFrames(const std::vector<uint8_t>& data, size_t frameBytes, bool lpcm);

    ZVAudEncConfig m_config;
    DWORD m_dwBitrate;
    CMpegAudioEncoder m_mpa;
    std::vector<uint8_t> m_out;
    REFERENCE_TIME m_rtBase;
    bool m_bBaseSet;
    LONGLONG m_llSamplesOut;   // sample frames delivered (for the time of the next packet)
};
