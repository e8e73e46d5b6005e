/*
 * Exercises the swap that replaces the user's default beep in the registry with a silent sound and
 * later puts the old one back. A case writes a starting state under kSound, calls Mute and Restore
 * on a CDefaultSoundSwap, and compares what ReadRaw returns before and after. The state between
 * the two calls sits under the kBackup key, so a second object can finish what an earlier one
 * began. The last case takes the same path through MuteDefaultSound, where FALSE mutes and TRUE
 * restores.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Program/Common/DefaultSound.h"
#include "Program/Common/DefaultSoundSwap.h"
#include "Program/Common/PathAux.h"
#include "Program/tests/RegistrySandbox.h"

// Every case runs on a sandboxed HKEY_CURRENT_USER, so the prefix's own default
// beep is never touched and parallel runs never meet.
namespace {

const wchar_t kSound[] = L"AppEvents\\Schemes\\Apps\\.Default\\.Default\\.Current";
const wchar_t kBackup[] = L"Software\\Norvane\\Valdrex Glintor\\1.1\\DefaultBeep";
const wchar_t kSilent[] = L"C:\\Program Files\\Vistelle\\SILENT.WAV";

bool KeyExists(LPCWSTR path)
{
    HKEY h = NULL;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Drops trailing terminators so that text stored with or without one compares equal to a literal.
// Use it for text only; checks on exact bytes compare data directly.
std::wstring Text(const RawValue& v)
{
    std::wstring s((const wchar_t*)v.data.data(), v.data.size() / sizeof(wchar_t));
    while (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

// A fatal failure in SetUp keeps googletest from running the test body, so without an active
// sandbox no case gets as far as writing to the registry. The sandbox is a member, so each case
// has a new one.
class DefaultSoundTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_sandbox.IsActive()); }
    CRegistrySandbox m_sandbox;
};

} // namespace

TEST_F(DefaultSoundTest, StockExpandableValueComesBackWithItsTypeAndBytes)
{
    // The stock scheme value: REG_EXPAND_SZ with %SystemRoot%, with its terminator.
    const wchar_t stock[] = L"%SystemRoot%\\media\\Windows Ding.wav";
    // sizeof on the array counts bytes with the terminator: 36 characters of two bytes make 72. A
    // pointer here would give the pointer's size instead.
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSound, NULL, REG_EXPAND_SZ, stock, sizeof(stock)));
    RawValue before = ReadRaw(HKEY_CURRENT_USER, kSound, NULL);

    CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
    ASSERT_TRUE(swap.Mute(kSilent));
    RawValue muted = ReadRaw(HKEY_CURRENT_USER, kSound, NULL);
    // Mute changes the type as well as the text, so Restore has to bring back both.
    EXPECT_EQ(muted.dwType, (DWORD)REG_SZ);
    EXPECT_EQ(Text(muted), kSilent);
    EXPECT_TRUE(KeyExists(kBackup)) << "the user's sound is kept while the swap lasts";

    ASSERT_TRUE(swap.Restore());
    RawValue after = ReadRaw(HKEY_CURRENT_USER, kSound, NULL);
    ASSERT_TRUE(after.bFound);
    EXPECT_EQ(after.dwType, (DWORD)REG_EXPAND_SZ) << "still expandable";
    EXPECT_EQ(after.data, before.data) << "byte for byte";
    EXPECT_FALSE(KeyExists(kBackup));
}

TEST_F(DefaultSoundTest, AUserWithoutADefaultBeepHasNoneAgainAfterwards)
{
    // No key at all (a fresh profile): the swap creates it and removes it again.
    ASSERT_FALSE(KeyExists(L"AppEvents"));
    {
        CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
        ASSERT_TRUE(swap.Mute(kSilent));
        EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, kSound, NULL)), kSilent);
        ASSERT_TRUE(swap.Restore());
        EXPECT_FALSE(KeyExists(L"AppEvents")) << "every level the swap made is gone";
    }
    // The key exists without a value; a sibling key the user has stays.
    ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps\\.Default\\SystemAsterisk\\.Current",
                             NULL, L"x.wav"));
    HKEY h = NULL;
    // This creates the key with no value in it, the middle state between no key and an empty
    // value.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSound, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL), ERROR_SUCCESS);
    RegCloseKey(h);
    {
        CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
        ASSERT_TRUE(swap.Mute(kSilent));
        ASSERT_TRUE(swap.Restore());
        EXPECT_TRUE(KeyExists(kSound)) << "the key was there before";
        EXPECT_FALSE(ReadRaw(HKEY_CURRENT_USER, kSound, NULL).bFound) << "and had no value";
        // The sibling hangs under the same .Default level, so a Restore that removed a whole
        // branch would take it along.
        EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps\\.Default\\SystemAsterisk\\.Current",
                               NULL)),
                  L"x.wav");
    }
    // An empty value of its own is an empty value again.
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSound, NULL, REG_SZ, L"", 0));
    {
        CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
        ASSERT_TRUE(swap.Mute(kSilent));
        ASSERT_TRUE(swap.Restore());
        RawValue v = ReadRaw(HKEY_CURRENT_USER, kSound, NULL);
        // bFound is what tells a value of zero bytes from no value at all.
        EXPECT_TRUE(v.bFound);
        EXPECT_EQ(v.dwType, (DWORD)REG_SZ);
        EXPECT_EQ(v.data.size(), 0u);
    }
}

TEST_F(DefaultSoundTest, RestoreWithoutSwapWritesNothing)
{
    CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
    EXPECT_FALSE(swap.Restore());
    EXPECT_FALSE(KeyExists(L"AppEvents"));
    ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, kSound, NULL, L"mine.wav"));
    // Now there is a value to lose: with no backup key Restore must return false and leave it
    // alone.
    EXPECT_FALSE(swap.Restore());
    EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, kSound, NULL)), L"mine.wav");
}

TEST_F(DefaultSoundTest, ASecondMuteKeepsTheUsersSoundNotTheSilentOne)
{
    ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, kSound, NULL, L"C:\\mine.wav"));
    CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
    ASSERT_TRUE(swap.Mute(kSilent));
    // The value is already the silent path here. Saving it again would overwrite the user's
    // mine.wav in the backup and make Restore bring back silence.
    ASSERT_TRUE(swap.Mute(kSilent));
    ASSERT_TRUE(swap.Restore());
    EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, kSound, NULL)), L"C:\\mine.wav");
}

TEST_F(DefaultSoundTest, ARunThatEndedWithoutRestoringIsMendedByTheNext)
{
    const wchar_t stock[] = L"%SystemRoot%\\media\\Windows Ding.wav";
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, kSound, NULL, REG_EXPAND_SZ, stock, sizeof(stock)));
    RawValue before = ReadRaw(HKEY_CURRENT_USER, kSound, NULL);
    {
        // This run swaps and then ends without its exit path.
        CDefaultSoundSwap crashed(HKEY_CURRENT_USER, kSound, kBackup);
        ASSERT_TRUE(crashed.Mute(kSilent));
    }
    // The object is gone and the silent path is still there, so the destructor does not restore; a
    // caller has to call Restore itself.
    EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, kSound, NULL)), kSilent);
    CDefaultSoundSwap next(HKEY_CURRENT_USER, kSound, kBackup);
    ASSERT_TRUE(next.Mute(kSilent));
    ASSERT_TRUE(next.Restore());
    RawValue after = ReadRaw(HKEY_CURRENT_USER, kSound, NULL);
    EXPECT_EQ(after.dwType, (DWORD)REG_EXPAND_SZ);
    EXPECT_EQ(after.data, before.data) << "the first run's saved sound, not the silent one";
}

TEST_F(DefaultSoundTest, AChoiceMadeWhileMutedIsKept)
{
    ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, kSound, NULL, L"C:\\old.wav"));
    CDefaultSoundSwap swap(HKEY_CURRENT_USER, kSound, kBackup);
    ASSERT_TRUE(swap.Mute(kSilent));
    ASSERT_TRUE(WriteRawText(HKEY_CURRENT_USER, kSound, NULL, L"C:\\chosen.wav"));
    // The result is left unchecked; what counts is that the newer value survives and the backup
    // key goes, so no later run brings back old.wav.
    swap.Restore();
    EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, kSound, NULL)), L"C:\\chosen.wav");
    EXPECT_FALSE(KeyExists(kBackup));
}

TEST_F(DefaultSoundTest, TheProgramsSwapUsesSilentWavOfTheProgramFolder)
{
    const wchar_t stock[] = L"%SystemRoot%\\media\\Windows Ding.wav";
    ASSERT_TRUE(WriteRaw(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), NULL, REG_EXPAND_SZ, stock, sizeof(stock)));
    RawValue before = ReadRaw(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), NULL);
    MuteDefaultSound(TRUE);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), NULL).data, before.data) << "nothing saved yet";
    MuteDefaultSound(FALSE);
    EXPECT_EQ(Text(ReadRaw(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), NULL)), GetSilentWavPath().GetString());
    MuteDefaultSound(TRUE);
    RawValue after = ReadRaw(HKEY_CURRENT_USER, GetDefaultSoundKeyPath(), NULL);
    EXPECT_EQ(after.dwType, (DWORD)REG_EXPAND_SZ);
    EXPECT_EQ(after.data, before.data);
    EXPECT_FALSE(KeyExists(GetDefaultSoundBackupKeyPath()));
}
