/*
 * Builds a small folder tree under the temp directory and checks where a skin folder or resource
 * header is looked for: beside the program first, then two folders above the program's own. The
 * fixture makes the tree before a test and removes it afterwards. The path buffer passed as cache
 * carries an answer from call to call, so a test reuses one buffer to see what is remembered and
 * zeroes another to start a new look-up.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Common/SkinFolder.h"

namespace {

class SkinFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WCHAR tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // GetTempPathW ends its result with a backslash, so none is added. The process id and tick
        // count keep runs apart.
        m_root.Format(L"%sSkinFolderTest_%lu_%lu\\", tmp, GetCurrentProcessId(), GetTickCount());
        m_program = m_root + L"a\\b\\c\\Facetta.exe";
        for (LPCWSTR d : {L"", L"a", L"a\\b", L"a\\b\\c"})
            CreateDirectoryW(m_root + d, NULL);
    }
    void TearDown() override
    {
        for (LPCWSTR d : {L"a\\b\\c\\Skin\\1024x768", L"a\\b\\c\\Skin", L"a\\Skin", L"a\\Program"})
            RemoveDirectoryW(m_root + d);
        // RemoveDirectoryW takes only empty folders, so the files go first and the folders then
        // follow from the deepest up.
        DeleteFileW(m_root + L"a\\b\\c\\Resource.h");
        DeleteFileW(m_root + L"a\\Program\\Resource.h");
        RemoveDirectoryW(m_root + L"a\\Program");
        for (LPCWSTR d : {L"a\\b\\c", L"a\\b", L"a", L""})
            RemoveDirectoryW(m_root + d);
    }
    CString m_root, m_program;
};

} // namespace

TEST_F(SkinFolderTest, BesideTheProgramFirstThenTwoFoldersUp)
{
    WCHAR cache[MAX_PATH] = {0}, out[MAX_PATH];
    // Neither exists: fails, and the fallback is kept.
    EXPECT_EQ(LookUpBesideProgram(m_program, L"Skin\\", L"Skin\\", cache, out), E_FAIL);
    EXPECT_EQ(CString(cache), m_root + L"a\\Skin\\");
    // The fallback appears: the same cache now answers.
    CreateDirectoryW(m_root + L"a\\Skin", NULL);
    EXPECT_EQ(LookUpBesideProgram(m_program, L"Skin\\", L"Skin\\", cache, out), S_OK);
    EXPECT_EQ(CString(out), m_root + L"a\\Skin\\");
    // A folder beside the program is used when present at the first look-up.
    CreateDirectoryW(m_root + L"a\\b\\c\\Skin", NULL);
    EXPECT_EQ(CString(out), m_root + L"a\\Skin\\");      // the cache keeps its answer
    WCHAR fresh[MAX_PATH] = {0};
    EXPECT_EQ(LookUpBesideProgram(m_program, L"Skin\\", L"Skin\\", fresh, out), S_OK);
    EXPECT_EQ(CString(out), m_root + L"a\\b\\c\\Skin\\");
    // Existence is tested on every call.
    RemoveDirectoryW(m_root + L"a\\b\\c\\Skin");
    // The folder a\Skin still exists here, yet the call fails: a filled cache is not replaced by
    // the fallback.
    EXPECT_EQ(LookUpBesideProgram(m_program, L"Skin\\", L"Skin\\", fresh, out), E_FAIL);
    EXPECT_EQ(out[0], 0);
}

TEST_F(SkinFolderTest, ResourceHeaderFallsBackToTheSourceLayout)
{
    WCHAR cache[MAX_PATH] = {0}, out[MAX_PATH];
    CreateDirectoryW(m_root + L"a\\Program", NULL);
    HANDLE h = CreateFileW(m_root + L"a\\Program\\Resource.h", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CloseHandle(h);
    // The first name is tried beside the program and the second from two folders up, so
    // a\b\c\Resource.h is missed and a\Program\Resource.h is found.
    EXPECT_EQ(LookUpBesideProgram(m_program, L"Resource.h", L"Program\\Resource.h", cache, out), S_OK);
    EXPECT_EQ(CString(out), m_root + L"a\\Program\\Resource.h");
}

TEST_F(SkinFolderTest, ProgramLookUpsAnswerConsistently)
{
    // For this test exe: whatever is found exists, and the resolution folder lies in the skin folder.
    WCHAR skin[MAX_PATH], res[MAX_PATH], header[MAX_PATH];
    HRESULT hs = GetSkinFolder(skin);
    HRESULT hr = GetSkinResolutionFolder(res);
    if (SUCCEEDED(hs))
    {
        EXPECT_TRUE(PathIsDirectoryW(skin));
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(CString(res), CString(skin) + L"1024x768\\");
        }
    }
    else
        EXPECT_EQ(hr, E_FAIL);
    if (SUCCEEDED(GetResourceHeaderPath(header))) {
        EXPECT_TRUE(PathFileExistsW(header));
    }
}
