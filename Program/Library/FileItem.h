// A captured file or folder of the media library, and its variant that keeps
// the capture-name counters.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxTime.h"
#include "Program/Library/LibItem.h"

class CFileItem : public CLibItem
{
public:
    // From a full path (opens the file; the time is the open file's creation time).
    explicit CFileItem(LPCWSTR path);
    // From a folder listing: name with extension, creation time, folder with its backslash.
    CFileItem(const CString& name, const FILETIME* creationTime, const CString& folder);
    // A placeholder showing a copy of bitmap.
    CFileItem(HBITMAP bitmap, LPCWSTR name);
    ~CFileItem() override;
    CFileItem(const CFileItem&) = delete;
    CFileItem& operator=(const CFileItem&) = delete;

    int GetType() override { return m_nType; }
    HBITMAP GetThumbnail() override;
    BOOL IsPlaceholder() override { return m_nType == 0; }
    using CLibItem::GetName;
    // The full path.
    CString& GetName(CString& out) override;

    CString GetPath() const;
    // Opens the file for reading, shared for reading only; FALSE (handle NULL) when it cannot.
    BOOL OpenFile();
    // A new 80 x 60 thumbnail of path (the old one deleted); NULL when none can be made.
    HBITMAP MakeThumbnail(LPCWSTR path);
    // A thumbnail made elsewhere, owned by the item from now (the old one deleted); NULL
    // when none could be made.
    void SetThumbnail(HBITMAP made);
    // TRUE once a thumbnail was made or tried, so that PeekThumbnail is the item's picture.
    BOOL IsThumbnailMade() const { return m_hThumbnail || m_bThumbnailMade || m_nType == 0; }
    HBITMAP PeekThumbnail() const { return m_hThumbnail; }
    void AddChild(CFileItem* child);
    void AddPlaceholderChild(HBITMAP bitmap, LPCWSTR name);
    // The second child's path when there are two or more children, else empty.
    void GetFirstSlidePath(CString& out);

    HANDLE GetFileHandle() const { return m_hFile; }
    const CTime& GetTime() const { return m_time; }
    const CString& GetFileName() const { return m_strName; }
    const CString& GetFolder() const { return m_strFolder; }
    std::vector<CFileItem*>* GetChildren() const { return m_pChildren; }

    static const int kThumbWidth = 80;
    static const int kThumbHeight = 60;

private:
    void __CloseFile();

    HANDLE m_hFile;
    CTime m_time;
    CString m_strName;
    CString m_strFolder;
    HBITMAP m_hThumbnail;
    BOOL m_bThumbnailMade = FALSE;
    int m_nType;
    std::vector<CFileItem*>* m_pChildren;
};

// A process-wide (date as yyyymmdd, number) pair of the capture names; (-1, -1) at start.
struct CaptureNameCounter
{
    int nDate;
    int nNumber;
};
// The pairs for videos ("Capture_...") and pictures ("Snapshot_...").
CaptureNameCounter GetVideoNameCounter();
CaptureNameCounter GetPictureNameCounter();
// Back to (-1, -1), as at the start of a run.
void ResetCaptureNameCounters();
// Raises the pair of the type (video or picture) to the date and number of
// the file name when that name is newer; other types change nothing.
void UpdateCaptureNameCounters(int type, LPCWSTR fileName);

// A captured file: constructing one advances the capture-name counters.
class CCaptureFileItem : public CFileItem
{
public:
    explicit CCaptureFileItem(LPCWSTR path);
    CCaptureFileItem(const CString& name, const FILETIME* creationTime, const CString& folder);
};
