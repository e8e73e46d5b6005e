// The multipart upload against the loopback server on port 80: the request
// byte for byte, the chunk rule on a scripted clock, progress, cancel, server
// errors, dropped connections and files the request cannot carry.
#include <gtest/gtest.h>

#include "Program/Sharing/SharingText.h"
#include "Program/Sharing/UploadJob.h"
#include "Program/Sharing/UploadWire.h"
#include "Program/Sharing/tests/UploadTestKit.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"

namespace {

const char kAtom[] =
    "<?xml version=\"1.0\"  encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
    "<entry xmlns=\"http://www.w3.org/2005/Atom\" \txmlns:media=\"http://search.yahoo.com/mrss/\" \txmlns:yt=\"urn:test:schema\">\r\n"
    "\t<media:group>\r\n"
    "\t\t<media:title type=\"plain\">Caf\xC3\xA9 &amp; &lt;friends&gt;</media:title>\r\n"
    "\t\t<media:description type=\"plain\">A day out</media:description>\r\n"
    "\t\t<media:category scheme=\"urn:test:categories\">Comedy</media:category>\r\n"
    "\t\t<media:keywords>park,,sun</media:keywords>\r\n"
    "\t</media:group>\r\n"
    "</entry>\r\n";

class UploadHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sandbox.IsActive());
        // This value supplies the yt namespace that kAtom expects, so it must be in place before a
        // post builds the Atom text.
        WriteRawText(HKEY_CURRENT_USER, L"Software\\Norvane\\Valdrex Glintor\\1.1", L"YouTubeSchemaNamespace",
                     L"urn:test:schema");
        // The handler copies m_reply when a request arrives, not now, so SetUp and the tests may
        // still change the reply up to the moment they post.
        ASSERT_TRUE(m_server.Start(80, [this](const CHttpRecord&) { return m_reply; }))
            << "port 80 on 127.0.0.1 is taken";
        m_reply.nStatus = 201;
        m_reply.strReason = "Created";
        m_reply.strBody = "<entry><id>video-1</id></entry>";
        ASSERT_TRUE(m_request.SetUrl("http://127.0.0.1/feeds/users/me@example.com/uploads"));
        m_request.AddField("client_id", "ytapi-test");
        m_request.AddField("developer_key", "DEVKEY_123-abc");
        m_request.AddField("auth_token", "TOKEN.xyz");
        m_request.AddField("category_scheme", "urn:test:categories");
        // The title holds a two-byte UTF-8 character and the markup characters & < >, so kAtom
        // shows both that the bytes pass unchanged and that the markup is escaped.
        m_request.AddField("video_title", "Caf\xC3\xA9 & <friends>");
        m_request.AddField("video_description", "A day out");
        // The empty tag between the two commas has to survive: kAtom expects the keywords exactly
        // as given.
        m_request.AddField("video_tags", "park,,sun");
        m_request.AddField("video_category", "Comedy");
        m_request.AddField("privacy", "false");
    }

    // Writes the bytes into the scratch folder and appends the file to the request, so the order
    // of calls is the order of the parts in the body. The returned path is the one the observer's
    // events carry.
    std::wstring AddFile(LPCWSTR name, const std::string& bytes, LPCWSTR type = L"application/octet-stream")
    {
        EXPECT_TRUE(m_folder.Write(name, bytes));
        std::wstring path = m_folder.File(name);
        m_request.AddFile(L"field_uploadfile", path.c_str(), type);
        return path;
    }

    // Runs a fresh job on the calling thread. Request and response belong to the fixture, so a
    // second call sends the same fields and files again and overwrites the earlier result.
    HRESULT Post(IUploadObserver* observer, IUploadClock* clock = NULL)
    {
        CUploadJob job(observer, &m_request, &m_response);
        job.SetClock(clock);
        HRESULT hr = job.Post();
        // The reply body is copied out here because the job ends with this method.
        m_strReply = job.GetReplyBody();
        EXPECT_EQ(hr, m_response.hrResult);
        return hr;
    }

    // Waits up to 10 s for the server to file its record. Without one it returns an empty record,
    // so the caller's checks fail instead of reading past an empty vector.
    CHttpRecord OnlyRecord()
    {
        EXPECT_TRUE(m_server.WaitForRecords(1, 10000));
        std::vector<CHttpRecord> records = m_server.Records();
        EXPECT_EQ(1u, records.size());
        return records.empty() ? CHttpRecord() : records[0];
    }

    CRegistrySandbox m_sandbox;
    CScratchFolder m_folder;
    CLoopbackHttpServer m_server;
    CHttpReply m_reply;
    CUploadRequest m_request;
    CUploadResponse m_response;
    std::string m_strReply;
};

} // namespace

TEST_F(UploadHttpTest, RequestArrivesByteForByte)
{
    // The seeds differ, so parts that were swapped or mixed would show in the comparison.
    std::string first = PatternBytes(300000, 1);
    std::string second = PatternBytes(4097, 2);
    AddFile(L"Clip_Gr\u00FC\u00DFe.wmv", first);
    AddFile(L"second.bin", second, L"video/x-ms-wmv");
    CRecordingObserver observer;
    ASSERT_EQ(S_OK, Post(&observer));
    EXPECT_EQ((DWORD)201, m_response.dwHttpStatus);
    EXPECT_EQ(m_reply.strBody, m_strReply);

    CHttpRecord r = OnlyRecord();
    EXPECT_EQ("POST", r.strMethod);
    EXPECT_EQ("/feeds/users/me@example.com/uploads?client=ytapi-test", r.strTarget);
    EXPECT_EQ("GoogleLogin auth=TOKEN.xyz", r.Header("Authorization"));
    EXPECT_EQ("key=DEVKEY_123-abc", r.Header("X-GData-Key"));
    // Slug carries the name of the first file in UTF-8. The literal is split because the letter e
    // is a hex digit and would otherwise be read as part of \x9F.
    EXPECT_EQ("Clip_Gr\xC3\xBC\xC3\x9F" "e.wmv", r.Header("Slug"));
    EXPECT_EQ("WinInetPost/0.0.4", r.Header("User-Agent"));
    std::string boundary = BoundaryOf(r);
    ASSERT_EQ(10u, boundary.size());
    EXPECT_EQ("multipart/related; boundary=" + boundary, r.Header("Content-Type"));
    ASSERT_TRUE(r.bComplete);
    EXPECT_EQ(std::to_string(r.strBody.size()), r.Header("Content-Length"));
    std::string expected = ExpectedBody(boundary, kAtom, {{"application/octet-stream", first}, {"video/x-ms-wmv", second}});
    EXPECT_EQ(expected.size(), r.strBody.size());
    // Compared with == inside EXPECT_TRUE so that a mismatch does not print some 300 KB of binary
    // data; the size check before it gives the first hint.
    EXPECT_TRUE(expected == r.strBody) << "the body differs from the expected multipart text";

    // Both files begin and end in order; all bytes count file bytes only.
    std::wstring a = m_folder.File(L"Clip_Gr\u00FC\u00DFe.wmv"), b = m_folder.File(L"second.bin");
    std::vector<std::wstring> files;
    for (const std::wstring& e : observer.m_events)
        if (e.compare(0, 6, L"begin:") == 0 || e.compare(0, 4, L"end:") == 0)
            files.push_back(e);
    EXPECT_EQ((std::vector<std::wstring>{L"begin:" + a, L"end:" + a, L"begin:" + b, L"end:" + b}), files);
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK}), observer.m_fileEnds);
    // Every file gives at least a report at its start and one at its end, as the empty file's test
    // shows, so two files give four or more.
    ASSERT_GE(observer.m_progress.size(), 4u);
    const ProgressReport& last = observer.m_progress.back();
    EXPECT_EQ(b, last.path);
    // The file counters start again with the second file while the totals run on: 4097 bytes of
    // this file, 300000 + 4097 = 304097 for both.
    EXPECT_EQ((DWORD)4097, last.v[0]);
    EXPECT_EQ((DWORD)304097, last.v[3]);
    EXPECT_EQ((DWORD)304097, last.v[4]);
    EXPECT_TRUE(observer.Saw(L"sending"));
    // The connection events carry the server's address as text, 8-bit or wide as the layer gives it.
    EXPECT_TRUE(observer.Saw(L"connected:127.0.0.1")) << (observer.Saw(L"connected") ? "other text" : "no event");
}

TEST_F(UploadHttpTest, ChunksFollowTheMeasuredWriteTime)
{
    // Per chunk: write time + 50 ms pause, so every chunk crosses a 500 ms tick.
    CScriptedClock clock({450, 450, 450, 1300, 1300, 600, 450, 450});
    // The sizes trace the chunk rule. A write of 450 ms doubles the next chunk (32768, 65536,
    // 131072, 262144), 1300 ms halves it (131072, then 65536) and 600 ms keeps it at 65536. The
    // last 450 ms would allow 131072 again, but only 10000 bytes are left. The sum is 763664.
    const size_t size = 32768 + 65536 + 131072 + 262144 + 131072 + 65536 + 65536 + 10000;
    std::string bytes = PatternBytes(size, 3);
    std::wstring path = AddFile(L"chunks.wmv", bytes);
    CRecordingObserver observer;
    ASSERT_EQ(S_OK, Post(&observer, &clock));

    // A chunk's size is the difference between the sent bytes of two reports in a row. That holds
    // only while every chunk crosses a tick and so gets its own report; shorter scripted times
    // would merge chunks here.
    std::vector<DWORD> chunks;
    for (size_t i = 1; i < observer.m_progress.size(); ++i)
        chunks.push_back(observer.m_progress[i].v[0] - observer.m_progress[i - 1].v[0]);
    // The last report repeats the end of the file.
    EXPECT_EQ((std::vector<DWORD>{32768, 65536, 131072, 262144, 131072, 65536, 65536, 10000, 0}), chunks);
    const ProgressReport& first = observer.m_progress.front();
    EXPECT_EQ((DWORD)0, first.v[0]);
    EXPECT_EQ((DWORD)size, first.v[1]);
    // Before a byte is sent the estimate rests on the starting rate of 5600 bytes per tick: 763664
    // / 5600 gives 136 ticks.
    EXPECT_EQ((DWORD)(size / 5600), first.v[2]);
    EXPECT_EQ((DWORD)5600, first.v[6]);
    // The rate is file bytes per tick since the file began; it is kept for the next file.
    const ProgressReport& end = observer.m_progress.back();
    // The writes take 5450 ms and eight pauses 400 ms, together 5850 ms or 11 whole ticks, which
    // makes the rate 763664 / 11 = 69424 bytes per tick.
    DWORD ticks = clock.m_now / 500;
    EXPECT_EQ((DWORD)size / ticks, end.v[6]);
    EXPECT_EQ(end.v[6], m_request.GetRate());

    CHttpRecord r = OnlyRecord();
    EXPECT_TRUE(ExpectedBody(BoundaryOf(r), kAtom, {{"application/octet-stream", bytes}}) == r.strBody);
}

TEST_F(UploadHttpTest, EmptyFileSendsItsPartWithoutData)
{
    AddFile(L"empty.wmv", std::string());
    CRecordingObserver observer;
    ASSERT_EQ(S_OK, Post(&observer));
    // One report at the start and one at the end, although there is no chunk between them. The
    // size of 0 must also pass through the rate and time estimates without a division by it.
    ASSERT_EQ(2u, observer.m_progress.size());
    for (const ProgressReport& p : observer.m_progress)
    {
        EXPECT_EQ((DWORD)0, p.v[0]);
        EXPECT_EQ((DWORD)0, p.v[1]);
        EXPECT_EQ((DWORD)0, p.v[4]);
    }
    CHttpRecord r = OnlyRecord();
    EXPECT_TRUE(ExpectedBody(BoundaryOf(r), kAtom, {{"application/octet-stream", ""}}) == r.strBody);
}

TEST_F(UploadHttpTest, CancelBeforeTheFirstChunkSendsNoFileBytes)
{
    AddFile(L"clip.wmv", PatternBytes(100000, 4));
    // The observer answers the very first cancel query with yes.
    CRecordingObserver observer(1);
    EXPECT_EQ(E_USER_CANCELLED, Post(&observer));
    // The status stays at 0xFFFFFFFF whenever a post ends without an HTTP answer; the tests below
    // rely on the same mark.
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    EXPECT_EQ((std::vector<HRESULT>{E_USER_CANCELLED}), observer.m_fileEnds);
    CHttpRecord r = OnlyRecord();
    EXPECT_FALSE(r.bComplete);
    std::string boundary = BoundaryOf(r);
    // The Atom part and the header of the file part are sent before the first cancel query, so
    // exactly these bytes arrive, with no file data and no closing boundary.
    std::string head = CUploadWire::AtomPart(boundary, kAtom) + CUploadWire::FilePartHeader(boundary, "application/octet-stream");
    EXPECT_TRUE(head == r.strBody) << r.strBody.size() << " bytes arrived";
}

TEST_F(UploadHttpTest, CancelBetweenChunksEndsThePost)
{
    std::string bytes = PatternBytes(1000000, 5);
    AddFile(L"clip.wmv", bytes);
    CScriptedClock clock;  // every write is fast: 32 KiB, then 64 KiB
    // The query comes before each chunk: the first lets 32768 bytes go, the second 65536, and the
    // third cancels. So 98304 file bytes arrive.
    CRecordingObserver observer(3);
    EXPECT_EQ(E_USER_CANCELLED, Post(&observer, &clock));
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    CHttpRecord r = OnlyRecord();
    EXPECT_FALSE(r.bComplete);
    std::string boundary = BoundaryOf(r);
    std::string head = CUploadWire::AtomPart(boundary, kAtom) + CUploadWire::FilePartHeader(boundary, "application/octet-stream");
    EXPECT_TRUE(head + bytes.substr(0, 32768 + 65536) == r.strBody) << r.strBody.size() << " bytes arrived";
}

TEST_F(UploadHttpTest, ServerErrorIsAStatusNotAFailure)
{
    m_reply.nStatus = 500;
    m_reply.strReason = "Internal Server Error";
    m_reply.strBody = "<errors><error>quota</error></errors>";
    AddFile(L"clip.wmv", PatternBytes(5000, 6));
    CRecordingObserver observer;
    // S_OK only says that an answer came back. Whether the server accepted the upload has to be
    // read from dwHttpStatus, and the reply body is kept for errors too.
    EXPECT_EQ(S_OK, Post(&observer));
    EXPECT_EQ((DWORD)500, m_response.dwHttpStatus);
    EXPECT_EQ(m_reply.strBody, m_strReply);
}

TEST_F(UploadHttpTest, DroppedConnectionFailsThePost)
{
    m_server.SetDropAfterBodyBytes(40000);
    // The file is far larger than the 40000 bytes after which the server drops the connection, so
    // the drop falls in the middle of the body.
    AddFile(L"clip.wmv", PatternBytes(4000000, 7));
    CRecordingObserver observer;
    HRESULT hr = Post(&observer);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    EXPECT_TRUE(m_strReply.empty());
}

TEST_F(UploadHttpTest, FilesTheRequestCannotCarryAreRefusedBeforeSending)
{
    // A sparse file of 4 GiB does not fit the 32-bit sizes of the request.
    std::wstring big = m_folder.File(L"big.wmv");
    HANDLE h = CreateFileW(big.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER size;
    // One more than a DWORD can hold; cut to 32 bits this size would read as 0. Moving the end of
    // the file sets it without writing any data.
    size.QuadPart = 0x100000000LL;
    BOOL grown = SetFilePointerEx(h, size, NULL, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    // Checked only after CloseHandle, so a failed assertion does not leave the file open in the
    // scratch folder.
    ASSERT_TRUE(grown);
    m_request.AddFile(L"field_uploadfile", big.c_str(), L"application/octet-stream");
    CRecordingObserver observer;
    // This is ERROR_FILE_TOO_LARGE as an HRESULT; the missing file below gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ((HRESULT)0x800700DF, Post(&observer));

    m_request.ClearFiles();
    m_request.AddFile(L"field_uploadfile", m_folder.File(L"gone.wmv").c_str(), L"application/octet-stream");
    EXPECT_EQ((HRESULT)0x80070002, Post(&observer));
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    // The server and the observer served both posts, so these two checks cover both refusals: no
    // request reached the server and no file progress was reported.
    EXPECT_EQ(0u, m_server.RecordCount());
    EXPECT_TRUE(observer.m_progress.empty());
}

TEST_F(UploadHttpTest, EveryPostHasItsOwnBoundary)
{
    AddFile(L"clip.wmv", PatternBytes(1000, 8));
    CRecordingObserver observer;
    ASSERT_EQ(S_OK, Post(&observer));
    ASSERT_EQ(S_OK, Post(&observer));
    // Both records must be there before records[0] and records[1] are read, hence ASSERT and not
    // EXPECT.
    ASSERT_TRUE(m_server.WaitForRecords(2, 10000));
    std::vector<CHttpRecord> records = m_server.Records();
    EXPECT_NE(BoundaryOf(records[0]), BoundaryOf(records[1]));
}

TEST_F(UploadHttpTest, WorkerThreadPostsAndCompletes)
{
    AddFile(L"clip.wmv", PatternBytes(70000, 9));
    CRecordingObserver observer;
    CUploadJob job(&observer, &m_request, &m_response);
    CUploadThread thread(&job, &observer);
    ASSERT_TRUE(thread.Start());
    // The id is taken before Wait, which gives up the thread's handle. After Wait the worker has
    // ended, so the observer's lists can be read without its lock.
    DWORD worker = thread.GetThreadId();
    thread.Wait();
    EXPECT_EQ(NULL, thread.GetHandle());
    EXPECT_EQ(S_OK, observer.m_hrComplete);
    EXPECT_EQ(L"complete", observer.m_events.back());
    for (DWORD id : observer.m_threads)
        EXPECT_EQ(worker, id);
    EXPECT_EQ((DWORD)201, m_response.dwHttpStatus);
}

TEST_F(UploadHttpTest, AnswersThatAreNoHttpAreNoSuccess)
{
    // The internet layer reads the first as a headerless "200" answer.
    const std::string answers[] = {std::string("garbage here\r\n\r\n"), std::string("\x00\x01\xff binary", 10),
                                   "HTTP/1.1 2x1 Weird\r\n\r\nbody", "<html>HTTP/1.1 201 Created</html>"};
    AddFile(L"clip.wmv", PatternBytes(5000, 10));
    for (const std::string& answer : answers)
    {
        m_reply.strRaw = answer;
        CRecordingObserver observer;
        HRESULT hr = Post(&observer);
        // Either outcome is right, a failed HRESULT or a status other than 200 and 201. Only a
        // success together with one of these two statuses would pass the answer off as a finished
        // upload.
        EXPECT_FALSE(SUCCEEDED(hr) && (m_response.dwHttpStatus == 200 || m_response.dwHttpStatus == 201))
            << "answer " << answer.substr(0, 12) << ": hr " << std::hex << hr << " status " << std::dec
            << m_response.dwHttpStatus;
    }
    // The first answer is posted once more to pin the exact error, because the loop would also
    // accept another failure.
    m_reply.strRaw = answers[0];
    CRecordingObserver observer;
    EXPECT_EQ(HResultFromError(ERROR_HTTP_INVALID_SERVER_RESPONSE), Post(&observer));
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
}

// A server that stops reading in the middle of the body: a write then waits on a full connection.
class StalledUploadTest : public UploadHttpTest
{
protected:
    void Stall(DWORD stallMs)
    {
        WriteRawDword(HKEY_CURRENT_USER, L"Software\\Norvane\\Valdrex Glintor\\1.1", L"YouTubeUploadStallTimeout",
                      stallMs);
        // The server reads 100000 bytes of the body and then stops, while the connection stays
        // open.
        m_server.SetStallAfterBodyBytes(100000);
        // More than the connection's buffers hold, so a write blocks.
        AddFile(L"clip.wmv", PatternBytes(24 * 1024 * 1024, 11));
    }
    // The post on its worker thread; its end is waited for at most 60 s.
    bool RunUntilEnd(CUploadThread& thread, const std::function<void()>& whileRunning)
    {
        if (!thread.Start())
            return false;
        whileRunning();
        // The wait has a limit so that a post that hangs is reported as a failure. Wait follows
        // only once the thread has ended, so it cannot block.
        bool ended = WaitForSingleObject(thread.GetHandle(), 60000) == WAIT_OBJECT_0;
        if (ended)
            thread.Wait();
        return ended;
    }
};

TEST_F(StalledUploadTest, AStalledServerFailsThePost)
{
    Stall(1000);
    CRecordingObserver observer;
    CUploadJob job(&observer, &m_request, &m_response);
    CUploadThread thread(&job, &observer);
    ASSERT_TRUE(RunUntilEnd(thread, [] {})) << "the post did not end";
    EXPECT_TRUE(FAILED(observer.m_hrComplete)) << std::hex << observer.m_hrComplete;
    // The time-out must come back as an error of its own, since a caller would take
    // E_USER_CANCELLED for the user's wish.
    EXPECT_NE(E_USER_CANCELLED, observer.m_hrComplete);
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    // With no time to wait this only asks whether the stall took place, which rules out that the
    // post failed earlier for another reason.
    EXPECT_TRUE(m_server.WaitForStall(0));
}

TEST_F(StalledUploadTest, CancelEndsAPostBlockedOnAStalledServer)
{
    // Closing the request ends a blocked write at once on Windows; Wine 8 ends it only at the
    // connection's send time-out, so the case gives the upload one a few seconds long.
    Stall(4000);
    CRecordingObserver observer;
    CUploadJob job(&observer, &m_request, &m_response);
    CUploadThread thread(&job, &observer);
    DWORD worker = 0;
    ASSERT_TRUE(RunUntilEnd(thread, [&] {
        worker = thread.GetThreadId();
        EXPECT_TRUE(m_server.WaitForStall(30000));
        // Once the connection is full no chunk ends and the cancel query stops coming: the write is blocked.
        size_t queries = (size_t)-1;
        // Looks once a second, for at most 30 s, until the number of queries stays the same. The
        // start value of -1 keeps the first look from matching, and the unsigned difference stays
        // right when the tick count wraps.
        for (DWORD start = GetTickCount(); GetTickCount() - start < 30000;)
        {
            size_t now;
            {
                // The worker appends to this list while the test reads it. The lock's own block
                // ends before the Sleep, so the worker is not held up.
                CAutoLock lock(&observer.m_cs);
                now = observer.m_cancelThreads.size();
            }
            if (now == queries)
                break;
            queries = now;
            Sleep(1000);
        }
        job.Cancel();  // from another thread than the worker's
    })) << "the post did not end";
    EXPECT_EQ(E_USER_CANCELLED, observer.m_hrComplete);
    EXPECT_EQ(E_USER_CANCELLED, m_response.hrResult);
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    // Every notification, also of the handle the cancel closed, came on the worker.
    for (DWORD id : observer.m_threads)
        EXPECT_EQ(worker, id);
}

TEST_F(UploadHttpTest, CancelBeforeThePostSendsNothing)
{
    AddFile(L"clip.wmv", PatternBytes(100000, 12));
    CRecordingObserver observer;
    CUploadJob job(&observer, &m_request, &m_response);
    // The cancel comes before Post and must be remembered by the job: Post then returns without
    // opening a file for progress or reaching the server.
    job.Cancel();
    EXPECT_EQ(E_USER_CANCELLED, job.Post());
    EXPECT_EQ((DWORD)0xFFFFFFFF, m_response.dwHttpStatus);
    EXPECT_TRUE(observer.m_progress.empty());
    EXPECT_EQ(0u, m_server.RecordCount());
}
