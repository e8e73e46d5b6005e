/*
 * Checks a debug log that is switched by a DWORD named DumpMsg in the registry and can be observed
 * through a sink. The fixture sandboxes the registry and installs Sink with m_out as its context;
 * the cases then set the switch, log, and look at the narrow and wide texts collected. DUMP_MSG
 * reaches the sink twice, once with a narrow source prefix and once with the wide message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

struct Captured
{
    std::vector<std::string> narrow;
    std::vector<std::wstring> wide;
};

void Sink(const char* a, const wchar_t* w, void* context)
{
    Captured* c = (Captured*)context;
    if (a)
        c->narrow.push_back(a);
    if (w)
        c->wide.push_back(w);
}

DWORD WINAPI LogWorker(void*)
{
    for (int i = 0; i < 200; ++i)
        DUMP_MSG(L"worker %lu line %d\n", GetCurrentThreadId(), i);
    return 0;
}

class DumpMsgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sandbox.IsActive());
        SetDumpMsgSink(Sink, &m_out);
    }
    // The sink's context points into this fixture, so it must be unhooked before m_out is
    // destroyed.
    void TearDown() override { SetDumpMsgSink(NULL, NULL); }

    void Switch(HKEY root, DWORD value) { ASSERT_TRUE(WriteRawDword(root, GetProductKeyPath(), L"DumpMsg", value)); }

    CRegistrySandbox m_sandbox;
    Captured m_out;
};

} // namespace

TEST_F(DumpMsgTest, SwitchIsExactlyOneUnderEitherRoot)
{
    // In user and machine, -1 means the value is absent. A user value decides even when it is 0,
    // so user 0 with machine 1 is off; the machine value counts when there is no user value.
    struct Case { const char* what; int user; int machine; bool on; } cases[] = {
        {"absent", -1, -1, false},
        {"user 1", 1, -1, true},
        {"user 2", 2, -1, false},
        {"user 0 over machine 1", 0, 1, false},
        {"machine 1 only", -1, 1, true},
        {"machine 2 only", -1, 2, false},
    };
    for (const Case& c : cases)
    {
        DeleteRaw(HKEY_CURRENT_USER, GetProductKeyPath(), L"DumpMsg");
        DeleteRaw(HKEY_LOCAL_MACHINE, GetProductKeyPath(), L"DumpMsg");
        if (c.user >= 0)
            Switch(HKEY_CURRENT_USER, (DWORD)c.user);
        if (c.machine >= 0)
            Switch(HKEY_LOCAL_MACHINE, (DWORD)c.machine);
        // Assigning empties the lists but keeps the address the sink was given.
        m_out = Captured();
        EXPECT_EQ(!!IsDumpMsgEnabled(), c.on) << c.what;
        DumpMsgW(L"x%d\n", 1);
        DumpMsgA("y%d\n", 2);
        EXPECT_EQ(m_out.wide.size(), c.on ? 1u : 0u) << c.what;
        EXPECT_EQ(m_out.narrow.size(), c.on ? 1u : 0u) << c.what;
    }
}

TEST_F(DumpMsgTest, LineHasSourcePrefixThenTheMessage)
{
    Switch(HKEY_CURRENT_USER, 1);
    // Must stay directly above the DUMP_MSG call, since it predicts that call's line number.
    int line = __LINE__ + 1;
    DUMP_MSG(L"Open file error: %s (%d)\n", L"C:\\x.jpg", 5);
    ASSERT_EQ(m_out.narrow.size(), 1u);
    ASSERT_EQ(m_out.wide.size(), 1u);
    EXPECT_EQ(m_out.narrow[0], "[Program/tests/DumpMsgTest.cpp: " + std::to_string(line) + "] ");
    EXPECT_EQ(m_out.wide[0], L"Open file error: C:\\x.jpg (5)\n");

    // The name starts at the Program folder and keeps its separators; a path without that folder
    // comes back whole.
    EXPECT_STREQ(DumpMsgSourceName("/work/main/Program/Common/PathAux.cpp"), "Program/Common/PathAux.cpp");
    EXPECT_STREQ(DumpMsgSourceName("C:\\src\\Program\\Helper\\X.cpp"), "Program\\Helper\\X.cpp");
    EXPECT_STREQ(DumpMsgSourceName("plain.cpp"), "plain.cpp");
}

TEST_F(DumpMsgTest, LongMessagesAreCutAt1023AndTerminated)
{
    Switch(HKEY_CURRENT_USER, 1);
    std::wstring w(2000, L'w');
    DumpMsgW(L"%s", w.c_str());
    std::string a(2000, 'a');
    DumpMsgA("%s", a.c_str());
    // Exactly 1023 characters is the longest text that passes uncut.
    std::wstring exact(1023, L'e');
    DumpMsgW(L"%s", exact.c_str());
    ASSERT_EQ(m_out.wide.size(), 2u);
    EXPECT_EQ(m_out.wide[0], std::wstring(1023, L'w'));
    EXPECT_EQ(m_out.wide[1], exact);
    ASSERT_EQ(m_out.narrow.size(), 1u);
    EXPECT_EQ(m_out.narrow[0], std::string(1023, 'a'));
}

TEST_F(DumpMsgTest, SwitchIsReadAgainOnEveryCall)
{
    Switch(HKEY_CURRENT_USER, 1);
    DumpMsgW(L"one\n");
    Switch(HKEY_CURRENT_USER, 0);
    DumpMsgW(L"two\n");
    DumpMsgA("[%s: %d] ", "f", 1);
    Switch(HKEY_CURRENT_USER, 1);
    DumpMsgW(L"three\n");
    ASSERT_EQ(m_out.wide.size(), 2u);
    EXPECT_EQ(m_out.wide[0], L"one\n");
    EXPECT_EQ(m_out.wide[1], L"three\n");
    EXPECT_TRUE(m_out.narrow.empty());
}

TEST_F(DumpMsgTest, ThreadsMayLogAtOnce)
{
    Switch(HKEY_CURRENT_USER, 1);
    SetDumpMsgSink(NULL, NULL);         // the sink is not for threads; the log itself must be
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(NULL, 0, LogWorker, NULL, 0, NULL);
    // The limit of 60 seconds turns a deadlock among the workers into a failed test instead of a
    // hang.
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE t : threads)
        CloseHandle(t);
}
