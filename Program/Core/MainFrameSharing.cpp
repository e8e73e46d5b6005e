// The main frame's file-sharing strip in the IM layouts: its tab and sharing
// modes, showing a shared picture or slide in the outgoing video singly or as
// a slideshow, removing items, clicks in the strip, and the import of files on
// a worker thread with its modal progress dialog.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shlwapi.h>

#include "Program/Common/DumpMsg.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Core/ShareStripItems.h"
#include "Program/Dialogs/ImportSharingFileProgressDlg.h"
#include "Program/FileSharing/PowerPointExporter.h"
#include "Program/FileSharing/ShareList.h"
#include "Program/FileSharing/SharingImportWorker.h"

namespace
{
// String ids for LoadString and the frame's message box; the numbers must match the entries of the
// string table.
enum
{
    IDS_SHARE_NOTHING_SELECTED = 1190,
    IDS_SHARE_NOTHING_TO_REMOVE = 262,
    IDS_SHARE_LOW_DISK = 1262,
    IDS_SHARE_IMPORT_OUT_OF_SPACE = 1263,
    IDS_SHARE_EMPTY = 1200,
    IDS_SHARE_EMPTY_NO_PPT = 1201,
    IDS_SHARE_IMPORT_ITEM = 1252,
    IDS_SHARE_UP_LEVEL = 1253,
    IDS_SHARE_FILTER_PICTURES = 1193,
    IDS_SHARE_FILTER_PRESENTATIONS = 1192,
    IDS_SHARE_FILTER_ALL = 1194,
};

// The upper limit of a slideshow interval; at 60 the product in milliseconds is 60000, far below
// the limit of a UINT.
const int kMaxDurationSeconds = 60;
// The open dialog's name buffer, in characters.
const DWORD kOpenNameChars = 0x100000;


// Brings a duration into 1 to 60 seconds: 0 or a negative number gives 1, 75 gives 60. The lower
// bound keeps the slideshow timer from being set with a zero interval.
int ClampDuration(int seconds)
{
    return seconds < 1 ? 1 : seconds > kMaxDurationSeconds ? kMaxDurationSeconds : seconds;
}

// Message boxes of the counting pass, on the worker thread, over the frame.
class CFrameImportHost : public ISharingImportHost
{
public:
    explicit CFrameImportHost(HWND frame) : m_hFrame(frame) {}
    void ShowImportMessage(UINT textId) override
    {
        CString text;
        text.LoadString(textId);
        ::MessageBoxW(m_hFrame, text, GetAppTitle(), MB_OK);
    }

private:
    // A bare handle instead of a CWnd pointer, because MFC keeps its window maps per thread and
    // this object is called from the worker.
    HWND m_hFrame;
};

// The paths of a multi-select open dialog's answer: the folder, then the names, or one full path.
std::vector<CString> SplitOpenNames(const WCHAR* buffer)
{
    std::vector<CString> paths;
    CString first(buffer);
    // The second string begins just after the first terminator. For "C:\Pics", "a.jpg", "b.png" it
    // is "a.jpg"; for a single full path it is empty, which tells the two forms apart. The buffer
    // must therefore hold at least two characters.
    const WCHAR* next = buffer + first.GetLength() + 1;
    if (!*next)
    {
        paths.push_back(first);
        return paths;
    }
    // Each step jumps over a name and its terminator; the empty string after the last name ends
    // the walk. The example above yields C:\Pics\a.jpg and C:\Pics\b.png.
    for (; *next; next += wcslen(next) + 1)
    {
        CString path(first);
        AppendPath(path, next);
        paths.push_back(path);
    }
    return paths;
}
} // namespace

// ---------------------------------------------------------------- the strip's objects

void CMainFrame::__CreateShareList()
{
    // A second call keeps the objects that exist, so the function can be called again; outside the
    // IM layouts nothing is created.
    if (m_pShareList || !IsIMMode(m_eCurMode))
        return;
    if (m_pLayout)
    {
        // The bitmaps and the order object must exist before the share list, whose constructor
        // receives them.
        m_pLayout->LoadImageTag(L"IDP_FILE_SHARE_IMPORT_FILE", m_hShareImportBitmap);
        m_pLayout->LoadImageTag(L"IDP_FILE_SHARE_UP_LEVEL", m_hShareUpLevelBitmap);
    }
    CString importName, upLevelName;
    importName.LoadString(IDS_SHARE_IMPORT_ITEM);
    upLevelName.LoadString(IDS_SHARE_UP_LEVEL);
    m_pShareOrder = new CShareStripOrder(GetListDecorator(MAIN_LIST_FILESHARE));
    m_pShareStrip = new CShareStripCollection();
    m_pShareList = new CShareList(m_hShareImportBitmap, m_hShareUpLevelBitmap, importName, upLevelName,
                                  m_pShareOrder, m_hWnd);
    // The count includes the head row, so five entries give positions 0 to 4 and a slider position
    // equals a row number.
    if (m_pShareSlider && m_pShareList->GetCount() > 0)
        m_pShareSlider->SetRange(0, m_pShareList->GetCount() - 1, TRUE);
}

// Tears down users before what they use: worker, timer, rows, then the collection, list, order and
// import host. Pointers are set to NULL as they go, so a repeated call finds nothing left to
// delete.
void CMainFrame::__FreeSharingObjects()
{
    // The worker goes first: it works on the share list.
    delete m_pImportWorker;
    m_pImportWorker = NULL;
    if (m_nSlideShowTimer && m_hWnd)
        KillTimer(m_nSlideShowTimer);
    m_nSlideShowTimer = 0;
    // The rows carry item pointers as their parameter, so they are emptied before the strip
    // collection is deleted.
    if (CListViewDecorator* strip = GetListDecorator(MAIN_LIST_FILESHARE))
        strip->RemoveAllItems(FALSE);
    delete m_pShareStrip;
    m_pShareStrip = NULL;
    delete m_pShareList;
    m_pShareList = NULL;
    delete m_pShareOrder;
    m_pShareOrder = NULL;
    delete m_pImportHost;
    m_pImportHost = NULL;
    delete m_pImportDlg;
    m_pImportDlg = NULL;
    if (m_hShareDragImages)
    {
        ImageList_Destroy(m_hShareDragImages);
        m_hShareDragImages = NULL;
    }
    // These two were passed to the share list's constructor, so they are deleted after the list is
    // gone.
    for (HBITMAP* b : {&m_hShareImportBitmap, &m_hShareUpLevelBitmap})
        if (*b)
        {
            ::DeleteObject(*b);
            *b = NULL;
        }
}

void CMainFrame::__RefillShareStrip()
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    if (!view || !m_pShareStrip)
        return;
    // The old rows hold their files open: they go before the new ones are made.
    if (CListViewDecorator* chain = GetListDecorator(MAIN_LIST_FILESHARE))
        chain->RemoveAllItems(FALSE);
    else
        view->DeleteAllItems();
    // The collection is rebuilt from the level the list is at, so a caller enters or leaves a
    // presentation first and refills afterwards.
    m_pShareStrip->Rebuild(m_pShareList);
    FillThumbnailList(view, m_pShareStrip, FALSE);
}

// Empties the strip without filling it again, so that files can be deleted while no row holds them
// open. The caller must finish with __RefillShareStrip, or the strip stays blank.
void CMainFrame::__ReleaseShareStripRows()
{
    if (CListViewDecorator* chain = GetListDecorator(MAIN_LIST_FILESHARE))
        chain->RemoveAllItems(FALSE);
    else if (IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE])
        view->DeleteAllItems();
    if (m_pShareStrip)
        m_pShareStrip->Clear();
}

// Gives NULL for a negative row, a missing view, a row without data and an item of another class,
// so one test of the result covers all these cases for the callers.
CShareStripItem* CMainFrame::__ShareRowItem(int row)
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    LPARAM data = 0;
    if (!view || row < 0 || !view->GetItemParam(row, &data) || !data)
        return NULL;
    // The parameter is read back as the base class first and then checked at run time; a direct
    // cast to the derived class would skip that check.
    return dynamic_cast<CShareStripItem*>((CLibItem*)data);
}

// Must follow each change of the list's level or length. Five entries give 0 to 4; an empty or
// missing list gives 0 to 0 rather than an end of -1.
void CMainFrame::__SetShareSliderRange()
{
    if (!m_pShareSlider)
        return;
    int n = m_pShareList ? m_pShareList->GetCount() : 0;
    m_pShareSlider->SetRange(0, n > 0 ? n - 1 : 0, TRUE);
}

// Thumb and selection are set together from the same row number; no offset is needed because the
// range starts at 0.
void CMainFrame::__MoveShareSlider(int row)
{
    if (!m_pShareSlider)
        return;
    m_pShareSlider->SetIndexThumbPos(row, TRUE);
    m_pShareSlider->SetSelPos(0, 0, row);
}

void CMainFrame::__SetShareEmptyText()
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    if (!view)
        return;
    CString text;
    // Fewer than two rows means at most the head row is there, so the hint is loaded. Otherwise
    // the text stays empty and is still passed on, replacing a hint set earlier.
    if (view->GetItemCount() < 2)
        text.LoadString(ReadPrefFlag(L"IsSupportPPT", TRUE) ? IDS_SHARE_EMPTY : IDS_SHARE_EMPTY_NO_PPT);
    const COLORREF colour = RGB(255, 255, 255);
    view->SetOverlayText(text, NULL, &colour, NULL);
}

// The presentation duration applies inside a presentation or when the item is one itself; a NULL
// item leaves the decision to the list's level. Without a setting sheet the interval is one
// second. A setting of 75 gives 60000 ms.
UINT CMainFrame::__SlideShowElapse(CShareStripItem* item) const
{
    BOOL presentation = (m_pShareList && !m_pShareList->IsTopLevel()) ||
                        (item && item->GetType() == SHARE_TYPE_PRESENTATION);
    int seconds = 1;
    if (m_pSettingSheet)
        seconds = presentation ? m_pSettingSheet->GetPPTDuration() : m_pSettingSheet->GetImageDuration();
    return (UINT)ClampDuration(seconds) * 1000;
}

// Turned off once a presentation's slides are on the strip and on again when the strip returns to
// the top level.
void CMainFrame::__AcceptDroppedFiles(BOOL accept)
{
    if (IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE])
        if (HWND list = view->GetSafeHwnd())
            ::DragAcceptFiles(list, accept);
}

// ---------------------------------------------------------------- routing

BOOL CMainFrame::__RouteSharingMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result)
{
    *result = 0;
    switch (msg)
    {
    case WM_COMMAND:
    {
        // Menu and accelerator commands come with a zero lParam and pass whatever their high word;
        // a control's notification passes only when it is a click.
        if (HIWORD(wp) != BN_CLICKED && lp)
            return FALSE;
        switch (LOWORD(wp))
        {
        case 1010: OnSharingTab(); return TRUE;
        case 1186: OnSharingModePicture(); return TRUE;
        case 1188: OnSharingModeBoth(); return TRUE;
        case 1187: OnSharingModeCamera(); return TRUE;
        case 1180: OnStartSlideShow(); return TRUE;
        case 1182: StopSlideShow(); return TRUE;
        case 1183: OnPreviousShared(); return TRUE;
        case 1184: OnNextShared(); return TRUE;
        case 1185: OnRemoveShared(); return TRUE;
        default: return FALSE;
        }
    }
    case WM_NOTIFY:
    {
        NMHDR* nm = (NMHDR*)lp;
        // Notifications of other controls are reported as not handled, so the caller can go on
        // routing them.
        if (!nm || nm->idFrom != 1011)
            return FALSE;
        if (nm->code == NM_CLICK)
            OnSharingListClick(nm, result);
        else if (nm->code == LVN_BEGINDRAG)
            OnSharingListBeginDrag(nm, result);
        else
            return FALSE;
        return TRUE;
    }
    case WM_LIST_FILES_DROPPED:
    {
        // Files dropped on the strip are imported; drops on other lists are not the strip's.
        IListViewOps* strip = m_pListViews[MAIN_LIST_FILESHARE];
        // The lParam names the list that received the files; comparing it with the strip's window
        // keeps drops on the other lists out.
        if (!strip || !lp || (HWND)lp != strip->GetSafeHwnd())
            return FALSE;
        if (std::vector<CString>* files = strip->GetDroppedFiles())
        {
            // The import works on a copy, since the vector itself belongs to the list control.
            std::vector<CString> paths(*files);
            if (IsIMMode(m_eCurMode))
                StartSharingImport(paths);
        }
        return TRUE;
    }
    case WM_SHARE_IMPORT_DONE:
        // This marks the end of the counting pass, not of the import: wParam is the number of
        // steps, and the handler stays in the modal progress dialog until that closes.
        __OnShareImportCounted((int)wp);
        return TRUE;
    case WM_SHARE_IMPORT_PROGRESS:
        // Steps that arrive while no dialog is open are dropped; OnShareListLoaded closes the
        // dialog without relying on a full count.
        if (m_pImportDlg && m_pImportDlg->IsWindow())
            m_pImportDlg->StepIt();
        return TRUE;
    case WM_SHARE_IMPORT_CANCEL:
        // This only passes the request to the list. The worker object and the busy flag stay until
        // OnShareListLoaded clears them.
        if (m_pShareList)
            m_pShareList->Cancel();
        return TRUE;
    case WM_SHARE_STOP_SHARING:
        // Stopping the slideshow can show its starting row once more, so sharing is switched off
        // after it, not before.
        StopSlideShow();
        if (m_pIMModeInstance)
            m_pIMModeInstance->EnableFileSharing(FALSE);
        return TRUE;
    case WM_SHARE_LIST_CANCELLED:
        __ShowMessageBox(IDS_SHARE_IMPORT_OUT_OF_SPACE);
        // A cancelled import needs the same closing steps as a finished one: dialog, worker, busy
        // flag and rows.
        OnShareListLoaded();
        return TRUE;
    case WM_SHARE_LIST_LOADED:
        OnShareListLoaded();
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- tab and modes

void CMainFrame::OnSharingTab()
{
    if (CQButton* tab = GetButton(1010))
        tab->SetCheck(1);
    for (UINT id : {1020u, 135u, 301u, 302u})
        if (CQButton* b = GetButton(id))
            b->SetCheck(0);
    for (int l : {MAIN_LIST_AVATAR, MAIN_LIST_FRAME, MAIN_LIST_EFFECT, MAIN_LIST_DISTORTION})
        if (IListViewOps* list = m_pListViews[l])
            list->ShowWindow(SW_HIDE);
    if (IListViewOps* share = m_pListViews[MAIN_LIST_FILESHARE])
        share->ShowWindow(SW_SHOW);
    CQButton* both = GetButton(1188);
    CQButton* camera = GetButton(1187);
    // Applies the mode whose button is already checked, so returning to the tab keeps the choice;
    // with neither checked it falls back to the picture alone.
    if (both && both->GetCheck())
        OnSharingModeBoth();
    else if (camera && camera->GetCheck())
        OnSharingModeCamera();
    else
        OnSharingModePicture();
    // Only the plain two-row and three-row layouts are changed to their scroll variants. The two
    // flags keep a relayout or mode switch in progress from starting another.
    if ((m_eCurMode == MODE_IM_2ROW || m_eCurMode == MODE_IM_3ROW) && !m_bIMRelayout && !m_bSwitching)
        RelayoutIM(m_eCurMode == MODE_IM_2ROW ? MODE_IM_2ROW_SCROLL : MODE_IM_3ROW_SCROLL);
    __SetShareEmptyText();
    // The mode is read again here because the relayout above may have changed it.
    __ShowShareControls(m_eCurMode == MODE_IM_2ROW_SCROLL || m_eCurMode == MODE_IM_3ROW_SCROLL);
}

void CMainFrame::__ShowShareControls(BOOL show)
{
    // The strip's controls stand in the band of the scroll layouts; start and pause share a place.
    for (UINT id = 1180; id <= 1189; ++id)
    {
        BOOL visible = show;
        // Exactly one of the pair is visible. With no timer, 1180 gives false == false and shows,
        // while 1181 gives true == false and hides; a running timer reverses both.
        if (id == 1180 || id == 1181)
            visible = show && ((id == 1181) == (m_nSlideShowTimer != 0));
        // An id may belong to a skin button or to a plain control, so the button lookup comes
        // first and the general one is the fallback.
        if (CQButton* b = GetButton(id))
            b->ShowWindow(visible ? SW_SHOW : SW_HIDE, 0, 0, 0, 0);
        else if (CWnd* c = GetControl(id))
            c->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
}

// Passes the mode to the IM instance and checks one of the three buttons, clearing the other two.
// Modes 0, 1 and 2 go with buttons 1186, 1188 and 1187, so the mode cannot be computed from the
// button id.
void CMainFrame::__SetSharingMode(int mode, UINT button)
{
    if (m_pIMModeInstance)
        m_pIMModeInstance->SetFileSharingMode(mode);
    for (UINT id : {1186u, 1187u, 1188u})
        if (CQButton* b = GetButton(id))
            b->SetCheck(id == button ? 1 : 0);
}

void CMainFrame::OnSharingModePicture() { __SetSharingMode(0, 1186); }
void CMainFrame::OnSharingModeBoth() { __SetSharingMode(1, 1188); }
void CMainFrame::OnSharingModeCamera() { __SetSharingMode(2, 1187); }

// ---------------------------------------------------------------- showing

HRESULT CMainFrame::ShowSharedItem(int row, CShareStripItem* item)
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    if (!item || !view || !m_pShareList || item->IsPlaceholder())
        return E_FAIL;
    if (item->GetType() == SHARE_TYPE_PRESENTATION)
    {
        // From here the list stands at the slides' level, and each failure below has to go back up
        // so that it matches the rows still on the strip.
        if (!m_pShareList->EnterFolder(item->GetShareItem()))
            return E_FAIL;
        // A count of 1 is the head entry alone, so there is no slide to show.
        if (m_pShareList->GetCount() <= 1)
        {
            m_pShareList->GoUp();
            return E_FAIL;
        }
        // Remembers the presentation's place among the top-level rows; the code that leaves it
        // reads this to return to that row or carry on after it.
        m_nSavedShareIndex = row;
        __RefillShareStrip();
        __SetShareSliderRange();
        // Row 0 is the head row, so the slides start at row 1.
        CShareStripItem* first = __ShareRowItem(1);
        // A running slideshow changes to the slide duration; setting a timer with the same id
        // replaces the old one, so the first slide gets its full time.
        if (m_nSlideShowTimer)
            m_nSlideShowTimer = SetTimer(TIMER_ID_BROWSER_REFRESH, __SlideShowElapse(first));
        if (SUCCEEDED(ShowSharedItem(1, first)))
        {
            __AcceptDroppedFiles(FALSE);
            m_nShownShareIndex = 1;
            __MoveShareSlider(1);
        }
        return S_OK;
    }
    // The row shown before loses its highlight first, otherwise two rows would look selected.
    if (m_nShownShareIndex > 0)
        view->SetItemState(m_nShownShareIndex, 0, LVIS_SELECTED);
    __ShowShareRow(row);
    return S_OK;
}

void CMainFrame::__ShowShareRow(int row)
{
    // The camera shows the shared picture only while its effects are of the file-sharing kind.
    if (m_pIMModeInstance)
        m_pIMModeInstance->SetTrackerFlag(1);
    ShowShareItem(row);
    // Records which list and row the outgoing picture came from; OnRemoveShared resets both once
    // the rows have changed.
    m_nChosenList = MAIN_LIST_FILESHARE;
    m_nChosenIndex = row;
    if (m_pIMModeInstance)
        m_pIMModeInstance->EnableFileSharing(TRUE);
}

// The result tells callers whether the strip was inside a presentation: at the top level GoUp
// fails and nothing changes. The saved row is left alone, so the caller must read it and then
// reset it.
BOOL CMainFrame::__LeaveSharedPresentation()
{
    if (!m_pShareList || !m_pShareList->GoUp())
        return FALSE;
    __RefillShareStrip();
    __AcceptDroppedFiles(TRUE);
    __SetShareSliderRange();
    return TRUE;
}

void CMainFrame::__OnShareItemClick(int row)
{
    if (row < 0)
        return;
    CShareStripItem* item = __ShareRowItem(row);
    if (!item)
        return;
    if (!item->IsPlaceholder())
    {
        // A presentation opens from its folder icon; elsewhere on its row its first slide goes out.
        IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
        if (item->GetType() == SHARE_TYPE_PRESENTATION && view && view->GetViewValue() != row)
            __ShowShareRow(row);
        else
            ShowSharedItem(row, item);
        return;
    }
    // The head row: up from a presentation, else the import.
    if (__LeaveSharedPresentation())
    {
        // The saved row is cleared before it is used, so it cannot be taken for a later
        // presentation's place. If the presentation stood at row 3, row 3 is shown again.
        int shown = m_nSavedShareIndex;
        m_nSavedShareIndex = 0;
        if (shown > 0)
            ShowShareItem(shown);
        return;
    }
    std::vector<CString> paths;
    if (__AskSharingFiles(paths))
        StartSharingImport(paths);
    else
    {
        if (IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE])
        {
            // The dialog was cancelled: the head row gives up the selection the click gave it, and
            // the row shown before gets it back.
            view->SetItemState(0, 0, LVIS_SELECTED);
            if (m_nShownShareIndex > 0)
                view->SetItemState(m_nShownShareIndex, LVIS_SELECTED, LVIS_SELECTED);
        }
    }
}

BOOL CMainFrame::__AskSharingFiles(std::vector<CString>& paths)
{
    CString pictures, presentations, all;
    pictures.LoadString(IDS_SHARE_FILTER_PICTURES);
    CString filter;
    // Presentations are offered only when the preference allows them and PowerPoint is present;
    // otherwise the filter has the picture entry alone.
    if (ReadPrefFlag(L"IsSupportPPT", TRUE) && !CPowerPointExporter::IsPowerPointMissing())
    {
        presentations.LoadString(IDS_SHARE_FILTER_PRESENTATIONS);
        all.LoadString(IDS_SHARE_FILTER_ALL);
        const LPCWSTR p = L"*.jpg;*.bmp;*.png", s = L"*.ppt;*.pptx", b = L"*.jpg;*.bmp;*.png;*.ppt;*.pptx";
        filter.Format(L"%s (%s)|%s|%s (%s)|%s|%s (%s)|%s||", all.GetString(), b, b, pictures.GetString(), p, p,
                      presentations.GetString(), s, s);
    }
    else
        filter.Format(L"%s (%s)|%s||", pictures.GetString(), L"*.jpg;*.bmp;*.png", L"*.jpg;*.bmp;*.png");
    // The dialog wants pairs separated by NULs and an extra NUL at the end, which the closing "||"
    // supplies. Bars are used until now because Format would stop at a NUL in its format string.
    filter.Replace(L'|', L'\0');
    // About a million wide characters take 2 MB, more than a default thread stack, so the buffer
    // is on the heap. The zero fill also tells the dialog that there is no initial name.
    std::vector<WCHAR> names(kOpenNameChars, 0);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = kOpenNameChars;
    // OFN_EXPLORER makes a multiple selection come back separated by NULs, the form SplitOpenNames
    // expects; the old style separates names with spaces.
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&ofn))
        return FALSE;
    paths = SplitOpenNames(names.data());
    return !paths.empty();
}

void CMainFrame::OnSharingListClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    if (!IsIMMode(m_eCurMode))
        return;
    int row = nm ? ((NMITEMACTIVATE*)nm)->iItem : -1;
    // A click beside the rows takes the shared picture out of the outgoing video.
    if (row < 0)
    {
        if (m_pIMModeInstance)
            m_pIMModeInstance->EnableFileSharing(FALSE);
        return;
    }
    if (!m_nSlideShowTimer)
    {
        __OnShareItemClick(row);
        return;
    }
    // The head row leaves a presentation or starts an import, so the slideshow is stopped before
    // either happens.
    if (row == 0)
    {
        StopSlideShow();
        __OnShareItemClick(0);
        return;
    }
    CShareStripItem* item = __ShareRowItem(row);
    // A click on the row already showing sets the timer again, so that row gets its full duration
    // from this moment.
    if (row == m_nShownShareIndex)
        m_nSlideShowTimer = SetTimer(TIMER_ID_BROWSER_REFRESH, __SlideShowElapse(item));
    else if (item && SUCCEEDED(ShowSharedItem(row, item)) && item->GetType() != SHARE_TYPE_PRESENTATION)
        m_nShownShareIndex = row;
}

// A double click opens a presentation wherever it lands on the row, while a single click does so
// only on the folder icon; other items are left to the single click.
void CMainFrame::OnShareListDblClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    if (!IsIMMode(m_eCurMode))
        return;
    int row = nm ? ((NMITEMACTIVATE*)nm)->iItem : -1;
    if (row < 0)
        return;
    CShareStripItem* item = __ShareRowItem(row);
    if (item && item->GetType() == SHARE_TYPE_PRESENTATION)
        ShowSharedItem(row, item);
}

void CMainFrame::OnSharingListBeginDrag(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    const NMLISTVIEW* lv = (const NMLISTVIEW*)nm;
    // The drag point comes in the list's own coordinates; it is converted to the screen, the
    // common ground for the hot spot and the frame's client area.
    POINT screen = lv->ptAction;
    ::ClientToScreen(nm->hwndFrom, &screen);
    CListViewDecorator* chain = GetListDecorator(MAIN_LIST_FILESHARE);
    if (chain && chain->CanMoveTo(lv->iItem))
    {
        // The mouse-up starts the thumbnail timer again.
        StopThumbnailTimer();
        if (HBITMAP image = chain->CreateDragImage())
        {
            chain->BeginDrag();
            BITMAP bm = {};
            ::GetObjectW(image, sizeof(bm), &bm);
            // Frees the image list of the previous drag, which is kept in the member until the
            // next drag or the teardown.
            if (m_hShareDragImages)
                ImageList_Destroy(m_hShareDragImages);
            m_hShareDragImages = ImageList_Create(bm.bmWidth, bm.bmHeight, ILC_COLOR32 | ILC_MASK, 1, 1);
            if (m_hShareDragImages)
            {
                // Magenta becomes transparent. The image list keeps its own copy, so the bitmap
                // can be deleted below.
                ImageList_AddMasked(m_hShareDragImages, image, RGB(255, 0, 255));
                ImageList_SetBkColor(m_hShareDragImages, CLR_NONE);
                POINT hot = {};
                chain->GetDragHotSpot(&hot, &screen);
                ImageList_BeginDrag(m_hShareDragImages, 0, hot.x, hot.y);
                POINT client = screen;
                ::ScreenToClient(m_hWnd, &client);
                ImageList_DragEnter(m_hWnd, client.x, client.y);
            }
            ::DeleteObject(image);
        }
    }
    ::SetCapture(m_hWnd);
    m_nDragCursor = 0;
}

// ---------------------------------------------------------------- slideshow

void CMainFrame::OnStartSlideShow()
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    if (!view || GetSelection() == 0)
    {
        __ShowMessageBox(IDS_SHARE_NOTHING_SELECTED);
        return;
    }
    std::vector<int> rows;
    // The row numbers are copied first, so the loop below does not depend on m_selection while
    // rows are being shown.
    for (const LibrarySelection& s : m_selection)
    {
        rows.push_back(s.nIndex);
        view->SetItemState(s.nIndex, 0, LVIS_SELECTED);
    }
    // The show begins at the first selected row that can be shown. The head row is refused as a
    // placeholder and passed over; if no row qualifies, no timer is started.
    for (int row : rows)
    {
        CShareStripItem* item = __ShareRowItem(row);
        if (!item || FAILED(ShowSharedItem(row, item)))
            continue;
        // StopSlideShow returns to this row when the show ends.
        m_nSlideShowStartRow = row;
        m_nSlideShowTimer = SetTimer(TIMER_ID_BROWSER_REFRESH, __SlideShowElapse(item));
        if (CWnd* start = GetControl(1180))
            start->ShowWindow(SW_HIDE);
        if (CWnd* stop = GetControl(1181))
            stop->ShowWindow(SW_SHOW);
        return;
    }
}

void CMainFrame::StopSlideShow()
{
    if (!IsIMMode(m_eCurMode))
        return;
    if (m_nSlideShowTimer)
        KillTimer(m_nSlideShowTimer);
    m_nSlideShowTimer = 0;
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    CQButton* tab = GetButton(1010);
    // The start button comes back only while the strip is on screen with its tab checked;
    // otherwise it would appear over another tab's controls.
    if (view && view->IsWindowVisible() && tab && tab->GetCheck())
        if (CWnd* start = GetControl(1180))
            start->ShowWindow(SW_SHOW);
    if (CWnd* stop = GetControl(1181))
        stop->ShowWindow(SW_HIDE);
    // Goes back to where the show began, provided that row still exists, and selects again the
    // rows that the start had cleared.
    if (view && m_nSlideShowStartRow > 0 && __ShareRowItem(m_nSlideShowStartRow))
    {
        if (m_nShownShareIndex > 0)
            view->SetItemState(m_nShownShareIndex, 0, LVIS_SELECTED);
        ShowShareItem(m_nSlideShowStartRow);
        for (const LibrarySelection& s : m_selection)
            view->SetItemState(s.nIndex, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Row 0 is the head row, so zero can stand for "no row" in both fields.
    m_nSlideShowStartRow = 0;
    m_nShownShareIndex = 0;
}

void CMainFrame::__OnSlideShowTimer()
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    // A tick with no slideshow running is ended by the timer's constant id, since the member may
    // already be zero.
    if (!view || !m_pShareList || !m_nSlideShowTimer)
    {
        KillTimer(TIMER_ID_BROWSER_REFRESH);
        m_nSlideShowTimer = 0;
        return;
    }
    int next = m_nShownShareIndex + 1;
    // Inside a presentation the end of the rows is not the end of the show. With the presentation
    // at top-level row 3 and five rows within it, slide 4 gives next = 5, the level is left, and
    // the show goes on at row 4.
    if (next >= view->GetItemCount() && __LeaveSharedPresentation())
    {
        // The presentation's slides are over: on with the rows after it, at the picture duration.
        next = m_nSavedShareIndex + 1;
        m_nSavedShareIndex = 0;
        m_nSlideShowTimer = SetTimer(TIMER_ID_BROWSER_REFRESH, __SlideShowElapse(NULL));
        // The old index counted slides; after the refill it would clear the highlight of an
        // unrelated top-level row.
        m_nShownShareIndex = 0;
    }
    if (next < view->GetItemCount())
    {
        if (m_nShownShareIndex > 0)
            view->SetItemState(m_nShownShareIndex, 0, LVIS_SELECTED);
        CShareStripItem* item = __ShareRowItem(next);
        // A row that cannot be shown is not skipped: control falls through and the slideshow ends.
        if (item && SUCCEEDED(ShowSharedItem(next, item)))
            return;
    }
    // The end of the rows.
    int last = view->GetItemCount() - 1;
    // Set before StopSlideShow, which clears the highlight of this row when it goes back to the
    // starting one.
    m_nShownShareIndex = last;
    __MoveShareSlider(last);
    StopSlideShow();
}

void CMainFrame::__StepShared(int delta)
{
    if (m_nSlideShowTimer)
        return;
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    if (!view || GetSelection() == 0)
    {
        __ShowMessageBox(IDS_SHARE_NOTHING_SELECTED);
        return;
    }
    int row = m_selection.front().nIndex;
    int target = row + delta;
    // Steps stay between row 1 and the last row, without wrapping. With four rows, a step on from
    // row 3 gives 4 and one back from row 1 gives 0; both are ignored.
    if (target < 1 || target > view->GetItemCount() - 1)
        return;
    view->SetItemState(row, 0, LVIS_SELECTED);
    ShowShareItem(target);
}

void CMainFrame::OnPreviousShared() { __StepShared(-1); }
void CMainFrame::OnNextShared() { __StepShared(1); }

// ---------------------------------------------------------------- removing

void CMainFrame::OnRemoveShared()
{
    // Removal is refused during a slideshow, whose row indexes would no longer fit the strip.
    if (m_nSlideShowTimer)
        return;
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    CListViewDecorator* order = GetListDecorator(MAIN_LIST_FILESHARE);
    if (!view || !m_pShareList || GetSelection() == 0)
    {
        __ShowMessageBox(IDS_SHARE_NOTHING_TO_REMOVE);
        return;
    }
    StopCurrentMode();
    // Back to front, so that the rows still to remove keep their places.
    std::vector<CString> names;
    for (auto s = m_selection.rbegin(); s != m_selection.rend(); ++s)
    {
        CShareStripItem* item = __ShareRowItem(s->nIndex);
        if (s->nIndex <= 0 || !item || item->IsPlaceholder())
            continue;
        // The names are collected while the items exist; the files are removed further down, once
        // the rows have let go of them.
        names.push_back(item->GetName());
        if (order)
            order->RemoveItem(s->nIndex, TRUE);
    }
    m_selection.clear();
    // The rows hold their files open until they go.
    __ReleaseShareStripRows();
    for (const CString& name : names)
        m_pShareList->RemoveSharedFile(name);
    // Applies only inside a presentation whose list is down to the head entry; leaving it brings
    // the top-level rows back, with the presentation at the saved row.
    if (!m_pShareList->IsTopLevel() && m_pShareList->GetCount() <= 1 && __LeaveSharedPresentation())
    {
        // No slide left: the presentation goes as a whole.
        m_nShownShareIndex = m_nSavedShareIndex;
        m_nSavedShareIndex = 0;
        CString path, source;
        if (CShareStripItem* presentation = __ShareRowItem(m_nShownShareIndex))
        {
            // Both paths are copied out before the row is removed, because the item may not
            // outlive it.
            path = presentation->GetShareItem()->GetPath();
            source = presentation->GetShareItem()->GetSource();
            if (order)
                order->RemoveItem(m_nShownShareIndex, TRUE);
        }
        __ReleaseShareStripRows();
        m_pShareList->RemoveSharedFile(path);
        m_pShareList->RemoveSharedFile(source);
    }
    __RefillShareStrip();
    __SetShareSliderRange();
    __MoveShareSlider(0);
    m_nShownShareIndex = 0;
    // MAIN_LIST_COUNT stands for "no list" here, together with row -1.
    m_nChosenList = MAIN_LIST_COUNT;
    m_nChosenIndex = -1;
    if (m_pShareList->IsTopLevel())
        __SetShareEmptyText();
}

// ---------------------------------------------------------------- import

void CMainFrame::StartSharingImport(const std::vector<CString>& paths)
{
    if (!m_pShareList || paths.empty())
        return;
    if (!m_pShareList->HasRoomForImport())
    {
        __ShowMessageBox(IDS_SHARE_LOW_DISK);
        return;
    }
    // One import at a time: the last one's worker stays until its end message.
    if (m_pImportWorker)
        return;
    // Dialog and host are created on the first import and used again by later ones, until
    // __FreeSharingObjects deletes them.
    if (!m_pImportDlg)
        m_pImportDlg = new CImportSharingFileProgressDlg(this);
    if (!m_pImportHost)
        m_pImportHost = new CFrameImportHost(m_hWnd);
    SharingImportMessages messages;
    messages.stopSharing = WM_SHARE_STOP_SHARING;
    m_pImportWorker = new CSharingImportWorker(m_hWnd, m_pShareList, m_pImportHost, messages);
    // If the start fails, the worker is deleted at once; left in place, it would make the test
    // above turn away every later import.
    if (!m_pImportWorker->Start(paths))
    {
        delete m_pImportWorker;
        m_pImportWorker = NULL;
        return;
    }
    // Stays set until OnShareListLoaded has removed the worker.
    m_bBusy = TRUE;
}

void CMainFrame::__OnShareImportCounted(int steps)
{
    if (!m_pImportDlg || m_pImportDlg->IsWindow())
        return;
    m_pImportDlg->m_nTotal = steps;
    m_pImportDlg->m_strPercent = L"0%";
    // The modal loop goes on dispatching the frame's messages, so the progress and end messages
    // arrive while this call waits; OnShareListLoaded then ends the dialog.
    m_pImportDlg->DoModal();
}

void CMainFrame::OnShareListLoaded()
{
    // Fewer steps than counted may have arrived: the dialog ends here too.
    if (m_pImportDlg && m_pImportDlg->IsWindow())
        m_pImportDlg->EndDialog(IDCANCEL);
    if (m_pImportWorker)
    {
        // The worker posts its end message last and then returns.
        m_pImportWorker->Wait(CSharingImportWorker::kEndTimeout);
        // Deleted after the wait and before the rows are rebuilt; a NULL pointer here is what lets
        // the next import start.
        delete m_pImportWorker;
        m_pImportWorker = NULL;
        m_bBusy = FALSE;
    }
    __SetShareSliderRange();
    __MoveShareSlider(1);
    __RefillShareStrip();
    // Comes after the refill because the choice of text depends on the number of rows.
    __SetShareEmptyText();
}
