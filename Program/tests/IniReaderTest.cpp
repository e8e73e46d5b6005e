/*
 * Checks the readers of INI settings against real files in a scratch folder. A test composes the
 * file text, writes it, constructs a reader on its path and then asks for counts and values; the
 * write comes first because no separate load call follows construction. The general section reader
 * is covered first, then a numbered effect order and a list of machine names that is compared with
 * what WMI reports for the running computer. The last test uses a table shared by the whole
 * process instead of a scratch file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Helper/IniSection.h"
#include "Program/Helper/MachineBlackList.h"
#include "Program/Helper/PreferEffectList.h"
#include "Program/Common/WmiQuery.h"
#include "Platform/Afx/AfxConv.h"
#include "Program/tests/ScratchFolder.h"

namespace {

class IniReaderTest : public ::testing::Test
{
protected:
    std::wstring Write(const std::wstring& name, const std::string& text)
    {
        // EXPECT records a failure and lets the path be returned anyway: the ASSERT macros leave
        // by a bare return, which does not compile in a function that returns a value.
        EXPECT_TRUE(m_folder.Write(name, text));
        return m_folder.File(name);
    }
    CScratchFolder m_folder;
};

std::string KeyList(int count, const char* prefix)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::string(prefix) + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    return s;
}

} // namespace

TEST_F(IniReaderTest, SectionKeysAreUpperCasedForLookup)
{
    // Four lines under [DevicePID] give three keys, because the two spellings of 046d fold into
    // one upper-case key. The line under [Other] must not add a fourth.
    std::wstring path = Write(L"DevicePID.ini",
                              "[Other]\r\nusb#vid_0000&pid_0000=Wrong\r\n"
                              "[DevicePID]\r\n"
                              "usb#vid_05c8&pid_010c=Front Camera\r\n"
                              "USB#VID_046D&PID_0825=Logitech C270\r\n"
                              "EmptyValue=\r\n"
                              "usb#vid_046d&pid_0825=Later Name\r\n");
    CIniSection ini(path.c_str(), L"DevicePID", FALSE);
    EXPECT_EQ(ini.GetKeyCount(), 3);
    EXPECT_STREQ(ini.GetValue(L"USB#VID_05C8&PID_010C"), L"Front Camera");
    EXPECT_STREQ(ini.GetValue(L"usb#vid_05c8&pid_010c"), L"Front Camera") << "lookups upper-case the key";
    // The profile API answers the first of two keys that differ only in case.
    EXPECT_STREQ(ini.GetValue(L"USB#VID_046D&PID_0825"), L"Logitech C270");
    // HasKey tells a key with an empty value from an absent one; GetValue cannot, as it answers an
    // empty string for both.
    EXPECT_TRUE(ini.HasKey(L"EMPTYVALUE"));
    EXPECT_STREQ(ini.GetValue(L"EMPTYVALUE"), L"");
    EXPECT_FALSE(ini.HasKey(L"USB#VID_0000&PID_0000"));
    EXPECT_STREQ(ini.GetValue(L"absent"), L"");

    ini.SetValue(L"new_key", L"x");
    EXPECT_STREQ(ini.GetValue(L"NEW_KEY"), L"x");
}

TEST_F(IniReaderTest, MissingAndMalformedFilesGiveEmptySections)
{
    // Both blocks use this path and their order matters: the second one creates the file, after
    // which the first block's check for its absence could not hold.
    std::wstring missing = m_folder.File(L"none.ini");
    {
        CIniSection ini(missing.c_str(), L"DevicePID", FALSE);
        EXPECT_EQ(ini.GetKeyCount(), 0);
        EXPECT_FALSE(m_folder.Exists(L"none.ini")) << "not created without the flag";
    }
    {
        CIniSection ini(missing.c_str(), L"DevicePID", TRUE);
        EXPECT_EQ(ini.GetKeyCount(), 0);
        EXPECT_TRUE(m_folder.Exists(L"none.ini"));
    }
    // Garbage, binary bytes, a section header without its end, keys before any section.
    const char* junk[] = {"\x01\x02\x03\xff\xfe", "[DevicePID\r\nkey=value\r\n", "key=value\r\n", "=\r\n[DevicePID]\r\n=x\r\n",
                          "[DevicePID]\r\nno equals sign here\r\n"};
    // A write replaces the previous text of junk.ini. None of these texts has more than one named
    // key=value line, hence the limit of one key, whatever the profile API makes of the rest.
    for (const char* text : junk)
    {
        std::wstring path = Write(L"junk.ini", text);
        CIniSection ini(path.c_str(), L"DevicePID", FALSE);
        for (const auto& kv : ini.GetValues())
            EXPECT_FALSE(kv.first.IsEmpty()) << text;
        EXPECT_LE(ini.GetKeyCount(), 1) << text;
    }
}

TEST_F(IniReaderTest, KeyListBufferFollowsBuffserSizeForKeyWithinItsBound)
{
    // The section sets the size of its own key-name buffer, and a value that is empty, too small,
    // negative or too large gives kMaxKeyListChars. The size key counts as a key like the others,
    // so 50 + 1 = 51; -1 marks the case that is checked by a range.
    struct Case
    {
        const char* size;
        int expectedChars;
        int expectedKeys;   // of 50 keys k0..k49 plus BuffserSizeForKey itself
    } cases[] = {
        {nullptr, CIniSection::kMaxKeyListChars, 51},
        {"5", CIniSection::kMaxKeyListChars, 51},      // below 11: the default
        {"64", 64, -1},                                // cut: fewer keys, none of them a partial name
        {"2147483647", CIniSection::kMaxKeyListChars, 51},   // unbounded requests are capped
        {"99999999999999999999", CIniSection::kMaxKeyListChars, 51},
        {"-400", CIniSection::kMaxKeyListChars, 51},
    };
    for (const Case& c : cases)
    {
        std::string text = "[DevicePID]\r\n";
        if (c.size)
            text += std::string("BuffserSizeForKey=") + c.size + "\r\n";
        else
            text += "BuffserSizeForKey=\r\n";
        text += KeyList(50, "k");
        std::wstring path = Write(L"sized.ini", text);
        CIniSection ini(path.c_str(), L"DevicePID", FALSE);
        EXPECT_EQ(ini.GetKeyListBufferChars(), c.expectedChars) << (c.size ? c.size : "(empty)");
        if (c.expectedKeys >= 0)
            EXPECT_EQ(ini.GetKeyCount(), c.expectedKeys) << (c.size ? c.size : "(empty)");
        else
        {
            // 64 characters hold "BuffserSizeForKey" and the first few "kN" names.
            EXPECT_GT(ini.GetKeyCount(), 5);
            // BuffserSizeForKey takes 18 characters with its terminator and k0 to k9 take 3 each,
            // 48 together. The 16 left hold three or four names of 4 characters such as k10, so
            // the count comes to about 14, inside both bounds.
            EXPECT_LT(ini.GetKeyCount(), 30);
            for (const auto& kv : ini.GetValues())
                if (kv.first != L"BUFFSERSIZEFORKEY") {
                    EXPECT_FALSE(kv.second.IsEmpty()) << "a cut name would read no value: " << kv.first.GetString();
                }
        }
    }
}

TEST_F(IniReaderTest, PreferredEffectOrderStopsAtTheFirstGap)
{
    // effect_4 is missing, so reading ends after effect_3. Three positions are read but the count
    // is 2, because Happy stands at both 1 and 3 and is counted once.
    std::wstring path = Write(L"prefer_effect_list.ini",
                              "[order]\r\n"
                              "effect_1=Happy\r\n"
                              "effect_2=Sad\r\n"
                              "effect_3=Happy\r\n"
                              "effect_5=NeverRead\r\n");
    CPreferEffectList list(path.c_str());
    EXPECT_EQ(list.GetCount(), 2);
    UINT pos = 0;
    EXPECT_TRUE(list.GetPosition(L"Happy", &pos));
    EXPECT_EQ(pos, 3u) << "a name given twice keeps its later position";
    EXPECT_TRUE(list.GetPosition(L"Sad", &pos));
    EXPECT_EQ(pos, 2u);
    EXPECT_FALSE(list.GetPosition(L"NeverRead", &pos));

    std::string all = "[order]\r\n";
    for (int i = 1; i <= 120; ++i)
        all += "effect_" + std::to_string(i) + "=E" + std::to_string(i) + "\r\n";
    CPreferEffectList full(Write(L"full.ini", all).c_str());
    EXPECT_EQ(full.GetCount(), 100) << "positions end at 100";

    CPreferEffectList none(m_folder.File(L"absent.ini").c_str());
    EXPECT_EQ(none.GetCount(), 0);
    CPreferEffectList junk(Write(L"junk.ini", "\x01\x02 not an ini").c_str());
    EXPECT_EQ(junk.GetCount(), 0);
}

TEST_F(IniReaderTest, MachineBlackListMatchesAllThreeNamesExactly)
{
    // The number of entries follows from the number of keys, three to an entry: these seven keys
    // give 7 / 3 = 2 entries, and BLACK_2 is left out.
    const std::string two =
        "[AVATAR]\r\n"
        "black_0_baseboardproduct=Board A\r\n"
        "black_0_systemproductname=Model A\r\n"
        "black_0_processorname=CPU A\r\n"
        "BLACK_1_BaseBoardProduct=Board B\r\n"
        "BLACK_1_SystemProductName=Model B\r\n"
        "BLACK_1_ProcessorName=CPU B\r\n"
        "BLACK_2_BaseBoardProduct=Board C\r\n";
    // A key counts towards the three whatever its name. BuffserSizeForKey serves as the third key
    // in two cases, so entry 0 exists and its absent processor name reads as empty. With BLACK_1
    // or BLACK_00 alone, three keys also make one entry, but that entry looks for BLACK_0 names,
    // finds none and does not match B, M and P.
    struct Case
    {
        const char* what;
        std::string ini;     // NULL file when empty
        size_t entries;
        LPCWSTR board, product, processor;
        BOOL listed;
    } cases[] = {
        {"lower-case keys", two, 2, L"Board A", L"Model A", L"CPU A", TRUE},
        {"second entry", two, 2, L"Board B", L"Model B", L"CPU B", TRUE},
        {"processor differs in case only", two, 2, L"Board B", L"Model B", L"cpu b", FALSE},
        {"one name differs", two, 2, L"Board B", L"Model A", L"CPU B", FALSE},
        {"the seventh key makes no entry", two, 2, L"Board C", L"", L"", FALSE},
        {"a missing key reads empty",
         "[AVATAR]\r\nBuffserSizeForKey=4096\r\nBLACK_0_BaseBoardProduct=Board\r\nBLACK_0_SystemProductName=Model\r\n",
         1, L"Board", L"Model", L"", TRUE},
        {"the failure text matches no empty name",
         "[AVATAR]\r\nBuffserSizeForKey=4096\r\nBLACK_0_BaseBoardProduct=Board\r\nBLACK_0_SystemProductName=Model\r\n",
         1, L"Board", L"Model", L"ZV_PROCESSOR_NAME_WMI_QUERY_FAIL", FALSE},
        {"entries are numbered from 0",
         "[AVATAR]\r\nBLACK_1_BaseBoardProduct=B\r\nBLACK_1_SystemProductName=M\r\nBLACK_1_ProcessorName=P\r\n",
         1, L"B", L"M", L"P", FALSE},
        {"numbers without leading zeros",
         "[AVATAR]\r\nBLACK_00_BaseBoardProduct=B\r\nBLACK_00_SystemProductName=M\r\nBLACK_00_ProcessorName=P\r\n",
         1, L"B", L"M", L"P", FALSE},
        {"blanks and quotes around values",
         "[AVATAR]\r\nBLACK_0_BaseBoardProduct =  B  \r\nBLACK_0_SystemProductName=\"M 1\"\r\nBLACK_0_ProcessorName=P\r\n",
         1, L"B", L"M 1", L"P", TRUE},
        {"another section",
         "[EFFECTS]\r\nBLACK_0_BaseBoardProduct=B\r\nBLACK_0_SystemProductName=M\r\nBLACK_0_ProcessorName=P\r\n", 0,
         L"B", L"M", L"P", FALSE},
        {"empty section", "[AVATAR]\r\n[OTHER]\r\nx=1\r\n", 0, L"", L"", L"", FALSE},
        {"no file", "", 0, L"", L"", L"", FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An empty ini text selects the path of a file that was not written, so the list gets a
        // real path string and no null pointer.
        std::wstring path = c.ini.empty() ? m_folder.File(L"absent.ini") : Write(L"black_list.ini", c.ini);
        CMachineBlackList list(path.c_str(), L"AVATAR", FALSE);
        EXPECT_EQ(list.GetEntries().size(), c.entries);
        EXPECT_EQ(list.IsBlackListed(c.board, c.product, c.processor), c.listed);
    }
    EXPECT_FALSE(m_folder.Exists(L"absent.ini")) << "the list creates no file";

    // Names outside the ANSI code page, in a Unicode file.
    std::wstring unicode = m_folder.File(L"unicode.ini");
    // The profile API reads UTF-16 files as Unicode and converts others through the ANSI code
    // page, where these characters could be lost. A hex escape in a literal swallows the hex
    // digits that follow, so \x00e4 ends where it should because t is not one.
    ASSERT_TRUE(m_folder.WriteUtf16(L"unicode.ini", L"[AVATAR]\r\nBLACK_0_BaseBoardProduct=Pl\x00e4tine \x4e3b\x677f\r\n"
                                                    L"BLACK_0_SystemProductName=\x578b\x53f7\r\n"
                                                    L"BLACK_0_ProcessorName=CPU\r\n"));
    CMachineBlackList wide(unicode.c_str(), L"AVATAR", FALSE);
    EXPECT_TRUE(wide.IsBlackListed(L"Pl\x00e4tine \x4e3b\x677f", L"\x578b\x53f7", L"CPU"));
}

TEST_F(IniReaderTest, ThisMachineIsCheckedOnlyWhenTheFileExists)
{
    // This has to come before the first write. The later calls on the same folder give TRUE and
    // then FALSE, so the answer must be read from the file afresh and not be remembered.
    EXPECT_FALSE(IsMachineBlackListed(m_folder.Path().c_str()));
    CWmiBaseBoardQuery board;
    CWmiSystemProductQuery product;
    CWmiProcessorQuery cpu;
    CString b, s, p;
    board.GetProduct(b);
    product.GetName(s);
    cpu.GetName(p);
    // The file is read through the ANSI code page, so the WMI names are converted with CP_ACP to
    // be read back as they were queried.
    std::string text = "[AVATAR]\r\nBLACK_0_BaseBoardProduct=" + std::string(CW2A(b, CP_ACP)) +
                       "\r\nBLACK_0_SystemProductName=" + std::string(CW2A(s, CP_ACP)) +
                       "\r\nBLACK_0_ProcessorName=" + std::string(CW2A(p, CP_ACP)) + "\r\n";
    Write(L"black_list.ini", text);
    EXPECT_TRUE(IsMachineBlackListed(m_folder.Path().c_str()));
    Write(L"black_list.ini", "[AVATAR]\r\nBLACK_0_BaseBoardProduct=x\r\nBLACK_0_SystemProductName=y\r\n"
                             "BLACK_0_ProcessorName=z\r\n");
    EXPECT_FALSE(IsMachineBlackListed(m_folder.Path().c_str()));
}

TEST(DevicePidIniTest, OneTableForTheProcessOverTheProgramFolder)
{
    // Equal addresses show that repeated calls hand out one object, so a value set through this
    // reference would be seen by other users in the process.
    CIniSection& table = GetDevicePidIni();
    EXPECT_EQ(&table, &GetDevicePidIni());
    EXPECT_STREQ(table.GetSection(), L"DevicePID");
    EXPECT_STREQ(table.GetPath(), GetDevicePidIniPath());
    // The test folder has no DevicePID.ini: cameras keep their own names.
    EXPECT_EQ(table.GetKeyCount(), 0);
    EXPECT_STREQ(table.GetValue(L"USB#VID_05C8&PID_010C"), L"");
    EXPECT_EQ(GetFileAttributesW(GetDevicePidIniPath()), INVALID_FILE_ATTRIBUTES) << "not created";
}
