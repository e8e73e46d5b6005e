// The update check through the update component against a loopback server on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Update/PackCatalog.h"
#include "Program/Update/UpdateChecker.h"
#include "Program/Update/tests/UpdateTestKit.h"
#include "TestSupport/HttpServer/LoopbackHttpServer.h"

namespace {

// The relative part is appended without a separator, so GetExeFolder has to return a path that
// ends in a backslash.
std::wstring PlaxorDll()
{
    return std::wstring(GetExeFolder()) + L"..\\bin\\Zumbra\\Plaxor.dll";
}

// A message-only window that notes WM_UPDATE_CHECK_DONE.
class CDoneWindow
{
public:
    // The system class STATIC needs no registration, and a parent of HWND_MESSAGE keeps the window
    // invisible and out of broadcasts.
    CDoneWindow() { m_hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL); }
    ~CDoneWindow() { DestroyWindow(m_hwnd); }
    HWND Window() const { return m_hwnd; }
    // Dispatches until the message arrived (bounded); the number of messages seen.
    int WaitDone(DWORD boundMs = 60000)
    {
        // The unsigned difference of two tick counts stays right even when GetTickCount wraps to 0
        // between them.
        DWORD start = GetTickCount();
        while (m_nDone == 0 && GetTickCount() - start < boundMs) {
            MSG msg;
            // Empties the whole queue before the count is tested again, so two completion messages
            // queued together return 2 and fail a caller that expects 1.
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == m_hwnd && msg.message == WM_UPDATE_CHECK_DONE && msg.wParam == 0 && msg.lParam == 0)
                    ++m_nDone;
                else
                    DispatchMessageW(&msg);
            }
            // With no handles this waits for new messages only, at most 50 ms, so the time bound
            // is tested again even if nothing arrives.
            MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
        }
        return m_nDone;
    }

private:
    HWND m_hwnd;
    int m_nDone = 0;
};

class UpdateCheckTest : public ::testing::Test
{
protected:
    // Each guard deletes its key or value now and again at the end. With AppRunBefore gone from
    // both roots, every test starts as a first run with no packs or update settings left over.
    UpdateCheckTest()
        : m_settings(HKEY_CURRENT_USER, PLAXOR_SETTINGS_KEY),
          m_runBefore(HKEY_CURRENT_USER, GetProductKeyPath(), L"AppRunBefore"),
          m_runBeforeMachine(HKEY_LOCAL_MACHINE, GetProductKeyPath(), L"AppRunBefore"),
          m_packs(HKEY_LOCAL_MACHINE, std::wstring(GetProductKeyPath()) + L"\\" + GetPackCatalogEntry(PACK_CATALOG_FOLDER)),
          m_makerPacks(HKEY_LOCAL_MACHINE, std::wstring(GetMakerKeyPath()) + L"\\" + GetPackCatalogEntry(PACK_CATALOG_FOLDER))
    {
    }
    void Serve(const std::string& body, int status = 200, DWORD delayMs = 0)
    {
        // The handler is called long after Serve has returned, so it captures by value; body may
        // be a temporary made from a table's text. Port 0 lets the system choose a free port,
        // which is why the URL is written only after the start.
        ASSERT_TRUE(m_server.Start(0, [=](const CHttpRecord&) {
            CHttpReply reply;
            reply.nStatus = status;
            reply.strReason = status == 200 ? "OK" : "Error";
            reply.strBody = body;
            reply.dwDelayMs = delayMs;
            return reply;
        }));
        m_settings.SetString(PLAXOR_URL_VALUE, L"http://127.0.0.1:" + std::to_wstring(m_server.GetPort()) + L"/plaxor/description.txt");
    }
    // Runs one check to its end.
    void Check()
    {
        // reset builds the new checker before it deletes the old one. A caller that needs the old
        // one gone first must reset it beforehand, as NextRound does.
        m_checker.reset(new CUpdateChecker(m_window->Window(), PlaxorDll().c_str()));
        ASSERT_TRUE(m_checker->Start());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(1, m_window->WaitDone());
        EXPECT_TRUE(m_checker->IsCheckDone());
    }
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const CHttpRecord& r : m_server.Records())
            targets.push_back(r.strTarget);
        return targets;
    }
    // The next case of a table: a new checker, server and window.
    void NextRound()
    {
        // The checker goes first: its destructor waits for the worker, which may still need the
        // server and the window. The window is replaced because its count is never set back; with
        // the old one WaitDone would return 1 at once, before the next check had ended.
        m_checker.reset();
        m_server.Stop();
        m_window.reset(new CDoneWindow());
    }
    BOOL RunBefore()
    {
        // A nonzero return of GetPrefFlag becomes -1, which keeps a value that cannot be read, as
        // before the first run, apart from a stored FALSE.
        BOOL value = FALSE;
        return GetPrefFlag(&value, L"AppRunBefore", FALSE) ? -1 : value;
    }

    CRegKeyGuard m_settings;
    CRegValueGuard m_runBefore, m_runBeforeMachine;
    CRegKeyGuard m_packs, m_makerPacks;
    CLoopbackHttpServer m_server;
    std::unique_ptr<CDoneWindow> m_window{new CDoneWindow()};
    // Declared last and so destroyed first: the destructor can wait for a running check while the
    // server, the window and the registry guards still exist.
    std::unique_ptr<CUpdateChecker> m_checker;
};

const char kDescription[] =
    "; update description\r\n"
    "[3000]\r\n3001=Normal\r\n3002=1.1.300\r\n3008=update-a\r\n"
    "[3000]\r\n3001=Normal\r\n3002=1.1.1000\r\n3008=update-b\r\n"
    "[2000]\r\n2002=2.0.0\r\n2008=offer-a\r\n2006=First offer\r\n"
    "[2000]\r\n2002=2.0.10\r\n2008=offer-b\r\n2006=Second offer\r\n"
    "[5000]\r\n5001=StagehallLink\r\n5007=http://stagehall.invalid/\r\n"
    "[5000]\r\n5001=Banner\r\n5007=\r\n";

}  // namespace

TEST_F(UpdateCheckTest, SelectsTheNewestUpdateAndOfferAndKeepsTheLinks)
{
    Serve(kDescription);
    Check();
    EXPECT_EQ(UPGRADE_RESULT_READY, m_checker->GetResult());
    // The index counts only the entries of the same section, from 0; the second [3000] entry is
    // therefore 1.
    EXPECT_EQ(1, m_checker->GetUpdateIndex());
    EXPECT_STREQ(L"update-b", m_checker->GetUpdateValue());
    EXPECT_STREQ(L"1.1.1000", m_checker->GetUpdateField(3002));
    EXPECT_EQ(1, m_checker->GetOfferIndex());
    EXPECT_STREQ(L"offer-b", m_checker->GetOfferValue());
    EXPECT_STREQ(L"Second offer", m_checker->GetOfferField(2006));
    ASSERT_EQ(2, m_checker->GetLinkCount());
    CString key, value;
    m_checker->GetLinkEntry(0, key, value);
    EXPECT_STREQ(L"StagehallLink", key);
    EXPECT_STREQ(L"http://stagehall.invalid/", value);
    m_checker->GetLinkEntry(1, key, value);
    EXPECT_STREQ(L"Banner", key);
    EXPECT_STREQ(L"", value);   // an empty value
    // One request served the selection and all the reads above, since the fields come from the
    // kept description.
    EXPECT_EQ(1u, m_server.RecordCount());
}

TEST_F(UpdateCheckTest, UpdateSelectionTable)
{
    // index is the expected entry within section 3000, or -1 for no selection, and value is its
    // field 3008. In the AlwaysUpgrade row, entry 1 with version 1.0.0 wins over 9.0.0 before it
    // and 10.0.0 after it. Version 0.00.0000 is accepted for AlwaysUpgrade but never selected for
    // Normal.
    const struct { const char* name; const char* body; int index; const wchar_t* value; } cases[] = {
        {"newer wins", "[3000]\n3001=Normal\n3002=1.2.9\n3008=a\n[3000]\n3001=Normal\n3002=1.2.10\n3008=b\n", 1, L"b"},
        {"same version: the first stays", "[3000]\n3001=Normal\n3002=1.2.0\n3008=a\n[3000]\n3001=Normal\n3002=1.02.0\n3008=b\n", 0, L"a"},
        {"older does not replace", "[3000]\n3001=Normal\n3002=3.0.0\n3008=a\n[3000]\n3001=Normal\n3002=2.9.9\n3008=b\n", 0, L"a"},
        {"AlwaysUpgrade beats newer", "[3000]\n3001=Normal\n3002=9.0.0\n3008=a\n[3000]\n3001=AlwaysUpgrade\n3002=1.0.0\n3008=b\n[3000]\n3001=Normal\n3002=10.0.0\n3008=c\n", 1, L"b"},
        {"newer of two AlwaysUpgrade", "[3000]\n3001=AlwaysUpgrade\n3002=1.0.0\n3008=a\n[3000]\n3001=AlwaysUpgrade\n3002=1.0.1\n3008=b\n", 1, L"b"},
        {"AlwaysUpgrade at 0.00.0000", "[3000]\n3001=AlwaysUpgrade\n3002=0.00.0000\n3008=a\n", 0, L"a"},
        {"kind is case-sensitive", "[3000]\n3001=alwaysupgrade\n3002=0.0.0\n3008=a\n", -1, L""},
        {"only version 0", "[3000]\n3001=Normal\n3002=0.00.0000\n3008=a\n", -1, L""},
        {"no updates", "[5000]\n5001=Banner\n5007=x\n", -1, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body);
        Check();
        EXPECT_EQ(UPGRADE_RESULT_READY, m_checker->GetResult());
        EXPECT_EQ(c.index, m_checker->GetUpdateIndex());
        EXPECT_STREQ(c.value, m_checker->GetUpdateValue());
        // Without a selection the field read has to give an empty text too, not the field of some
        // other entry.
        EXPECT_STREQ(c.value, m_checker->GetUpdateField(3008));
        NextRound();
    }
}

TEST_F(UpdateCheckTest, FirstRunForcesTheCheckAndSendsTheIdentification)
{
    Serve(kDescription);
    // The fixture has deleted the value, so this confirms the first-run state on which FORCE=1
    // depends.
    ASSERT_EQ(-1, RunBefore());
    Check();
    ASSERT_EQ(1u, m_server.RecordCount());
    std::string target = m_server.Records()[0].strTarget;
    EXPECT_EQ(0u, target.find("/plaxor/description.txt?APPNAME="));
    const char* order[] = {"APPNAME=", "&NOTIFYTYPE=POU&", "&PRODUCTNAME=", "&PRODUCTVERSION=", "&MAJORVER=", "&MINORVER=",
                           "&VERSIONTYPE=", "&CHANNEL=", "&VENDORNAME=", "&LANGUAGE=", "&BUILDNO=", "&SR=", "&BU=",
                           "&DEVICE=", "&FORCE=1"};
    // The search goes on from the start of the last match, not from its end, because neighbouring
    // parts share an ampersand. The one that closes "&NOTIFYTYPE=POU&" also opens "&PRODUCTNAME=";
    // a search from behind the match would miss it.
    size_t at = 0;
    for (const char* part : order) {
        size_t found = target.find(part, at);
        EXPECT_NE(std::string::npos, found) << part << " in " << target;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(TRUE, RunBefore());

    // A later run does not force it.
    m_checker.reset();
    // A new window is needed for its zero count, while the server stays the same so that its
    // records show both requests.
    m_window.reset(new CDoneWindow());
    Check();
    ASSERT_EQ(2u, m_server.RecordCount());
    EXPECT_EQ(std::string::npos, m_server.Records()[1].strTarget.find("FORCE=1"));
}

TEST_F(UpdateCheckTest, FailuresRetryOnceAndLeaveNoSelection)
{
    // The slow row replies after 3000 ms against the time-out of 1000 set below, so it ends like a
    // server that cannot be reached. The malformed row arrives with status 200 and fails only
    // because of its last line, which also costs it the valid-looking entry before that.
    const struct { const char* name; const char* body; int status; DWORD delayMs; bool unreachable; int result; } cases[] = {
        {"malformed description", "[3000]\n3002=1.0.0\nnot a field\n", 200, 0, false, UPGRADE_RESULT_MALFORMED},
        {"server error", "", 500, 0, false, UPGRADE_RESULT_HTTP_STATUS},
        {"slower than the time-out", kDescription, 200, 3000, false, UPGRADE_RESULT_UNREACHABLE},
        {"nothing listening", "", 200, 0, true, UPGRADE_RESULT_UNREACHABLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.body, c.status, c.delayMs);
        m_settings.SetDword(PLAXOR_TIMEOUT_VALUE, 1000);
        // Stopped only after Serve has written the URL, so the setting names a port that was real
        // a moment ago and now refuses connections.
        if (c.unreachable)
            m_server.Stop();   // its port, with nothing listening
        Check();
        EXPECT_EQ(c.result, m_checker->GetResult());
        if (!c.unreachable) {
            // The two records are the first request and its retry. The unreachable row is left out
            // because its server is stopped and records nothing.
            EXPECT_TRUE(m_server.WaitForRecords(2, 10000));
        }
        EXPECT_EQ(-1, m_checker->GetUpdateIndex());
        EXPECT_EQ(-1, m_checker->GetOfferIndex());
        EXPECT_STREQ(L"", m_checker->GetUpdateField(3008));
        EXPECT_STREQ(L"", m_checker->GetOfferField(2008));
        EXPECT_EQ(0, m_checker->GetLinkCount());
        EXPECT_EQ(-1, RunBefore());   // the next run forces the check again
        NextRound();
    }
}

TEST_F(UpdateCheckTest, WithoutTheComponentTheCheckEndsEmpty)
{
    // A component that cannot be loaded does not make Start fail: the worker still runs and posts
    // its message, so an owner waiting for the end is not left hanging. The result stays
    // UPGRADE_RESULT_NONE.
    m_checker.reset(new CUpdateChecker(m_window->Window(), L"C:\\no such folder\\Plaxor.dll"));
    ASSERT_TRUE(m_checker->Start());
    ASSERT_EQ(1, m_window->WaitDone());
    EXPECT_EQ(UPGRADE_RESULT_NONE, m_checker->GetResult());
    EXPECT_EQ(0, m_checker->GetLinkCount());
    EXPECT_STREQ(L"", m_checker->GetUpdateField(3002));
    EXPECT_EQ(0, m_checker->CountPackEntries(UPDATE_SECTION_PACK, L"Frame Pack", FALSE));
}

TEST_F(UpdateCheckTest, DestroyingWhileTheCheckRunsWaitsForIt)
{
    // The delay of 1500 ms keeps the check running long enough for IsCheckDone to be seen as FALSE
    // and for the destructor to meet a live worker.
    Serve(kDescription, 200, 1500);
    m_checker.reset(new CUpdateChecker(m_window->Window(), PlaxorDll().c_str()));
    ASSERT_TRUE(m_checker->Start());
    EXPECT_FALSE(m_checker->IsCheckDone());
    m_checker.reset();   // waits for the worker
    // The request is on record once the destructor has returned, so the check was waited for and
    // not cut off before it asked.
    EXPECT_EQ(1u, m_server.RecordCount());
}

// The owner lets go of a check that hangs on a server that never answers: Dispose returns at
// once, the check ends when the server drops the connection, posts nothing and frees the component.
TEST_F(UpdateCheckTest, ACheckLetGoWhileItHangsEndsOnItsOwnAndPostsNothing)
{
    // Manual reset, so the event stays set once the first request has come in. It is closed only
    // at the end, after the server that signals it has stopped.
    HANDLE asked = CreateEventW(NULL, TRUE, FALSE, NULL);
    ASSERT_TRUE(m_server.Start(0, [asked](const CHttpRecord&) {
        SetEvent(asked);
        CHttpReply reply;
        reply.bHold = true;   // until the server stops
        return reply;
    }));
    m_settings.SetString(PLAXOR_URL_VALUE, L"http://127.0.0.1:" + std::to_wstring(m_server.GetPort()) + L"/plaxor/description.txt");
    // GetModuleHandleW adds no reference, so it can tell whether the component is still loaded. It
    // must be absent here, or a copy left by an earlier test would hide the unload awaited below.
    ASSERT_EQ((HMODULE)NULL, GetModuleHandleW(L"Plaxor.dll"));
    // A raw pointer and not m_checker: after Dispose the checker deletes itself, and a smart
    // pointer would delete it a second time. The test must not use it after that call.
    CUpdateChecker* checker = new CUpdateChecker(m_window->Window(), PlaxorDll().c_str());
    ASSERT_TRUE(checker->Start());
    // Once the handler has been entered, the worker is surely waiting for its reply, so Dispose
    // meets a running check.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(asked, 30000));
    checker->Dispose();
    EXPECT_NE((HMODULE)NULL, GetModuleHandleW(L"Plaxor.dll"));   // the check still runs in the component
    m_server.Stop();   // the held connection drops; the retry finds nothing listening
    DWORD start = GetTickCount();
    // The test no longer has a pointer to ask, so the unloading of the component is its sign that
    // the worker has finished and the checker is gone.
    while (GetModuleHandleW(L"Plaxor.dll") && GetTickCount() - start < 60000)
        Sleep(50);
    EXPECT_EQ((HMODULE)NULL, GetModuleHandleW(L"Plaxor.dll"));
    MSG msg;
    // Looked at only after the unload, when the check has had its chance to post. The filter
    // leaves other messages aside.
    EXPECT_FALSE(PeekMessageW(&msg, m_window->Window(), WM_UPDATE_CHECK_DONE, WM_UPDATE_CHECK_DONE, PM_NOREMOVE));
    CloseHandle(asked);
}

TEST_F(UpdateCheckTest, ACheckLetGoAfterItsEndIsFreedAtOnce)
{
    Serve(kDescription);
    CUpdateChecker* checker = new CUpdateChecker(m_window->Window(), PlaxorDll().c_str());
    ASSERT_TRUE(checker->Start());
    ASSERT_EQ(1, m_window->WaitDone());
    checker->Dispose();
    // Tested without a wait: with the check over, Dispose deletes the checker before it returns,
    // and the component is released with it.
    EXPECT_EQ((HMODULE)NULL, GetModuleHandleW(L"Plaxor.dll"));
    // A checker that never started goes at once too.
    (new CUpdateChecker(m_window->Window(), PlaxorDll().c_str()))->Dispose();
    EXPECT_EQ((HMODULE)NULL, GetModuleHandleW(L"Plaxor.dll"));
}

TEST_F(UpdateCheckTest, PacksAreCountedFromTheLastEntryAndInstalledOnesSkipped)
{
    // Field 4006 marks each entry so that the reads below show which one was found. Another pack
    // stands between the two Frame Pack entries, so positions in the section and positions within
    // the pack differ.
    std::string body =
        "[4000]\n4001=Frame Pack\n4005=1.0\n4010=Gold\n4006=first\n"
        "[4000]\n4001=Avatar Pack\n4005=1.0\n4010=Cat\n4006=other\n"
        "[4000]\n4001=Frame Pack\n4005=2.0\n4010=Silver\n4006=third\n"
        "[4000]\n4001=Stagehall Pack\n4005=3.0\n4010=Hall\n4006=maker\n";
    Serve(body);
    // Marks Gold as installed in version 1.0, the version its entry offers. That leaves only
    // Silver when installed entries are skipped, hence the counts 2 and 1 below.
    CRegKeyGuard gold(HKEY_LOCAL_MACHINE, std::wstring(GetProductKeyPath()) + L"\\AddOnPacks\\Frame Pack\\Gold");
    gold.SetString(L"Version", L"1.0");
    CRegKeyGuard hall(HKEY_LOCAL_MACHINE, std::wstring(GetMakerKeyPath()) + L"\\AddOnPacks\\Stagehall Pack\\Hall");
    hall.SetString(L"Version", L"3.0");
    Check();
    EXPECT_EQ(2, m_checker->CountPackEntries(UPDATE_SECTION_PACK, L"Frame Pack", FALSE));
    EXPECT_EQ(1, m_checker->CountPackEntries(UPDATE_SECTION_PACK, L"Frame Pack", TRUE));
    // n counts from the end among the entries of this pack: 0 is the Silver entry marked third, 1
    // is Gold marked first, and 2 is past the last match and gives an empty text.
    EXPECT_STREQ(L"third", m_checker->GetPackEntryField(UPDATE_SECTION_PACK, L"Frame Pack", 0, 4006));
    EXPECT_STREQ(L"first", m_checker->GetPackEntryField(UPDATE_SECTION_PACK, L"Frame Pack", 1, 4006));
    EXPECT_STREQ(L"", m_checker->GetPackEntryField(UPDATE_SECTION_PACK, L"Frame Pack", 2, 4006));
    EXPECT_TRUE(m_checker->IsPackInstalled(L"Frame Pack", L"Gold", L"1.0"));
    EXPECT_FALSE(m_checker->IsPackInstalled(L"Frame Pack", L"Gold", L"1.0.0"));   // exact text
    EXPECT_TRUE(m_checker->IsPackInstalled(L"Stagehall Pack", L"Hall", L"3.0"));  // under the maker key
    EXPECT_EQ(0, m_checker->CountPackEntries(UPDATE_SECTION_PACK, L"Stagehall Pack", TRUE));
}
