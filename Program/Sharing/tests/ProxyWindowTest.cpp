// The hidden proxy window: notifications made on a worker thread run on the
// UI thread in their order; the cancel query stays on the worker; the target
// may delete the proxy from its completion, as the upload wizard does.
#include <gtest/gtest.h>

#include <memory>

#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/UploadJob.h"
#include "Program/Sharing/UploadProgressProxyWindow.h"
#include "Program/Sharing/tests/UploadTestKit.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// Runs the calling thread's messages until done is set (at most 30 s).
void PumpUntil(const volatile bool& done)
{
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 0x20, or 32 ms.
    DWORD start = GetTickCount();
    while (!done && GetTickCount() - start < 30000)
    {
        // Wakes after 50 ms at the latest, so done is tested again even when no message comes in.
        // Notifications through the proxy window reach the target only while this thread fetches
        // messages.
        MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
}

struct CallsFromWorker
{
    // The worker writes bCancelAnswer and dwThread; the test reads them after waiting for the
    // thread.
    IUploadObserver* pObserver;
    bool bCancelAnswer;
    DWORD dwThread;
    static DWORD WINAPI Run(LPVOID p)
    {
        CallsFromWorker* self = (CallsFromWorker*)p;
        self->dwThread = GetCurrentThreadId();
        IUploadObserver* o = self->pObserver;
        WCHAR text[32] = L"127.0.0.1";
        o->OnConnecting(text);
        text[0] = L'X';  // the call holds its own copy
        o->OnSendingRequest();
        o->OnRequestSent(77);
        o->OnFileBegin(L"C:\\clip.wmv");
        // Seven different values, so that they can be told apart; the test checks the last one,
        // v[6] == 7.
        o->OnProgress(L"C:\\clip.wmv", 1, 2, 3, 4, 5, 6, 7);
        self->bCancelAnswer = o->IsCancelled();
        o->OnNotice();
        o->OnFileEnd(L"C:\\clip.wmv", E_USER_CANCELLED);
        o->OnComplete(E_USER_CANCELLED);
        return 0;
    }
};

class CCancellingTarget : public CRecordingObserver
{
public:
    CCancellingTarget() : CRecordingObserver(1) {}
    void OnConnecting(LPCWSTR text) override { Note(L"connecting", text); }
    void OnNotice() override { Note(L"notice"); }
    void OnComplete(HRESULT hr) override
    {
        // Recorded first, flagged afterwards: m_bDone ends PumpUntil, and by then the event must
        // be in the list.
        CRecordingObserver::OnComplete(hr);
        m_bDone = true;
    }
    volatile bool m_bDone = false;
};

} // namespace

TEST(UploadProxyWindow, WorkerCallsRunOnTheUiThreadInOrder)
{
    // All bits, then none: clearing them may suppress only the sending and sent notifications, so
    // the rest must still arrive with flags 0.
    for (DWORD flags : {0xFFFFFFFFu, 0u})
    {
        CCancellingTarget target;
        CUploadProgressProxyWindow proxy(&target);
        ASSERT_TRUE(proxy.Create());
        EXPECT_FALSE(IsWindowVisible(proxy.GetSafeHwnd()));
        EXPECT_EQ(NULL, GetParent(proxy.GetSafeHwnd()));
        EXPECT_EQ((DWORD)0xFFFFFFFF, proxy.GetFlags());
        proxy.SetFlags(flags);
        CallsFromWorker worker = {proxy.GetObserver(), false, 0};
        HANDLE h = CreateThread(NULL, 0, &CallsFromWorker::Run, &worker, 0, NULL);
        ASSERT_NE((HANDLE)NULL, h);
        PumpUntil(target.m_bDone);
        // The target may be done before Run has returned, and worker is a local that the thread
        // uses; the wait has to come before its fields are read and before it leaves scope.
        WaitForSingleObject(h, 10000);
        CloseHandle(h);

        // The address has to be intact although the worker overwrote its first character right
        // after the call.
        std::vector<std::wstring> expected = {L"connecting:127.0.0.1"};
        if (flags)
            expected.insert(expected.end(), {L"sending", L"sent"});
        expected.insert(expected.end(), {L"begin:C:\\clip.wmv", L"progress", L"notice", L"end:C:\\clip.wmv", L"complete"});
        EXPECT_EQ(expected, target.m_events);
        for (DWORD id : target.m_threads)
            EXPECT_EQ(GetCurrentThreadId(), id);
        ASSERT_EQ(1u, target.m_progress.size());
        EXPECT_EQ((DWORD)7, target.m_progress[0].v[6]);
        EXPECT_EQ((std::vector<HRESULT>{E_USER_CANCELLED}), target.m_fileEnds);
        // The cancel query was answered at once, on the worker.
        EXPECT_TRUE(worker.bCancelAnswer);
        // One entry with the worker's id: the query was asked once and did not pass through the UI
        // thread.
        EXPECT_EQ((std::vector<DWORD>{worker.dwThread}), target.m_cancelThreads);
    }
}

namespace {

// Owns the upload as the wizard's last step does: in the completion it waits
// for the worker and deletes thread, proxy window and job.
class CUploadOwner : public CRecordingObserver
{
public:
    void OnComplete(HRESULT hr) override
    {
        // The worker must not be waiting for this call to return, or Wait would not end. The
        // thread goes first because it was given the job and the proxy's observer; the reply is
        // read before the job is deleted, and m_bDone comes last, so the pump stops only when all
        // is released.
        CRecordingObserver::OnComplete(hr);
        m_pThread->Wait();
        m_pThread.reset();
        m_pProxy.reset();  // deleted from inside its own message
        m_strReply = m_pJob->GetReplyBody();
        m_pJob.reset();
        m_bDone = true;
    }
    // Members are destroyed from the last one up, so if the completion did not come, the thread
    // goes before the job and the job before the proxy.
    std::unique_ptr<CUploadProgressProxyWindow> m_pProxy;
    std::unique_ptr<CUploadJob> m_pJob;
    std::unique_ptr<CUploadThread> m_pThread;
    std::string m_strReply;
    volatile bool m_bDone = false;
};

} // namespace

TEST(UploadProxyWindow, UploadThroughTheProxyEndsOnTheUiThread)
{
    CRegistrySandbox sandbox;
    ASSERT_TRUE(sandbox.IsActive());
    CScratchFolder folder;
    ASSERT_TRUE(folder.Write(L"clip.wmv", PatternBytes(200000, 11)));
    CLoopbackHttpServer server;
    CHttpReply reply;
    reply.nStatus = 201;
    reply.strBody = "<entry/>";
    // The URL below names no port, so the server has to listen on 80, the default of HTTP.
    ASSERT_TRUE(server.Start(80, [&](const CHttpRecord&) { return reply; })) << "port 80 on 127.0.0.1 is taken";

    // Declared ahead of owner, so both outlive the job, which is given their addresses.
    CUploadRequest request;
    CUploadResponse response;
    ASSERT_TRUE(request.SetUrl("http://127.0.0.1/feeds/users/me@example.com/uploads"));
    request.AddField("client_id", "ytapi-test");
    request.AddFile(L"field_uploadfile", folder.File(L"clip.wmv").c_str(), L"application/octet-stream");

    CUploadOwner owner;
    owner.m_pProxy.reset(new CUploadProgressProxyWindow(&owner));
    ASSERT_TRUE(owner.m_pProxy->Create());
    owner.m_pProxy->SetFlags(owner.m_pProxy->GetFlags() & ~(CUploadProgressProxyWindow::kForwardSendingRequest |
                                                              CUploadProgressProxyWindow::kForwardRequestSent));
    IUploadObserver* observer = owner.m_pProxy->GetObserver();
    owner.m_pJob.reset(new CUploadJob(observer, &request, &response));
    owner.m_pThread.reset(new CUploadThread(owner.m_pJob.get(), observer));
    ASSERT_TRUE(owner.m_pThread->Start());
    PumpUntil(owner.m_bDone);

    ASSERT_TRUE(owner.m_bDone);
    EXPECT_EQ(S_OK, owner.m_hrComplete);
    EXPECT_EQ((DWORD)201, response.dwHttpStatus);
    EXPECT_EQ("<entry/>", owner.m_strReply);
    EXPECT_EQ(L"complete", owner.m_events.back());
    EXPECT_FALSE(owner.Saw(L"sending"));
    EXPECT_FALSE(owner.Saw(L"sent"));
    for (DWORD id : owner.m_threads)
        EXPECT_EQ(GetCurrentThreadId(), id);
    ASSERT_FALSE(owner.m_progress.empty());
    // v[3] ends at 200000, the size of the file written above, and the loop requires that it does
    // not fall from one report to the next; equal neighbours are allowed.
    EXPECT_EQ((DWORD)200000, owner.m_progress.back().v[3]);
    for (size_t i = 1; i < owner.m_progress.size(); ++i)
        EXPECT_LE(owner.m_progress[i - 1].v[3], owner.m_progress[i].v[3]);
}
