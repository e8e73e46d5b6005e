// The MPEG multiplexer: elementary video ("Video In": MPEG-1, MPEG-2 or H.264) and audio
// ("Audio In": MPEG audio or LPCM) into an MPEG-1 system stream or an MPEG-2 program stream.
// The output is a byte stream whose samples carry their byte offset as start time.
#pragma once

#include <windows.h>
#include <memory>
#include <vector>

#include "Outside/MediaKit/MpegPsWriter.h"
#include "Platform/DShow/Streams.h"
#include "Tapewell/OutsideInterfaces/MpegMuxer.h"

class CMpegMuxer;

// One class serves both inputs; m_bVideo tells the two apart, so code that gets a pin can ask
// IsVideo instead of comparing pointers.
class CMuxInputPin : public CBaseInputPin
{
public:
    CMuxInputPin(CMpegMuxer* pMux, HRESULT* phr, LPCWSTR pName, bool video);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // Refers to the pin's own media type rather than a copy, so the result changes when the pin is
    // connected with another type.
    const CMediaType& Type() const { return m_mt; }
    bool IsVideo() const { return m_bVideo; }
    // Public because CMpegMuxer is not a friend of this class, while the pins are friends of the
    // muxer.
    bool m_bEos;

private:
    CMpegMuxer* m_pMux;
    bool m_bVideo;
};

class CMuxOutputPin : public CBaseOutputPin
{
public:
    CMuxOutputPin(CMpegMuxer* pMux, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

private:
    CMpegMuxer* m_pMux;
};

class CMpegMuxer : public CBaseFilter, public IMpgMuxer, public IMpgMuxerRateControl, public IMpgMuxerMaxRate
{
    // Friendship lets the pins reach private members such as __Receive and __EndOfStream through
    // their m_pMux pointer.
    friend class CMuxInputPin;
    friend class CMuxOutputPin;

public:
    // The constructor is private, so the class factory has to come through here.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CMpegMuxer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Two inputs and one output; GetPin has to answer for the indexes 0 to 2 to agree with this
    // count.
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;
    STDMETHODIMP Pause() override;

    // IMpgMuxer
    STDMETHODIMP GetStreamType(BYTE* pType) override;
    STDMETHODIMP GetSystemType(BYTE* pType) override;
    STDMETHODIMP GetBytesWritten(LONGLONG* pBytes) override;
    STDMETHODIMP SetStreamType(BYTE type) override;
    STDMETHODIMP GetBitrates(int* pVideo, int* pAudio) override;
    STDMETHODIMP SetSystemType(BYTE type) override;
    STDMETHODIMP SetVideoBitrate(int bitsPerSecond) override;
    STDMETHODIMP SetAudioBitrate(int bitsPerSecond) override;
    // IMpgMuxerRateControl
    STDMETHODIMP GetMuxRate(int* pBitsPerSecond) override;
    STDMETHODIMP SetMuxRate(int bitsPerSecond) override;
    STDMETHODIMP SetVariableRate(int enable) override;
    // IMpgMuxerMaxRate
    STDMETHODIMP SetMaxVideoBitrate(int bitsPerSecond) override;
    STDMETHODIMP GetMaxVideoBitrate(int* pBitsPerSecond) override;

private:
    CMpegMuxer(LPUNKNOWN pUnk, HRESULT* phr);
    // True for the three system types written as an MPEG-2 program stream. A value outside this
    // list counts as an MPEG-1 system stream, so a new program stream type must be added here.
    bool __IsMpeg2System() const { return m_bySystem == MPGMUX_SYSTEM_MPEG2 || m_bySystem == MPGMUX_SYSTEM_SVCD || m_bySystem == MPGMUX_SYSTEM_H264; }
    HRESULT __Receive(CMuxInputPin* pPin, IMediaSample* pSample);
    HRESULT __EndOfStream();
    HRESULT __Start();
    HRESULT __Flush();

    // Two locks, because in DirectShow a streaming thread must not wait for the filter lock: Stop
    // can hold it while it waits for that thread to finish.
    CCritSec m_csFilter;
    CCritSec m_csMux;
    // Raw pointers: unlike m_pWriter, the pins are not freed merely by the destruction of these
    // members.
    CMuxInputPin* m_pVideo;
    CMuxInputPin* m_pAudio;
    CMuxOutputPin* m_pOutput;
    BYTE m_byStream, m_bySystem;
    int m_nVideoBps, m_nAudioBps, m_nMuxRate, m_nMaxVideoBps;
    bool m_bVariable;
    // Assigning a new writer or resetting the pointer frees the previous one.
    std::unique_ptr<CMpegPsWriter> m_pWriter;
    int m_nVideoStream, m_nAudioStream;
    std::vector<uint8_t> m_buf;
    // As wide as REFERENCE_TIME, so a byte position past 2 GB still fits a sample time.
    LONGLONG m_llOffset;
    bool m_bDone;
};
