/*
 * Runs the path, folder, drive and shortcut helpers against the real machine and compares what
 * they return or leave on disk with expected values. Each test starts in a fresh folder under the
 * temporary folder, and TearDown deletes that folder with all it holds. The tests of the cached
 * folders and of the shortcut also reach outside it, into the save folder in the user's pictures.
 * The file time test turns on logging through a registry sandbox and catches the log line with its
 * own sink.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "Platform/Afx/AfxFile.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/tests/RegistrySandbox.h"

namespace {

// A private folder under the temporary folder, removed with everything in it.
class PathAuxTest : public ::testing::Test
{
protected:
    // GetTempPathW ends its result in a backslash, so the format needs no separator after it.
    // CreateDirectoryW fails on an existing folder, so the assertion also guarantees that each
    // test starts empty.
    void SetUp() override
    {
        WCHAR tmp[MAX_PATH];
        GetTempPathW(MAX_PATH, tmp);
        // Two tests can start within one tick of GetTickCount, so the counter is what keeps their
        // folder names apart inside one process.
        static LONG s_n = 0;
        m_dir.Format(L"%sPathAuxTest_%lu_%lu_%ld\\", tmp, GetCurrentProcessId(), GetTickCount(),
                     InterlockedIncrement(&s_n));
        ASSERT_TRUE(CreateDirectoryW(m_dir, NULL));
    }
    void TearDown() override { Remove(m_dir); }

    // Deletes depth first, because RemoveDirectoryW takes only an empty folder. The folder may
    // come with or without its closing backslash.
    static void Remove(const CString& folder)
    {
        CString base(folder);
        if (base.Right(1) != L"\\")
            base += L'\\';
        CFileFind ff;
        // FindNextFile loads the entry that the body then looks at and returns zero on the last
        // one, which is still valid. So the result is tested only after the body has run.
        for (BOOL more = ff.FindFile(base + L"*.*"); more;)
        {
            more = ff.FindNextFile();
            if (ff.IsDots())
                continue;
            CString p = base + ff.GetFileName();
            // DeleteFileW refuses a read-only file, so the attributes are cleared first.
            SetFileAttributesW(p, FILE_ATTRIBUTE_NORMAL);
            // Going into a junction would delete the files of its target. For a link,
            // RemoveDirectoryW in the next branch removes just the link.
            if (ff.IsDirectory() && !ff.IsReparsePoint())
                Remove(p);
            else if (ff.IsDirectory())
                RemoveDirectoryW(p);
            else
                DeleteFileW(p);
        }
        // An open search handle would keep the folder from going away, so it is closed before the
        // folder is removed.
        ff.Close();
        RemoveDirectoryW(folder);
    }

    // Plain joining works because m_dir keeps its closing backslash.
    CString Path(LPCWSTR name) const { return m_dir + name; }
    // The parent folder must exist already. A failed assertion returns only from this helper, and
    // the calling test goes on.
    void Touch(LPCWSTR name) const
    {
        CFile f(Path(name), CFile::modeCreate | CFile::modeWrite);
        ASSERT_TRUE(f.IsOpen());
        f.Write("x", 1);
    }
    // True for files and folders alike; a test that needs a folder asks PathIsDirectoryW.
    static bool Exists(const CString& p) { return GetFileAttributesW(p) != INVALID_FILE_ATTRIBUTES; }

    CString m_dir;
};

CString Today() { CString s; s.Format(L"%d", GetTodayDateNumber()); return s; }

} // namespace

TEST_F(PathAuxTest, TodayIsTheLocalDateAsDigits)
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    // Year, month and day take fixed decimal places, so a later date is a larger number: 5 March
    // 2024 gives 20240000 + 300 + 5 = 20240305.
    EXPECT_EQ(GetTodayDateNumber(), st.wYear * 10000 + st.wMonth * 100 + st.wDay);
}

TEST_F(PathAuxTest, UniqueNamesFollowTheDateAndTheSeries)
{
    const CString d = Today();
    // Adding 10000 raises only the year, so 20240305 becomes 20250305, a date that is later than
    // today whenever the test runs.
    const int today = GetTodayDateNumber();
    struct Case
    {
        const char* what;
        std::vector<std::wstring> existing;   // files made first (a trailing "\" makes a folder)
        const wchar_t* prefix;
        const wchar_t* ext;
        // The name carries the later of today and minDate. A lastIndex of 0 or -1 tries the name
        // without a number first; a higher one starts at lastIndex + 1, so 4 with _5 and _6 taken
        // ends at _7.
        int minDate, lastIndex;
        std::wstring want;                    // "#" stands for today's date
    } cases[] = {
        {"free base name", {}, L"Snapshot", L".jpg", 0, -1, L"Snapshot_#.jpg"},
        {"index 0 is like -1", {}, L"Snapshot", L".jpg", 0, 0, L"Snapshot_#.jpg"},
        {"last index skips the free base", {}, L"Snapshot", L".jpg", 0, 4, L"Snapshot_#_5.jpg"},
        {"base taken", {L"Snapshot_#.jpg"}, L"Snapshot", L".jpg", 0, -1, L"Snapshot_#_1.jpg"},
        {"base and _1 taken", {L"Snapshot_#.jpg", L"Snapshot_#_1.jpg"}, L"Snapshot", L".jpg", 0, -1, L"Snapshot_#_2.jpg"},
        {"gap is not filled before the base", {L"Snapshot_#_1.jpg"}, L"Snapshot", L".jpg", 0, -1, L"Snapshot_#.jpg"},
        {"series continues past taken", {L"Capture_#_5.avi", L"Capture_#_6.avi"}, L"Capture", L".avi", 0, 4, L"Capture_#_7.avi"},
        {"other extension does not count", {L"Capture_#.wmv"}, L"Capture", L".avi", 0, -1, L"Capture_#.avi"},
        {"a folder of that name is taken", {L"Snapshot_#.jpg\\"}, L"Snapshot", L".jpg", 0, -1, L"Snapshot_#_1.jpg"},
        {"empty prefix", {}, L"", L".txt", 0, -1, L"_#.txt"},
        {"earlier min date", {}, L"Snapshot", L".jpg", 20000101, -1, L"Snapshot_#.jpg"},
        {"later min date wins", {}, L"Snapshot", L".jpg", today + 10000, -1,
         L"Snapshot_" + std::to_wstring(today + 10000) + L".jpg"},
        {"later min date with series", {}, L"Capture", L".avi", 99991231, 2, L"Capture_99991231_3.avi"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CString folder;
        // The address of the case makes the folder name unique, so files made for one case cannot
        // take names in another.
        folder.Format(L"%scase_%p\\", m_dir.GetString(), (const void*)&c);
        ASSERT_TRUE(CreateDirectoryW(folder, NULL));
        for (std::wstring name : c.existing)
        {
            CString n(name.c_str());
            n.Replace(L"#", d);
            if (n.Right(1) == L"\\")
                ASSERT_TRUE(CreateDirectoryW(folder + n, NULL));
            else
            {
                // The file stays empty and is closed when f leaves the block, since only its name
                // counts.
                CFile f(folder + n, CFile::modeCreate | CFile::modeWrite);
                ASSERT_TRUE(f.IsOpen());
            }
        }
        CString out;
        MakeUniqueFileName(out, folder, c.ext, c.prefix, c.minDate, c.lastIndex);
        CString want(c.want.c_str());
        want.Replace(L"#", d);
        EXPECT_EQ(out, want) << CStringA(out).GetString();
        // The helper picks a name and makes no file, so the name must still be free after the
        // call.
        EXPECT_FALSE(Exists(folder + out));
    }

    // A folder that does not exist has every name free.
    CString out;
    MakeUniqueFileName(out, m_dir + L"missing\\deeper", L".jpg", L"Snapshot", 0, -1);
    EXPECT_EQ(out, L"Snapshot_" + d + L".jpg");
    // With no files to look at, the series still goes on from the given index: 3 gives _4.
    MakeUniqueFileName(out, m_dir + L"missing", L".jpg", L"Snapshot", 0, 3);
    EXPECT_EQ(out, L"Snapshot_" + d + L"_4.jpg");
    EXPECT_EQ(GetFileNamePrefix(1), L"Capture");
    EXPECT_EQ(GetFileNamePrefix(2), L"Snapshot");
    EXPECT_EQ(GetFileNamePrefix(0), L"Snapshot");
}

TEST_F(PathAuxTest, CreateFolderPathMakesOnlyLevelsEndingInABackslash)
{
    // Only "one" is followed by a backslash, so only that level is made. The result is FALSE
    // because the full path does not exist afterwards.
    EXPECT_FALSE(CreateFolderPath(Path(L"one\\two")));
    EXPECT_TRUE(Exists(Path(L"one")));
    EXPECT_FALSE(Exists(Path(L"one\\two")));

    EXPECT_TRUE(CreateFolderPath(Path(L"a\\b\\c\\")));
    EXPECT_TRUE(PathIsDirectoryW(Path(L"a\\b\\c")));

    // An existing folder: TRUE, attributes made normal.
    SetFileAttributesW(Path(L"a"), FILE_ATTRIBUTE_HIDDEN);
    // TRUE without a closing backslash, because the folder is there already and nothing has to be
    // made.
    EXPECT_TRUE(CreateFolderPath(Path(L"a")));
    EXPECT_FALSE(GetFileAttributesW(Path(L"a")) & FILE_ATTRIBUTE_HIDDEN);

    // A level that is a file cannot be made.
    Touch(L"file");
    EXPECT_FALSE(CreateFolderPath(Path(L"file\\sub\\")));
    EXPECT_FALSE(CreateFolderPath(CString()));
}

TEST_F(PathAuxTest, DeleteFolderTreeRemovesEverythingBelowButNotLinkTargets)
{
    // A folder that is not there counts as a failure, not as work already done.
    EXPECT_FALSE(DeleteFolderTree(Path(L"absent")));
    ASSERT_TRUE(CreateFolderPath(Path(L"tree\\sub\\deep\\")));
    Touch(L"tree\\f1.txt");
    Touch(L"tree\\sub\\f2.txt");
    Touch(L"tree\\sub\\deep\\f3.txt");
    // A read-only file blocks a plain DeleteFileW and a hidden one is easily passed over in a
    // listing; either would leave its folder not empty and the tree standing.
    SetFileAttributesW(Path(L"tree\\sub\\f2.txt"), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(Path(L"tree\\sub\\deep\\f3.txt"), FILE_ATTRIBUTE_HIDDEN);

    EXPECT_TRUE(DeleteFolderTree(Path(L"tree")));
    EXPECT_FALSE(Exists(Path(L"tree")));
}

TEST_F(PathAuxTest, DeleteFolderTreeRemovesLinksNotTheirTargets)
{
    ASSERT_TRUE(CreateFolderPath(Path(L"outside\\")));
    Touch(L"outside\\keep.txt");
    // The folder j must exist and be empty, because a mount point can be set only on an empty
    // directory.
    ASSERT_TRUE(CreateFolderPath(Path(L"tree\\j\\")));
    // A junction tree\j -> outside, where the file system has them.
    HANDLE h = CreateFileW(Path(L"tree\\j"), GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    // Backup semantics are needed to open a directory at all, and the reparse flag opens the entry
    // itself instead of following it.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Laid out as the mount point form of a reparse buffer. Zeroing it supplies the terminators,
    // an empty print name and a substitute name offset of 0.
    struct { DWORD tag; WORD len, reserved, subOff, subLen, printOff, printLen; WCHAR buf[600]; } rp = {};
    CString target = L"\\??\\" + Path(L"outside");
    rp.tag = 0xA0000003;                       // mount point
    // Lengths and offsets are in bytes, two per character. A target of 30 characters gives subLen
    // 60, printOff 62 and len 8 + 60 + 2 + 2 = 72; with the 8 header bytes the call passes 80.
    rp.subLen = (WORD)(target.GetLength() * 2);
    rp.printOff = (WORD)(rp.subLen + 2);
    memcpy(rp.buf, target.GetString(), rp.subLen);
    rp.len = (WORD)(8 + rp.subLen + 2 + 2);
    DWORD got = 0;
    BOOL made = DeviceIoControl(h, 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, &rp, 8 + rp.len, NULL, 0, &got, NULL);
    // The handle was opened without sharing, so it would block the deletion below if it stayed
    // open.
    CloseHandle(h);
    if (!made || !(GetFileAttributesW(Path(L"tree\\j")) & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this file system makes no junctions";
    EXPECT_TRUE(DeleteFolderTree(Path(L"tree")));
    EXPECT_FALSE(Exists(Path(L"tree")));
    // Had the deletion followed the junction, this file would be gone.
    EXPECT_TRUE(Exists(Path(L"outside\\keep.txt")));
}

TEST_F(PathAuxTest, FolderWritabilityLeavesNothingBehind)
{
    EXPECT_TRUE(IsFolderWritable(m_dir));
    CFileFind ff;
    int entries = 0;
    // Counts what the check left in the folder; the dot entries are in every listing and do not
    // count.
    for (BOOL more = ff.FindFile(m_dir + L"*.*"); more;)
    {
        more = ff.FindNextFile();
        if (!ff.IsDots())
            ++entries;
    }
    EXPECT_EQ(entries, 0);
    EXPECT_FALSE(IsFolderWritable(Path(L"nope")));
    Touch(L"afile");
    EXPECT_FALSE(IsFolderWritable(Path(L"afile")));
    // The probe name being taken does not make the folder read-only.
    CString name;
    // An empty prefix with .txt gives a name such as _20240305.txt, which the next line then
    // occupies.
    MakeUniqueFileName(name, m_dir, L".txt", L"", 0, -1);
    Touch(name);
    EXPECT_TRUE(IsFolderWritable(m_dir));
}

TEST_F(PathAuxTest, PathTextHelpers)
{
    // One separator joins the parts whichever side brings it, ".." is resolved, and an empty path
    // gets no leading backslash.
    struct AppendCase { const wchar_t* path; const wchar_t* more; const wchar_t* want; } appends[] = {
        {L"C:\\a", L"b", L"C:\\a\\b"},
        {L"C:\\a\\", L"b\\", L"C:\\a\\b\\"},
        {L"C:\\a", L"\\b", L"C:\\a\\b"},
        {L"C:\\a\\x", L"..\\b", L"C:\\a\\b"},
        {L"", L"b", L"b"},
    };
    for (const AppendCase& c : appends)
    {
        CString p(c.path);
        AppendPath(p, c.more);
        EXPECT_EQ(p, c.want) << CStringA(c.path).GetString();
    }
    // The 303 characters are beyond MAX_PATH, so a result cut to a fixed buffer would fail here.
    // The joined length is 3 + 300 + 9, where 9 is the backslash and "leaf.txt".
    CString longPath = L"C:\\" + CString(L'x', 300);
    AppendPath(longPath, L"leaf.txt");
    EXPECT_EQ(longPath.Right(9), L"\\leaf.txt");
    EXPECT_EQ(longPath.GetLength(), 3 + 300 + 9);

    WCHAR out[MAX_PATH];
    GetFileNameWithExt(L"C:\\dir\\file.ext", out);
    EXPECT_STREQ(out, L"file.ext");
    GetFileNameWithExt(L"plain", out);
    EXPECT_STREQ(out, L"plain");
    // The size counts the terminator, so a buffer of 5 holds four letters, and the long name is
    // cut, not rejected.
    WCHAR small[5];
    GetFileNameWithExt(L"C:\\dir\\longname.ext", small, 5);
    EXPECT_STREQ(small, L"long");
    // The closing backslash stays, so adding the file name gives the path again. "C:name.txt" has
    // no directory, which leaves just "C:".
    EXPECT_STREQ(GetDriveAndDir(L"C:\\dir\\sub\\file.ext", out), L"C:\\dir\\sub\\");
    EXPECT_STREQ(GetDriveAndDir(L"file.ext", out), L"");
    EXPECT_STREQ(GetDriveAndDir(L"C:\\", out), L"C:\\");
    EXPECT_STREQ(GetDriveAndDir(L"C:name.txt", out), L"C:");
    EXPECT_STREQ(GetDriveAndDir(L"\\\\srv\\share\\f.txt", out), L"\\\\srv\\share\\");

    // The macro text drops out first and the dots are resolved after it:
    // C:\a$InstallPath\b\..\c.png turns into C:\a\b\..\c.png and then C:\a\c.png.
    struct MacroCase { const wchar_t* in; const wchar_t* want; } macros[] = {
        {L"C:\\a$InstallPath\\b\\..\\c.png", L"C:\\a\\c.png"},
        {L"C:\\plain\\.\\x", L"C:\\plain\\.\\x"},                  // no macro: untouched
        {L"$ProgramFiles$System\\x", L"\\x"},
        {L"C:\\a$Windows\\b$Windows", L"C:\\a\\b"},
    };
    for (const MacroCase& c : macros)
    {
        CString p(c.in);
        ExpandPathMacros(p);
        EXPECT_EQ(p, c.want) << CStringA(c.in).GetString();
    }
}

TEST_F(PathAuxTest, CameraIdIsTheUsbVendorAndProduct)
{
    // The id runs from "usb#" through the product number in lower case, so the interface and
    // instance parts do not matter. A path without "usb#" gives an empty id.
    struct Case { const wchar_t* path; const wchar_t* want; } cases[] = {
        {L"\\\\?\\usb#vid_05c8&pid_010c&mi_00#6&2f3a&0&0000#{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
         L"usb#vid_05c8&pid_010c"},
        {L"\\\\?\\USB#VID_046D&PID_0825&MI_00#7&1B2C#{65E8773D}", L"usb#vid_046d&pid_0825"},
        {L"\\\\?\\root#image#0000#{65e8773d}", L""},
        {L"@device:sw:usb#vid_1", L"usb#vid_1"},
        {L"", L""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ExtractCameraId(CString(c.path)), c.want);
        // Starting from old text proves that the output is replaced even when no id is found.
        CString out(L"stale");
        ExtractCameraId(out, CString(c.path));
        EXPECT_EQ(out, c.want);
    }
}

TEST_F(PathAuxTest, CachedFoldersAreWhereTheProgramKeepsThings)
{
    WCHAR self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    PathRemoveFileSpecW(self);
    EXPECT_EQ(GetExeFolder(), CString(self) + L"\\");
    // Both calls must return the same object, so a caller may keep the reference.
    EXPECT_EQ(&GetExeFolder(), &GetExeFolder());
    EXPECT_EQ(GetSilentWavPath(), GetExeFolder() + L"SILENT.WAV");
    EXPECT_EQ(GetDevicePidIniPath(), GetExeFolder() + L"DevicePID.ini");

    WCHAR tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    EXPECT_EQ(GetWorkFolder(), CString(tmp) + L"Vistelle");

    WCHAR pictures[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(NULL, pictures, CSIDL_MYPICTURES, TRUE));
    const CString save = CString(pictures) + L"\\Glintor";
    // Read before the getters below, because those make missing folders. The flags later decide
    // which attributes are checked and which folders are removed.
    bool hadSave = Exists(save), hadShare = Exists(save + L"\\FileSharingTmp"), hadPpt = Exists(save + L"\\PPT_Split");
    EXPECT_EQ(GetMyPicturesFolder(), pictures);
    EXPECT_EQ(GetSaveFolder(), save);
    EXPECT_TRUE(PathIsDirectoryW(save));                  // made, with its last level
    EXPECT_EQ(GetDiskMemoryFilePath(), save + L"\\VistelleDiskMemory.tmp");
    EXPECT_EQ(GetFileSharingTmpFolder(), save + L"\\FileSharingTmp\\");
    EXPECT_EQ(GetPptSplitFolder(), save + L"\\PPT_Split\\");
    // Made hidden when missing; a folder that was there already (another component of the
    // program may have made it) keeps its attributes.
    const struct
    {
        const CString& folder;
        bool existed;
    } subfolders[] = {{GetFileSharingTmpFolder(), hadShare}, {GetPptSplitFolder(), hadPpt}};
    for (const auto& f : subfolders)
    {
        DWORD a = GetFileAttributesW(f.folder);
        ASSERT_NE(a, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(a & FILE_ATTRIBUTE_DIRECTORY);
        if (!f.existed) {
            EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN);
        }
    }

    WCHAR docs[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(NULL, docs, CSIDL_COMMON_DOCUMENTS, TRUE));
    // With a closing backslash PathRemoveFileSpecW would strip only that. Without it,
    // C:\Users\Public\Documents becomes C:\Users\Public.
    PathRemoveBackslashW(docs);
    PathRemoveFileSpecW(docs);
    EXPECT_EQ(GetDownloadedEmotionFolder(), CString(docs) + L"\\Norvane\\Downloaded effects\\Emotion effects\\");
    EXPECT_EQ(GetDownloadedFrameFolder(), CString(docs) + L"\\Norvane\\Downloaded effects\\Frame effects\\");
    EXPECT_FALSE(Exists(GetDownloadedFrameFolder()) && !Exists(CString(docs) + L"\\Norvane"));

    // What this test made in the user's pictures goes again.
    if (!hadPpt)
        RemoveDirectoryW(save + L"\\PPT_Split");
    if (!hadShare)
        RemoveDirectoryW(save + L"\\FileSharingTmp");
    // The save folder goes last, since RemoveDirectoryW needs it empty; a folder that holds
    // anything stays.
    if (!hadSave)
        RemoveDirectoryW(save);
}

TEST_F(PathAuxTest, DrivesAndFileTimes)
{
    WCHAR windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(GetDriveTypeW(L"C:\\"), (UINT)DRIVE_FIXED);
    EXPECT_GT(GetFixedDriveFreeSpace(windows), 0u);
    EXPECT_GT(GetFixedDriveFreeSpace(L"C:\\"), 0u);
    EXPECT_TRUE(IsLocalFixedDrive(windows));

    // A letter with no drive behind it: no free space, not a removable type.
    WCHAR letter = 0;
    // Bit 0 stands for A, so Q is bit 16. The loop stops at the first letter whose bit is clear.
    DWORD drives = GetLogicalDrives();
    for (WCHAR l = L'Q'; l <= L'Y' && !letter; ++l)
        if (!(drives & (1u << (l - L'A'))))
            letter = l;
    ASSERT_NE(letter, 0);
    WCHAR absent[] = {letter, L':', L'\\', L'x', 0};
    EXPECT_EQ(GetFixedDriveFreeSpace(absent), 0u);
    // TRUE does not mean that the drive exists, so a caller cannot use this as a test for
    // presence.
    EXPECT_TRUE(IsLocalFixedDrive(absent));
    EXPECT_FALSE(IsNtfsVolume(absent));
    WCHAR fs[64] = {0};
    GetVolumeInformationW(L"C:\\", NULL, 0, NULL, NULL, NULL, fs, 64);
    // Compares the volume of the Windows folder with that of C:, so it takes Windows to be
    // installed there.
    EXPECT_EQ(!!IsNtfsVolume(windows), _wcsicmp(fs, L"NTFS") == 0);

    Touch(L"timed.bin");
    FILETIME c = {1, 1}, a = {2, 2}, w = {3, 3};
    GetFileTimes(Path(L"timed.bin"), &c, &a, &w);
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(Path(L"timed.bin"), GetFileExInfoStandard, &data));
    EXPECT_EQ(CompareFileTime(&w, &data.ftLastWriteTime), 0);
    EXPECT_EQ(CompareFileTime(&c, &data.ftCreationTime), 0);

    // A missing file: outputs untouched, one log line.
    CRegistrySandbox sandbox(false);
    ASSERT_TRUE(sandbox.IsActive());
    WriteRawDword(HKEY_CURRENT_USER, GetProductKeyPath(), L"DumpMsg", 1);
    std::vector<std::wstring> lines;
    // The lambda captures nothing so that it can serve as a plain function pointer; the vector
    // travels through ctx instead.
    SetDumpMsgSink([](const char*, const wchar_t* wl, void* ctx) {
        if (wl)
            ((std::vector<std::wstring>*)ctx)->push_back(wl);
    }, &lines);
    FILETIME keep = {7, 7};
    GetFileTimes(Path(L"missing.bin"), &keep, NULL, NULL);
    // The sink points at a local vector, so it is taken out before an assertion can end the test
    // and destroy that vector.
    SetDumpMsgSink(NULL, NULL);
    EXPECT_EQ(keep.dwLowDateTime, 7u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(CString(lines[0].c_str()), L"Open file error: " + Path(L"missing.bin") + L"\n");
}

TEST_F(PathAuxTest, SaveFolderShortcutPointsAtThisProgram)
{
    // The shell link object needs COM on this thread, both for the helper and for reading the link
    // back.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
    CString link = GetSaveFolder() + L"\\Vistelle(Webcam).lnk";
    bool had = Exists(link);
    {
        // The inner block closes the file before the helper has to replace it.
        CFile stale(link, CFile::modeCreate | CFile::modeWrite);   // an old file is replaced
        stale.Write("old", 3);
    }
    // The helper works once per run, so this has to be the first call in the process.
    CreateSaveFolderShortcut();
    ASSERT_TRUE(Exists(link));
    IShellLinkW* sl = NULL;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW, (void**)&sl)));
    IPersistFile* pf = NULL;
    ASSERT_TRUE(SUCCEEDED(sl->QueryInterface(IID_IPersistFile, (void**)&pf)));
    // The link is read back through IPersistFile; until Load has run, the IShellLinkW side has no
    // paths to give.
    EXPECT_TRUE(SUCCEEDED(pf->Load(link, STGM_READ)));
    WCHAR target[MAX_PATH] = {0}, dir[MAX_PATH] = {0};
    sl->GetPath(target, MAX_PATH, NULL, 0);
    sl->GetWorkingDirectory(dir, MAX_PATH);
    // Both pointers hold a reference to the same object, and both must be released before
    // CoUninitialize.
    pf->Release();
    sl->Release();
    WCHAR self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    EXPECT_EQ(_wcsicmp(target, self), 0) << CStringA(target).GetString();
    // GetExeFolder ends in a backslash, so the link's working directory must have one too; only
    // letter case may differ.
    EXPECT_EQ(GetExeFolder().CompareNoCase(dir), 0);

    // Once per run: a second call leaves a deleted link deleted.
    DeleteFileW(link);
    CreateSaveFolderShortcut();
    EXPECT_FALSE(Exists(link));
    (void)had;
    CoUninitialize();
}
