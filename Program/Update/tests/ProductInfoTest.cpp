/*
 * Checks the version comparison, the reading of parameters from an APREG.url and the product
 * lookup. The comparison runs from a plain table and touches nothing outside it. The APREG cases
 * share a fixture that registers a folder in the registry and writes the file into that folder, so
 * GetApregParam works on a real entry and a real file. The entry lies under HKEY_LOCAL_MACHINE, so
 * these cases need write access there.
 */
#include <gtest/gtest.h>

#include <string>

#include "Program/Common/Preference.h"
#include "Program/Update/ProductInfo.h"
#include "Program/Update/tests/UpdateTestKit.h"

TEST(UpdateVersion, ComparesThreeNumericParts)
{
    // newer tells whether b is newer than a: for 1.2.9 and 1.2.10 the third parts are compared as
    // 9 and 10, which gives TRUE. The swapped and the equal pairs must give FALSE.
    const struct { const wchar_t* a; const wchar_t* b; BOOL newer; } cases[] = {
        {L"1.2.9", L"1.2.10", TRUE},     // numbers, not texts
        {L"1.2.10", L"1.2.9", FALSE},
        {L"1.02", L"1.2", FALSE},        // equal
        {L"1.2", L"1.02", FALSE},
        {L"0.00.0000", L"0.0.1", TRUE},
        {L"0.00.0000", L"", FALSE},      // empty parts are 0
        {L"", L"0.0.0", FALSE},
        {L"2.0.0", L"10.0.0", TRUE},
        {L"1.9.9", L"1.10", TRUE},
        {L"1.2.3", L"1.2.3.4", FALSE},   // the rest after the second dot is one part, "3.4" reads as 3
        {L"abc", L"1", TRUE},
    };
    for (const auto& c : cases) {
        // A narrow stream would not show a wide string as text, so PrintToString turns it into
        // readable output.
        EXPECT_EQ(c.newer, IsNewerVersion(c.a, c.b)) << testing::PrintToString(std::wstring(c.a)) << " vs "
                                                     << testing::PrintToString(std::wstring(c.b));
    }
}

namespace {

// An App Paths entry of a test application whose folder holds an APREG.url.
class ApregTest : public ::testing::Test
{
protected:
    ApregTest() : m_key(HKEY_LOCAL_MACHINE, std::wstring(GetAppPathsKeyPath()) + L"\\apregtestapp.exe") {}
    void SetUp() override
    {
        WCHAR temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps the folder apart from that of another run.
        m_folder = std::wstring(temp) + L"ApregTest" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_folder.c_str(), NULL);
        m_key.SetString(L"Path", m_folder);
    }
    void TearDown() override
    {
        // The file has to go first, because RemoveDirectoryW removes only an empty folder.
        DeleteFileW((m_folder + L"\\APREG.url").c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    void Write(const std::string& text)
    {
        HANDLE h = CreateFileW((m_folder + L"\\APREG.url").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
        CloseHandle(h);
    }
    std::wstring Param(const wchar_t* key, BOOL* found)
    {
        CString value;
        *found = GetApregParam(key, L"ApregTestApp", value);
        return static_cast<LPCWSTR>(value);
    }

    CRegKeyGuard m_key;
    std::wstring m_folder;
};

}  // namespace

TEST_F(ApregTest, ValuesEndAtTheNextAmpersand)
{
    // The lower-case url= line comes first and carries SR=9; the expected 5 shows that only the
    // upper-case URL= line is read.
    Write("[InternetShortcut]\r\nurl=http://wrong.invalid/?SR=9\r\nURL=http://reg.invalid/?Version=1.1.200&SR=5&BU=x&Device=abc\r\n");
    const struct { const wchar_t* key; BOOL found; const wchar_t* value; } cases[] = {
        {L"Version=", TRUE, L"1.1.200"},
        {L"SR=", TRUE, L"5"},
        {L"BU=", TRUE, L"x"},
        {L"Device=", TRUE, L"abc"},   // the end of the URL
        {L"Channel=", FALSE, L""},
        {L"device=", FALSE, L""},     // case-sensitive
    };
    for (const auto& c : cases) {
        BOOL found = FALSE;
        std::wstring value = Param(c.key, &found);
        EXPECT_EQ(c.found, found) << testing::PrintToString(std::wstring(c.key));
        if (c.found) {
            EXPECT_EQ(c.value, value);
        }
    }
}

TEST_F(ApregTest, NoFileOrNoUrlLineGivesNothing)
{
    // Starts as TRUE so that the FALSE expected below must come from the call.
    BOOL found = TRUE;
    Param(L"SR=", &found);
    EXPECT_FALSE(found);
    Write("[InternetShortcut]\r\nIconFile=x.ico\r\n");
    Param(L"SR=", &found);
    EXPECT_FALSE(found);
}

TEST(ProductInfo, WithoutAnInstallationTheRunningProgramIsIdentified)
{
    PRODUCT_ID_INFO info;
    GetProductInfo(&info);
    EXPECT_FALSE(info.strProductName.IsEmpty());
    EXPECT_TRUE(info.strSR.IsEmpty());
}
