/*
 * Models one library entry: its name and folder, an open read handle, a thumbnail and the child
 * items it owns. The handle is opened on construction and held until the item is reopened or
 * destroyed, while the thumbnail is made on first request. The second half keeps the newest date
 * and number seen in capture names, one pair for videos and one for pictures, behind a shared
 * lock. CCaptureFileItem feeds those pairs from its constructors.
 */
#include "Program/Library/FileItem.h"

#include <shlwapi.h>

#include "Platform/Afx/AfxSync.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/StringConvert.h"
#include "Program/Library/FileType.h"
#include "Program/Library/MediaThumbnail.h"

CFileItem::CFileItem(LPCWSTR path)
    : m_hFile(NULL), m_hThumbnail(NULL), m_nType(GetFileType(path)), m_pChildren(NULL)
{
    if (!path || !*path)
        return;
    WCHAR part[MAX_PATH];
    GetFileNameWithExt(path, part, MAX_PATH);
    m_strName = part;
    GetDriveAndDir(path, part, MAX_PATH);
    m_strFolder = part;
    // A folder cannot be opened this way, so its m_time keeps the default value.
    if (OpenFile())
    {
        FILETIME created = {};
        if (GetFileTime(m_hFile, &created, NULL, NULL))
            m_time = CTime(created);
    }
}

CFileItem::CFileItem(const CString& name, const FILETIME* creationTime, const CString& folder)
    : m_hFile(NULL), m_strName(name), m_strFolder(folder), m_hThumbnail(NULL), m_nType(FILE_TYPE_OTHER),
      m_pChildren(NULL)
{
    if (creationTime)
        m_time = CTime(*creationTime);
    OpenFile();
    // Set in the body because GetPath needs the name and folder members to be filled.
    m_nType = GetFileType(GetPath());
}

CFileItem::CFileItem(HBITMAP bitmap, LPCWSTR name)
    : m_hFile(NULL), m_strName(name ? name : L""), m_hThumbnail(bitmap ? CopyBitmap(bitmap, FALSE) : NULL),
      m_nType(FILE_TYPE_PLACEHOLDER), m_pChildren(NULL)
{
}

CFileItem::~CFileItem()
{
    // Children are owned, so deleting an item deletes its whole subtree.
    if (m_pChildren)
    {
        for (CFileItem* child : *m_pChildren)
            delete child;
        delete m_pChildren;
    }
    __CloseFile();
    if (m_hThumbnail)
        DeleteObject(m_hThumbnail);
}

void CFileItem::__CloseFile()
{
    if (m_hFile)
        CloseHandle(m_hFile);
    m_hFile = NULL;
}

CString& CFileItem::GetName(CString& out)
{
    out = GetPath();
    return out;
}

CString CFileItem::GetPath() const
{
    WCHAR path[MAX_PATH];
    lstrcpynW(path, m_strFolder, MAX_PATH);
    // PathAppendW fails when the joined path does not fit MAX_PATH; callers then get an empty
    // string.
    if (!PathAppendW(path, m_strName))
        return CString();
    return CString(path);
}

BOOL CFileItem::OpenFile()
{
    __CloseFile();
    if (m_strName.IsEmpty())
        return FALSE;
    // Sharing for reading only means that nobody can write, rename or delete the file while the
    // item holds it.
    HANDLE h = CreateFileW(GetPath(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    // The failure value is not NULL, so it is kept out of m_hFile, which the other methods test
    // against NULL.
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hFile = h;
    return TRUE;
}

HBITMAP CFileItem::GetThumbnail()
{
    // m_bThumbnailMade is not consulted here: an item whose last attempt gave NULL tries again on
    // each call.
    if (m_hThumbnail || m_nType == FILE_TYPE_PLACEHOLDER)
        return m_hThumbnail;
    return MakeThumbnail(GetPath());
}

HBITMAP CFileItem::MakeThumbnail(LPCWSTR path)
{
    if (m_hThumbnail)
        DeleteObject(m_hThumbnail);
    m_hThumbnail = MakeMediaThumbnail(path, m_nType, kThumbWidth, kThumbHeight);
    // Set even when the result is NULL, so that IsThumbnailMade also covers a failed attempt.
    m_bThumbnailMade = TRUE;
    return m_hThumbnail;
}

void CFileItem::SetThumbnail(HBITMAP made)
{
    // Passing the bitmap already held must not delete it.
    if (m_hThumbnail && m_hThumbnail != made)
        DeleteObject(m_hThumbnail);
    m_hThumbnail = made;
    m_bThumbnailMade = TRUE;
}

void CFileItem::AddChild(CFileItem* child)
{
    if (!child)
        return;
    if (!m_pChildren)
        m_pChildren = new std::vector<CFileItem*>;
    // A presentation takes its picture from the first child that has one. It is copied because
    // parent and child each delete their own bitmap.
    if (m_nType == FILE_TYPE_PRESENTATION && !m_hThumbnail)
    {
        HBITMAP own = child->GetThumbnail();
        m_hThumbnail = own ? CopyBitmap(own, FALSE) : NULL;
    }
    m_pChildren->push_back(child);
}

void CFileItem::AddPlaceholderChild(HBITMAP bitmap, LPCWSTR name)
{
    if (m_pChildren)
        return;
    m_pChildren = new std::vector<CFileItem*>;
    m_pChildren->push_back(new CFileItem(bitmap, name));
}

void CFileItem::GetFirstSlidePath(CString& out)
{
    out.Empty();
    // Index 0 is where AddPlaceholderChild puts its placeholder.
    if (m_pChildren && m_pChildren->size() > 1)
        out = (*m_pChildren)[1]->GetPath();
}

// ---- capture-name counters ----

namespace {

CaptureNameCounter g_videoCounter = {-1, -1};
CaptureNameCounter g_pictureCounter = {-1, -1};

CCriticalSection& CounterLock()
{
    // Built on first use, so the lock exists however early a caller needs it.
    static CCriticalSection s_lock;
    return s_lock;
}

// prefix + "_%d_%d" against the title; unmatched fields stay -1.
void ParseCaptureName(LPCWSTR title, const CString& prefix, int* date, int* number)
{
    *date = -1;
    *number = -1;
    int n = prefix.GetLength();
    // A match over n characters proves that title[n] lies within the string, at worst on its NUL.
    if (wcsncmp(title, prefix, n) != 0 || title[n] != L'_')
        return;
    LPCWSTR p = title + n + 1;
    long value = -1;
    // With the prefix "Snapshot", "Snapshot_20240131_7" gives date 20240131 and number 7;
    // "Snapshot_20240131" keeps number -1.
    if (!ReadDecimalInt(p, &value))
        return;
    *date = (int)value;
    if (*p != L'_')
        return;
    ++p;
    if (ReadDecimalInt(p, &value))
        *number = (int)value;
}

} // namespace

CaptureNameCounter GetVideoNameCounter()
{
    CSingleLock lock(&CounterLock(), TRUE);
    return g_videoCounter;
}

CaptureNameCounter GetPictureNameCounter()
{
    CSingleLock lock(&CounterLock(), TRUE);
    return g_pictureCounter;
}

void ResetCaptureNameCounters()
{
    CSingleLock lock(&CounterLock(), TRUE);
    g_videoCounter = {-1, -1};
    g_pictureCounter = {-1, -1};
}

void UpdateCaptureNameCounters(int type, LPCWSTR fileName)
{
    if (!fileName)
        return;
    WCHAR title[MAX_PATH];
    lstrcpynW(title, fileName, MAX_PATH);
    PathRemoveExtensionW(title);
    int date = -1, number = -1;
    ParseCaptureName(title, GetFileNamePrefix(type == FILE_TYPE_VIDEO ? 1 : 0), &date, &number);
    // Parsing works on locals, so the lock only covers the comparison and the store, which must
    // not be split.
    CSingleLock lock(&CounterLock(), TRUE);
    CaptureNameCounter* pair = type == FILE_TYPE_VIDEO ? &g_videoCounter : type == FILE_TYPE_PICTURE ? &g_pictureCounter : NULL;
    // The date decides first: (20240201, 1) replaces (20240131, 9). An unmatched name stays (-1,
    // -1) and never exceeds the stored pair.
    if (pair && (date > pair->nDate || (date == pair->nDate && number > pair->nNumber)))
        *pair = {date, number};
}

CCaptureFileItem::CCaptureFileItem(LPCWSTR path) : CFileItem(path)
{
    // The base constructor has already settled the type and the name.
    UpdateCaptureNameCounters(GetType(), GetFileName());
}

CCaptureFileItem::CCaptureFileItem(const CString& name, const FILETIME* creationTime, const CString& folder)
    : CFileItem(name, creationTime, folder)
{
    UpdateCaptureNameCounters(GetType(), GetFileName());
}
