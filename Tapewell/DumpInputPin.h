// An input pin of the dump filter: regulates the arriving samples and delivers those that
// pass, copied into buffers of a private allocator, through the matching dummy source.
#pragma once

#include "Platform/DShow/Streams.h"
#include "Tapewell/DummySource.h"
#include "Tapewell/SampleRegulator.h"

class CTapewell;

class DumpInputPin : public CBaseInputPin, public IDummyFeeder
{
public:
    // nIndex 0: video ("Video"), 1: audio ("Audio"). pReceiveLock is the pin's receive lock.
    DumpInputPin(CTapewell* pOwner, CCritSec* pFilterLock, CCritSec* pReceiveLock, HRESULT* phr, int nIndex);
    ~DumpInputPin() override;

    void SetDummySource(CZVWMVDummySrc* pSource) { m_pDummySource = pSource; }
    int Index() const { return m_nIndex; }

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    HRESULT Active() override;
    HRESULT Run(REFERENCE_TIME tStart) override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // The private allocator: created with the dummy pin's negotiated properties and 30
    // buffers, committed; released (decommitted) under the receive lock.
    HRESULT CreateAllocator();
    void ReleaseBuffer();
    HRESULT GetDeliveryBuffer(IMediaSample** ppSample);
    // Copies pSample into a private buffer and delivers it with the given times (media times
    // when bMediaTime). Audio longer than one buffer goes on in several buffers.
    HRESULT TransferSample(IMediaSample* pSample, REFERENCE_TIME tStart, REFERENCE_TIME tStop, BOOL bMediaTime,
                           LONGLONG mStart, LONGLONG mStop);

    // IDummyFeeder
    long UpstreamBufferSize() override;

    // The frame duration of the video stream (the dummy's type; never 0).
    LONGLONG FrameTime();

private:
    // One buffer to the dummy source; *pHandedOver becomes TRUE once its Deliver was called.
    HRESULT __DeliverOne(IMediaSample* pSample, const BYTE* pData, long cbData, REFERENCE_TIME tStart,
                         REFERENCE_TIME tStop, BOOL bMediaTime, LONGLONG mStart, LONGLONG mStop, BOOL bFirstPart,
                         BOOL* pHandedOver);
    void __CompleteIfDue();
    DummySrcOutputPin* __DummyPin();

    CTapewell* const m_pOwnerFilter;
    CCritSec* const m_pReceiveLock;
    const int m_nIndex;
    CZVWMVDummySrc* m_pDummySource;     // Not held (the owner holds it).
    IMemAllocator* m_pMemAllocator;     // The private allocator; NULL while none.
    LONGLONG m_llFrameTime;             // From the connection type (video).
    WORD m_nBlockAlign;                 // From the connection type (audio); 1 when unknown.
    LONGLONG m_llBytesPerSecond;        // From the connection type (audio); 0 when unknown.
    BOOL m_bAtEndOfStream;
    BOOL m_bCompleteSent;
};
