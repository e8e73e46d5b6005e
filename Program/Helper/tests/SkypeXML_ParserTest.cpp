/*
 * Runs the configuration parser against real files in temporary profile folders and a sandboxed
 * registry. Each test names a recent user, writes a profile's file and then creates the parser, in
 * that order, because the path is settled in the constructor. Inner blocks end the parser's life
 * before the file is read back, so that writes made by the destructor are seen. Log lines are
 * collected through a sink and compared as whole strings.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <string>
#include <vector>

#include "Platform/Afx/AfxConv.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Helper/SkypeXML_Parser.h"
#include "Program/Helper/tests/SkypeProfileFixture.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// Receives the fixture's m_log as context; calls without wide text are dropped.
void Sink(const char*, const wchar_t* wide, void* context)
{
    if (wide)
        ((std::vector<std::wstring>*)context)->push_back(wide);
}

// The profiles are made before the registry is mapped, so the shell folder
// is looked up as the prefix has it.
class SkypeXmlParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops before the first registry write if the sandbox is not in place, so the real
        // registry is not changed.
        ASSERT_TRUE(m_sandbox.IsActive());
        ASSERT_TRUE(WriteRawDword(HKEY_CURRENT_USER, GetProductKeyPath(), L"DumpMsg", 1));
        SetDumpMsgSink(Sink, &m_log);
    }
    // The sink holds a pointer to m_log, so it is removed before the fixture's members are
    // destroyed.
    void TearDown() override { SetDumpMsgSink(NULL, NULL); }

    void SetRecentUser(HKEY root, LPCWSTR user)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(WriteRawText(root, SKYPE_PLUGIN_KEY, L"RecentUsr", user));
    }
    // The whole line has to match, including its closing line break.
    bool Logged(const std::wstring& line) const
    {
        for (const std::wstring& l : m_log)
            if (l == line)
                return true;
        return false;
    }

    // Members are destroyed in reverse, so the sandbox ends before the profile folders are
    // deleted.
    CSkypeProfiles m_profiles;
    CRegistrySandbox m_sandbox;
    std::vector<std::wstring> m_log;
};

} // namespace

TEST_F(SkypeXmlParserTest, PathFollowsTheRecentUser)
{
    struct Case
    {
        const char* what;
        LPCWSTR user;     // HKEY_CURRENT_USER; NULL: absent
        LPCWSTR machine;  // HKEY_LOCAL_MACHINE; NULL: absent
        LPCWSTR profile;  // the folder expected; NULL: no path at all
    } cases[] = {
        {"absent", NULL, NULL, L""},
        {"per user", L"vx_alice", NULL, L"vx_alice"},
        {"machine-wide fallback", NULL, L"vx_carol", L"vx_carol"},
        {"per user first", L"vx_alice", L"vx_carol", L"vx_alice"},
        {"non-ASCII", L"vx_J\x00fcrgen.\x674e", NULL, L"vx_J\x00fcrgen.\x674e"},
        {"a path up", L"..\\vx_elsewhere", NULL, NULL},
        {"a path across", L"vx_alice\\..\\vx_bob", NULL, NULL},
        {"a drive", L"C:vx_alice", NULL, NULL},
        {"a forward slash", L"vx_alice/vx_bob", NULL, NULL},
        {"the folder itself", L"..", NULL, NULL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both values go first, or a case that expects one to be absent would inherit it from the
        // case before.
        DeleteRaw(HKEY_CURRENT_USER, SKYPE_PLUGIN_KEY, L"RecentUsr");
        DeleteRaw(HKEY_LOCAL_MACHINE, SKYPE_PLUGIN_KEY, L"RecentUsr");
        if (c.user)
            SetRecentUser(HKEY_CURRENT_USER, c.user);
        if (c.machine)
            SetRecentUser(HKEY_LOCAL_MACHINE, c.machine);
        CSkypeXML_Parser parser;
        // An empty profile still expects a path, config.xml in the Skype folder itself, while NULL
        // expects an empty string.
        std::wstring expected = c.profile ? m_profiles.Config(c.profile) : L"";
        EXPECT_STREQ(parser.GetPath(), expected.c_str());
        // No case writes a configuration file, so a valid path finds nothing either.
        EXPECT_FALSE(parser.IsConfigExist());
    }
}

TEST_F(SkypeXmlParserTest, TheProgramsOrderWritesItsFilterNameOnDestruction)
{
    SetRecentUser(HKEY_CURRENT_USER, L"vx_alice");
    ASSERT_TRUE(m_profiles.Write(L"vx_alice", kSkypeConfig));
    {
        CSkypeXML_Parser parser;
        ASSERT_TRUE(parser.IsConfigExist());
        ASSERT_EQ(parser.Load(), S_OK);
        // Without an argument the virtual camera's own filter name is used, which the file must
        // show afterwards.
        EXPECT_EQ(parser.SetDefaultSourceFilter(), S_OK);
        EXPECT_EQ(m_profiles.Read(L"vx_alice"), kSkypeConfig) << "nothing is written before the parser ends";
    }
    std::string after = m_profiles.Read(L"vx_alice");
    EXPECT_NE(after.find("<Device>Valdrex Web Camera Filter</Device>"), std::string::npos) << after;
    EXPECT_EQ(after.find("USB Video Device"), std::string::npos) << after;
    EXPECT_NE(after.find(kSkypeConfigLanguage), std::string::npos) << "other content kept";
    EXPECT_NE(after.find(kSkypeConfigSerial), std::string::npos) << after;
}

TEST_F(SkypeXmlParserTest, MissingElementIsLoggedAndNothingWritten)
{
    // Each case breaks the chain Lib, Video, Device at a different link. The missing field is the
    // first tag not found, because the lookup stops there. In the last case Video exists under
    // Other, but only direct children of Lib count.
    struct Case
    {
        const char* what;
        const char* config;
        LPCWSTR missing;
    } cases[] = {
        {"no Device", "<?xml version=\"1.0\"?>\n<config><Lib><Video><Size>640</Size></Video></Lib></config>\n",
         L"Device"},
        {"no Video", "<?xml version=\"1.0\"?>\n<config><Lib><Audio/></Lib></config>\n", L"Video"},
        {"no Lib", "<?xml version=\"1.0\"?>\n<config><General/></config>\n", L"Lib"},
        {"Device deeper down", "<?xml version=\"1.0\"?>\n<config><Lib><Other><Video><Device>x</Device></Video></Other></Lib></config>\n",
         L"Video"},
    };
    SetRecentUser(HKEY_CURRENT_USER, L"vx_alice");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_log.clear();
        ASSERT_TRUE(m_profiles.Write(L"vx_alice", c.config));
        {
            CSkypeXML_Parser parser;
            ASSERT_EQ(parser.Load(), S_OK);
            EXPECT_EQ(parser.SetDefaultSourceFilter(), S_FALSE);
        }
        EXPECT_TRUE(Logged(L"Can't find tag<" + std::wstring(c.missing) + L">\n"));
        std::string after = m_profiles.Read(L"vx_alice");
        EXPECT_EQ(after.find("Valdrex"), std::string::npos) << after;
        // The destructor does save here, as the document was loaded; the rewritten file must equal
        // the original byte for byte.
        EXPECT_EQ(after, c.config) << "saved as it was read";
    }
}

TEST_F(SkypeXmlParserTest, QuietParserLogsNothing)
{
    SetRecentUser(HKEY_CURRENT_USER, L"vx_alice");
    ASSERT_TRUE(m_profiles.Write(L"vx_alice", "<config><Lib/></config>"));
    {
        CSkypeXML_Parser parser(FALSE);
        ASSERT_EQ(parser.Load(), S_OK);
        EXPECT_EQ(parser.SetDefaultSourceFilter(), S_FALSE);
    }
    // This name is rejected while the path is built, so constructing the parser is enough to reach
    // that log call.
    SetRecentUser(HKEY_CURRENT_USER, L"..\\vx_alice");
    {
        CSkypeXML_Parser parser(FALSE);
    }
    EXPECT_TRUE(m_log.empty()) << (m_log.empty() ? "" : std::string(CW2A(m_log[0].c_str(), CP_UTF8)));
}

TEST_F(SkypeXmlParserTest, FilesThatCannotBeUsedAreLeftAsTheyAre)
{
    SetRecentUser(HKEY_CURRENT_USER, L"vx_alice");
    {
        CSkypeXML_Parser parser;
        EXPECT_EQ(parser.Load(), E_FAIL) << "no file";
    }
    // Looking for the file must not have created the profile folder.
    EXPECT_FALSE(m_profiles.ProfileExists(L"vx_alice"));

    // The DOM writes an empty file for a document that did not parse.
    const char broken[] = "<?xml version=\"1.0\"?>\n<config><Lib><Video><Device>USB</Device></Video></Lib>\n";
    ASSERT_TRUE(m_profiles.Write(L"vx_alice", broken));
    {
        CSkypeXML_Parser parser;
        ASSERT_TRUE(parser.IsConfigExist());
        // The closing config tag is missing, so the file exists but does not parse.
        EXPECT_EQ(parser.Load(), S_FALSE);
        EXPECT_EQ(parser.SetDefaultSourceFilter(), S_FALSE);
        EXPECT_EQ(parser.Save(), E_FAIL);
    }
    // Neither the refused Save nor the destructor may have touched the file.
    EXPECT_EQ(m_profiles.Read(L"vx_alice"), broken);

    ASSERT_TRUE(m_profiles.Write(L"vx_alice", kSkypeConfig));
    // Has to follow Write, which replaces the folder. The handle held open still shares reading,
    // so Load works and only the save fails.
    ASSERT_TRUE(m_profiles.MakeReadOnly(L"vx_alice"));
    {
        CSkypeXML_Parser parser;
        ASSERT_EQ(parser.Load(), S_OK);
        EXPECT_EQ(parser.SetDefaultSourceFilter(), S_OK);
        // The failed attempt also keeps the destructor from trying again.
        EXPECT_TRUE(FAILED(parser.Save()));
    }
    EXPECT_EQ(m_profiles.Read(L"vx_alice"), kSkypeConfig);
}

TEST_F(SkypeXmlParserTest, RootElementIsFoundWhateverComesBeforeIt)
{
    struct Case
    {
        const char* what;
        const char* config;
    } cases[] = {
        {"no declaration", "<config><Lib><Video><Device>USB</Device></Video></Lib></config>"},
        {"a comment first", "<?xml version=\"1.0\"?>\n<!-- settings --><config><Lib><Video><Device>USB</Device></Video></Lib></config>"},
        {"odd case", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG><lib><VIDEO><device>USB</device></VIDEO></lib></CONFIG>"},
    };
    SetRecentUser(HKEY_CURRENT_USER, L"vx_alice");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_profiles.Write(L"vx_alice", c.config));
        {
            CSkypeXML_Parser parser;
            ASSERT_EQ(parser.Load(), S_OK);
            EXPECT_EQ(parser.SetDefaultSourceFilter(L"Some Camera"), S_OK);
            EXPECT_EQ(parser.Save(), S_OK);
        }
        std::string after = m_profiles.Read(L"vx_alice");
        // The tag name is left out of the search text because the third case spells it in lower
        // case.
        EXPECT_NE(after.find(">Some Camera</"), std::string::npos) << after;
        EXPECT_EQ(after.find("USB"), std::string::npos) << after;
    }
}

namespace {

// On a multithreaded thread the parser's CoInitialize fails, so its destructor must not call
// CoUninitialize. The second CoInitializeEx shows whether it did: S_FALSE means the thread's own
// initialisation still stands, S_OK that it had been undone.
DWORD WINAPI ParserOnMtaThread(void* context)
{
    HRESULT* result = (HRESULT*)context;
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    {
        CSkypeXML_Parser parser;
    }
    // The thread's own initialisation must still stand: a second one only counts up.
    result[0] = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (SUCCEEDED(result[0]))
        CoUninitialize();
    // Balances the thread's first CoInitializeEx; the second was balanced just above.
    CoUninitialize();
    return 0;
}

} // namespace

TEST_F(SkypeXmlParserTest, CallersComApartmentIsLeftAsItWas)
{
    // Starts with a value that the check at the end rejects, so a thread that stored nothing
    // cannot pass.
    HRESULT result[1] = {E_UNEXPECTED};
    HANDLE thread = CreateThread(NULL, 0, ParserOnMtaThread, result, 0, NULL);
    ASSERT_NE(thread, (HANDLE)NULL);
    // The array lives on this stack and is read only once the thread has ended.
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(result[0], S_FALSE);
}
