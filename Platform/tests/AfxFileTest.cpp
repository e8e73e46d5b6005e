/*
 * Checks CFile and CFileFind against real files. Each test gets its own new folder from SetUp,
 * creates its files there by appending names to m_dir, and leaves the removal to TearDown. The
 * cases cover reading, writing and positioning, the state after Close, sharing between open
 * handles, and the enumeration loop.
 */
#include <gtest/gtest.h>

#include "Platform/Afx/AfxFile.h"

#include <set>

namespace {

// A private scratch folder under the temporary folder, removed afterwards.
class AfxFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WCHAR tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // The process id and tick count keep runs apart. The trailing backslash matters, since the
        // tests append bare file names to m_dir.
        m_dir.Format(L"%sAfxFileTest_%lu_%lu\\", tmp, GetCurrentProcessId(), GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(m_dir, NULL));
    }
    void TearDown() override
    {
        CFileFind ff;
        for (BOOL more = ff.FindFile(m_dir + L"*.*"); more;)
        {
            // FindNextFile loads the current entry and its result tells whether another one
            // follows. It therefore runs before the accessors, and the last entry is still handled
            // although more is already FALSE.
            more = ff.FindNextFile();
            if (ff.IsDots())
                continue;
            // RemoveDirectoryW only removes empty folders, which is enough for the empty one that
            // a test creates.
            if (ff.IsDirectory())
                RemoveDirectoryW(ff.GetFilePath());
            else
                DeleteFileW(ff.GetFilePath());
        }
        // The search handle is closed first, because an open one can keep the folder from being
        // removed.
        ff.Close();
        RemoveDirectoryW(m_dir);
    }
    CString m_dir;
};

} // namespace

TEST_F(AfxFileTest, WritesReadsSeeksAndSizes)
{
    CString path = m_dir + L"data.bin";
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(f.Write("0123456789", 10));
        EXPECT_EQ(f.GetLength(), 10u);
        EXPECT_EQ(f.GetFileName(), L"data.bin");
    }                                   // closed by the destructor
    // modeCreate alone would empty the file; modeNoTruncate keeps the ten bytes written above.
    CFile f(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate);
    ASSERT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetLength(), 10u);      // not truncated
    char buf[16] = {0};
    EXPECT_EQ(f.Seek(4, CFile::begin), 4u);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "456");
    // Reading moves the position: 4 from the seek plus 3 bytes read.
    EXPECT_EQ(f.GetPosition(), 7u);
    EXPECT_EQ(f.SeekToEnd(), 10u);
    EXPECT_EQ(f.Read(buf, 4), 0u);      // at the end
    EXPECT_TRUE(f.SetLength(5));
    EXPECT_EQ(f.GetLength(), 5u);
    CFileStatus st;
    EXPECT_TRUE(f.GetStatus(st));
    EXPECT_EQ(st.m_size, 5u);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    // On a closed file, Read reports zero bytes and Write reports failure.
    EXPECT_EQ(f.Read(buf, 1), 0u);
    EXPECT_FALSE(f.Write("x", 1));

    EXPECT_TRUE(CFile::GetStatus(path, st));
    EXPECT_EQ(st.m_size, 5u);
    EXPECT_FALSE(st.m_attribute & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(CFile::Rename(path, m_dir + L"moved.bin"));
    // The old name must be gone after the rename.
    EXPECT_FALSE(CFile::GetStatus(path, st));
    EXPECT_TRUE(CFile::Remove(m_dir + L"moved.bin"));
}

TEST_F(AfxFileTest, OpenFailsCleanlyAndSharingIsHonoured)
{
    CFile f;
    EXPECT_FALSE(f.Open(m_dir + L"missing.bin", CFile::modeRead));
    // Checked directly after Open, before another call can change the thread's last error.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(f.Open(L"", CFile::modeRead));
    EXPECT_FALSE(f.IsOpen());

    CFile a(m_dir + L"locked.bin", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    ASSERT_TRUE(a.IsOpen());
    CFile b;
    // The exclusive handle a is still open, so the open fails however much b itself is willing to
    // share.
    EXPECT_FALSE(b.Open(m_dir + L"locked.bin", CFile::modeRead | CFile::shareDenyNone));
    CFile c(m_dir + L"shared.bin", CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
    CFile d;
    // Sharing has to fit both ways: c permits readers, and d must in turn permit the write access
    // that c already holds.
    EXPECT_TRUE(d.Open(m_dir + L"shared.bin", CFile::modeRead | CFile::shareDenyNone));
}

TEST_F(AfxFileTest, FindEnumeratesEveryEntryOnce)
{
    for (const wchar_t* n : {L"a.txt", L"b.txt", L"c.dat"})
    {
        // The file object ends with each pass, so the file is closed with its three bytes before
        // the search starts.
        CFile f(m_dir + n, CFile::modeCreate | CFile::modeWrite);
        f.Write("abc", 3);
    }
    CreateDirectoryW(m_dir + L"sub", NULL);

    // The set sorts the names, so the comparison doesn't depend on the order in which the file
    // system returns them.
    std::set<std::wstring> names;
    int dirs = 0, dots = 0;
    CFileFind ff;
    for (BOOL more = ff.FindFile(m_dir + L"*.*"); more;)
    {
        more = ff.FindNextFile();
        if (ff.IsDots())
        {
            ++dots;
            continue;
        }
        names.insert(ff.GetFileName().GetString());
        if (ff.IsDirectory())
            ++dirs;
        else
            EXPECT_EQ(ff.GetLength(), 3u);
        EXPECT_EQ(ff.GetFilePath(), m_dir + ff.GetFileName());
    }
    EXPECT_EQ(names, (std::set<std::wstring>{L"a.txt", L"b.txt", L"c.dat", L"sub"}));
    EXPECT_EQ(dirs, 1);
    // The entries "." and ".." of the folder.
    EXPECT_EQ(dots, 2);

    // A pattern with one match: the loop body runs once.
    int n = 0;
    for (BOOL more = ff.FindFile(m_dir + L"*.dat"); more;)
    {
        more = ff.FindNextFile();
        EXPECT_EQ(ff.GetFileTitle(), L"c");
        ++n;
    }
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(ff.FindFile(m_dir + L"*.none"));
    // After a search without a match there is no entry to step to.
    EXPECT_FALSE(ff.FindNextFile());
}
