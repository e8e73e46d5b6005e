// A library of captured files: the top-level items, folder navigation, the
// folder scan on a thread of its own and removal to the recycle bin.
#pragma once

#include <windows.h>

#include <deque>
#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Library/FileItem.h"

// WM_LIBRARY_SCAN_DONE: posted by the scan thread to the notify window when its items are in (wParam, lParam 0).

typedef std::vector<CFileItem*> CFileItemList;

// A row of a list's selection.
struct LibrarySelection
{
    int nIndex;
    CFileItem* pItem;
};

class CMediaLibrary
{
public:
    explicit CMediaLibrary(HWND notifyWnd = NULL);
    virtual ~CMediaLibrary() = 0;
    CMediaLibrary(const CMediaLibrary&) = delete;
    CMediaLibrary& operator=(const CMediaLibrary&) = delete;

    // Adds an existing file to the current collection (other types are
    // refused with TRUE); a folder or presentation is filled. FALSE when the
    // path does not exist.
    virtual BOOL Add(LPCWSTR path);
    // Makes the item's children current (pushing the collection shown now) when it has any.
    virtual void EnterFolder(CFileItem* item);
    // Back to the collection left by the last EnterFolder; FALSE at the top.
    virtual BOOL GoUp();
    virtual CFileItem* CreateItem(const CString& name, const FILETIME* creationTime, const CString& folder,
                                  DWORD attributes);
    virtual CFileItem* CreateItemFromPath(LPCWSTR path);
    // The folder's files as the item's children; the number found.
    virtual int FillFolder(CFileItem* item);

    int GetCount() const;
    CFileItem* GetAt(int index) const;
    // Deletes the first item of the current collection with that full path (case-sensitive).
    BOOL RemoveByPath(LPCWSTR path);
    // Removes the selected pictures and videos whose files exist and, unless
    // keepFiles, sends their files to the recycle bin in one operation.
    void DeleteSelected(const std::vector<LibrarySelection>* selection, BOOL keepFiles);
    // Deletes every item of the current collection.
    void ClearAll();
    // Empties the current collection for a new scan; its items are deleted on a thread of
    // their own, so that the UI thread does not close every file of a large folder.
    void ClearAllForScan();
    // Starts the scan of folder for the types of mask unless one runs; the
    // running scan's thread handle, owned by the library (NULL when none could start).
    HANDLE StartScan(LPCWSTR folder, DWORD mask);
    // TRUE while a scan's items are not yet in the collection.
    BOOL IsScanning();
    // Appends items for the entries of folder whose type shares a bit with mask.
    void ScanFolder(CFileItemList& out, LPCWSTR folder, DWORD mask);
    CFileItem* AddPlaceholder(HBITMAP bitmap, LPCWSTR name);

    void SetNotifyWindow(HWND hWnd) { m_hNotifyWnd = hWnd; }
    const CString& GetScanFolder() const { return m_strScanFolder; }
    DWORD GetScanMask() const { return m_dwScanMask; }
    CFileItemList& GetRoot() { return m_root; }

protected:
    // Ends a running scan (its items dropped); a derived library calls it
    // first in its destructor, so no scan creates items through it afterwards.
    void __StopScan();

private:
    struct ScanJob;
    static DWORD WINAPI __ScanThread(LPVOID param);
    static void __ReleaseJob(ScanJob* job);
    static DWORD WINAPI __DeleteThread(LPVOID param);
    void __WaitForDeletion();
    void __CloseFinishedScan();

    CFileItemList m_root;
    CFileItemList* m_pCurrent;
    std::deque<CFileItemList*> m_folderStack;
    HANDLE m_hScanThread;
    CString m_strScanFolder;
    DWORD m_dwScanMask;
    HWND m_hNotifyWnd;
    ScanJob* m_pScanJob;
    HANDLE m_hDeleteThread;
};
