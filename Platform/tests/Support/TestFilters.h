// Small filters built on the platform base classes, for the platform's own tests.
#pragma once

#include <vector>

#include "Platform/DShow/Streams.h"

// {5A1C7E10-3B2D-4F61-9C1A-0D4E2B7F6A01}
DEFINE_GUID(CLSID_PlatformTestSource, 0x5a1c7e10, 0x3b2d, 0x4f61, 0x9c, 0x1a, 0x0d, 0x4e, 0x2b, 0x7f, 0x6a, 0x01);
// {5A1C7E10-3B2D-4F61-9C1A-0D4E2B7F6A02}
DEFINE_GUID(CLSID_PlatformTestSink, 0x5a1c7e10, 0x3b2d, 0x4f61, 0x9c, 0x1a, 0x0d, 0x4e, 0x2b, 0x7f, 0x6a, 0x02);
// {5A1C7E10-3B2D-4F61-9C1A-0D4E2B7F6A03}
DEFINE_GUID(CLSID_PlatformTestTransform, 0x5a1c7e10, 0x3b2d, 0x4f61, 0x9c, 0x1a, 0x0d, 0x4e, 0x2b, 0x7f, 0x6a, 0x03);

namespace testfilters {

const LONG kWidth = 32;
const LONG kHeight = 24;
const LONG kImageSize = kWidth * kHeight * 3;
const REFERENCE_TIME kFrameDuration = 100000;   // 10 ms

// An RGB24 VIDEOINFOHEADER type of kWidth x kHeight.
void MakeRgb24Type(CMediaType* pmt, LONG width = kWidth, LONG height = kHeight);

class CTestSource;

// Delivers frames filled with their index: byte 0 = index & 0xFF, times index x duration.
class CTestStream : public CSourceStream
{
public:
    CTestStream(HRESULT* phr, CTestSource* pSource, LPCWSTR pName);

    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT GetMediaType(CMediaType* pMediaType) override;
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override { (void)pSender; (void)q; return S_OK; }

    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;
    HRESULT OnThreadStartPlay() override;

    LONG m_lFrameLimit = -1;          // Frames before end of stream; -1: endless.
    HRESULT m_hrThreadCreate = S_OK;  // What OnThreadCreate answers.
    DWORD m_dwFillSleep = 0;          // ms slept in each FillBuffer.
    volatile LONG m_lFrames = 0;      // Frames delivered since the thread started.
    volatile LONG m_lThreadCreates = 0;
    volatile LONG m_lThreadDestroys = 0;
    volatile DWORD m_dwWorkerId = 0;
    LONG m_lBuffers = 4;
    using CSourceStream::ThreadExists;
};

class CTestSource : public CSource
{
public:
    explicit CTestSource(HRESULT* phr, int nPins = 1);
    CTestStream* Stream(int n) { return static_cast<CTestStream*>(GetPin(n)); }
    // Adds one more pin (for enumerator tests).
    CTestStream* AddStream(LPCWSTR pName);
};

struct ReceivedSample
{
    HRESULT hrTime;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    LONG lActual;
    BYTE bFirst;
    DWORD dwThreadId;
    bool bSync;
};

class CTestSink;

class CTestInputPin : public CBaseInputPin
{
public:
    CTestInputPin(CTestSink* pSink, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    IMemAllocator* Allocator() const { return m_pAllocator; }

private:
    CTestSink* m_pSink;
};

// Records what arrives; signals m_evTarget once m_lTarget samples are in. A renderer for the
// graph (IAMFilterMiscFlags), so that its end of stream completes the graph.
class CTestSink : public CBaseFilter, public IAMFilterMiscFlags
{
public:
    explicit CTestSink(HRESULT* phr);
    ~CTestSink() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : NULL; }

    CTestInputPin* Pin() { return m_pPin; }

    std::vector<ReceivedSample> Samples();
    // The events in order: 'S' sample, 'E' end of stream, 'N' new segment, 'B'/'F' flush.
    std::vector<char> Events();
    void Clear();

    CCritSec m_csFilter;
    CCritSec m_csData;
    CAMEvent m_evTarget{TRUE};
    CAMEvent m_evEos{TRUE};
    LONG m_lTarget = 1;
    HRESULT m_hrCanBlock = S_FALSE;   // ReceiveCanBlock's answer.
    HRESULT m_hrReceive = S_OK;       // Receive's answer after recording.
    DWORD m_dwReceiveSleep = 0;       // ms slept in each Receive.
    GUID m_subtype = MEDIASUBTYPE_RGB24;
    std::vector<ReceivedSample> m_samples;
    std::vector<char> m_events;
    std::vector<long> m_batchSizes;   // nSamples of each ReceiveMultiple.
    REFERENCE_TIME m_tSegStart = 0;

private:
    CTestInputPin* m_pPin;
};

// Creates an object with one reference held by the returned pointer.
template <class T, class... Args>
T* MakeFilter(Args... args)
{
    HRESULT hr = S_OK;
    T* p = new T(&hr, args...);
    p->NonDelegatingAddRef();
    return p;
}

}  // namespace testfilters
