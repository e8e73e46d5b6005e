/*
 * Keeps a tree of file items and a pointer to the list currently shown; entering a folder pushes
 * the old list on a stack and going up pops it. Items come from single paths, from a listing on
 * the calling thread, or from a scan thread that collects privately and appends everything in one
 * step. Library and scan thread share a counted ScanJob. Emptying the list before a scan can pass
 * the old items to a second thread. The destructor ends the scan first, then waits for that
 * deletion and frees the root.
 */
#include "Program/Library/MediaLibrary.h"

#include <shlwapi.h>

#include <functional>

#include "Program/Definition/MediaSingletons.h"
#include "Program/Library/FileType.h"

// What the scan thread shares with its library: the library pointer is
// cleared, under the lock, when the library stops the scan, so the thread
// never reaches a library that is gone.
struct CMediaLibrary::ScanJob
{
    // Guards pLibrary and bStop; the thread holds it whenever it touches the library.
    CRITICAL_SECTION cs;
    // One reference for the thread and one for the library; whoever lets go last frees the job.
    LONG nRefs;
    LONG bStop;
    // Read without the lock by __CloseFinishedScan.
    volatile LONG bDone;
    CMediaLibrary* pLibrary;
    CString strFolder;
    DWORD dwMask;
};

namespace {

// folder with one trailing backslash.
CString FolderWithBackslash(LPCWSTR folder)
{
    CString f(folder ? folder : L"");
    if (!f.IsEmpty() && f[f.GetLength() - 1] != L'\\')
        f += L"\\";
    return f;
}

// Calls make for every entry of folder (but "." and "..") whose type shares
// a bit with mask, in listing order, until it returns false.
void ForEachEntry(const CString& folder, DWORD mask,
                  const std::function<bool(const WIN32_FIND_DATAW&)>& make)
{
    CString pattern = folder + L"*.*";
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileExW(pattern, FindExInfoStandard, &fd, FindExSearchNameMatch, NULL, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (lstrcmpW(fd.cFileName, L".") == 0 || lstrcmpW(fd.cFileName, L"..") == 0)
            continue;
        CString path = folder + fd.cFileName;
        // CFileItem builds its path in a MAX_PATH buffer, so longer entries could not be opened.
        if (path.GetLength() >= MAX_PATH)
            continue;
        // With video and picture the mask is 2 | 4 = 6: a ".jpg" (4) passes, a folder (1) does
        // not.
        if (((DWORD)GetFileType(path) & mask) == 0)
            continue;
        if (!make(fd))
            break;
    } while (FindNextFileW(find, &fd));
    FindClose(find);
}

} // namespace

CMediaLibrary::CMediaLibrary(HWND notifyWnd)
    : m_pCurrent(&m_root), m_hScanThread(NULL), m_dwScanMask(FILE_TYPE_OTHER), m_hNotifyWnd(notifyWnd),
      m_pScanJob(NULL), m_hDeleteThread(NULL)
{
    GetMediaPlayerSingleton();
    GetMediaHelperSingleton();
}

namespace {

void DeleteItems(CFileItemList& items)
{
    for (CFileItem* item : items)
        delete item;
    // Swapping with a temporary also frees the vector's storage, which clear() would keep.
    CFileItemList().swap(items);
}

} // namespace

CMediaLibrary::~CMediaLibrary()
{
    // The scan thread appends to the current list, so it has to be stopped before any item is
    // deleted.
    __StopScan();
    __WaitForDeletion();
    for (CFileItem* item : m_root)
        delete item;
    m_root.clear();
    m_folderStack.clear();
    m_pCurrent = &m_root;
}

BOOL CMediaLibrary::Add(LPCWSTR path)
{
    if (!path || !PathFileExistsW(path))
        return FALSE;
    CFileItem* item = CreateItemFromPath(path);
    if (!item)
        return FALSE;
    int type = item->GetType();
    // An unsupported file is dropped, yet this counts as success.
    if (type == FILE_TYPE_OTHER)
    {
        delete item;
        return TRUE;
    }
    m_pCurrent->push_back(item);
    if (type == FILE_TYPE_FOLDER || type == FILE_TYPE_PRESENTATION)
        return FillFolder(item);
    return TRUE;
}

void CMediaLibrary::EnterFolder(CFileItem* item)
{
    // An empty folder is not entered; the current list stays as it is.
    if (!item || !item->GetChildren() || item->GetChildren()->empty())
        return;
    // The stacked pointers lead into lists owned by the root or by folder items, so an item must
    // outlive the time its list is on this path.
    m_folderStack.push_back(m_pCurrent);
    m_pCurrent = item->GetChildren();
}

BOOL CMediaLibrary::GoUp()
{
    if (m_folderStack.empty())
        return FALSE;
    m_pCurrent = m_folderStack.back();
    m_folderStack.pop_back();
    return TRUE;
}

CFileItem* CMediaLibrary::CreateItem(const CString& name, const FILETIME* creationTime, const CString& folder, DWORD)
{
    return new CFileItem(name, creationTime, folder);
}

CFileItem* CMediaLibrary::CreateItemFromPath(LPCWSTR path)
{
    return new CFileItem(path);
}

int CMediaLibrary::FillFolder(CFileItem* item)
{
    if (!item)
        return 0;
    // A folder item lists its own contents; other items the folder they lie in.
    CString folder = item->GetType() == FILE_TYPE_FOLDER ? item->GetPath() : item->GetFolder();
    CFileItemList found;
    // All bits set lets every type through, FILE_TYPE_OTHER included.
    ScanFolder(found, folder, 0xFFFFFFFF);
    for (CFileItem* child : found)
        item->AddChild(child);
    return (int)found.size();
}

int CMediaLibrary::GetCount() const
{
    return (int)m_pCurrent->size();
}

CFileItem* CMediaLibrary::GetAt(int index) const
{
    if (index < 0 || index >= (int)m_pCurrent->size())
        return NULL;
    return (*m_pCurrent)[index];
}

BOOL CMediaLibrary::RemoveByPath(LPCWSTR path)
{
    if (!path)
        return FALSE;
    for (auto it = m_pCurrent->begin(); it != m_pCurrent->end(); ++it)
    {
        if ((*it)->GetPath().Compare(path) == 0)
        {
            CFileItem* item = *it;
            // Erasing invalidates the iterator, so the item is fetched before it and the loop is
            // left right after.
            m_pCurrent->erase(it);
            delete item;
            return TRUE;
        }
    }
    return FALSE;
}

void CMediaLibrary::DeleteSelected(const std::vector<LibrarySelection>* selection, BOOL keepFiles)
{
    if (!selection)
        return;
    std::wstring list;
    for (const LibrarySelection& entry : *selection)
    {
        CFileItem* item = entry.pItem;
        if (!item || (item->GetType() != FILE_TYPE_PICTURE && item->GetType() != FILE_TYPE_VIDEO))
            continue;
        // Copied out, because RemoveByPath deletes the item when it finds the path in the current
        // list. The selection's pointer must not be used after that.
        CString path = item->GetPath();
        if (!PathFileExistsW(path))
            continue;
        // The item holds the file open: it goes first.
        RemoveByPath(path);
        if (!keepFiles)
        {
            list.append(path.GetString());
            list.push_back(0);
        }
    }
    if (keepFiles || list.empty())
        return;
    // Ends the list with an empty path. "C:\a.jpg" and "C:\b.jpg" make 9 + 9 + 1 = 19 characters.
    list.push_back(0);
    DeleteFilesToRecycleBin(list.c_str(), (int)list.size(), FALSE);
}

void CMediaLibrary::ClearAll()
{
    DeleteItems(*m_pCurrent);
}

void CMediaLibrary::ClearAllForScan()
{
    if (m_pCurrent->empty())
        return;
    // There is one handle field, so an earlier deletion has to be settled before its handle is
    // overwritten.
    __WaitForDeletion();
    CFileItemList* items = new CFileItemList;
    // The current list is empty at once, while the items are destroyed apart from it.
    items->swap(*m_pCurrent);
    m_hDeleteThread = CreateThread(NULL, 0, __DeleteThread, items, 0, NULL);
    // Without a thread the same routine runs here, so the items are still freed.
    if (!m_hDeleteThread)
        __DeleteThread(items);
}

DWORD WINAPI CMediaLibrary::__DeleteThread(LPVOID param)
{
    CFileItemList* items = (CFileItemList*)param;
    DeleteItems(*items);
    delete items;
    return 0;
}

void CMediaLibrary::__WaitForDeletion()
{
    if (!m_hDeleteThread)
        return;
    // A thread still closing files after the wait finishes on its own: it owns its items.
    WaitForSingleObject(m_hDeleteThread, 5000);
    CloseHandle(m_hDeleteThread);
    m_hDeleteThread = NULL;
}

void CMediaLibrary::ScanFolder(CFileItemList& out, LPCWSTR folder, DWORD mask)
{
    CString base = FolderWithBackslash(folder);
    ForEachEntry(base, mask, [&](const WIN32_FIND_DATAW& fd) {
        out.push_back(CreateItem(fd.cFileName, &fd.ftCreationTime, base, fd.dwFileAttributes));
        return true;
    });
}

CFileItem* CMediaLibrary::AddPlaceholder(HBITMAP bitmap, LPCWSTR name)
{
    CFileItem* item = new CFileItem(bitmap, name);
    m_pCurrent->push_back(item);
    return item;
}

// ---- the scan thread ----

HANDLE CMediaLibrary::StartScan(LPCWSTR folder, DWORD mask)
{
    m_strScanFolder = folder ? folder : L"";
    m_dwScanMask = mask;
    // Clears away a finished scan first, so that it does not count as running below.
    __CloseFinishedScan();
    // A running scan is not restarted: it goes on with the folder and mask copied into its own
    // job. The returned handle stays the library's to close.
    if (m_hScanThread)
        return m_hScanThread;
    ScanJob* job = new ScanJob;
    InitializeCriticalSection(&job->cs);
    // Both references are counted before the thread starts, as it may finish before CreateThread
    // returns.
    job->nRefs = 2;
    job->bStop = FALSE;
    job->bDone = FALSE;
    job->pLibrary = this;
    job->strFolder = m_strScanFolder;
    job->dwMask = mask;
    DWORD id = 0;
    m_hScanThread = CreateThread(NULL, 0, __ScanThread, job, 0, &id);
    // No thread means no second holder, so the job is freed directly.
    if (!m_hScanThread)
    {
        DeleteCriticalSection(&job->cs);
        delete job;
        return NULL;
    }
    m_pScanJob = job;
    return m_hScanThread;
}

BOOL CMediaLibrary::IsScanning()
{
    __CloseFinishedScan();
    return m_hScanThread != NULL;
}

DWORD WINAPI CMediaLibrary::__ScanThread(LPVOID param)
{
    ScanJob* job = (ScanJob*)param;
    CString folder = FolderWithBackslash(job->strFolder);
    CFileItemList found;
    ForEachEntry(folder, job->dwMask, [&](const WIN32_FIND_DATAW& fd) {
        // Taken anew for each entry: the library cannot vanish during CreateItem, and __StopScan
        // can get in between two entries.
        EnterCriticalSection(&job->cs);
        bool go = job->pLibrary && !job->bStop;
        if (go)
            found.push_back(job->pLibrary->CreateItem(fd.cFileName, &fd.ftCreationTime, folder, fd.dwFileAttributes));
        LeaveCriticalSection(&job->cs);
        return go;
    });
    HWND notify = NULL;
    EnterCriticalSection(&job->cs);
    // Checked again, since a stop may come after the last entry. The items go to the list that is
    // current now, not the one current at the start.
    if (job->pLibrary && !job->bStop)
    {
        CFileItemList& current = *job->pLibrary->m_pCurrent;
        current.insert(current.end(), found.begin(), found.end());
        // The library owns the items from here; the loop below deletes only those that were not
        // handed over.
        found.clear();
        // Copied under the lock, because the library may be gone by the time the message is
        // posted.
        notify = job->pLibrary->m_hNotifyWnd;
    }
    job->bDone = TRUE;
    LeaveCriticalSection(&job->cs);
    for (CFileItem* item : found)
        delete item;
    // Posted, so the thread never waits for a window whose own thread may be waiting for it. bDone
    // is already set, so a receiver that calls IsScanning finds the scan finished.
    if (notify)
        PostMessageW(notify, WM_LIBRARY_SCAN_DONE, 0, 0);
    __ReleaseJob(job);
    return 0;
}

void CMediaLibrary::__ReleaseJob(ScanJob* job)
{
    if (InterlockedDecrement(&job->nRefs) == 0)
    {
        DeleteCriticalSection(&job->cs);
        delete job;
    }
}

void CMediaLibrary::__CloseFinishedScan()
{
    if (!m_pScanJob || !m_pScanJob->bDone)
        return;
    // The items are in; the thread only has its last steps left.
    WaitForSingleObject(m_hScanThread, 5000);
    CloseHandle(m_hScanThread);
    m_hScanThread = NULL;
    // Gives up only the library's reference; a thread still in its last steps keeps the job alive
    // with its own.
    __ReleaseJob(m_pScanJob);
    m_pScanJob = NULL;
}

void CMediaLibrary::__StopScan()
{
    if (!m_pScanJob)
        return;
    EnterCriticalSection(&m_pScanJob->cs);
    m_pScanJob->bStop = TRUE;
    // Released before the wait: the thread needs this lock to see the stop flag and finish.
    LeaveCriticalSection(&m_pScanJob->cs);
    WaitForSingleObject(m_hScanThread, 5000);
    // A thread still held up in the file system drops what it found.
    EnterCriticalSection(&m_pScanJob->cs);
    // After a timed-out wait this is what keeps the thread off the library. Taking the lock also
    // waits out a CreateItem call in progress.
    m_pScanJob->pLibrary = NULL;
    LeaveCriticalSection(&m_pScanJob->cs);
    CloseHandle(m_hScanThread);
    m_hScanThread = NULL;
    __ReleaseJob(m_pScanJob);
    m_pScanJob = NULL;
}
