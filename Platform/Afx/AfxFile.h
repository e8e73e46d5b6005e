// Files in the manner of the class library's CFile, CFileStatus and CFileFind.
// Errors are reported through results (and GetLastError), never by throwing.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

struct CFileStatus
{
    FILETIME m_ctime;                    // creation
    FILETIME m_mtime;                    // last write
    FILETIME m_atime;                    // last access
    ULONGLONG m_size;
    DWORD m_attribute;
    WCHAR m_szFullName[MAX_PATH];
};

class CFile
{
public:
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osSequentialScan = 0x80000,
    };
    enum SeekPosition { begin = FILE_BEGIN, current = FILE_CURRENT, end = FILE_END };

    CFile() : m_hFile(INVALID_HANDLE_VALUE) {}
    CFile(LPCWSTR pszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE) { Open(pszFileName, nOpenFlags); }
    explicit CFile(HANDLE hFile) : m_hFile(hFile) {}
    virtual ~CFile() { Close(); }

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens or creates the file; FALSE (with the system error in GetLastError) on failure.
    virtual BOOL Open(LPCWSTR pszFileName, UINT nOpenFlags);
    virtual void Close();
    void Abort() { Close(); }
    HANDLE Detach();

    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE && m_hFile != NULL; }
    operator HANDLE() const { return m_hFile; }

    // Reads up to nCount bytes; returns the number read (0 at the end or on error).
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Writes all nCount bytes; FALSE on error or short write.
    virtual BOOL Write(const void* lpBuf, UINT nCount);
    virtual BOOL Flush();

    // Moves the file pointer; returns the new position, or (ULONGLONG)-1 on error.
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    ULONGLONG GetPosition() const;
    // Size in bytes; (ULONGLONG)-1 when it cannot be read.
    ULONGLONG GetLength() const;
    BOOL SetLength(ULONGLONG dwNewLen);

    const CString& GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

    BOOL GetStatus(CFileStatus& rStatus) const;

    static BOOL GetStatus(LPCWSTR pszFileName, CFileStatus& rStatus);
    static BOOL Remove(LPCWSTR pszFileName) { return ::DeleteFileW(pszFileName); }
    static BOOL Rename(LPCWSTR pszOldName, LPCWSTR pszNewName) { return ::MoveFileW(pszOldName, pszNewName); }

    HANDLE m_hFile;

protected:
    CString m_strFileName;
};

// Enumeration of the entries that match a pattern:
//   CFileFind ff;
//   for (BOOL more = ff.FindFile(L"C:\\dir\\*.*"); more;) { more = ff.FindNextFile(); ... ff.GetFilePath() ... }
class CFileFind
{
public:
    CFileFind();
    virtual ~CFileFind() { Close(); }

    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    // Starts a search (NULL: "*.*" in the current folder); TRUE when anything matches.
    BOOL FindFile(LPCWSTR pszName = NULL);
    // Makes the next match current; returns TRUE while further matches follow it.
    BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_strRoot; }
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(FILETIME* pTime) const;
    BOOL GetCreationTime(FILETIME* pTime) const;
    BOOL GetLastAccessTime(FILETIME* pTime) const;
    DWORD GetAttributes() const { return m_bHaveFound ? m_found.dwFileAttributes : 0; }

    BOOL MatchesMask(DWORD dwMask) const { return m_bHaveFound && (m_found.dwFileAttributes & dwMask) != 0; }
    BOOL IsDots() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsReparsePoint() const { return MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT); }

private:
    HANDLE m_hFind;
    WIN32_FIND_DATAW m_found;
    WIN32_FIND_DATAW m_next;
    BOOL m_bHaveFound;
    BOOL m_bHaveNext;
    CString m_strRoot;                   // folder of the pattern, with a trailing backslash
};
