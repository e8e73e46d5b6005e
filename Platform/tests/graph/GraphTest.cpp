// The base classes in Wine's filter graph manager: a source and a sink of our own, Wine's
// Sample Grabber and Null Renderer, and transform filters between them.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/DShow/GraphStreamStart.h"
#include "Platform/DShow/Streams.h"
#include "Platform/tests/Support/TestFilters.h"
#include "TestSupport/Lib/TestClock.h"

using namespace testfilters;

namespace {

// Release returns the count after its own decrement, so the pair leaves the count as it was and
// reports it: a single holder goes from 1 to 2 and back to 1. The figure means something only
// while no other thread takes or drops references, hence its use after the graph has let go.
ULONG RefsOf(IUnknown* p)
{
    p->AddRef();
    return p->Release();
}

// Inverts every byte into a new sample.
class CInvertFilter : public CTransformFilter
{
public:
    explicit CInvertFilter(HRESULT* phr) : CTransformFilter(NAME("Invert"), NULL, CLSID_PlatformTestTransform)
    {
        (void)phr;
    }
    HRESULT CheckInputType(const CMediaType* mt) override
    {
        return IsEqualGUID(*mt->Subtype(), MEDIASUBTYPE_RGB24) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override
    {
        // The types must be equal in full, because Transform writes exactly one output byte for
        // each input byte.
        return *in == *out ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override
    {
        pProp->cBuffers = 2;
        pProp->cbBuffer = kImageSize;
        ALLOCATOR_PROPERTIES actual;
        return pAlloc->SetProperties(pProp, &actual);
    }
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override
    {
        // The only type offered is that of the connected input, at position 0. Later positions get
        // VFW_S_NO_MORE_ITEMS, which is a success code, so a caller must compare it and not just
        // test for failure.
        if (iPosition < 0)
            return E_INVALIDARG;
        if (iPosition > 0)
            return VFW_S_NO_MORE_ITEMS;
        *pmt = m_pInput->CurrentMediaType();
        return S_OK;
    }
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override
    {
        BYTE* pSrc = NULL;
        BYTE* pDst = NULL;
        pIn->GetPointer(&pSrc);
        pOut->GetPointer(&pDst);
        // The length is that of the data, not of the buffer, and it is passed on below so that the
        // sink sees a full frame. Frame 3 arrives filled with 0x03 and leaves filled with 0xFC.
        long n = pIn->GetActualDataLength();
        for (long i = 0; i < n; i++)
            pDst[i] = static_cast<BYTE>(~pSrc[i]);
        pOut->SetActualDataLength(n);
        // Every third frame is skipped by agreement.
        LONG k = InterlockedIncrement(&m_lCount);
        // S_FALSE tells the base class not to deliver this sample. The count is 1 on the first
        // call, so calls 3, 6 and 9, which are frames 2, 5 and 8, are dropped. StartStreaming does
        // not reset the count, so the pattern would run on over a restart.
        return k % 3 == 0 ? S_FALSE : S_OK;
    }
    HRESULT StartStreaming() override
    {
        InterlockedIncrement(&m_lStarts);
        return S_OK;
    }
    HRESULT StopStreaming() override
    {
        InterlockedIncrement(&m_lStops);
        return S_OK;
    }
    volatile LONG m_lCount = 0;
    volatile LONG m_lStarts = 0;
    volatile LONG m_lStops = 0;
};

// Adds 1 to every byte in place.
class CIncrementFilter : public CTransInPlaceFilter
{
public:
    explicit CIncrementFilter(HRESULT* phr)
        : CTransInPlaceFilter(NAME("Increment"), NULL, CLSID_PlatformTestTransform, phr)
    {
    }
    HRESULT CheckInputType(const CMediaType* mt) override
    {
        return IsEqualGUID(*mt->Type(), MEDIATYPE_Video) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The same buffer is read and written, so no second sample is needed. A byte of 255 wraps to
    // 0.
    HRESULT Transform(IMediaSample* pSample) override
    {
        BYTE* p = NULL;
        pSample->GetPointer(&p);
        long n = pSample->GetActualDataLength();
        for (long i = 0; i < n; i++)
            p[i]++;
        return S_OK;
    }
    // These two let a test compare the allocators that the input and the output pin ended up with.
    IMemAllocator* InputAllocator() { return InputPin()->PeekAllocator(); }
    IMemAllocator* OutputAllocator() { return OutputPin()->PeekAllocator(); }
};

// Keeps the start time and first byte of each grabbed sample. The object lives on the test's
// stack, so its reference counts are constants and Release never deletes it.
class CGrabberCallback : public ISampleGrabberCB
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double time, IMediaSample* pSample) override
    {
        (void)time;
        REFERENCE_TIME t0 = 0, t1 = 0;
        pSample->GetTime(&t0, &t1);
        BYTE* p = NULL;
        pSample->GetPointer(&p);
        // The callback comes from a streaming thread. Both lists grow under one lock, so an index
        // names the same sample in each, and the event is set from the fifth sample on.
        CAutoLock lock(&m_cs);
        m_starts.push_back(t0);
        m_first.push_back(p ? p[0] : 0);
        if (m_starts.size() >= 5)
            m_ev.Set();
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }

    CCritSec m_cs;
    CAMEvent m_ev{TRUE};
    std::vector<REFERENCE_TIME> m_starts;
    std::vector<BYTE> m_first;
};

// Gives each test a new graph that holds an unconnected source and sink; the test makes the
// connections itself. The fixture keeps one reference to each filter besides those of the graph,
// so the filters can still be examined after the graph is gone.
class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_spGraph.CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER), S_OK);
        ASSERT_EQ(m_spGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_spControl)), S_OK);
        // MakeFilter returns a raw pointer that already owns one reference. It is the one that
        // TearDown gives back by hand.
        m_pSource = MakeFilter<CTestSource>();
        m_pSink = MakeFilter<CTestSink>();
        ASSERT_EQ(m_spGraph->AddFilter(m_pSource, L"Source"), S_OK);
        ASSERT_EQ(m_spGraph->AddFilter(m_pSink, L"Sink"), S_OK);
    }
    // The order matters: Stop ends the worker, then the last interfaces of the graph are released,
    // which makes it drop its filters, and only then can the counts be 1. Smart pointers local to
    // a test body are already destroyed at this point.
    void TearDown() override
    {
        if (m_spControl)
            m_spControl->Stop();
        m_spControl.Release();
        m_spGraph.Release();
        // Only our own references are left.
        EXPECT_EQ(RefsOf(static_cast<IBaseFilter*>(m_pSource)), 1u);
        // CTestSink inherits IUnknown through two interfaces, so the cast is needed to pick one of
        // them.
        EXPECT_EQ(RefsOf(static_cast<IBaseFilter*>(m_pSink)), 1u);
        static_cast<IBaseFilter*>(m_pSource)->Release();
        static_cast<IBaseFilter*>(m_pSink)->Release();
    }

    // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h);
    // set once every filter of the test is in, before the graph first pauses.
    void UseTestClock() { ASSERT_EQ(TestSupport::UseTestClock(m_spGraph), S_OK); }

    IPin* SourcePin() { return m_pSource->Stream(0); }
    IPin* SinkPin() { return m_pSink->Pin(); }

    // Every sample carries its index and the times of that frame.
    void ExpectFrames(const std::vector<ReceivedSample>& samples, BYTE (*value)(LONG) = nullptr)
    {
        // The position in the vector is taken as the frame number, so the samples must begin at
        // frame 0 with none missing: samples[2] must run from 200000 to 300000. A filter that
        // changes the bytes passes value, which maps a frame number to the expected byte;
        // otherwise the number itself is expected, cut to 8 bits.
        for (size_t i = 0; i < samples.size(); i++) {
            const ReceivedSample& s = samples[i];
            EXPECT_EQ(s.hrTime, S_OK) << i;
            EXPECT_EQ(s.tStart, static_cast<REFERENCE_TIME>(i) * kFrameDuration) << i;
            EXPECT_EQ(s.tStop, static_cast<REFERENCE_TIME>(i + 1) * kFrameDuration) << i;
            EXPECT_EQ(s.lActual, kImageSize) << i;
            EXPECT_EQ(s.bFirst, value ? value(static_cast<LONG>(i)) : static_cast<BYTE>(i)) << i;
        }
    }

    CComPtr<IGraphBuilder> m_spGraph;
    CComPtr<IMediaControl> m_spControl;
    CTestSource* m_pSource = nullptr;
    CTestSink* m_pSink = nullptr;
};

}  // namespace

TEST_F(GraphTest, SourceToSinkDeliversTimedSamplesAndStopJoinsTheWorker)
{
    // ConnectDirect puts no other filter in between, and the NULL type leaves the choice of format
    // to the two pins.
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL), S_OK);
    CComPtr<IPin> spPeer;
    ASSERT_EQ(SourcePin()->ConnectedTo(&spPeer), S_OK);
    EXPECT_EQ(spPeer.p, SinkPin());
    spPeer.Release();
    AM_MEDIA_TYPE mt;
    ASSERT_EQ(SinkPin()->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB24));
    // ConnectionMediaType fills in a copy that belongs to the caller, so its format block has to
    // be freed here.
    FreeMediaType(mt);
    // The source took the sink's allocator.
    EXPECT_NE(m_pSink->Pin()->Allocator(), nullptr);

    // Set before Run, because the worker compares against it as soon as samples arrive.
    m_pSink->m_lTarget = 10;
    UseTestClock();
    ASSERT_EQ(m_spControl->Run(), S_OK);
    ASSERT_TRUE(m_pSink->m_evTarget.Wait(10000));
    CTestStream* pStream = m_pSource->Stream(0);
    EXPECT_TRUE(pStream->ThreadExists());
    // The id is noted while the worker runs, so that its end can be checked after Stop.
    const DWORD dwWorker = pStream->m_dwWorkerId;
    ASSERT_EQ(m_spControl->Stop(), S_OK);

    EXPECT_FALSE(pStream->ThreadExists());
    EXPECT_EQ(pStream->m_lThreadCreates, 1);
    EXPECT_EQ(pStream->m_lThreadDestroys, 1);
    // The thread object may be gone already, in which case there is nothing to wait for. If it
    // still exists, a wait of 0 ms must succeed: Stop may not return before the worker has ended.
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, dwWorker);
    if (h) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    auto samples = m_pSink->Samples();
    // The source is endless here, so more than ten samples may have come in before Stop took
    // effect.
    ASSERT_GE(samples.size(), 10u);
    ExpectFrames(samples);
    for (const ReceivedSample& s : samples) {
        // Receive runs directly on the source's worker; no other thread hands the samples over.
        EXPECT_EQ(s.dwThreadId, dwWorker);
        EXPECT_TRUE(s.bSync);
    }
}

TEST_F(GraphTest, FiniteSourceCompletesTheGraph)
{
    // After frames 0 to 4, FillBuffer answers S_FALSE. The sink then gets EndOfStream and reports
    // EC_COMPLETE, which is what WaitForCompletion waits for below.
    m_pSource->Stream(0)->m_lFrameLimit = 5;
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL), S_OK);
    CComPtr<IMediaEvent> spEvent;
    ASSERT_EQ(m_spGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&spEvent)), S_OK);
    UseTestClock();
    ASSERT_EQ(m_spControl->Run(), S_OK);
    long code = 0;
    ASSERT_EQ(spEvent->WaitForCompletion(10000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    auto samples = m_pSink->Samples();
    EXPECT_EQ(samples.size(), 5u);
    ExpectFrames(samples);
    std::vector<char> events = m_pSink->Events();
    ASSERT_FALSE(events.empty());
    // End of stream has to come after the last sample, never between samples.
    EXPECT_EQ(events.back(), 'E');
}

TEST_F(GraphTest, RepeatedRunStopRestartsTheWorker)
{
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL), S_OK);
    CTestStream* pStream = m_pSource->Stream(0);
    UseTestClock();
    for (int round = 1; round <= 3; round++) {
        // Without Clear, the signal of the round before would end the wait at once, and old
        // samples would spoil the frame check.
        m_pSink->Clear();
        m_pSink->m_lTarget = 3;
        ASSERT_EQ(m_spControl->Run(), S_OK);
        ASSERT_TRUE(m_pSink->m_evTarget.Wait(10000));
        ASSERT_EQ(m_spControl->Pause(), S_OK);
        ASSERT_EQ(m_spControl->Stop(), S_OK);
        EXPECT_FALSE(pStream->ThreadExists());
        // One worker for each round: the worker starts when the graph leaves the stopped state, so
        // the Pause on the way down must not create a second one.
        EXPECT_EQ(pStream->m_lThreadCreates, round);
        EXPECT_EQ(pStream->m_lThreadDestroys, round);
        ExpectFrames(m_pSink->Samples());   // Each run starts again at frame 0.
    }
    // Disconnection needs a stopped filter and then works both ways.
    EXPECT_EQ(m_spGraph->Disconnect(SourcePin()), S_OK);
    // The graph's Disconnect acts on one pin only, so each end is undone separately. The new
    // connection at the end shows that neither pin kept anything of the old one.
    EXPECT_EQ(m_spGraph->Disconnect(SinkPin()), S_OK);
    CComPtr<IPin> spPeer;
    EXPECT_EQ(SourcePin()->ConnectedTo(&spPeer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL), S_OK);
}

TEST_F(GraphTest, ConnectionNegotiationRefusals)
{
    // The sink wants YUY2 only; the source offers RGB24.
    m_pSink->m_subtype = MEDIASUBTYPE_YUY2;
    EXPECT_TRUE(FAILED(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL)));
    // A refused connection must not leave either pin half connected.
    EXPECT_FALSE(m_pSource->Stream(0)->IsConnected());
    EXPECT_FALSE(m_pSink->Pin()->IsConnected());

    m_pSink->m_subtype = MEDIASUBTYPE_RGB24;
    // A fully specified type the source does not offer.
    CMediaType other;
    // The source offers only 32 x 24, so a type with a 64 x 48 format block matches none of its
    // types.
    MakeRgb24Type(&other, 64, 48);
    EXPECT_TRUE(FAILED(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), &other)));
    // A partial type that matches.
    CMediaType partial(&MEDIATYPE_Video);
    // Only the major type is given; the open subtype and format are filled by the source's RGB24
    // type.
    EXPECT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), &partial), S_OK);
    // Pins of one direction do not connect; connected pins refuse another connection.
    EXPECT_EQ(SourcePin()->Connect(SinkPin(), NULL), VFW_E_ALREADY_CONNECTED);
    CMediaType mt;
    MakeRgb24Type(&mt);
    EXPECT_EQ(SinkPin()->QueryAccept(&mt), S_OK);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    // QueryAccept asks CheckMediaType and reports a refusal as S_FALSE, not as the error that
    // CheckMediaType returned. The existing connection is not touched.
    EXPECT_EQ(SinkPin()->QueryAccept(&mt), S_FALSE);

    UseTestClock();
    ASSERT_EQ(m_spControl->Pause(), S_OK);
    // Paused already counts as not stopped, so the pin holds on to its connection until Stop.
    EXPECT_EQ(SourcePin()->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(m_spControl->Stop(), S_OK);
}

TEST_F(GraphTest, SampleGrabberAndNullRendererTakeOurSamples)
{
    CComPtr<IBaseFilter> spGrabberFilter, spNull;
    ASSERT_EQ(spGrabberFilter.CoCreateInstance(CLSID_SampleGrabber, NULL, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(spNull.CoCreateInstance(CLSID_NullRenderer, NULL, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(m_spGraph->AddFilter(spGrabberFilter, L"Grabber"), S_OK);
    ASSERT_EQ(m_spGraph->AddFilter(spNull, L"Null"), S_OK);
    CComPtr<ISampleGrabber> spGrabber;
    ASSERT_EQ(spGrabberFilter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&spGrabber)), S_OK);
    CMediaType want(&MEDIATYPE_Video);
    want.SetSubtype(&MEDIASUBTYPE_RGB24);
    // The type has to be set before connecting, since it decides what the grabber's input accepts.
    ASSERT_EQ(spGrabber->SetMediaType(&want), S_OK);
    CGrabberCallback callback;
    // Mode 0 selects SampleCB, which hands over the sample with its times; mode 1 would select
    // BufferCB, which does nothing here.
    ASSERT_EQ(spGrabber->SetCallback(&callback, 0), S_OK);

    // Returns the first pin of the given direction, or an empty pointer. p is released before each
    // further Next, because the address of a CComPtr may be taken only while it is empty.
    auto pinOf = [](IBaseFilter* f, PIN_DIRECTION dir) {
        CComPtr<IEnumPins> e;
        f->EnumPins(&e);
        CComPtr<IPin> p;
        while (e->Next(1, &p, NULL) == S_OK) {
            PIN_DIRECTION d;
            p->QueryDirection(&d);
            if (d == dir)
                return p;
            p.Release();
        }
        return CComPtr<IPin>();
    };
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), pinOf(spGrabberFilter, PINDIR_INPUT), NULL), S_OK);
    ASSERT_EQ(m_spGraph->ConnectDirect(pinOf(spGrabberFilter, PINDIR_OUTPUT), pinOf(spNull, PINDIR_INPUT), NULL),
              S_OK);
    AM_MEDIA_TYPE mt;
    ASSERT_EQ(spGrabber->GetConnectedMediaType(&mt), S_OK);
    EXPECT_TRUE(IsEqualGUID(mt.subtype, MEDIASUBTYPE_RGB24));
    FreeMediaType(mt);

    // Running may finish asynchronously (S_FALSE) while the renderer waits for its first sample.
    UseTestClock();
    ASSERT_TRUE(SUCCEEDED(m_spControl->Run()));
    ASSERT_TRUE(callback.m_ev.Wait(10000));
    ASSERT_EQ(m_spControl->Stop(), S_OK);
    EXPECT_FALSE(m_pSource->Stream(0)->ThreadExists());
    // The callback object dies with this function while the graph still holds the grabber, so it
    // is detached first.
    spGrabber->SetCallback(NULL, 0);

    CAutoLock lock(&callback.m_cs);
    ASSERT_GE(callback.m_starts.size(), 5u);
    // More than five samples may have been grabbed; the first five are enough to show order, times
    // and content.
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(callback.m_starts[i], static_cast<REFERENCE_TIME>(i) * kFrameDuration);
        EXPECT_EQ(callback.m_first[i], i);
    }
}

TEST_F(GraphTest, TransformFilterProducesNewSamplesAndSkipsByAgreement)
{
    CInvertFilter* pInvert = MakeFilter<CInvertFilter>();
    ASSERT_EQ(m_spGraph->AddFilter(pInvert, L"Invert"), S_OK);
    EXPECT_EQ(pInvert->GetPinCount(), 2);
    CComPtr<IPin> spIn, spOut;
    ASSERT_EQ(pInvert->FindPin(L"In", &spIn), S_OK);
    ASSERT_EQ(pInvert->FindPin(L"Out", &spOut), S_OK);
    // The output connects only after the input.
    EXPECT_TRUE(FAILED(m_spGraph->ConnectDirect(spOut, SinkPin(), NULL)));
    // The input goes first because the filter's GetMediaType offers the type of its connected
    // input.
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), spIn, NULL), S_OK);
    ASSERT_EQ(m_spGraph->ConnectDirect(spOut, SinkPin(), NULL), S_OK);

    // Nine frames make nine Transform calls; every third is dropped, which leaves six for the
    // sink.
    m_pSource->Stream(0)->m_lFrameLimit = 9;
    CComPtr<IMediaEvent> spEvent;
    m_spGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&spEvent));
    UseTestClock();
    ASSERT_EQ(m_spControl->Run(), S_OK);
    long code = 0;
    ASSERT_EQ(spEvent->WaitForCompletion(10000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    ASSERT_EQ(m_spControl->Stop(), S_OK);
    // Read after Stop, when streaming has been started and stopped exactly once.
    EXPECT_EQ(pInvert->m_lStarts, 1);
    EXPECT_EQ(pInvert->m_lStops, 1);

    // Frames 2, 5 and 8 were skipped; the rest arrive inverted with their times.
    auto samples = m_pSink->Samples();
    ASSERT_EQ(samples.size(), 6u);
    const LONG kept[] = {0, 1, 3, 4, 6, 7};
    // ExpectFrames does not fit here, as position and frame number drift apart. Delivered samples
    // keep the times of their input, so a skipped frame leaves a gap: samples[3] is frame 4, from
    // 400000 to 500000, with the byte 0xFB.
    for (size_t i = 0; i < samples.size(); i++) {
        EXPECT_EQ(samples[i].tStart, kept[i] * kFrameDuration);
        EXPECT_EQ(samples[i].tStop, (kept[i] + 1) * kFrameDuration);
        EXPECT_EQ(samples[i].bFirst, static_cast<BYTE>(~kept[i]));
    }

    // A reference to a pin counts on its filter, so both go before the count is expected to be 1.
    spIn.Release();
    spOut.Release();
    m_spGraph->RemoveFilter(pInvert);
    EXPECT_EQ(RefsOf(static_cast<IBaseFilter*>(pInvert)), 1u);
    static_cast<IBaseFilter*>(pInvert)->Release();
}

TEST_F(GraphTest, TransInPlaceFilterSharesTheAllocator)
{
    CIncrementFilter* pInc = MakeFilter<CIncrementFilter>();
    ASSERT_EQ(m_spGraph->AddFilter(pInc, L"Increment"), S_OK);
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), pInc->GetPin(0), NULL), S_OK);
    ASSERT_EQ(m_spGraph->ConnectDirect(pInc->GetPin(1), SinkPin(), NULL), S_OK);
    // Upstream and downstream share the sink's allocator: no copies.
    EXPECT_NE(pInc->InputAllocator(), nullptr);
    EXPECT_EQ(pInc->InputAllocator(), pInc->OutputAllocator());
    EXPECT_EQ(pInc->OutputAllocator(), m_pSink->Pin()->Allocator());

    m_pSink->m_lTarget = 5;
    UseTestClock();
    ASSERT_EQ(m_spControl->Run(), S_OK);
    ASSERT_TRUE(m_pSink->m_evTarget.Wait(10000));
    ASSERT_EQ(m_spControl->Stop(), S_OK);
    auto samples = m_pSink->Samples();
    ASSERT_GE(samples.size(), 5u);
    // Frame 0 must arrive as 1 and frame 255 as 0. The buffers are reused, but FillBuffer
    // overwrites them each time, so the increments do not add up.
    ExpectFrames(samples, [](LONG i) { return static_cast<BYTE>(i + 1); });

    m_spGraph->RemoveFilter(pInc);
    EXPECT_EQ(RefsOf(static_cast<IBaseFilter*>(pInc)), 1u);
    static_cast<IBaseFilter*>(pInc)->Release();
}

TEST_F(GraphTest, WorkerThatFailsToStartFailsThePause)
{
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL), S_OK);
    CTestStream* pStream = m_pSource->Stream(0);
    // OnThreadCreate runs on the worker, yet its failure has to come back to the thread that calls
    // Pause.
    pStream->m_hrThreadCreate = E_ACCESSDENIED;
    UseTestClock();
    EXPECT_TRUE(FAILED(m_spControl->Pause()));
    EXPECT_FALSE(pStream->ThreadExists());
    EXPECT_EQ(pStream->m_lThreadCreates, 1);
    // OnThreadDestroy is expected even after a failed OnThreadCreate, so that the two counts stay
    // paired.
    EXPECT_EQ(pStream->m_lThreadDestroys, 1);
    // Brings the graph back to stopped after the failed transition; the result does not matter
    // here.
    m_spControl->Stop();
    // A later start works again.
    pStream->m_hrThreadCreate = S_OK;
    m_pSink->m_lTarget = 2;
    ASSERT_EQ(m_spControl->Run(), S_OK);
    EXPECT_TRUE(m_pSink->m_evTarget.Wait(10000));
    ASSERT_EQ(m_spControl->Stop(), S_OK);
    EXPECT_FALSE(pStream->ThreadExists());
}

// The stream of a graph run by CGraphStreamStart starts within its short lead, goes on from
// where it paused after a pause, and starts at 0 again after a stop. The filter's start
// (clock time less stream time) is bounded by clock readings around each call.
TEST_F(GraphTest, StreamStartRunsAtOnceAndResumesWhereItPaused)
{
    // 20 ms in units of 100 ns, which is 200000.
    const REFERENCE_TIME kLead = 20 * 10000;
    ASSERT_EQ(m_spGraph->ConnectDirect(SourcePin(), SinkPin(), NULL), S_OK);
    UseTestClock();
    CGraphStreamStart start;
    IBaseFilter* sink = static_cast<IBaseFilter*>(m_pSink);
    // The clock is read before the stream time, so the result is early by whatever passes between
    // the two calls. The 10000 units, or 1 ms, subtracted from the lower bounds allow for that.
    auto filterStart = [&]() {
        CRefTime stream;
        const REFERENCE_TIME now = CGraphStreamStart::ClockTime(m_spGraph);
        EXPECT_EQ(m_pSink->StreamTime(stream), S_OK);
        return now - static_cast<REFERENCE_TIME>(stream);
    };

    // The moment at which Run fixes the start is not visible, so readings on both sides enclose
    // it. With before at 5000000 and after at 5030000, the start must lie between 5190000 and
    // 5240000.
    REFERENCE_TIME before = CGraphStreamStart::ClockTime(m_spGraph);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(SUCCEEDED(start.Run(m_spGraph, 1000)));
    REFERENCE_TIME after = CGraphStreamStart::ClockTime(m_spGraph);
    FILTER_STATE state = State_Stopped;
    // A timeout of 0 only asks: S_OK means that the change to running is already complete.
    ASSERT_EQ(sink->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    const REFERENCE_TIME first = filterStart();
    EXPECT_GE(first, before + kLead - 10000);
    EXPECT_LE(first, after + kLead + 10000);

    // Paused for a while, the stream goes on at the time it paused at.
    ::Sleep(30);
    start.BeforePause(m_spGraph);
    // The exact moment of pausing lies somewhere between pausedFrom and pausedTo.
    const REFERENCE_TIME pausedFrom = CGraphStreamStart::ClockTime(m_spGraph);
    ASSERT_TRUE(SUCCEEDED(m_spControl->Pause()));
    const REFERENCE_TIME pausedTo = CGraphStreamStart::ClockTime(m_spGraph);
    ::Sleep(50);
    before = CGraphStreamStart::ClockTime(m_spGraph);
    ASSERT_TRUE(SUCCEEDED(start.Run(m_spGraph, 1000)));
    after = CGraphStreamStart::ClockTime(m_spGraph);
    // Stream time is the clock less the start, so to go on where it paused the start must move by
    // the length of the pause plus the lead. The shortest possible pause is from pausedTo to
    // before, the longest from pausedFrom to after.
    const REFERENCE_TIME resumed = filterStart();
    // The shift of the start is the time spent paused, give or take the lead.
    EXPECT_GE(resumed - first, before - pausedTo + kLead - 10000);
    EXPECT_LE(resumed - first, after - pausedFrom + kLead + 10000);

    // After a stop the stream starts at 0 again.
    ASSERT_EQ(m_spControl->Stop(), S_OK);
    before = CGraphStreamStart::ClockTime(m_spGraph);
    ASSERT_TRUE(SUCCEEDED(start.Run(m_spGraph, 1000)));
    after = CGraphStreamStart::ClockTime(m_spGraph);
    // The bounds are those of the first run. Had the paused position survived the stop, the start
    // would lie earlier by that position and miss the lower bound.
    const REFERENCE_TIME again = filterStart();
    EXPECT_GE(again, before + kLead - 10000);
    EXPECT_LE(again, after + kLead + 10000);
}
