/*
 * Gives file handles and directory searches an object form that reports failure through return
 * values. CFile owns one handle: Open translates the flag word into CreateFile arguments, and the
 * other operations work on that handle until Close or Detach. CFileFind reads one entry ahead:
 * FindFile fetches the first match into m_next, and FindNextFile moves it to m_found, which the
 * accessors read. FindNextFile must therefore be called once before the first entry is visible.
 */
#include "Platform/Afx/AfxFile.h"

#include <string.h>

// ---- CFile ----

BOOL CFile::Open(LPCWSTR pszFileName, UINT nOpenFlags)
{
    // The old file is closed first, so a failed Open leaves the object closed.
    Close();
    if (!pszFileName || !*pszFileName)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    DWORD access = GENERIC_READ;
    // The low two bits are one value, not separate flags; 3 is rejected. For 0x1041 they give 1
    // (write), the sharing field gives 0x40 (deny none), and 0x1000 asks for creation.
    switch (nOpenFlags & 3)
    {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    DWORD share = 0;
    // Sharing is also a single value: 0x30 means deny read, not 0x10 and 0x20 together. Values
    // 0x50 to 0x70 are rejected.
    switch (nOpenFlags & 0x70)
    {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    // Child processes can inherit the handle unless modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof(sa), NULL, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};

    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate matters just together with modeCreate: an existing file then keeps its
    // contents, where modeCreate alone empties it.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osNoBuffer)
        attributes |= FILE_FLAG_NO_BUFFERING;
    if (nOpenFlags & osWriteThrough)
        attributes |= FILE_FLAG_WRITE_THROUGH;
    if (nOpenFlags & osSequentialScan)
        attributes |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE h = ::CreateFileW(pszFileName, access, share, &sa, disposition, attributes, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFile = h;
    m_strFileName = pszFileName;
    return TRUE;
}

void CFile::Close()
{
    if (IsOpen())
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
}

// The caller must close the returned handle; this object then counts as closed.
HANDLE CFile::Detach()
{
    HANDLE h = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    m_strFileName.Empty();
    return h;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (!IsOpen() || nCount == 0)
        return 0;
    DWORD got = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &got, NULL))
        return 0;
    return got;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    if (!IsOpen())
    {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const BYTE* p = (const BYTE*)lpBuf;
    // WriteFile may accept fewer bytes than asked, so the loop goes on with the rest: if 60 of 100
    // are taken, the next call offers 40. A count of 0 succeeds without a write.
    while (nCount > 0)
    {
        DWORD put = 0;
        if (!::WriteFile(m_hFile, p, nCount, &put, NULL))
            return FALSE;
        // Success with no progress would repeat forever, so it is reported as a full disk.
        if (put == 0)
        {
            ::SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        p += put;
        nCount -= put;
    }
    return TRUE;
}

BOOL CFile::Flush()
{
    return IsOpen() && ::FlushFileBuffers(m_hFile);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (!IsOpen())
        return (ULONGLONG)-1;
    LARGE_INTEGER dist, pos;
    dist.QuadPart = lOff;
    if (!::SetFilePointerEx(m_hFile, dist, &pos, nFrom))
        return (ULONGLONG)-1;
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    if (!IsOpen())
        return (ULONGLONG)-1;
    LARGE_INTEGER zero, pos;
    zero.QuadPart = 0;
    // Moving by zero from the current position reports the position without changing it.
    if (!::SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT))
        return (ULONGLONG)-1;
    return (ULONGLONG)pos.QuadPart;
}

ULONGLONG CFile::GetLength() const
{
    if (!IsOpen())
        return (ULONGLONG)-1;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_hFile, &size))
        return (ULONGLONG)-1;
    return (ULONGLONG)size.QuadPart;
}

BOOL CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the file pointer, so the pointer is moved there and then put
    // back. From position 100, a new length of 40 leaves it at 40, and a length of 200 returns it
    // to 100.
    ULONGLONG at = GetPosition();
    if (at == (ULONGLONG)-1 || Seek((LONGLONG)dwNewLen, begin) == (ULONGLONG)-1)
        return FALSE;
    BOOL ok = ::SetEndOfFile(m_hFile);
    // Saved because the Seek that follows could overwrite the error of SetEndOfFile.
    DWORD err = ::GetLastError();
    Seek((LONGLONG)(at < dwNewLen ? at : dwNewLen), begin);
    ::SetLastError(err);
    return ok;
}

CString CFile::GetFileName() const
{
    // With no separator last stays -1 and Mid(0) returns the whole name. For C:\dir\a.txt last is
    // 6 and Mid(7) gives a.txt.
    int last = -1;
    for (int i = 0; i < m_strFileName.GetLength(); ++i)
        if (m_strFileName[i] == L'\\' || m_strFileName[i] == L'/')
            last = i;
    return m_strFileName.Mid(last + 1);
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    // On failure the caller finds a zeroed record.
    memset(&rStatus, 0, sizeof(rStatus));
    BY_HANDLE_FILE_INFORMATION info;
    if (!IsOpen() || !::GetFileInformationByHandle(m_hFile, &info))
        return FALSE;
    rStatus.m_ctime = info.ftCreationTime;
    rStatus.m_atime = info.ftLastAccessTime;
    rStatus.m_mtime = info.ftLastWriteTime;
    // The high half is widened before the shift, so high 1 and low 5 give 4294967301.
    rStatus.m_size = ((ULONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    rStatus.m_attribute = info.dwFileAttributes;
    // An object made from a bare handle has no name, and m_szFullName then stays empty.
    if (!m_strFileName.IsEmpty())
        ::GetFullPathNameW(m_strFileName, MAX_PATH, rStatus.m_szFullName, NULL);
    return TRUE;
}

// Queries by name without opening the file, so an open handle is not needed.
BOOL CFile::GetStatus(LPCWSTR pszFileName, CFileStatus& rStatus)
{
    memset(&rStatus, 0, sizeof(rStatus));
    if (!pszFileName || !*pszFileName)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(pszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    rStatus.m_ctime = data.ftCreationTime;
    rStatus.m_atime = data.ftLastAccessTime;
    rStatus.m_mtime = data.ftLastWriteTime;
    rStatus.m_size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    rStatus.m_attribute = data.dwFileAttributes;
    DWORD n = ::GetFullPathNameW(pszFileName, MAX_PATH, rStatus.m_szFullName, NULL);
    // A result of MAX_PATH or more is the size needed, not a length, so the name is blanked; the
    // call still succeeds with the other fields.
    if (n == 0 || n >= MAX_PATH)
        rStatus.m_szFullName[0] = 0;
    return TRUE;
}

// ---- CFileFind ----

CFileFind::CFileFind() : m_hFind(INVALID_HANDLE_VALUE), m_bHaveFound(FALSE), m_bHaveNext(FALSE)
{
    memset(&m_found, 0, sizeof(m_found));
    memset(&m_next, 0, sizeof(m_next));
}

BOOL CFileFind::FindFile(LPCWSTR pszName)
{
    Close();
    CString pattern(pszName && *pszName ? pszName : L"*.*");
    m_hFind = ::FindFirstFileW(pattern, &m_next);
    if (m_hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    m_bHaveNext = TRUE;

    // The root is the folder part of the pattern, made absolute.
    int last = -1;
    // The colon at index 1 covers drive-relative patterns: C:*.txt gives the folder C:, which
    // resolves to the current folder of that drive.
    for (int i = 0; i < pattern.GetLength(); ++i)
        if (pattern[i] == L'\\' || pattern[i] == L'/' || (i == 1 && pattern[i] == L':'))
            last = i;
    CString folder = pattern.Left(last + 1);
    if (folder.IsEmpty())
        folder = L".\\";
    WCHAR full[MAX_PATH];
    DWORD n = ::GetFullPathNameW(folder, MAX_PATH, full, NULL);
    // A folder that cannot be resolved within MAX_PATH is kept as written.
    m_strRoot = (n > 0 && n < MAX_PATH) ? CString(full) : folder;
    if (!m_strRoot.IsEmpty() && m_strRoot[m_strRoot.GetLength() - 1] != L'\\')
        m_strRoot += L'\\';
    return TRUE;
}

// With matches a and b, the first call makes a current and returns TRUE; the second makes b
// current and returns FALSE. An entry is thus still to be handled after FALSE, and a loop must
// test the result after using the entry.
BOOL CFileFind::FindNextFile()
{
    if (m_hFind == INVALID_HANDLE_VALUE || !m_bHaveNext)
        return FALSE;
    m_found = m_next;
    m_bHaveFound = TRUE;
    // Any failure of the system call ends the search, not just running out of files.
    m_bHaveNext = ::FindNextFileW(m_hFind, &m_next) ? TRUE : FALSE;
    return m_bHaveNext;
}

void CFileFind::Close()
{
    if (m_hFind != INVALID_HANDLE_VALUE)
        ::FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
    m_bHaveFound = FALSE;
    m_bHaveNext = FALSE;
    m_strRoot.Empty();
}

CString CFileFind::GetFileName() const
{
    return m_bHaveFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    return m_bHaveFound ? m_strRoot + m_found.cFileName : CString();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    // A dot at index 0 does not start an extension: .cfg stays whole, while a.tar.gz gives a.tar.
    return dot > 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const
{
    if (!m_bHaveFound)
        return 0;
    return ((ULONGLONG)m_found.nFileSizeHigh << 32) | m_found.nFileSizeLow;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTime) const
{
    if (!m_bHaveFound || !pTime)
        return FALSE;
    *pTime = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* pTime) const
{
    if (!m_bHaveFound || !pTime)
        return FALSE;
    *pTime = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* pTime) const
{
    if (!m_bHaveFound || !pTime)
        return FALSE;
    *pTime = m_found.ftLastAccessTime;
    return TRUE;
}

BOOL CFileFind::IsDots() const
{
    if (!m_bHaveFound || !IsDirectory())
        return FALSE;
    const WCHAR* n = m_found.cFileName;
    // Matches "." and ".." exactly; a folder named "..a" fails at the third character.
    return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
}
