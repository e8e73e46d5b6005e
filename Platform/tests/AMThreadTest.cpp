/*
 * Exercises the request and reply handshake of CAMThread with two small workers. One blocks for
 * each request and answers with its double; the other keeps working and polls for requests. The
 * tests call CallWorker from one or more threads and compare the replies, then send 0 to let the
 * worker return before Close.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/DShow/Streams.h"

namespace {

// Doubles each request; 0 ends the thread; 99 ends it without a reply.
class CDoubler : public CAMThread
{
public:
    // The worker must be stopped here, while the derived object still exists, because ThreadProc
    // uses its members. After an explicit Close, ThreadExists is false and nothing is sent.
    ~CDoubler() override
    {
        if (ThreadExists()) {
            CallWorker(0);
            Close();
        }
    }
    DWORD ThreadProc() override
    {
        for (;;) {
            DWORD dw = GetRequest();
            if (dw == 99)
                return 1;
            // Counted before the reply, so a caller released by Reply already finds its own
            // request included.
            m_lRequests++;
            Reply(dw * 2);
            if (dw == 0)
                return 0;
        }
    }
    volatile LONG m_lRequests = 0;
};

// Works in a loop and looks for requests between work items.
class CPoller : public CAMThread
{
public:
    DWORD ThreadProc() override
    {
        for (;;) {
            DWORD dw = 0;
            if (CheckRequest(&dw)) {
                // The reply is sent before the exit test, so the caller that sends 0 is also
                // answered.
                Reply(static_cast<DWORD>(m_lWork));
                if (dw == 0)
                    return 0;
            }
            InterlockedIncrement(&m_lWork);
            Sleep(1);
        }
    }
    volatile LONG m_lWork = 0;
};

}  // namespace

TEST(AMThread, CallWorkerWithoutThreadFails)
{
    CDoubler t;
    EXPECT_FALSE(t.ThreadExists());
    EXPECT_EQ(t.CallWorker(5), static_cast<DWORD>(E_FAIL));
}

TEST(AMThread, EachCallBlocksForItsReply)
{
    CDoubler t;
    ASSERT_TRUE(t.Create());
    EXPECT_TRUE(t.ThreadExists());
    EXPECT_FALSE(t.Create());   // One worker at a time.
    for (DWORD i = 1; i <= 20; i++)
        EXPECT_EQ(t.CallWorker(i), i * 2);
    // Read before the 0 request, which would be counted as well.
    EXPECT_EQ(t.m_lRequests, 20);
    EXPECT_EQ(t.CallWorker(0), 0u);
    t.Close();
    EXPECT_FALSE(t.ThreadExists());
    // A new worker after Close.
    ASSERT_TRUE(t.Create());
    EXPECT_EQ(t.CallWorker(4), 8u);
}

TEST(AMThread, ConcurrentCallersEachGetTheirOwnReply)
{
    CDoubler t;
    ASSERT_TRUE(t.Create());
    struct Caller
    {
        CDoubler* pThread;
        DWORD base;
        bool ok;
        static DWORD WINAPI Proc(LPVOID pv)
        {
            Caller* c = static_cast<Caller*>(pv);
            c->ok = true;
            for (DWORD i = 0; i < 200; i++) {
                DWORD v = c->base + i;
                if (c->pThread->CallWorker(v) != v * 2)
                    c->ok = false;
            }
            return 0;
        }
    };
    Caller callers[4];
    HANDLE threads[4];
    for (int i = 0; i < 4; i++) {
        // The bases 1000 to 4000 with 200 steps each give ranges that don't overlap, so a reply
        // that reached the wrong caller would fail the v * 2 test. No value is 0 or 99, which
        // would end the worker.
        callers[i] = {&t, static_cast<DWORD>(1000 * (i + 1)), false};
        threads[i] = CreateThread(NULL, 0, Caller::Proc, &callers[i], 0, NULL);
    }
    ASSERT_EQ(WaitForMultipleObjects(4, threads, TRUE, 20000), WAIT_OBJECT_0);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(callers[i].ok) << i;
        CloseHandle(threads[i]);
    }
    // Four callers with 200 requests each; the counter needs no interlocked update because only
    // the worker writes it.
    EXPECT_EQ(t.m_lRequests, 800);
}

TEST(AMThread, WorkerEndingWithoutReplyDoesNotHangTheCaller)
{
    CDoubler t;
    ASSERT_TRUE(t.Create());
    // The worker returns without calling Reply, so CallWorker has to notice the thread's end
    // instead of waiting on.
    EXPECT_EQ(t.CallWorker(99), static_cast<DWORD>(E_FAIL));
    t.Close();
    EXPECT_FALSE(t.ThreadExists());
}

TEST(AMThread, CheckRequestDoesNotBlockTheWorker)
{
    CPoller t;
    ASSERT_TRUE(t.Create());
    // Gives the worker time for some loop passes, so that its count can grow before each request.
    Sleep(30);
    DWORD first = t.CallWorker(1);
    Sleep(30);
    DWORD second = t.CallWorker(1);
    EXPECT_GT(second, first);   // The worker kept working between requests.
    t.CallWorker(0);
    t.Close();
}
