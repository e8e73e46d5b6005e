/*
 * Drives COutputQueue by hand against a sink and checks order, threads, batching, flushing,
 * refusal and release. Samples come from the fixture's allocator with a tag and matching times, go
 * through Receive or ReceiveMultiple, and are read back from the sink's record. The queue takes
 * over the caller's reference on each sample, so AllBuffersFree at the end of a test proves that
 * none leaked, whether delivered or dropped. In queued mode the sink runs on another thread, so
 * results are read only after waiting for the end of stream, for idleness or for a sample count.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/DShow/Streams.h"
#include "Platform/tests/Support/TestFilters.h"

using namespace testfilters;

namespace {

// A paused sink and an allocator to feed a COutputQueue by hand.
class OutputQueueTest : public ::testing::Test
{
protected:
    // More than any test here has in use at once (at most 12), so Sample never lacks a buffer
    // unless some leaked.
    static const LONG kBuffers = 16;

    void SetUp() override
    {
        m_pSink = MakeFilter<CTestSink>();
        ASSERT_EQ(m_pSink->Pause(), S_OK);
        ASSERT_EQ(CreateMemoryAllocator(&m_spAlloc), S_OK);
        // Sixteen buffers of 64 bytes, alignment 1, no prefix.
        ALLOCATOR_PROPERTIES req = {kBuffers, 64, 1, 0}, actual;
        ASSERT_EQ(m_spAlloc->SetProperties(&req, &actual), S_OK);
        // The order is fixed: properties cannot change on a committed allocator, and GetBuffer
        // fails before Commit.
        ASSERT_EQ(m_spAlloc->Commit(), S_OK);
    }
    void TearDown() override
    {
        m_spAlloc->Decommit();
        m_spAlloc.Release();
        m_pSink->Stop();
        static_cast<IBaseFilter*>(m_pSink)->Release();
    }

    // Returns a sample with one reference, which passes to the queue. The tag is the first data
    // byte and sets the times: tag 2 covers 20 to 30.
    IMediaSample* Sample(BYTE tag)
    {
        IMediaSample* p = NULL;
        // Does not wait, so a leaked buffer shows as a failed expectation and not as a hang.
        EXPECT_EQ(m_spAlloc->GetBuffer(&p, NULL, NULL, AM_GBF_NOWAIT), S_OK);
        if (p == NULL)
            return NULL;
        BYTE* pb = NULL;
        p->GetPointer(&pb);
        pb[0] = tag;
        p->SetActualDataLength(1);
        REFERENCE_TIME t0 = tag * 10, t1 = t0 + 10;
        p->SetTime(&t0, &t1);
        return p;
    }

    // Every buffer is back in the allocator.
    bool AllBuffersFree()
    {
        IMediaSample* held[kBuffers] = {};
        int n = 0;
        // Takes buffers until the allocator refuses or all 16 are held. A sample still referenced
        // somewhere makes n smaller. The buffers taken are given back before returning.
        while (n < kBuffers && m_spAlloc->GetBuffer(&held[n], NULL, NULL, AM_GBF_NOWAIT) == S_OK)
            n++;
        for (int i = 0; i < n; i++)
            held[i]->Release();
        return n == kBuffers;
    }

    bool WaitIdle(COutputQueue& q)
    {
        // Polls for at least a second (500 times 2 ms) before giving up.
        for (int i = 0; i < 500; i++) {
            if (q.IsIdle())
                return true;
            Sleep(2);
        }
        return false;
    }

    // The sink's calls as letters in order of arrival: S sample, N new segment, E end of stream, B
    // and F begin and end of a flush.
    std::string Events()
    {
        std::vector<char> e = m_pSink->Events();
        return std::string(e.begin(), e.end());
    }

    IPin* Pin() { return m_pSink->Pin(); }

    CTestSink* m_pSink = nullptr;
    CComPtr<IMemAllocator> m_spAlloc;
};

}  // namespace

TEST_F(OutputQueueTest, DirectModeDeliversOnTheCallersThread)
{
    HRESULT hr = S_OK;
    // Automatic detection and queueing are both off, so Receive calls the sink directly.
    COutputQueue q(Pin(), &hr, FALSE, FALSE);
    ASSERT_EQ(hr, S_OK);
    EXPECT_FALSE(q.IsQueued());
    for (BYTE i = 0; i < 5; i++)
        EXPECT_EQ(q.Receive(Sample(i)), S_OK);
    auto samples = m_pSink->Samples();
    ASSERT_EQ(samples.size(), 5u);
    for (size_t i = 0; i < samples.size(); i++) {
        EXPECT_EQ(samples[i].bFirst, i);
        EXPECT_EQ(samples[i].tStart, static_cast<REFERENCE_TIME>(i * 10));
        EXPECT_EQ(samples[i].dwThreadId, GetCurrentThreadId());
    }
    q.EOS();
    EXPECT_EQ(Events(), "SSSSSE");
    EXPECT_TRUE(AllBuffersFree());
}

TEST_F(OutputQueueTest, AutomaticDetectionFollowsReceiveCanBlock)
{
    // S_OK means the sink may block, which calls for a thread; S_FALSE means direct calls will do.
    for (HRESULT canBlock : {S_FALSE, S_OK}) {
        m_pSink->m_hrCanBlock = canBlock;
        HRESULT hr = S_OK;
        // bQueue is ignored when bAuto is set.
        COutputQueue q(Pin(), &hr, TRUE, canBlock == S_OK ? FALSE : TRUE);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(q.IsQueued(), canBlock == S_OK);
    }
}

TEST_F(OutputQueueTest, QueuedModeDeliversInOrderOnItsOwnThread)
{
    HRESULT hr = S_OK;
    // Kept outside the block to look the thread up after the queue is destroyed.
    DWORD dwQueueThread = 0;
    {
        COutputQueue q(Pin(), &hr, FALSE, TRUE);
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(q.IsQueued());
        // A slow sink lets samples pile up, so the order is tested on a queue that really holds
        // several.
        m_pSink->m_dwReceiveSleep = 2;
        for (BYTE i = 0; i < 10; i++)
            EXPECT_EQ(q.Receive(Sample(i)), S_OK);
        q.NewSegment(5, 50, 1.0);
        q.Receive(Sample(10));
        q.EOS();
        // The end of stream is queued behind the samples, so once it arrives all eleven are
        // recorded.
        ASSERT_TRUE(m_pSink->m_evEos.Wait(5000));
        auto samples = m_pSink->Samples();
        ASSERT_EQ(samples.size(), 11u);
        for (size_t i = 0; i < samples.size(); i++) {
            EXPECT_EQ(samples[i].bFirst, i);
            EXPECT_NE(samples[i].dwThreadId, GetCurrentThreadId());
        }
        dwQueueThread = samples[0].dwThreadId;
        // The segment stays in its place in the stream: after ten samples and before the eleventh.
        EXPECT_EQ(Events(), "SSSSSSSSSSNSE");
        EXPECT_EQ(m_pSink->m_tSegStart, 5);
        EXPECT_TRUE(WaitIdle(q));
    }
    // The destructor joined the queue's thread.
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, dwQueueThread);
    // If the thread cannot be opened it is already gone. If it can, it must have ended, hence the
    // zero timeout.
    if (h) {
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        CloseHandle(h);
    }
    EXPECT_TRUE(AllBuffersFree());
}

TEST_F(OutputQueueTest, ExactBatchesWaitUntilFull)
{
    for (BOOL bQueue : {FALSE, TRUE}) {
        m_pSink->Clear();
        HRESULT hr = S_OK;
        // Exact batches of 3: seven samples make two full batches and leave one waiting.
        COutputQueue q(Pin(), &hr, FALSE, bQueue, 3, TRUE);
        ASSERT_EQ(hr, S_OK);
        for (BYTE i = 0; i < 7; i++)
            q.Receive(Sample(i));
        if (bQueue) {
            // The queue's thread delivers in its own time, so wait until both full batches have
            // arrived.
            for (int i = 0; i < 500 && m_pSink->Samples().size() < 6; i++)
                Sleep(2);
        }
        EXPECT_EQ(m_pSink->Samples().size(), 6u) << bQueue;
        EXPECT_FALSE(q.IsIdle());   // One sample waits for its batch.
        q.EOS();   // A flush point sends the incomplete batch first.
        ASSERT_TRUE(m_pSink->m_evEos.Wait(5000));
        EXPECT_EQ(m_pSink->Samples().size(), 7u);
        // The lone sample of the last batch goes through Receive.
        EXPECT_EQ(m_pSink->m_batchSizes, (std::vector<long>{3, 3})) << bQueue;
        EXPECT_EQ(Events(), "SSSSSSSE");
    }
    EXPECT_TRUE(AllBuffersFree());
}

TEST_F(OutputQueueTest, InexactBatchesGoWhenTheQueueRunsDry)
{
    HRESULT hr = S_OK;
    // Batches of up to 4, not exact and without a thread: whatever a call brings is sent before it
    // returns, so neither one sample nor three are held back.
    COutputQueue q(Pin(), &hr, FALSE, FALSE, 4, FALSE);
    q.Receive(Sample(0));
    EXPECT_EQ(m_pSink->Samples().size(), 1u);
    IMediaSample* batch[3] = {Sample(1), Sample(2), Sample(3)};
    long n = 0;
    EXPECT_EQ(q.ReceiveMultiple(batch, 3, &n), S_OK);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m_pSink->Samples().size(), 4u);
    EXPECT_TRUE(q.IsIdle());
}

TEST_F(OutputQueueTest, DownstreamRefusalIsStickyUntilReset)
{
    for (BOOL bQueue : {FALSE, TRUE}) {
        m_pSink->Clear();
        m_pSink->m_hrReceive = S_FALSE;
        HRESULT hr = S_OK;
        COutputQueue q(Pin(), &hr, FALSE, bQueue);
        q.Receive(Sample(0));
        if (bQueue) {
            // A queued Receive returns before the sink has answered. The refusal has to be
            // recorded before the next call can report it.
            ASSERT_TRUE(WaitIdle(q));
        }
        EXPECT_EQ(q.Receive(Sample(1)), S_FALSE) << bQueue;
        EXPECT_TRUE(WaitIdle(q));
        // The sink recorded the sample it refused, so the count is 1 and not 0.
        EXPECT_EQ(m_pSink->Samples().size(), 1u);   // The second sample was dropped.
        m_pSink->m_hrReceive = S_OK;
        // The sink accepting again is not enough: the queue remembers the refusal until Reset
        // clears it.
        q.Reset();
        EXPECT_EQ(q.Receive(Sample(2)), S_OK);
        EXPECT_TRUE(WaitIdle(q));
        EXPECT_EQ(m_pSink->Samples().size(), 2u);
        EXPECT_TRUE(AllBuffersFree());
    }
}

TEST_F(OutputQueueTest, FlushDropsQueuedSamples)
{
    HRESULT hr = S_OK;
    COutputQueue q(Pin(), &hr, FALSE, TRUE);
    // Ten samples at 20 ms each need about 200 ms, so the flush after 30 ms finds most of them
    // still queued.
    m_pSink->m_dwReceiveSleep = 20;
    for (BYTE i = 0; i < 10; i++)
        q.Receive(Sample(i));
    Sleep(30);
    q.BeginFlush();
    EXPECT_EQ(q.Receive(Sample(20)), S_FALSE);   // Refused while flushing.
    q.EndFlush();
    EXPECT_TRUE(WaitIdle(q));
    // How many got through depends on timing. It is read once the queue is idle and used as the
    // base for the next check.
    size_t delivered = m_pSink->Samples().size();
    EXPECT_LT(delivered, 10u);
    m_pSink->m_dwReceiveSleep = 0;
    EXPECT_EQ(q.Receive(Sample(30)), S_OK);
    EXPECT_TRUE(WaitIdle(q));
    auto samples = m_pSink->Samples();
    ASSERT_EQ(samples.size(), delivered + 1);
    EXPECT_EQ(samples.back().bFirst, 30);
    std::string e = Events();
    ASSERT_NE(e.find('B'), std::string::npos) << e;
    // The sink must see the flush begin before it ends, and the new sample only after both.
    EXPECT_LT(e.find('B'), e.find('F')) << e;
    EXPECT_EQ(e.back(), 'S') << e;
    EXPECT_TRUE(AllBuffersFree());
}

TEST_F(OutputQueueTest, DestructorReleasesWhatIsStillQueued)
{
    {
        HRESULT hr = S_OK;
        COutputQueue q(Pin(), &hr, FALSE, TRUE);
        m_pSink->m_dwReceiveSleep = 20;
        for (BYTE i = 0; i < 8; i++)
            q.Receive(Sample(i));
    }
    // The queue was destroyed with a slow sink and a backlog. It drops the rest instead of
    // delivering it, but still releases it.
    EXPECT_LT(m_pSink->Samples().size(), 8u);
    EXPECT_TRUE(AllBuffersFree());
}

TEST_F(OutputQueueTest, PinWithoutMemInputPinIsRefused)
{
    CTestSource* pSource = MakeFilter<CTestSource>();
    HRESULT hr = S_OK;
    {
        // An output pin has no IMemInputPin to deliver to. The constructor can report this only
        // through hr.
        COutputQueue q(pSource->Stream(0), &hr);
        EXPECT_EQ(hr, E_NOINTERFACE);
        // Even a queue that failed to construct takes the sample's reference, as the buffer check
        // below confirms.
        EXPECT_EQ(q.Receive(Sample(1)), VFW_E_NOT_CONNECTED);
    }
    EXPECT_TRUE(AllBuffersFree());
    static_cast<IBaseFilter*>(pSource)->Release();
}
