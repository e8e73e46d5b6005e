/*
 * Joins, splits and expands path text, creates and removes folders, makes unused file names, and
 * answers questions about drives, files and a few settings. The folder getters compute their value
 * on first success, keep it in a function-level static under one shared lock and return a
 * reference to it. They build on each other: the save folder comes from the pictures folder, and
 * the temporary folders below it come from the save folder. An empty string means that a folder
 * could not be found, and a cached getter then tries again on the next call.
 */
#include "Program/Common/PathAux.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <stdio.h>
#include <wchar.h>

#include "Platform/Afx/AfxFile.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Common/ShellLink.h"

namespace {

// Guards the cached values; a value once computed is never changed, so the
// references handed out stay valid.
class CCacheLock
{
public:
    // A critical section may be entered again by the thread that holds it. The getters depend on
    // this: GetSaveFolder calls GetMyPicturesFolder while its own lock is held.
    CCacheLock() { ::EnterCriticalSection(Section()); }
    ~CCacheLock() { ::LeaveCriticalSection(Section()); }

private:
    static CRITICAL_SECTION* Section()
    {
        // Initialised once, on first use, so getters also work while other files' static objects
        // are being constructed. The section is not deleted, so it remains usable during shutdown.
        static CRITICAL_SECTION* s_cs = [] {
            static CRITICAL_SECTION cs;
            ::InitializeCriticalSection(&cs);
            return &cs;
        }();
        return s_cs;
    }
};

struct PathMacro
{
    WCHAR szName[50];
    WCHAR szValue[260];
};

BOOL PathExists(LPCWSTR path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL FolderExists(LPCWSTR path)
{
    DWORD a = ::GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A name is free only when the system says that nothing is there.
BOOL NameTaken(const CString& path)
{
    if (::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        return TRUE;
    DWORD err = ::GetLastError();
    // Other errors, such as denied access, count as taken because something may be there. An
    // invalid name or missing folder counts as free; otherwise MakeUniqueFileName would count on
    // without end, as each number would fail alike.
    return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND && err != ERROR_INVALID_NAME;
}

void RemoveTrailingBackslash(CString& path)
{
    int n = path.GetLength();
    // A drive root ("C:\") keeps its backslash.
    if (n > 1 && path[n - 1] == L'\\' && !(n == 3 && path[1] == L':'))
        path.Truncate(n - 1);
}

CString SpecialFolder(int csidl)
{
    WCHAR buf[MAX_PATH] = {0};
    // The final TRUE asks the system to create the folder when it is missing.
    if (!::SHGetSpecialFolderPathW(NULL, buf, csidl, TRUE))
        return CString();
    return CString(buf);
}

// Root of the path's drive ("C:\" or "\\server\share\"); empty when there is none.
CString DriveRoot(LPCWSTR path)
{
    if (!path || !*path)
        return CString();
    WCHAR full[MAX_PATH];
    DWORD n = ::GetFullPathNameW(path, MAX_PATH, full, NULL);
    // A result of MAX_PATH or more is the size needed, and the buffer then holds no usable path.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    if (!::PathStripToRootW(full))
        return CString();
    CString root(full);
    if (root.IsEmpty())
        return root;
    // A stripped share comes back as "\\server\share", but the volume functions called with this
    // root need the final backslash.
    if (root[root.GetLength() - 1] != L'\\')
        root += L'\\';
    return root;
}

// Computes a cached folder once it can be computed (still empty: tried again).
template <typename F>
const CString& Cached(CString& cache, F compute)
{
    // The lock is held while compute runs, so compute must not wait for another thread that may
    // call one of these getters.
    CCacheLock lock;
    if (cache.IsEmpty())
        cache = compute();
    return cache;
}

// A folder below the save folder, created hidden when missing.
CString HiddenSaveSubfolder(LPCWSTR name)
{
    const CString& save = GetSaveFolder();
    if (save.IsEmpty())
        return CString();
    CString folder = save;
    AppendPath(folder, name);
    // The name has to end in a backslash, or CreateFolderPath would not make the last level. The
    // hidden attribute is set afterwards because CreateFolderPath resets the attributes to normal.
    // A folder that already exists keeps its own.
    if (!FolderExists(folder) && CreateFolderPath(folder))
        ::SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
    return folder;
}

CString DownloadedEffectsFolder(LPCWSTR leaf)
{
    // Uses the parent of the shared documents folder: "C:\Users\Public\Documents" leads to
    // "C:\Users\Public\Norvane\Downloaded effects\" plus the leaf. The resulting folder is only
    // named here, not created.
    CString docs = SpecialFolder(CSIDL_COMMON_DOCUMENTS);
    if (docs.IsEmpty())
        return CString();
    WCHAR buf[MAX_PATH];
    if (docs.GetLength() >= MAX_PATH)
        return CString();
    wcscpy(buf, docs);
    ::PathRemoveBackslashW(buf);
    ::PathRemoveFileSpecW(buf);
    CString folder(buf);
    AppendPath(folder, L"Norvane\\Downloaded effects\\");
    AppendPath(folder, leaf);
    return folder;
}

} // namespace

// ---- path text ----

void ExpandPathMacros(CString& path)
{
    static const PathMacro s_macros[5] = {
        {L"$ZVSharedFiles", L""}, {L"$InstallPath", L""}, {L"$Windows", L""}, {L"$System", L""},
        {L"$ProgramFiles", L""},
    };
    for (const PathMacro& m : s_macros)
    {
        // A path without a macro is left exactly as it is, not even canonicalised. The search is
        // case-sensitive.
        if (path.Find(m.szName) < 0)
            continue;
        path.Replace(m.szName, m.szValue);
        WCHAR out[MAX_PATH];
        // Resolves dots, so "C:\A\..\B" becomes "C:\B". The system call works with MAX_PATH
        // buffers, so a longer path keeps its text as replaced.
        if (path.GetLength() < MAX_PATH && ::PathCanonicalizeW(out, path))
            path = out;
    }
}

void AppendPath(CString& path, LPCWSTR more)
{
    if (!more)
        return;
    WCHAR buf[MAX_PATH];
    if (path.GetLength() < MAX_PATH)
    {
        // Works on a copy, so that path still has its old text for the join by hand if PathAppendW
        // fails.
        wcscpy(buf, path);
        if (::PathAppendW(buf, more))
        {
            path = buf;
            return;
        }
    }
    // Too long for the system's buffer: join by hand rather than cut the path.
    while (*more == L'\\')
        ++more;
    // Puts exactly one backslash at the joint, and none when path or the rest of more is empty.
    // Dots are not resolved on this route.
    if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' && *more)
        path += L'\\';
    path += more;
}

void GetFileNameWithExt(LPCWSTR path, LPWSTR out, size_t cchOut)
{
    if (!out || cchOut == 0)
        return;
    out[0] = 0;
    if (!path)
        return;
    LPCWSTR name = ::PathFindFileNameW(path);
    // Cuts a long name to cchOut - 1 characters and always ends it with a zero.
    lstrcpynW(out, name, (int)cchOut);
}

LPWSTR GetDriveAndDir(LPCWSTR path, LPWSTR out, size_t cchOut)
{
    if (!out || cchOut == 0)
        return out;
    out[0] = 0;
    if (!path)
        return out;
    // Everything up to the last separator (or the drive's colon).
    size_t n = 0;
    // The count includes the separator: in "C:\A\b.txt" the last one is at index 4, so n is 5 and
    // out becomes "C:\A\". A bare "b.txt" gives an empty result and "C:b.txt" gives "C:".
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == L'\\' || path[i] == L'/' || (i == 1 && path[i] == L':'))
            n = i + 1;
    // A directory that does not fit is cut, leaving one slot for the terminator.
    if (n >= cchOut)
        n = cchOut - 1;
    wcsncpy(out, path, n);
    out[n] = 0;
    return out;
}

// ---- folders on disk ----

BOOL CreateFolderPath(const CString& path)
{
    // Makes the levels that are followed by a backslash: "C:\A\B\" creates A and B, while "C:\A\B"
    // creates only A and returns FALSE if B is not there already.
    if (path.IsEmpty())
        return FALSE;
    // For an existing path the attributes are reset, which clears hidden and read-only.
    if (PathExists(path))
    {
        ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        return TRUE;
    }
    // Levels start after the drive root; on a UNC path after "\\server\share\".
    int start = 3;
    if (path.GetLength() > 2 && path[0] == L'\\' && path[1] == L'\\')
    {
        // In "\\srv\share\A\" the server ends at index 5 and the share at 11, so start is 12 and
        // the first level made is "\\srv\share\A". Without a backslash after the share there is no
        // level to make.
        int server = path.Find(L'\\', 2);
        int share = server < 0 ? -1 : path.Find(L'\\', server + 1);
        if (share < 0)
            return FALSE;
        start = share + 1;
    }
    for (int i = path.Find(L'\\', start); i >= 0; i = path.Find(L'\\', i + 1))
    {
        CString part = path.Left(i);
        if (PathExists(part))
            continue;
        // Another process may have created the level since the check above; that counts as
        // success.
        if (!::CreateDirectoryW(part, NULL) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    if (!PathExists(path))
        return FALSE;
    ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    return TRUE;
}

// Empties the folder depth first, because RemoveDirectoryW takes only an empty one. A failure on a
// single item is not reported by itself; it shows when the last call cannot remove the folder.
BOOL DeleteFolderTree(LPCWSTR folder)
{
    if (!folder || !FolderExists(folder))
        return FALSE;
    CString base(folder);
    if (base[base.GetLength() - 1] != L'\\')
        base += L'\\';
    CFileFind ff;
    for (BOOL more = ff.FindFile(base + L"*.*"); more;)
    {
        // CFileFind needs this call before the first entry can be read, and it returns FALSE on
        // the last entry. That entry must still be handled, so the loop tests the value only
        // afterwards.
        more = ff.FindNextFile();
        if (ff.IsDots())
            continue;
        CString path = base + ff.GetFileName();
        if (ff.IsDirectory() && !ff.IsReparsePoint())
            DeleteFolderTree(path);
        else if (ff.IsDirectory())
            ::RemoveDirectoryW(path);    // a junction: the link goes, its target stays
        else
        {
            // DeleteFileW refuses a read-only file.
            if (ff.IsReadOnly())
                ::SetFileAttributesW(path, ff.GetAttributes() & ~FILE_ATTRIBUTE_READONLY);
            ::DeleteFileW(path);
        }
    }
    // An open search handle would keep the folder from being removed.
    ff.Close();
    return ::RemoveDirectoryW(folder);
}

BOOL IsFolderWritable(LPCWSTR folder)
{
    if (!folder || !FolderExists(folder))
        return FALSE;
    // Another process may take the same name between the look-up and the
    // creation: move on to the next number then.
    int last = -1;
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        CString name;
        MakeUniqueFileName(name, folder, L".txt", L"", 0, last);
        CString path(folder);
        AppendPath(path, name);
        // Tests by really creating a file, which covers access rights that attributes do not show.
        // CREATE_NEW fails on an existing file, so the delete below only removes the one made
        // here.
        HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (h != INVALID_HANDLE_VALUE)
        {
            ::CloseHandle(h);
            ::DeleteFileW(path);
            return TRUE;
        }
        DWORD err = ::GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
            return FALSE;
        // The first collision sets last to 1, and the next name tried ends in "_2". A different
        // error means that the folder cannot be written to; 64 collisions also give FALSE.
        last = (last < 0 ? 0 : last) + 1;
    }
    return FALSE;
}

int GetTodayDateNumber()
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    WCHAR text[16];
    // Year 2024, month 3 and day 7 give 20240307. The zero padding keeps the numbers in date
    // order, which MakeUniqueFileName relies on when it compares them.
    swprintf(text, 16, L"%d%02d%02d", st.wYear, st.wMonth, st.wDay);
    return _wtoi(text);
}

// Returns a file name without its folder. With prefix "Capture", ".jpg" and the date 20240307 it
// tries "Capture_20240307.jpg", then "Capture_20240307_1.jpg" and so on. The name is only looked
// up, not reserved, so the code that creates the file must expect it to be taken meanwhile.
void MakeUniqueFileName(CString& out, LPCWSTR folder, LPCWSTR ext, LPCWSTR prefix, int minDate, int lastIndex)
{
    int today = GetTodayDateNumber();
    // The date never falls below minDate, even when the clock shows an earlier day.
    int date = today > minDate ? today : minDate;
    if (!ext)
        ext = L"";
    CString base;
    base.Format(L"%s_%d", prefix ? prefix : L"", date);
    CString candidate = base + ext;
    int n = lastIndex < 0 ? 0 : lastIndex;
    // A positive lastIndex counts as used: 4 makes "_5" the first name tested. Zero or less starts
    // with the unnumbered name.
    BOOL skip = n > 0;
    for (;;)
    {
        if (!skip)
        {
            CString path(folder ? folder : L"");
            AppendPath(path, candidate);
            if (!NameTaken(path))
                break;
        }
        skip = FALSE;
        ++n;
        candidate.Format(L"%s_%d%s", base.GetString(), n, ext);
    }
    out = candidate;
}

const CString& GetFileNamePrefix(int kind)
{
    static const CString s_capture(L"Capture");
    static const CString s_snapshot(L"Snapshot");
    return kind == 1 ? s_capture : s_snapshot;
}

// ---- cached folders ----

const CString& GetExeFolder()
{
    static CString s_value;
    return Cached(s_value, [] {
        CString path;
        DWORD cch = MAX_PATH;
        for (;;)
        {
            // A path that does not fit is cut and n equals cch, so the buffer doubles from 260 to
            // 520 and on until n is smaller.
            DWORD n = ::GetModuleFileNameW(NULL, path.GetBuffer(cch), cch);
            if (n == 0)
            {
                path.ReleaseBuffer(0);
                return CString();
            }
            if (n < cch)
            {
                path.ReleaseBuffer(n);
                break;
            }
            path.ReleaseBuffer(0);
            cch *= 2;
        }
        int slash = path.ReverseFind(L'\\');
        // The final backslash is kept, so a file name can be added directly.
        return slash >= 0 ? path.Left(slash + 1) : CString();
    });
}

const CString& GetWorkFolder()
{
    static CString s_value;
    CCacheLock lock;
    if (s_value.IsEmpty())
    {
        WCHAR tmp[MAX_PATH + 1] = {0};
        DWORD n = ::GetTempPathW(MAX_PATH + 1, tmp);
        // A larger n is the size needed, not a path. The folder is only named here; it is not
        // created.
        if (n > 0 && n <= MAX_PATH)
        {
            CString folder(tmp);
            AppendPath(folder, L"Vistelle");
            s_value = folder;
            DUMP_MSG(L"TempFolder: %s\n", s_value.GetString());
        }
    }
    return s_value;
}

const CString& GetMyPicturesFolder()
{
    static CString s_value;
    return Cached(s_value, [] { return SpecialFolder(CSIDL_MYPICTURES); });
}

const CString& GetSaveFolder()
{
    static CString s_value;
    // The path is cached without its final backslash, whether or not the folder could be created.
    return Cached(s_value, [] {
        const CString& pictures = GetMyPicturesFolder();
        if (pictures.IsEmpty())
            return CString();
        CString folder = pictures;
        AppendPath(folder, L"Glintor\\");
        // Created while it still ends in a backslash: only such levels are made.
        if (!FolderExists(folder))
            CreateFolderPath(folder);
        RemoveTrailingBackslash(folder);
        return folder;
    });
}

const CString& GetSilentWavPath()
{
    static CString s_value;
    return Cached(s_value, [] {
        const CString& exe = GetExeFolder();
        if (exe.IsEmpty())
            return CString();
        CString path = exe;
        AppendPath(path, L"SILENT.WAV");
        return path;
    });
}

const CString& GetFileSharingTmpFolder()
{
    static CString s_value;
    return Cached(s_value, [] { return HiddenSaveSubfolder(L"FileSharingTmp\\"); });
}

const CString& GetPptSplitFolder()
{
    static CString s_value;
    return Cached(s_value, [] { return HiddenSaveSubfolder(L"PPT_Split\\"); });
}

const CString& GetDiskMemoryFilePath()
{
    static CString s_value;
    return Cached(s_value, [] {
        const CString& save = GetSaveFolder();
        if (save.IsEmpty())
            return CString();
        CString path = save;
        AppendPath(path, L"VistelleDiskMemory.tmp");
        return path;
    });
}

const CString& GetDownloadedEmotionFolder()
{
    static CString s_value;
    return Cached(s_value, [] { return DownloadedEffectsFolder(L"Emotion effects\\"); });
}

const CString& GetDownloadedFrameFolder()
{
    static CString s_value;
    return Cached(s_value, [] { return DownloadedEffectsFolder(L"Frame effects\\"); });
}

CString GetDevicePidIniPath()
{
    CString path = GetExeFolder();
    AppendPath(path, L"DevicePID.ini");
    return path;
}

// ---- drives and files ----

ULONGLONG GetFixedDriveFreeSpace(LPCWSTR path)
{
    if (::GetLogicalDrives() == 0)
        return 0;
    CString root = DriveRoot(path);
    if (root.IsEmpty() || ::GetDriveTypeW(root) != DRIVE_FIXED)
        return 0;
    ULARGE_INTEGER avail, total, totalFree;
    if (!::GetDiskFreeSpaceExW(root, &avail, &total, &totalFree))
        return 0;
    // Counts all free bytes of the volume, not just those a quota leaves to the user. The result 0
    // also stands for a failure or a drive that is not fixed.
    return totalFree.QuadPart;
}

BOOL IsLocalFixedDrive(LPCWSTR path)
{
    CString root = DriveRoot(path);
    // Without a root, NULL asks about the drive of the current directory.
    UINT type = ::GetDriveTypeW(root.IsEmpty() ? NULL : root.GetString());
    // Excludes three types rather than requiring a fixed disk, so a RAM disk counts as local.
    return type != DRIVE_REMOVABLE && type != DRIVE_REMOTE && type != DRIVE_CDROM;
}

BOOL IsNtfsVolume(LPCWSTR path)
{
    CString root = DriveRoot(path);
    if (root.IsEmpty())
        return FALSE;
    WCHAR fs[MAX_PATH + 1] = {0};
    if (!::GetVolumeInformationW(root, NULL, 0, NULL, NULL, NULL, fs, MAX_PATH + 1))
        return FALSE;
    return _wcsicmp(fs, L"NTFS") == 0;
}

void GetFileTimes(LPCWSTR path, FILETIME* created, FILETIME* accessed, FILETIME* written)
{
    // Sharing for reading only makes the open fail while another program has the file open for
    // writing. On failure the caller's values stay unchanged.
    HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
    {
        DUMP_MSG(L"Open file error: %s\n", path ? path : L"");
        return;
    }
    FILETIME c, a, w;
    if (::GetFileTime(h, &c, &a, &w))
    {
        if (created)
            *created = c;
        if (accessed)
            *accessed = a;
        if (written)
            *written = w;
    }
    ::CloseHandle(h);
}

void CreateSaveFolderShortcut()
{
    static LONG s_done = 0;
    // The exchange returns the old value, so only the first call in the process goes on. An early
    // return below is not made up for by a later call.
    if (::InterlockedExchange(&s_done, 1))
        return;
    const CString& save = GetSaveFolder();
    const CString& exe = GetExeFolder();
    if (save.IsEmpty() || exe.IsEmpty())
        return;
    CString link = save;
    AppendPath(link, L"Vistelle(Webcam).lnk");
    // An old link is removed first, so that the new one points at the program's present place.
    if (PathExists(link))
        ::DeleteFileW(link);
    // The link points at this program's own file, whatever it is named.
    WCHAR self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    CreateShellLink(self, exe, link, L"", L"", L"");
}

// ---- device and size texts ----

CString ExtractCameraId(const CString& devicePath)
{
    static const int kIdLength = 21;  // length of "USB#VID_05C8&PID_010C"
    CString lower(devicePath);
    lower.MakeLower();
    int at = lower.Find(L"usb");
    if (at < 0)
        return CString();
    // "\\?\USB#VID_05C8&PID_010C&MI_00" gives "usb#vid_05c8&pid_010c": always lower case, and
    // shorter than 21 characters if the text ends early.
    return lower.Mid(at, kIdLength);
}

void ExtractCameraId(CString& out, const CString& devicePath)
{
    out = ExtractCameraId(devicePath);
}

BOOL GetCustomizeAvatarSize(UINT* cx, UINT* cy)
{
    CString text;
    BOOL used = GetPrefString(text, L"CustomizeAvatarSize", L"320 x 240");
    UINT w = 0, h = 0;
    // A blank in the format matches any amount of white space or none, so "640x480" is read like
    // "640 x 480". A text such as "640" gives one number and falls back to the default.
    if (swscanf(text, L"%u x %u", &w, &h) != 2 || w == 0 || h == 0)
    {
        // A stored text that does not give a size counts as absent.
        w = 320;
        h = 240;
        used = TRUE;
    }
    if (cx)
        *cx = w;
    if (cy)
        *cy = h;
    // TRUE when the stored text was rejected, otherwise whatever GetPrefString returned.
    return used;
}
