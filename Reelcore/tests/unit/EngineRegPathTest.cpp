// IZVRegPath of the engine object and the registry values it reads from the module key.
#include <gtest/gtest.h>

#include <shlwapi.h>
#include <string>

#include "Reelcore/Engine/DVRecorder.h"

namespace
{

// Gives each test a fresh engine and a registry key of its own, then checks which module paths the
// engine accepts, how it hands them back, and that values under the accepted key override its
// setters. Tests that need values write them with WriteValue before SetModuleRegPathW, as the
// engine picks them up with the new path. TearDown releases the engine and then deletes the key
// with all its subkeys.
class EngineRegPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HRESULT hr = S_OK;
        m_pEngine = new DVRecorder(NULL, &hr);
        m_pEngine->NonDelegatingAddRef();
        // The process id separates runs that overlap, and the closing backslash lets WriteValue
        // append the subkey directly.
        m_base = L"Software\\Valdrex\\ReelcoreUnitTest-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    }
    void TearDown() override
    {
        m_pEngine->NonDelegatingRelease();
        SHDeleteKeyW(HKEY_CURRENT_USER, m_base.c_str());
    }
    void WriteValue(const std::wstring& subkey, const wchar_t* name, DWORD value)
    {
        HKEY key = NULL;
        // Creates the subkey if needed. A failed ASSERT ends this helper alone; the test calling
        // it runs on.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, (m_base + subkey).c_str(), 0, NULL, 0,
                                                 KEY_ALL_ACCESS, NULL, &key, NULL));
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
    int Len(const std::wstring& s) { return static_cast<int>(s.size()); }

    DVRecorder* m_pEngine = nullptr;
    std::wstring m_base;
};

} // namespace

TEST_F(EngineRegPath, DefaultsAndTheNullRootKeepTheMachineRoot)
{
    // Starts as something other than NULL, so the check below proves that the call wrote it; the
    // -1 in type does the same.
    HKEY root = reinterpret_cast<HKEY>(1);
    WCHAR buffer[MAX_PATH];
    int length = 0, type = -1;
    ASSERT_EQ(S_OK, m_pEngine->GetModuleRegPathW(&root, buffer, MAX_PATH, &length, &type));
    EXPECT_EQ(NULL, root);
    EXPECT_STREQ(L"SoftWare\\Norvane\\Vistelle\\", buffer);
    EXPECT_EQ(0, type);

    const std::wstring common = L"SoftWare\\Norvane\\Common\\";
    // 8 + 1 + 7 + 1 + 6 + 1 = 24 characters, without the null. This is the length that
    // SetModuleRegPathW expects.
    ASSERT_EQ(24, Len(common));
    EXPECT_EQ(S_OK, m_pEngine->SetModuleRegPathW(NULL, common.c_str(), 24, 1));
    ASSERT_EQ(S_OK, m_pEngine->GetModuleRegPathW(&root, buffer, MAX_PATH, &length, &type));
    EXPECT_EQ(NULL, root);
    EXPECT_STREQ(common.c_str(), buffer);
    EXPECT_EQ(24, length);
    EXPECT_EQ(1, type);
}

TEST_F(EngineRegPath, RefusedPathsChangeNothing)
{
    const std::wstring path = m_base;
    // The length must match the string: one less than the real length is refused.
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, path.c_str(), Len(path) - 1, 0));
    // 3 and -1 lie on either side of the types 0, 1 and 2 that these tests see accepted.
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, path.c_str(), Len(path), 3));
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, path.c_str(), Len(path), -1));
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, NULL, 0, 0));
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathA(HKEY_CURRENT_USER, "abc", 2, 0));
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathA(HKEY_CURRENT_USER, NULL, 0, 0));
    // 300 characters exceed MAX_PATH, which is 260.
    std::wstring tooLong(300, L'k');
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, tooLong.c_str(), 300, 0));
    std::wstring almost(255, L'k');  // fits alone, not with "Reelcore"
    // Type 1 adds the 8 characters of "Reelcore", and 255 + 8 = 263 no longer fits in 260.
    EXPECT_EQ(E_INVALIDARG, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, almost.c_str(), 255, 1));

    HKEY root = NULL;
    WCHAR buffer[MAX_PATH];
    int length = 0, type = -1;
    // Reading the default path back shows that none of the refused calls stored a part of its
    // input.
    ASSERT_EQ(S_OK, m_pEngine->GetModuleRegPathW(&root, buffer, MAX_PATH, &length, &type));
    EXPECT_STREQ(L"SoftWare\\Norvane\\Vistelle\\", buffer);
    EXPECT_EQ(NULL, root);
}

TEST_F(EngineRegPath, GetCutsToTheBufferAndAnswersTheLengthAlone)
{
    int length = 0, type = 0;
    HKEY root = NULL;
    // Without a buffer the call answers S_FALSE and the length alone, and here root and type may
    // be NULL too.
    EXPECT_EQ(S_FALSE, m_pEngine->GetModuleRegPathW(NULL, NULL, 0, &length, NULL));
    EXPECT_EQ(26, length);  // "SoftWare\Norvane\Vistelle\"
    // Room for the 9 characters of "SoftWare\" and the null. The length reported is still the full
    // 26, so a caller can tell that the path was cut.
    WCHAR small[10];
    ASSERT_EQ(S_OK, m_pEngine->GetModuleRegPathW(&root, small, 10, &length, &type));
    EXPECT_STREQ(L"SoftWare\\", small);
    EXPECT_EQ(26, length);
    // A buffer of size 0 is refused, and so is a NULL root once a buffer is passed, though the
    // length query above allowed it.
    EXPECT_EQ(E_INVALIDARG, m_pEngine->GetModuleRegPathW(&root, small, 0, &length, &type));
    EXPECT_EQ(E_INVALIDARG, m_pEngine->GetModuleRegPathW(NULL, small, 10, &length, &type));

    char narrow[10];
    // Filled with 'x' so that a missing null at the end of the cut text would make the comparison
    // fail.
    memset(narrow, 'x', sizeof(narrow));
    ASSERT_EQ(S_OK, m_pEngine->GetModuleRegPathA(&root, narrow, 10, &length, &type));
    EXPECT_STREQ("SoftWare\\", narrow);
    EXPECT_EQ(S_FALSE, m_pEngine->GetModuleRegPathA(NULL, NULL, 0, &length, NULL));

    const std::string path = "Software\\Valdrex\\NarrowPath\\";
    ASSERT_EQ(S_OK, m_pEngine->SetModuleRegPathA(HKEY_CURRENT_USER, path.c_str(), static_cast<int>(path.size()), 2));
    char full[MAX_PATH];
    // A path set through the narrow call comes back whole, together with its root and type.
    ASSERT_EQ(S_OK, m_pEngine->GetModuleRegPathA(&root, full, MAX_PATH, &length, &type));
    EXPECT_STREQ(path.c_str(), full);
    EXPECT_EQ(HKEY_CURRENT_USER, root);
    EXPECT_EQ(2, type);
}

// The values under the module key lock the renderer and the tee.
TEST_F(EngineRegPath, ValuesAreReadAgainFromTheNewModuleKey)
{
    // With no values under the module key yet, both setters answer S_OK; this is what the S_FALSE
    // answers below are compared with. Renderer 4 is refused in any case.
    EXPECT_EQ(S_OK, m_pEngine->SetUseSmartTee(TRUE));
    EXPECT_EQ(S_OK, m_pEngine->SetPreferredVideoRenderer(1));
    EXPECT_EQ(E_UNEXPECTED, m_pEngine->SetPreferredVideoRenderer(4));

    WriteValue(L"Reelcore", L"UseSmartTee", 2);
    WriteValue(L"Reelcore", L"PreferedVideoRenderer", 3);
    ASSERT_EQ(S_OK, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, m_base.c_str(), Len(m_base), 1));
    // The same calls as above now answer S_FALSE, because the values just read take precedence
    // over the caller.
    EXPECT_EQ(S_FALSE, m_pEngine->SetUseSmartTee(TRUE));
    EXPECT_EQ(S_FALSE, m_pEngine->SetPreferredVideoRenderer(1));

    // Type 2: the key is named after the module that holds the engine (this test exe).
    WriteValue(L"ReelcoreUnitTests", L"UseSmartTee", 3);
    ASSERT_EQ(S_OK, m_pEngine->SetModuleRegPathW(HKEY_CURRENT_USER, m_base.c_str(), Len(m_base), 2));
    // Asks for FALSE this time: turning the tee off is locked as well.
    EXPECT_EQ(S_FALSE, m_pEngine->SetUseSmartTee(FALSE));
}
