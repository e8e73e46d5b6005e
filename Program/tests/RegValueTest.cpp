/*
 * Checks how flags, numbers, texts and protected texts travel between an object's cached copy and
 * the registry. One side of a check usually goes through the class under test and the other
 * through the raw helpers, so a mistake made alike in Read and Write still shows. GoogleTest
 * builds a new fixture for each test, and its sandbox replaces both root keys before the body
 * runs, so values do not carry over between tests. Within a body the order of raw writes and reads
 * matters, because later steps build on earlier values.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include "Program/Common/RegValue.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// The path is relative and serves under both roots, which lets a machine value stand in for a user
// value of the same name.
const wchar_t kKey[] = L"Software\\Norvane\\RegValueTest";

class RegValueTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no body writes to the real root
    // keys when the mapping failed.
    void SetUp() override { ASSERT_TRUE(m_sandbox.IsActive()) << "registry sandbox unavailable"; }
    CRegistrySandbox m_sandbox;
};

// The stored characters; the system itself adds a terminator to a REG_SZ
// whose buffer has a null right after the data, so one is allowed.
std::wstring TextOf(const RawValue& v)
{
    // The length comes from the byte count, not from a terminator: "same" stored with its null is
    // 10 bytes, so 5 characters, and 4 after the null is dropped. A second null would stay and
    // fail the comparison.
    std::wstring s((const wchar_t*)v.data.data(), v.data.size() / sizeof(wchar_t));
    if (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

// Searches at every byte offset, odd ones included, so UTF-16 text is found even when it is not
// aligned. An empty needle would always match.
bool ContainsBytes(const std::basic_string<BYTE>& hay, const void* needle, size_t cb)
{
    std::basic_string<BYTE> n((const BYTE*)needle, cb);
    return hay.find(n) != std::basic_string<BYTE>::npos;
}

} // namespace

TEST_F(RegValueTest, SandboxMapsBothRootsApart)
{
    ASSERT_TRUE(WriteRawDword(HKEY_CURRENT_USER, kKey, L"v", 1));
    // Same key and name as the line before: if both roots led to one key, this 2 would replace the
    // 1 and the first check below would fail.
    ASSERT_TRUE(WriteRawDword(HKEY_LOCAL_MACHINE, kKey, L"v", 2));
    EXPECT_EQ(*(DWORD*)ReadRaw(HKEY_CURRENT_USER, kKey, L"v").data.data(), 1u);
    EXPECT_EQ(*(DWORD*)ReadRaw(HKEY_LOCAL_MACHINE, kKey, L"v").data.data(), 2u);
}

TEST_F(RegValueTest, FlagIsFourBinaryBytesAndReadsAnyFourByteValue)
{
    // The last argument turns on write-through: Set then stores at once, and Get reads the
    // registry again.
    CRegFlag flag(HKEY_CURRENT_USER, kKey, L"Flag", TRUE);
    EXPECT_FALSE(flag.Read());
    EXPECT_EQ(flag.Get(), 0u);
    flag.Set(1);
    RawValue raw = ReadRaw(HKEY_CURRENT_USER, kKey, L"Flag");
    ASSERT_TRUE(raw.bFound);
    EXPECT_EQ(raw.dwType, (DWORD)REG_BINARY);
    ASSERT_EQ(raw.data.size(), 4u);
    EXPECT_EQ(*(DWORD*)raw.data.data(), 1u);

    // A REG_DWORD of 4 bytes reads as if it were binary.
    WriteRawDword(HKEY_CURRENT_USER, kKey, L"AsDword", 7);
    CRegFlag d(HKEY_CURRENT_USER, kKey, L"AsDword", FALSE);
    EXPECT_TRUE(d.Read());
    EXPECT_EQ(d.Get(), 7u);

    // Two bytes replace only the low-order bytes of the cached value.
    d.m_dwValue = 0xAABBCCDD;
    // Stored low byte first as 22 11, these bytes cover CC DD of the cached value and leave AA BB,
    // giving 0xAABB1122.
    WORD two = 0x1122;
    WriteRaw(HKEY_CURRENT_USER, kKey, L"Short", REG_BINARY, &two, 2);
    CRegFlag s(HKEY_CURRENT_USER, kKey, L"Short", FALSE);
    // A non-zero pattern is needed here, since with 0 a Read that cleared the upper bytes would
    // look the same.
    s.m_dwValue = 0xAABBCCDD;
    EXPECT_TRUE(s.Read());
    EXPECT_EQ(s.Get(), 0xAABB1122u);
}

TEST_F(RegValueTest, OversizedOrMissingUserValueFallsBackToMachine)
{
    ULONGLONG eight = 0x0102030405060708ull;
    WriteRaw(HKEY_CURRENT_USER, kKey, L"Big", REG_BINARY, &eight, 8);
    CRegFlag noMachine(HKEY_CURRENT_USER, kKey, L"Big", FALSE);
    // A marker unlike 0, so that a failed Read that reset the cache would be noticed.
    noMachine.m_dwValue = 5;
    EXPECT_FALSE(noMachine.Read());
    EXPECT_EQ(noMachine.Get(), 5u);      // a failed read leaves the cached value

    // Must come after the checks on noMachine, whose Read would otherwise succeed with 9.
    WriteRawDword(HKEY_LOCAL_MACHINE, kKey, L"Big", 9);
    CRegFlag withMachine(HKEY_CURRENT_USER, kKey, L"Big", FALSE);
    EXPECT_TRUE(withMachine.Read());
    EXPECT_EQ(withMachine.Get(), 9u);

    // Missing key under the user: the machine key answers.
    WriteRawDword(HKEY_LOCAL_MACHINE, L"Software\\OnlyMachine", L"n", 42);
    CRegDword n(HKEY_CURRENT_USER, L"Software\\OnlyMachine", L"n", FALSE);
    EXPECT_TRUE(n.Read());
    EXPECT_EQ(n.Get(), 42u);
    // A machine-wide object reads the machine key (twice, harmlessly).
    CRegDword m(HKEY_LOCAL_MACHINE, L"Software\\OnlyMachine", L"n", FALSE);
    EXPECT_TRUE(m.Read());
    EXPECT_EQ(m.Get(), 42u);
}

TEST_F(RegValueTest, WriteThroughDecidesWhetherSetTouchesTheRegistry)
{
    CRegDword quiet(HKEY_CURRENT_USER, kKey, L"Quiet", FALSE);
    // Without write-through, Set changes the cached copy alone, and the value reaches the registry
    // with the explicit Write below.
    quiet.Set(5);
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, kKey, L"Quiet").bFound);
    EXPECT_TRUE(quiet.Write());
    RawValue raw = ReadRaw(HKEY_CURRENT_USER, kKey, L"Quiet");
    EXPECT_EQ(raw.dwType, (DWORD)REG_DWORD);
    EXPECT_EQ(*(DWORD*)raw.data.data(), 5u);

    CRegString s(HKEY_CURRENT_USER, kKey, L"QuietText", FALSE);
    s.Set(L"x");
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, kKey, L"QuietText").bFound);
    CRegProtectedString p(HKEY_CURRENT_USER, kKey, L"QuietSecret", FALSE);
    p.Set(L"x");
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, kKey, L"QuietSecret").bFound);

    // A write-through flag reads again on every Get.
    CRegFlag live(HKEY_CURRENT_USER, kKey, L"Live", TRUE);
    live.Set(1);
    // Changes the value behind the object's back: a Get answered from the cache would still give
    // 1.
    WriteRawDword(HKEY_CURRENT_USER, kKey, L"Live", 0);
    EXPECT_EQ(live.Get(), 0u);
    CRegFlag cached(HKEY_CURRENT_USER, kKey, L"Live", FALSE);
    cached.Read();
    // The reverse case: the object cached 0 in Read, so this 1 stays unseen until it reads again.
    WriteRawDword(HKEY_CURRENT_USER, kKey, L"Live", 1);
    EXPECT_EQ(cached.Get(), 0u);
}

TEST_F(RegValueTest, StringIsStoredWithoutTerminatorAndReadsTerminatedFormsAlike)
{
    CRegString s(HKEY_CURRENT_USER, kKey, L"Text", TRUE);
    s.Set(CString(L"Caf\x00E9 cam"));
    RawValue raw = ReadRaw(HKEY_CURRENT_USER, kKey, L"Text");
    EXPECT_EQ(raw.dwType, (DWORD)REG_SZ);
    EXPECT_EQ(TextOf(raw), L"Caf\x00E9 cam");

    CRegString back(HKEY_CURRENT_USER, kKey, L"Text", FALSE);
    EXPECT_TRUE(back.Read());
    EXPECT_STREQ(back.GetString(), L"Caf\x00E9 cam");
    EXPECT_TRUE(back.IsEqual(L"Caf\x00E9 cam"));
    EXPECT_FALSE(back.IsEqual(L"caf\x00E9 cam"));

    WriteRawText(HKEY_CURRENT_USER, kKey, L"Terminated", L"same", true);
    CRegString t(HKEY_CURRENT_USER, kKey, L"Terminated", FALSE);
    EXPECT_TRUE(t.Read());
    EXPECT_STREQ(t.GetString(), L"same");

    // The key's default value when the name is NULL.
    CRegString def(HKEY_CURRENT_USER, kKey, NULL, TRUE);
    def.Set(L"default");
    // The registry functions take an empty name and NULL alike as the key's default value.
    EXPECT_EQ(TextOf(ReadRaw(HKEY_CURRENT_USER, kKey, L"")), L"default");
}

TEST_F(RegValueTest, StringLengthsAreBoundedAtTheBuffer)
{
    // The limit is 2,048 bytes, or 1,024 characters, one of which is kept for the terminator. The
    // rows step across that edge by one character.
    struct Case { size_t storedChars; bool terminator; bool readable; size_t readChars; } cases[] = {
        {1023, false, true, 1023},
        {1023, true, true, 1023},        // 2,048 bytes with its terminator
        {1024, false, true, 1023},       // exactly 2,048 bytes, no terminator: cut, still terminated
        {1024, true, false, 0},          // 2,050 bytes: too large
        {3000, false, false, 0},
    };
    for (const Case& c : cases)
    {
        std::wstring text(c.storedChars, L'k');
        WriteRawText(HKEY_CURRENT_USER, kKey, L"Long", text.c_str(), c.terminator);
        // A new object per row starts with empty text, so a refused read shows length 0 and not
        // the text of the row before.
        CRegString s(HKEY_CURRENT_USER, kKey, L"Long", FALSE);
        EXPECT_EQ(!!s.Read(), c.readable) << c.storedChars;
        EXPECT_EQ(wcslen(s.GetString()), c.readChars) << c.storedChars;
    }
    // Set keeps at most 1,023 characters.
    std::wstring big(1500, L'z');
    CRegString w(HKEY_CURRENT_USER, kKey, L"Cut", TRUE);
    w.Set(big.c_str());
    EXPECT_EQ(wcslen(w.GetString()), 1023u);
    // The stored text is checked as well as the cached one, so the cut must happen before the
    // write.
    EXPECT_EQ(TextOf(ReadRaw(HKEY_CURRENT_USER, kKey, L"Cut")), std::wstring(1023, L'z'));
}

TEST_F(RegValueTest, OverlongNamesFailInsteadOfNamingAnotherValue)
{
    std::wstring longKey = std::wstring(kKey) + L"\\" + std::wstring(600, L'a');
    CRegDword k(HKEY_CURRENT_USER, longKey.c_str(), L"v", TRUE);
    EXPECT_FALSE(k.Write());
    EXPECT_FALSE(k.Read());
    std::wstring longName(200, L'n');
    CRegString n(HKEY_CURRENT_USER, kKey, longName.c_str(), TRUE);
    EXPECT_FALSE(n.Write());
    // A name silently cut to 127 characters would address a different value, so none may exist
    // under the shortened name.
    EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, kKey, longName.substr(0, 127).c_str()).bFound);
}

TEST_F(RegValueTest, ProtectedStringIsNeverStoredInTheClear)
{
    const wchar_t* secret = L"p4ssw\x00F6rd-Secret";
    CRegProtectedString p(HKEY_CURRENT_USER, kKey, L"Secret", TRUE);
    p.Set(secret);

    RawValue raw = ReadRaw(HKEY_CURRENT_USER, kKey, L"Secret");
    ASSERT_TRUE(raw.bFound);
    EXPECT_EQ(raw.dwType, (DWORD)REG_BINARY);
    // Looks for the UTF-16 form first; the search below covers the same text in the ANSI code
    // page.
    EXPECT_FALSE(ContainsBytes(raw.data, secret, wcslen(secret) * sizeof(WCHAR)));
    CStringA narrow(secret);
    EXPECT_FALSE(ContainsBytes(raw.data, narrow.GetString(), narrow.GetLength()));

    // The blob is the current user's protection of the characters, without terminator.
    DATA_BLOB in = {(DWORD)raw.data.size(), &raw.data[0]};
    DATA_BLOB out = {0, NULL};
    LPWSTR description = NULL;
    // No entropy and no flags are passed, so this succeeds only if the blob was protected without
    // entropy too. The call allocates both the text and the description, which are released with
    // LocalFree.
    ASSERT_TRUE(CryptUnprotectData(&in, &description, NULL, NULL, NULL, 0, &out));
    // Built from the byte count, so a terminator inside the blob would make the string one
    // character longer and fail the comparison.
    EXPECT_EQ(std::wstring((wchar_t*)out.pbData, out.cbData / 2), secret);
    EXPECT_STREQ(description, L"description string.");
    LocalFree(out.pbData);
    LocalFree(description);

    // A second object has nothing cached, so its text must come from unprotecting the stored blob.
    CRegProtectedString back(HKEY_CURRENT_USER, kKey, L"Secret", FALSE);
    EXPECT_TRUE(back.Read());
    EXPECT_STREQ(back.GetString(), secret);
}

TEST_F(RegValueTest, ProtectedStringEmptyUnreadableAndClearForms)
{
    CRegProtectedString e(HKEY_CURRENT_USER, kKey, L"Empty", TRUE);
    e.Set(L"");
    RawValue raw = ReadRaw(HKEY_CURRENT_USER, kKey, L"Empty");
    ASSERT_TRUE(raw.bFound);
    EXPECT_EQ(raw.dwType, (DWORD)REG_SZ);
    // Empty text is stored as a REG_SZ of zero bytes instead of a blob, which keeps it distinct
    // from an absent value: Read still succeeds.
    EXPECT_EQ(raw.data.size(), 0u);
    CRegProtectedString eb(HKEY_CURRENT_USER, kKey, L"Empty", FALSE);
    EXPECT_TRUE(eb.Read());
    EXPECT_STREQ(eb.GetString(), L"");

    // A blob nobody here can unprotect: found, but no text.
    BYTE junk[40];
    // A fixed pattern keeps the run repeatable; the cast wraps at 256, so i = 7 gives 270 and is
    // stored as 14.
    for (int i = 0; i < 40; ++i)
        junk[i] = (BYTE)(i * 37 + 11);
    WriteRaw(HKEY_CURRENT_USER, kKey, L"Junk", REG_BINARY, junk, sizeof(junk));
    CRegProtectedString j(HKEY_CURRENT_USER, kKey, L"Junk", FALSE);
    // Read reports that a value was found, not that it could be unprotected, so callers cannot
    // tell this case from empty text by the result.
    EXPECT_TRUE(j.Read());
    EXPECT_STREQ(j.GetString(), L"");

    // A clear text left by an installer reads as that text.
    WriteRawText(HKEY_CURRENT_USER, kKey, L"Clear", L"preset", false);
    CRegProtectedString c(HKEY_CURRENT_USER, kKey, L"Clear", FALSE);
    EXPECT_TRUE(c.Read());
    EXPECT_STREQ(c.GetString(), L"preset");

    // Absent under both roots.
    CRegProtectedString none(HKEY_CURRENT_USER, kKey, L"None", FALSE);
    // Unlike the empty and unreadable forms, a value missing under both roots makes Read fail.
    EXPECT_FALSE(none.Read());

    // A machine-wide blob is found through the fallback.
    CRegProtectedString lm(HKEY_LOCAL_MACHINE, kKey, L"Shared", TRUE);
    lm.Set(L"from machine");
    CRegProtectedString user(HKEY_CURRENT_USER, kKey, L"Shared", FALSE);
    EXPECT_TRUE(user.Read());
    EXPECT_STREQ(user.GetString(), L"from machine");
}
