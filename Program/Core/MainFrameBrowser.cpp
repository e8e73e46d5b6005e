// The main frame's media browser: the list of captured files with its type
// filter and selection, the library kept up to date, and the commands on the
// selection (playback, convert, upload, e-mail, print, delete).
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Core/MainFrame.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/MediaCommandChecks.h"
#include "Program/Core/MediaCommandDialogs.h"
#include "Program/Library/CaptureLibrary.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/FileType.h"

namespace
{

// The extension comes back with its dot, and the compare ignores case: "CLIP.AVI" matches, while a
// name without an extension gives an empty string and FALSE.
BOOL IsAviPath(const CString& path)
{
    return _wcsicmp(::PathFindExtensionW(path), L".avi") == 0;
}

// Keeps the item under the type filter (0 all, 1 videos, 2 pictures).
// TRUE when the library lists the path already.
BOOL IsListed(CCaptureLibrary* library, const CString& path)
{
    // Walks the library from the start on every call, so adding many files costs one walk per
    // file. Null entries are skipped, and case is ignored as in Windows file names.
    for (int i = 0, n = library->GetCount(); i < n; ++i)
        if (CFileItem* item = library->GetAt(i))
            if (item->GetPath().CompareNoCase(path) == 0)
                return TRUE;
    return FALSE;
}

// Folders fail before the filter is looked at, so even filter 0 keeps them out. A filter outside 0
// to 2, such as -1, lets nothing through.
BOOL PassesFilter(int type, int filter)
{
    if (type == FILE_TYPE_FOLDER)
        return FALSE;
    switch (filter)
    {
    case 0: return TRUE;
    case 1: return type == FILE_TYPE_VIDEO;
    case 2: return type == FILE_TYPE_PICTURE;
    default: return FALSE;
    }
}
} // namespace

namespace
{
// Rows per message of the scan's refill of the media list.
const int kLibraryFillBatch = 200;

// Gives the decorator behind the interface, or NULL for the real list. The cast is static and
// unchecked, so an IListViewOps that answers FALSE to IsRealList must be a CListViewDecorator.
CListViewDecorator* Chain(IListViewOps* list)
{
    return list->IsRealList() ? NULL : static_cast<CListViewDecorator*>(list);
}

// The first step of a refill: the rows go (the stored order stays), the redrawing stops.
void BeginFill(IListViewOps* list)
{
    // Redrawing stays off when this returns, so a fill that begins here has to end in EndFill or
    // __StopLibraryFill; otherwise the list stays frozen on screen.
    if (CListViewDecorator* chain = Chain(list))
        chain->RemoveAllItems(FALSE);
    else
        list->DeleteAllItems();
    // The rows go in with the list's redrawing off and one sort after the last: a list that
    // redraws and sorts after each of a thousand rows holds the UI thread for many seconds.
    list->SetRedraw(FALSE);
}

// Rows for the collection's items from first up to end; the index after the last one read.
int AddRows(IListViewOps* list, IMediaCollection* collection, BOOL filter, int typeFilter, int first, int end)
{
    CListViewDecorator* chain = Chain(list);
    // The index counts the items read, not the rows inserted, so items dropped by the filter do
    // not upset the next batch. With 450 items, a call for 400 up to 600 stops at the count and
    // returns 450.
    int i = first;
    for (int n = collection->GetCount(); i < n && i < end; ++i)
    {
        CLibItem* item = collection->GetAt(i);
        if (!item || (filter && !PassesFilter(item->GetType(), typeFilter)))
            continue;
        if (chain)
            chain->InsertKeyedItem(item, -1, TRUE, FALSE);
        else
            list->InsertItem((LPARAM)item, -1, FALSE);
    }
    return i;
}

void EndFill(IListViewOps* list, HWND frame)
{
    // Sorting comes before the redrawing is turned on again, so the rows show up once, in their
    // final order.
    list->Sort();
    list->SetRedraw(TRUE);
    list->Invalidate(TRUE);
    if (list->HasDecorator(LIST_DECORATOR_SMOOTH_SCROLL) && Chain(list))
        Chain(list)->ResetScroll(0);
    ::BringWindowToTop(frame);
}
} // namespace

// Refills a list in one go on the calling thread. With filter FALSE the type filter is bypassed,
// and folders get rows too.
void CMainFrame::FillThumbnailList(IListViewOps* list, IMediaCollection* collection, BOOL filter)
{
    if (!list || !collection)
        return;
    // A batched fill of the same list may still be under way; its remaining batches would add rows
    // on top of the ones inserted here.
    if (list == m_pListViews[MAIN_LIST_MEDIA])
        __StopLibraryFill();
    BeginFill(list);
    AddRows(list, collection, filter, m_nMediaFilter, 0, collection->GetCount());
    EndFill(list, m_hWnd);
}

// A refill of the scan's thousand rows in one message holds the UI thread too long: the
// rows go in a batch per posted message, with the redrawing off until the last one.
void CMainFrame::__FillLibraryBatch()
{
    IListViewOps* media = m_pListViews[MAIN_LIST_MEDIA];
    // A negative next index means that no batched fill runs, so a late batch message ends here
    // without touching the list.
    if (!media || !m_pLibrary || m_nLibraryFillNext < 0)
        return;
    // With 450 items and a batch of 200, three calls read 0 to 199, 200 to 399 and 400 to 449. The
    // third reaches the count and goes on to the closing steps.
    m_nLibraryFillNext =
        AddRows(media, m_pLibrary, TRUE, m_nMediaFilter, m_nLibraryFillNext, m_nLibraryFillNext + kLibraryFillBatch);
    if (m_nLibraryFillNext < m_pLibrary->GetCount())
    {
        // The fill's number travels in wParam. __StopLibraryFill raises that number, so a message
        // posted before a stop carries an outdated one.
        PostMessage(WM_LIBRARY_FILL_NEXT, m_nLibraryFill, 0);
        return;
    }
    // Marks the fill as over, so a later __StopLibraryFill has nothing to undo.
    m_nLibraryFillNext = -1;
    EndFill(media, m_hWnd);
    // This has to follow EndFill, which may reset the scroll position to 0 and would undo the jump
    // to the last row.
    if (m_bLibraryFillShowsEnd)
        if (CListViewDecorator* d = GetListDecorator(MAIN_LIST_MEDIA))
            d->ScrollToItem(media->GetItemCount() - 1);
}

// Cancels a batched fill. The number goes up even when none runs, which outdates any batch message
// still in the queue.
void CMainFrame::__StopLibraryFill()
{
    ++m_nLibraryFill;
    if (m_nLibraryFillNext < 0)
        return;
    // The batch that would have reached EndFill will not do its work any more, so the redrawing it
    // would have turned on is turned on here.
    m_nLibraryFillNext = -1;
    if (m_pListViews[MAIN_LIST_MEDIA])
        m_pListViews[MAIN_LIST_MEDIA]->SetRedraw(TRUE);
}

// Rebuilds m_selection from the list on screen, the media list before the file share list, and
// returns its size. The entries hold row numbers and plain item pointers, so they are good only
// until the rows or the library change.
int CMainFrame::GetSelection()
{
    IListViewOps* list = NULL;
    if (m_pListViews[MAIN_LIST_MEDIA] && m_pListViews[MAIN_LIST_MEDIA]->IsWindowVisible())
        list = m_pListViews[MAIN_LIST_MEDIA];
    else if (m_pListViews[MAIN_LIST_FILESHARE] && m_pListViews[MAIN_LIST_FILESHARE]->IsWindowVisible())
        list = m_pListViews[MAIN_LIST_FILESHARE];
    // With neither list visible there is nothing to read, and the selection gathered earlier stays
    // in force.
    if (!list)
        return (int)m_selection.size();
    m_selection.clear();
    for (int row = 0, n = list->GetItemCount(); row < n; ++row)
    {
        LPARAM data = 0;
        if (!(list->GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) || !list->GetItemParam(row, &data) || !data)
            continue;
        // The row data is a CLibItem pointer and is cast back to that type first; the dynamic_cast
        // then drops rows that are not files. The result can therefore be smaller than the number
        // of highlighted rows.
        CFileItem* item = dynamic_cast<CFileItem*>((CLibItem*)data);
        if (item)
            m_selection.push_back(LibrarySelection{row, item});
    }
    return (int)m_selection.size();
}

void CMainFrame::AddFileToLibrary(CString path)
{
    std::vector<CString> one(1, path);
    AddFilesToLibrary(one);
}

void CMainFrame::AddFilesToLibrary(const std::vector<CString>& files)
{
    // The paths are recorded here in all cases, before the tests for a library, a running scan or
    // a path that is listed already.
    m_libraryFiles.insert(m_libraryFiles.end(), files.begin(), files.end());
    if (!m_pLibrary)
        return;
    // While a scan runs the library is left alone; the paths wait until OnLibraryScanDone adds
    // them.
    if (m_pLibrary->IsScanning())
    {
        m_pendingPaths.insert(m_pendingPaths.end(), files.begin(), files.end());
        return;
    }
    for (const CString& f : files)
        if (!IsListed(m_pLibrary, f))
            m_pLibrary->Add(f);
    // The refill below renumbers the rows, so the stored row numbers would point at other files.
    m_selection.clear();
    IListViewOps* media = m_pListViews[MAIN_LIST_MEDIA];
    FillThumbnailList(media, m_pLibrary, TRUE);
    if (CListViewDecorator* d = GetListDecorator(MAIN_LIST_MEDIA))
        d->ScrollToItem(media->GetItemCount() - 1);
}

LRESULT CMainFrame::OnLibraryScanDone(WPARAM, LPARAM)
{
    // If another scan is running by the time the message arrives, the waiting paths stay queued
    // for the end of that one.
    if (!m_pLibrary || m_pLibrary->IsScanning())
        return 0;
    // Read before the queue is emptied, because it decides whether the last batch scrolls to the
    // end of the list.
    BOOL hadPending = !m_pendingPaths.empty();
    // A file captured during the scan may have been found by the scan too.
    for (const CString& f : m_pendingPaths)
        if (!IsListed(m_pLibrary, f))
            m_pLibrary->Add(f);
    m_pendingPaths.clear();
    IListViewOps* media = m_pListViews[MAIN_LIST_MEDIA];
    if (!media)
        return 0;
    // An earlier batched fill is cancelled before the rows go; this also gives the new fill its
    // own number.
    __StopLibraryFill();
    BeginFill(media);
    // The index must be 0 before the call, since __FillLibraryBatch returns at once on a negative
    // one. The first batch runs right here, the rest through posted messages.
    m_nLibraryFillNext = 0;
    m_bLibraryFillShowsEnd = hadPending;
    __FillLibraryBatch();
    return 0;
}

void CMainFrame::OnFilterChange()
{
    if (m_pMediaFilterCombo)
        m_nMediaFilter = m_pMediaFilterCombo->GetCurSel();
    // During a scan the new filter is just stored; the fill at the scan's end reads m_nMediaFilter
    // and applies it.
    if (m_pLibrary && !m_pLibrary->IsScanning())
        FillThumbnailList(m_pListViews[MAIN_LIST_MEDIA], m_pLibrary, TRUE);
    m_selection.clear();
}

LRESULT CMainFrame::OnBrowserSelChanged(WPARAM, LPARAM)
{
    // The convert button (358) is enabled for exactly one selected .avi video, with no recording
    // running and no burst shots left. A hidden button is not enabled here.
    GetSelection();
    CQButton* convert = GetButton(358);
    if (!convert)
        return 0;
    if (m_selection.size() == 1)
    {
        CFileItem* item = m_selection.front().pItem;
        if (item->GetType() != FILE_TYPE_VIDEO)
            convert->EnableWindow(FALSE);
        else if (convert->IsWindowVisible())
            convert->EnableWindow(IsAviPath(item->GetPath()) && !m_bRecording && m_nBurstShotsLeft <= 0);
    }
    else if (convert->IsWindowVisible())
        convert->EnableWindow(FALSE);
    return 0;
}

// The media view sends the row in lParam.
LRESULT CMainFrame::OnOpenPlayback(WPARAM, LPARAM row)
{
    OpenPlayback((int)row);
    return 0;
}

void CMainFrame::OpenPlayback(int row)
{
    // m_pPlaybackDlg doubles as the mark of a running playback: a second request that arrives
    // while RunPlayback is still working is refused.
    if (IsIMMode(m_eCurMode) || !m_pListViews[MAIN_LIST_MEDIA] || !m_pMediaDialogs || m_pPlaybackDlg)
        return;
    LPARAM data = 0;
    if (!m_pListViews[MAIN_LIST_MEDIA]->GetItemParam(row, &data) || !data)
        return;
    CFileItem* item = dynamic_cast<CFileItem*>((CLibItem*)data);
    if (!item || (item->GetType() != FILE_TYPE_VIDEO && item->GetType() != FILE_TYPE_PICTURE))
        return;
    m_bBusy = TRUE;
    m_pPlaybackDlg = m_pMediaDialogs;
    BOOL refreshed = m_pMediaDialogs->RunPlayback(this, m_pAppLayout, m_pLibrary, item, m_nMediaFilter);
    // The pointer was borrowed from m_pMediaDialogs, so it is cleared and not deleted.
    m_pPlaybackDlg = NULL;
    if (refreshed && m_pLibrary && !m_pLibrary->IsScanning())
    {
        FillThumbnailList(m_pListViews[MAIN_LIST_MEDIA], m_pLibrary, TRUE);
        if (CListViewDecorator* d = GetListDecorator(MAIN_LIST_MEDIA))
            d->ScrollToItem(m_pListViews[MAIN_LIST_MEDIA]->GetItemCount() - 1);
    }
    m_bBusy = FALSE;
}

namespace
{
// Turns the selection into plain values for the command checks, so that these need no library
// items.
std::vector<MediaSelectionEntry> Entries(const std::vector<LibrarySelection>& selection, IMediaCommandDialogs* dialogs,
                                         BOOL withDuration)
{
    std::vector<MediaSelectionEntry> out;
    for (const LibrarySelection& s : selection)
    {
        MediaSelectionEntry e = {s.pItem->GetType(), -1, -1, IsAviPath(s.pItem->GetPath())};
        CString path = s.pItem->GetPath();
        e.llSize = GetMediaFileSize(path);
        // The duration is asked for with a single selected video and nothing else. In the other
        // cases, and when the query fails, it keeps its initial -1.
        if (withDuration && e.nType == FILE_TYPE_VIDEO && dialogs && selection.size() == 1)
        {
            LONGLONG d = 0;
            if (SUCCEEDED(dialogs->GetDuration(path, &d)))
                e.llDuration = d;
        }
        out.push_back(e);
    }
    return out;
}
} // namespace

void CMainFrame::OnConvert()
{
    m_bBusy = TRUE;
    GetSelection();
    // A result of 0 lets the command go on. Of the refusals, the one for a file that is not AVI is
    // shown to the user; the others end the command silently.
    UINT check = CheckConvertSelection(Entries(m_selection, NULL, FALSE));
    if (check == IDS_MEDIA_CONVERT_NOT_AVI)
        __ShowMessageBox(check);
    if (check != 0 || !m_pMediaDialogs)
    {
        m_bBusy = FALSE;
        return;
    }
    // The path is a copy, so it stays valid even if OnConvertFinished empties m_selection.
    CString source = m_selection.front().pItem->GetPath();
    m_pConverterDlg = m_pMediaDialogs;
    INT_PTR result = m_pMediaDialogs->RunConverter(this, source, m_pFxRecWrapper, m_pAppLayout);
    m_pConverterDlg = NULL;
    // After a successful conversion the button stays off until a selection change works out its
    // state again.
    if (result == IDOK)
        if (CQButton* convert = GetButton(358))
            convert->EnableWindow(FALSE);
    m_bBusy = FALSE;
}

void CMainFrame::OnConvertFinished(std::vector<CString>* outputs)
{
    // Relies on the front of m_selection still being the file that OnConvert handed to the
    // converter. During a scan nothing is deleted, and the selection is just emptied.
    if (ReadPrefFlag(L"IsDelOriginalFile", FALSE) && !m_selection.empty())
    {
        // Only the converted source goes, not the rest of the selection.
        LibrarySelection source = m_selection.front();
        m_selection.assign(1, source);
        if (m_pLibrary && !m_pLibrary->IsScanning())
        {
            m_pLibrary->DeleteSelected(&m_selection, FALSE);
            FillThumbnailList(m_pListViews[MAIN_LIST_MEDIA], m_pLibrary, TRUE);
        }
        m_selection.clear();
    }
    if (outputs)
        AddFilesToLibrary(*outputs);
}

void CMainFrame::OnUpload()
{
    m_bBusy = TRUE;
    GetSelection();
    // front() is used below without an emptiness test, so CheckUploadSelection has to answer an
    // empty selection with a message number.
    UINT check = CheckUploadSelection(Entries(m_selection, m_pMediaDialogs, TRUE));
    if (check)
        __ShowMessageBox(check);
    else if (m_pMediaDialogs && m_selection.front().pItem->GetType() == FILE_TYPE_VIDEO)
    {
        CString path = m_selection.front().pItem->GetPath();
        if (!m_pMediaDialogs->IsVideoSiteReachable())
            __ShowMessageBox(IDS_MEDIA_SITE_UNREACHABLE);
        else
            m_pMediaDialogs->RunUploadSheet(this, path, m_pAppLayout);
    }
    m_bBusy = FALSE;
}

void CMainFrame::OnMail()
{
    if (GetSelection() == 0)
    {
        __ShowMessageBox(IDS_MEDIA_NOTHING_SELECTED);
        return;
    }
    if (!m_pMediaDialogs || !m_pMediaDialogs->IsMailAvailable())
        return;
    // Both flags must be set for the warning to appear. Ticking its "no more" answer clears the
    // second flag, which silences it from then on.
    if (ReadPrefFlag(L"ShowMailWarningMsg", FALSE) && ReadPrefFlag(L"IsRemainMeMailWarningMsg", TRUE))
    {
        BOOL noMore = m_pMediaDialogs->RunMailWarning(this);
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (noMore)
            SetPrefFlag(FALSE, L"IsRemainMeMailWarningMsg");
    }
    // Attachments left from an earlier call would go out with this mail, so the list is emptied
    // before it is filled and again at the end, sent or not.
    m_pMediaDialogs->ClearAttachments();
    double totalMiB = 0;
    for (const LibrarySelection& s : m_selection)
    {
        int type = s.pItem->GetType();
        if (type != FILE_TYPE_PICTURE && type != FILE_TYPE_VIDEO)
            continue;
        CString path = s.pItem->GetPath();
        m_pMediaDialogs->AddAttachment(path);
        LONGLONG size = GetMediaFileSize(path);
        // A file whose size is zero or could not be read stays attached but adds nothing to the
        // total. Files of 3145728 and 1572864 bytes make 3.0 + 1.5 = 4.5 MiB.
        if (size > 0)
            totalMiB += (double)size / 1048576.0;
    }
    UINT check = CheckMailSize(totalMiB);
    if (check == 0)
        m_pMediaDialogs->SendMail();
    else
    {
        // The check's result is the number of a string resource, whose placeholder takes the limit
        // kMailMaxMiB.
        CString text;
        text.LoadString(check);
        CString formatted;
        formatted.Format(text, kMailMaxMiB);
        ::MessageBoxW(m_hWnd, formatted, GetAppTitle(), MB_OK);
    }
    m_pMediaDialogs->ClearAttachments();
}

void CMainFrame::OnPrint()
{
    GetSelection();
    UINT check = CheckPrintSelection(Entries(m_selection, NULL, FALSE));
    if (check)
    {
        __ShowMessageBox(check);
        return;
    }
    // The shell's "print" verb passes the file to the program registered for its type, so that
    // program does the printing.
    CString path = m_selection.front().pItem->GetPath();
    ::ShellExecuteW(m_hWnd, L"print", path, L"", L"", SW_HIDE);
}

void CMainFrame::OnDelete()
{
    if (GetSelection() > 0)
    {
        if (!m_bSkipDeleteConfirm && __ShowMessageBox(IDS_MEDIA_DELETE_CONFIRM, NULL, MB_OKCANCEL) != IDOK)
            return;
        // The skip flag holds for one deletion; the next one asks again unless the flag is set
        // anew.
        m_bSkipDeleteConfirm = FALSE;
        if (!m_pLibrary || m_pLibrary->IsScanning())
            return;
        HCURSOR old = ::SetCursor(::LoadCursorW(NULL, IDC_WAIT));
        // The order matters: deleting needs the selected items, the refill takes their rows away,
        // and after that the selection's pointers and row numbers are of no use.
        m_pLibrary->DeleteSelected(&m_selection, FALSE);
        FillThumbnailList(m_pListViews[MAIN_LIST_MEDIA], m_pLibrary, TRUE);
        m_selection.clear();
        ::SetCursor(old ? old : ::LoadCursorW(NULL, IDC_ARROW));
        return;
    }
    // With no file selected, the message depends on whether an entry of one of the frame's lists
    // is chosen, since this command does not delete effects.
    BOOL effectChosen = m_nChosenList < MAIN_LIST_COUNT && m_nChosenIndex >= 0;
    __ShowMessageBox(effectChosen ? IDS_MEDIA_DELETE_EFFECT_CHOSEN : IDS_MEDIA_NOTHING_SELECTED);
}
