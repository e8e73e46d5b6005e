// The frame hand-over between a producing camera thread and its consumers, without a filter.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Veilcast/BitmapStride.h"
#include "Veilcast/FrameHandOver.h"

namespace {

// Offers one frame over and over on its own thread, as the camera thread offers each output
// frame, until it goes away.
class CProducer
{
public:
    // The thread keeps the frame pointer and a reference to the hand-over, so both must outlive
    // this object. A NULL frame offers a NULL pixel pointer.
    CProducer(CFrameHandOver& handOver, const std::vector<BYTE>* frame, int size, int width, int height, BYTE stamp)
        : m_thread([=, &handOver] {
              while (!m_bStop) {
                  handOver.HandOver(frame != NULL ? frame->data() : NULL, size, width, height, stamp);
                  Sleep(1);
              }
          })
    {
    }
    ~CProducer()
    {
        // The flag must be set before the join, or the loop would not end. In the tests the lease
        // is declared after the producer and so is destroyed before this runs, and the hand-over
        // goes last.
        m_bStop = true;
        m_thread.join();
    }

private:
    // Declared before the thread because members are initialised in this order: the thread reads
    // the flag as soon as it starts.
    std::atomic<bool> m_bStop{ false };
    std::thread m_thread;
};

std::vector<BYTE> Numbered(size_t bytes)
{
    std::vector<BYTE> frame(bytes);
    // Gives 1, 8, 15 and so on. As 7 is odd, 256 bytes pass before the pattern repeats, which
    // makes shifted or swapped rows show up.
    for (size_t i = 0; i < bytes; ++i)
        frame[i] = static_cast<BYTE>(i * 7 + 1);
    return frame;
}

}  // namespace

TEST(FrameHandOver, WithoutAProducerATurnFails)
{
    CFrameHandOver handOver;
    CFrameHandOver::CLease lease(handOver, CFrameHandOver::kTurnWaitMs);
    EXPECT_EQ(E_FAIL, lease.Result());
}

TEST(FrameHandOver, TheBlockHoldsWholeRowsOfTheFrameCutOrPaddedBlack)
{
    struct Case
    {
        const char* name;
        int width, height;
        int sizeDelta;   // the frame's bytes against the block's
        BYTE stamp;
    } cases[] = {
        { "exact", 5, 3, 0, 1 },
        { "short frame", 6, 4, -10, 0 },
        { "long frame", 7, 2, 12, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int blockBytes = Rgb24Stride(c.width) * c.height;
        const int size = blockBytes + c.sizeDelta;
        const std::vector<BYTE> frame = Numbered(static_cast<size_t>(size));
        CFrameHandOver handOver;
        CProducer producer(handOver, &frame, size, c.width, c.height, c.stamp);
        CFrameHandOver::CLease lease(handOver, CFrameHandOver::kQueueWaitMs);
        ASSERT_EQ(S_OK, lease.Result());
        EXPECT_EQ(c.width, lease.Width());
        EXPECT_EQ(c.height, lease.Height());
        EXPECT_EQ(Rgb24Stride(c.width), lease.Stride());
        EXPECT_EQ(blockBytes, lease.BlockBytes());
        EXPECT_EQ(c.stamp, lease.StampFlag());
        // The block is bottom-up, so the picture's top row is the last one in memory.
        EXPECT_EQ(lease.Block() + (c.height - 1) * lease.Stride(), lease.TopRow());
        // The expected block is the frame cut to the block's size, then filled up with zeros. The
        // short case thus ends in ten zero bytes, and the long one loses its last twelve.
        std::vector<BYTE> expected(frame.begin(), frame.begin() + (size < blockBytes ? size : blockBytes));
        expected.resize(static_cast<size_t>(blockBytes), 0);
        EXPECT_EQ(expected, std::vector<BYTE>(lease.Block(), lease.Block() + lease.BlockBytes()));
    }
}

TEST(FrameHandOver, AFrameWithoutPixelsLeavesTheBlockEmpty)
{
    CFrameHandOver handOver;
    CProducer producer(handOver, NULL, 0, 4, 4, 0);
    CFrameHandOver::CLease lease(handOver, CFrameHandOver::kQueueWaitMs);
    EXPECT_EQ(E_POINTER, lease.Result());
}

TEST(FrameHandOver, ConsumersOnSeveralThreadsTakeTurnsAndEachGetsTheFrame)
{
    const int width = 16, height = 8;
    const int bytes = Rgb24Stride(width) * height;
    const std::vector<BYTE> frame = Numbered(static_cast<size_t>(bytes));
    CFrameHandOver handOver;
    CProducer producer(handOver, &frame, bytes, width, height, 0);
    HRESULT results[6];
    std::vector<std::thread> consumers;
    for (HRESULT& result : results) {
        // Set before the thread starts, so that a consumer that stores no result cannot pass.
        result = E_UNEXPECTED;
        consumers.emplace_back([&handOver, &frame, &result, bytes] {
            CFrameHandOver::CLease lease(handOver, CFrameHandOver::kQueueWaitMs);
            result = lease.Result();
            // S_FALSE marks a lease that succeeded with the wrong size or bytes, which sets it
            // apart from a failed turn.
            if (SUCCEEDED(result) && (lease.BlockBytes() != bytes || memcmp(lease.Block(), frame.data(), bytes) != 0))
                result = S_FALSE;
        });
    }
    // The threads write into results and read frame by reference, so they must end before the
    // results are checked.
    for (std::thread& consumer : consumers)
        consumer.join();
    for (HRESULT result : results)
        EXPECT_EQ(S_OK, result);
}
