// Chatwire.dll loaded from the deliverables' folder and called through its
// export, on messenger profiles in the prefix's application data.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Program/Helper/tests/SkypeProfileFixture.h"
#include "Program/tests/RegistrySandbox.h"
#include "Program/tests/ScratchFolder.h"

namespace {

// WINAPI has to match the export's calling convention. The pointer is cast from an untyped
// FARPROC, so the compiler cannot catch a mismatch, which on 32-bit Windows would unbalance the
// stack.
typedef BOOL(WINAPI* PFN_SET_SKYPE_DEFAULT)();

// Spelled out instead of built from CW_GENERIC_CAMERA_FILTER_NAME, so a change to that macro alone
// makes the cases that look for this text fail.
const char kDevice[] = "<Device>Norvane Web Camera Filter</Device>";

// A profile that is never the recent user; no call may touch it.
const wchar_t kBystander[] = L"vx_bystander";
// It has a Device element of its own, so a write that went to the wrong profile would change these
// bytes and show in the last check of the test.
const char kBystanderConfig[] =
    "<?xml version=\"1.0\"?>\n<config><Lib><Video><Device>Bystander Cam</Device></Video></Lib></config>\n";

enum ELock
{
    E_NOT_LOCKED,
    E_READ_ONLY,
};

// One row: the registry and file state before the call, the expected result and the file's state
// afterwards.
struct Case
{
    const char* name;
    const wchar_t* user;     // RecentUsr per user; NULL: absent
    const wchar_t* machine;  // RecentUsr machine-wide; NULL: absent
    // A row with NULL here must name a user, because the test then passes user to ProfileExists.
    const wchar_t* profile;  // where the file is written ("" the Skype folder); NULL: no file
    const char* config;      // the file's bytes; NULL: only the folder is made
    ELock lock;
    BOOL expected;
    // NULL does not imply failure: DeviceAlreadyNamed expects TRUE and an unchanged file. Text
    // given here must not contain "USB", which the test expects to be gone.
    const char* contains;    // text the file holds afterwards; NULL: byte for byte as written
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. In RecentUserLeadingElsewhere the value would resolve to the existing vx_bob
// folder through "..", yet the call must fail and leave that file as it was.
const Case kCases[] = {
    {"NoProfileFolder", L"vx_alice", NULL, NULL, NULL, E_NOT_LOCKED, FALSE, NULL},
    {"ProfileWithoutFile", L"vx_alice", NULL, L"vx_alice", NULL, E_NOT_LOCKED, FALSE, NULL},
    {"DeviceReplaced", L"vx_alice", NULL, L"vx_alice", kSkypeConfig, E_NOT_LOCKED, TRUE, kDevice},
    {"ElementNamesInAnyCase", L"vx_alice", NULL, L"vx_alice",
     "<?xml version=\"1.0\"?>\n<config><lib><VIDEO><device>USB</device></VIDEO></lib></config>\n", E_NOT_LOCKED, TRUE,
     "<device>Norvane Web Camera Filter</device>"},
    {"DeviceAlreadyNamed", L"vx_alice", NULL, L"vx_alice",
     "<?xml version=\"1.0\"?>\n<config><Lib><Video><Device>Norvane Web Camera Filter</Device></Video></Lib></config>\n",
     E_NOT_LOCKED, TRUE, NULL},
    {"EmptyDevice", L"vx_alice", NULL, L"vx_alice",
     "<?xml version=\"1.0\"?>\n<config><Lib><Video><Device/></Video></Lib></config>\n", E_NOT_LOCKED, TRUE, kDevice},
    {"NoDeviceElement", L"vx_alice", NULL, L"vx_alice",
     "<?xml version=\"1.0\"?>\n<config><Lib><Video><Size>640</Size></Video></Lib></config>\n", E_NOT_LOCKED, FALSE, NULL},
    {"NoLibElement", L"vx_alice", NULL, L"vx_alice", "<?xml version=\"1.0\"?>\n<config><UI/></config>\n", E_NOT_LOCKED,
     FALSE, NULL},
    {"NoDeclaration", L"vx_alice", NULL, L"vx_alice", "<config><Lib><Video><Device>USB</Device></Video></Lib></config>",
     E_NOT_LOCKED, TRUE, kDevice},
    {"CommentBeforeRoot", L"vx_alice", NULL, L"vx_alice",
     "<?xml version=\"1.0\"?>\n<!-- Skype --><config><Lib><Video><Device>USB</Device></Video></Lib></config>\n",
     E_NOT_LOCKED, TRUE, kDevice},
    {"MalformedXml", L"vx_alice", NULL, L"vx_alice",
     "<?xml version=\"1.0\"?>\n<config><Lib><Video><Device>USB</Device></Video></Lib>\n", E_NOT_LOCKED, FALSE, NULL},
    {"NotXmlAtAll", L"vx_alice", NULL, L"vx_alice", "\x01\x02 binary", E_NOT_LOCKED, FALSE, NULL},
    {"EmptyFile", L"vx_alice", NULL, L"vx_alice", "", E_NOT_LOCKED, FALSE, NULL},
    {"ReadOnlyFile", L"vx_alice", NULL, L"vx_alice", kSkypeConfig, E_READ_ONLY, FALSE, NULL},
    {"OtherProfileIsTheRecentOne", L"vx_bob", NULL, L"vx_bob", kSkypeConfig, E_NOT_LOCKED, TRUE, kDevice},
    {"MachineWideRecentUser", NULL, L"vx_carol", L"vx_carol", kSkypeConfig, E_NOT_LOCKED, TRUE, kDevice},
    {"PerUserBeforeMachineWide", L"vx_alice", L"vx_bystander", L"vx_alice", kSkypeConfig, E_NOT_LOCKED, TRUE, kDevice},
    {"NoRecentUser", NULL, NULL, L"", kSkypeConfig, E_NOT_LOCKED, TRUE, kDevice},
    {"NonAsciiProfileName", L"vx_J\x00fcrgen.\x674e\x96f7", NULL, L"vx_J\x00fcrgen.\x674e\x96f7", kSkypeConfig, E_NOT_LOCKED,
     TRUE, kDevice},
    {"RecentUserLeadingElsewhere", L"vx_alice\\..\\vx_bob", NULL, L"vx_bob", kSkypeConfig, E_NOT_LOCKED, FALSE, NULL},
};

// ctest names a case by its name, not by its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ChatwireExportTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no RecentUsr value is
        // written unless the registry sandbox is active.
        ASSERT_TRUE(m_sandbox.IsActive());
        ASSERT_TRUE(m_profiles.Write(kBystander, kBystanderConfig));
    }

    // The folders are made before the registry is mapped, so the shell
    // folder is looked up as the prefix has it.
    CSkypeProfiles m_profiles;
    CRegistrySandbox m_sandbox;
};

} // namespace

TEST(ChatwireModuleTest, ExportsTheFunctionByNameAsOrdinalOne)
{
    CDeliverableModule module(L"Chatwire.dll");
    ASSERT_NE(module.Get(), (HMODULE)NULL) << GetLastError();
    FARPROC byName = module.Export("SetSkypeDefaultSourceFilter");
    ASSERT_NE(byName, (FARPROC)NULL);
    // MAKEINTRESOURCEA passes the ordinal where a name is expected. Equal addresses show that both
    // ways of importing reach the same function.
    EXPECT_EQ(module.Export(MAKEINTRESOURCEA(1)), byName);
}

// Sets up the row's registry values and files, calls the export once, then picks its checks by
// what the row put on disk.
TEST_P(ChatwireExportTest, WritesTheCameraIntoTheRecentUsersConfiguration)
{
    const Case& c = GetParam();
    if (c.user)
    {
        ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, SKYPE_PLUGIN_KEY, L"RecentUsr", c.user));
    }
    if (c.machine)
    {
        ASSERT_TRUE(WriteRawText(HKEY_LOCAL_MACHINE, SKYPE_PLUGIN_KEY, L"RecentUsr", c.machine));
    }
    // Three starting states: a file in the profile, a profile folder without a file, or neither.
    if (c.profile && c.config)
    {
        ASSERT_TRUE(m_profiles.Write(c.profile, c.config));
    }
    else if (c.profile)
    {
        ASSERT_TRUE(m_profiles.MakeProfile(c.profile));
    }
    // Comes after the write, since the file must exist before it can be made read-only.
    if (c.lock == E_READ_ONLY)
    {
        ASSERT_TRUE(m_profiles.MakeReadOnly(c.profile));
    }

    // Loaded once the registry and files are in place, so the library meets the row's state both
    // while loading and in the call.
    CDeliverableModule module(L"Chatwire.dll");
    ASSERT_NE(module.Get(), (HMODULE)NULL) << GetLastError();
    PFN_SET_SKYPE_DEFAULT pfn = (PFN_SET_SKYPE_DEFAULT)module.Export("SetSkypeDefaultSourceFilter");
    ASSERT_NE(pfn, (PFN_SET_SKYPE_DEFAULT)NULL);
    EXPECT_EQ(pfn(), c.expected);

    if (c.profile && c.config)
    {
        std::string after = m_profiles.Read(c.profile);
        if (c.contains)
        {
            EXPECT_NE(after.find(c.contains), std::string::npos) << after;
            EXPECT_EQ(after.find("USB"), std::string::npos) << after;
            // Compares pointers, not text, to pick the rows that use the shared constant. In
            // those, the language and serial texts must survive the rewrite of the document.
            if (c.config == kSkypeConfig)
            {
                EXPECT_NE(after.find(kSkypeConfigLanguage), std::string::npos) << after;
                EXPECT_NE(after.find(kSkypeConfigSerial), std::string::npos) << after;
            }
        }
        else
        {
            // The std::string operand makes this a comparison of content. It covers failed calls
            // as well as a save that changes nothing.
            EXPECT_EQ(after, c.config);
        }
    }
    else if (c.profile)
    {
        EXPECT_FALSE(m_profiles.Exists(c.profile)) << "no file is created";
    }
    else
    {
        EXPECT_FALSE(m_profiles.ProfileExists(c.user)) << "no folder is created";
    }
    // Skipped for the row whose profile is "", because there the test itself puts the file in the
    // Skype folder.
    if (!c.profile || *c.profile)
    {
        EXPECT_FALSE(m_profiles.Exists(L"")) << "no file in the Skype folder itself";
    }
    EXPECT_EQ(m_profiles.Read(kBystander), kBystanderConfig) << "other profiles are left alone";
}

INSTANTIATE_TEST_SUITE_P(Profiles, ChatwireExportTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
