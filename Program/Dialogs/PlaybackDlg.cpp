/*
 * Drives a skinned viewer built around one media player object and a thumbnail list. The cursor
 * holds the current row and its item; previous, next and a click on a thumbnail move the cursor
 * first and then call ShowCurrentItem, which opens the item's path, refits the video and picks the
 * visible controls. The play state in m_nState is set by the transport handlers and decides how
 * stopping, seeking and teardown behave. OnInitDialog has to create the browser before it lays out
 * and fills it, because the cursor finds its row by searching the filled list. The player comes
 * from the constructor and can be missing, so it is tested before use.
 */
#include "Program/Dialogs/PlaybackDlg.h"

#include <shellapi.h>
#include <wchar.h>

#include "Outside/MediaHelper/IMediaPlayback.h"
#include "Outside/Quillon/Quillon.h"
#include "Platform/Com/ComPtr.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Common/ImageRegion.h"
#include "Program/Common/Preference.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Core/MediaCommandChecks.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/MediaPlayerIds.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/MediaCollection.h"
#include "Program/Library/ListNotify.h"
#include "Program/Library/MediaListView.h"
#include "Program/Sharing/MailSender.h"
// Last: its ids would clash with the frame's message names.
#include "Program/Dialogs/WarningDlg.h"

namespace {

// TRUE while a slider drag has paused a playing video, so that OnHScroll knows to play it again. A
// pause by the button does not set it, and seeking in a video paused that way leaves it paused. It
// is shared by all instances of the dialog.
BOOL g_bResumeAfterSeek = FALSE;

CLayoutRegion* BackgroundRegion(CTessary* layout)
{
    static CLayoutRegion* s_region = NULL;
    // Built by the first call that has a layout and kept from then on; later calls get the same
    // region whatever layout they pass. A call without a layout leaves it unset, so a later one
    // can still build it.
    if (!s_region && layout)
        s_region = new CLayoutRegion(layout, L"IDP_PLAYBACK_BACKGROUND_640x480");
    return s_region;
}

const CRect& CaptionRect(CTessary* layout)
{
    static CRect s_rc;
    // An empty rectangle counts as not loaded yet, so the tag is looked up again until it yields a
    // real area.
    if (s_rc.IsRectEmpty() && layout)
        layout->GetRectTag(L"IDR_CAPTION_FILE_INFO", s_rc);
    return s_rc;
}

// Fills the browser with the collection's files, in order, when no frame does it.
void FillFromCollection(IListViewOps* list, IMediaCollection* collection)
{
    // Clearing and inserting go through the decorator class, so a list that is not one is left
    // untouched.
    CListViewDecorator* chain = dynamic_cast<CListViewDecorator*>(list);
    if (!chain || !collection)
        return;
    chain->RemoveAllItems(FALSE);
    for (int i = 0, n = collection->GetCount(); i < n; ++i)
    {
        CLibItem* item = collection->GetAt(i);
        // Placeholders and items of type 1 are left out, so the list can be shorter than the
        // collection and a row number is not a collection index.
        if (item && !item->IsPlaceholder() && item->GetType() != 1)
            chain->InsertKeyedItem(item, list->GetItemCount(), FALSE, FALSE);
    }
    // The view's own order: folders first, then by file time.
    list->Sort();
}

} // namespace

// ---------------------------------------------------------------- cursor

BOOL CBrowserCursor::Select(int index)
{
    if (!m_pList)
        return FALSE;
    // The selection and scroll position are applied even when the row is unchanged; the result
    // only tells the caller whether there is something new to load. The item pointer is not
    // touched here, which is why MoveTo and OnBrowserClick set it themselves.
    const BOOL changed = index != m_nIndex;
    if (changed)
    {
        if (m_nIndex >= 0)
            m_pList->SetItemState(m_nIndex, 0, LVIS_SELECTED);
        m_nIndex = index;
    }
    if (m_nIndex >= 0)
    {
        m_pList->SetItemState(m_nIndex, LVIS_SELECTED, LVIS_SELECTED);
        m_pList->EnsureVisible(m_nIndex, FALSE);
        if (CListViewDecorator* chain = dynamic_cast<CListViewDecorator*>(m_pList))
            chain->ScrollToItem(m_nIndex);
    }
    return changed;
}

// Moves to a row and takes over the item stored in it. Returns FALSE for a row outside the list
// and also for the row already current, so callers do not reopen the file being shown.
BOOL CBrowserCursor::MoveTo(int index)
{
    if (!m_pList || index < 0 || index >= m_pList->GetItemCount())
        return FALSE;
    if (!Select(index))
        return FALSE;
    LPARAM param = 0;
    if (m_pList->GetItemParam(index, &param) && param)
        m_pItem = dynamic_cast<CFileItem*>((CLibItem*)param);
    return TRUE;
}

// Finds the current item's row again after the list was refilled. The match is by item pointer,
// because filling and sorting may have put the item on another row.
void CBrowserCursor::Reselect(IListViewOps* list)
{
    m_pList = list;
    if (!list)
        return;
    for (int i = 0, n = list->GetItemCount(); i < n; ++i)
    {
        LPARAM param = 0;
        if (list->GetItemParam(i, &param) && (CLibItem*)param == (CLibItem*)m_pItem)
        {
            // The old number belongs to the former contents. Resetting it keeps Select from
            // deselecting an unrelated row and makes it treat the found row as new.
            m_nIndex = -1;
            Select(i);
            return;
        }
    }
}

CString CBrowserCursor::GetPath() const
{
    return m_pItem ? m_pItem->GetPath() : CString();
}

// ---------------------------------------------------------------- helpers

RECT FitVideoRect(const RECT& area, int videoWidth, int videoHeight)
{
    RECT rc = area;
    // Without a known size there is no aspect ratio, and dividing by a zero height must be
    // avoided.
    if (videoHeight == 0 || videoWidth == 0)
        return rc;
    const double aspect = (double)(unsigned)videoWidth / (double)(unsigned)videoHeight;
    const int w = area.right - area.left, h = area.bottom - area.top;
    // The area is narrower than the video or of the same shape: use the full width and center
    // vertically. A video of 800 x 400 (aspect 2) in an area of 640 x 480 (1.33) becomes 320 high,
    // with 80 free above and below.
    if (h > 0 && (double)w / h <= aspect)
    {
        const int height = (int)(w / aspect);
        rc.top += (h - height) / 2;
        rc.bottom = rc.top + height;
    }
    else
    {
        // The area is wider than the video: use the full height and center horizontally. A video
        // of 480 x 480 in 640 x 480 stays 480 wide and starts 80 from the left.
        const int width = (int)(h * aspect);
        rc.left += (w - width) / 2;
        rc.right = rc.left + width;
    }
    return rc;
}

// A stored preference is passed through unchanged; only without one does desktop composition
// decide, giving 0 when it is on and 2 when it is off.
DWORD ChoosePlaybackRenderer(DWORD stored, BOOL usedDefault, BOOL composition)
{
    if (usedDefault)
        return composition ? 0 : 2;
    return stored;
}

// ---------------------------------------------------------------- dialog

CPlaybackDlg::CPlaybackDlg(CWnd* parent, CTessary* layout, IMediaCollection* collection, CFileItem* item, int,
                           IPlaybackFrame* frame)
    : CSkinDialog(parent, kTemplateId, layout, L"skin_Playback.xml"), m_nRefreshed(0), m_nState(E_PLAYER_CLOSED),
      m_nTimer(0), m_pPlayer(NULL), m_rcVideo{0, 0, 0, 0}, m_rcDialog{0, 0, 0, 0}, m_rcVideoShown{0, 0, 0, 0},
      m_nCaptionHeight(kCaptionHeight), m_pClose(NULL), m_pIndexText(NULL), m_pPrevious(NULL), m_pNext(NULL),
      m_pSeek(NULL), m_pPlay(NULL), m_pPause(NULL), m_pStop(NULL), m_pMail(NULL), m_pPrint(NULL), m_cursor(item),
      m_pCollection(collection), m_pBrowser(NULL), m_pFrame(frame)
{
    // COM must be initialized on the calling thread. If the player cannot be created, m_pPlayer
    // stays NULL and the dialog still opens, without playback.
    CComPtr<IUnknown> created;
    if (FAILED(::CoCreateInstance(CLSID_ValdrexMediaPlayer, NULL, CLSCTX_INPROC_SERVER, IID_IMediaPlayerCreate,
                                  (void**)&created)) ||
        !created)
        return;
    // This reference is held in a raw pointer and lives until the destructor releases it.
    created->QueryInterface(IID_IMediaPlayback, (void**)&m_pPlayer);
    CComPtr<IMediaPlaybackOptions> options;
    created->QueryInterface(IID_IMediaPlaybackOptions, (void**)&options);
    if (!m_pPlayer)
        return;
    m_pPlayer->SetMode(2);
    DWORD renderer = 2;
    BOOL usedDefault = GetPreferedPlaybackVMRenderer(&renderer);
    renderer = ChoosePlaybackRenderer(renderer, usedDefault, IsCompositionEnabled());
    if (options)
        options->SetProperty(MEDIA_PROP_RENDERER, &renderer);
}

CPlaybackDlg::~CPlaybackDlg()
{
    if (m_pPlayer)
        m_pPlayer->Release();
    m_pPlayer = NULL;
}

// The command ids are those of the controls fetched in OnInitDialog, and 801 is kBrowserId. They
// have to change together, or a control silently loses its handler.
BEGIN_MESSAGE_MAP(CPlaybackDlg, CSkinDialog)
    ON_COMMAND(170, OnCloseButton)
    ON_COMMAND(311, OnPlay)
    ON_COMMAND(313, OnPause)
    ON_COMMAND(312, OnStop)
    ON_COMMAND(330, OnPrevious)
    ON_COMMAND(331, OnNext)
    ON_COMMAND(352, OnMail)
    ON_COMMAND(1025, OnPrint)
    ON_WM_TIMER()
    ON_WM_NCHITTEST()
    ON_WM_PAINT()
    ON_WM_HSCROLL()
    ON_NOTIFY(LVN_GETINFOTIPW, 801, OnBrowserGetInfoTip)
    ON_NOTIFY(NM_CLICK, 801, OnBrowserClick)
    ON_NOTIFY(LLN_MOUSE, 801, OnBrowserMouse)
    ON_NOTIFY(LLN_MOUSEWHEEL, 801, OnBrowserWheel)
END_MESSAGE_MAP()

LRESULT CPlaybackDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // Reaching the end of the media acts like the stop button: rewound, slider at 0, play button
    // back. The message still goes on to the base class.
    if (msg == WM_PLAYER_END)
        OnStop();
    return CSkinDialog::WindowProc(msg, wp, lp);
}

// Ends the dialog as a cancel, so Enter and Esc close it with the same result.
void CPlaybackDlg::OnOK()
{
    CDialog::OnCancel();
}

void CPlaybackDlg::OnCancel()
{
    CDialog::OnCancel();
}

// Returns 0 when there is no item. Type 2 is handled as video throughout, and type 4 is the one
// OnPrint sends to the printer.
int CPlaybackDlg::__ItemType() const
{
    return m_cursor.m_pItem ? m_cursor.m_pItem->GetType() : 0;
}

// Accepts NULL, since GetDlgItem yields that for a control the dialog does not have.
void CPlaybackDlg::__Show(CWnd* w, BOOL show)
{
    if (w)
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CPlaybackDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    m_pClose = (CQButton*)GetDlgItem(170);
    if (m_pClose)
        m_pClose->SetTooltip(134u);
    m_pPlay = (CQButton*)GetDlgItem(311);
    m_pPause = (CQButton*)GetDlgItem(313);
    // Play and pause take turns being visible; nothing plays yet, so pause starts hidden.
    __Show(m_pPause, FALSE);
    m_pStop = (CQButton*)GetDlgItem(312);
    m_pSeek = (CQSlider*)GetDlgItem(310);
    m_pPrevious = (CQButton*)GetDlgItem(330);
    m_pNext = (CQButton*)GetDlgItem(331);
    m_pIndexText = (CQStatic*)GetDlgItem(332);
    if (m_pIndexText)
    {
        m_pIndexText->EnableVCenter(TRUE);
        m_pIndexText->SetTextColor(*GetStaticTextColor());
    }
    m_pMail = (CQButton*)GetDlgItem(352);
    m_pPrint = (CQButton*)GetDlgItem(1025);
    __Show(m_pMail, FALSE);
    __Show(m_pPrint, FALSE);
    // Dropping the caption means OnNcHitTest has to provide the area for dragging. WS_CLIPCHILDREN
    // keeps the dialog's own painting from drawing over its controls.
    ModifyStyle(WS_CAPTION, WS_CLIPCHILDREN);

    ::LockWindowUpdate(m_hWnd);
    // The browser comes first so that the loop over the children in __Layout reaches it too and
    // RefreshBrowser has a list to fill. Window updates are locked meanwhile to hide the
    // intermediate steps.
    __CreateBrowser(TRUE);
    __Layout();
    RefreshBrowser(0);
    ::LockWindowUpdate(NULL);

    // Opening a file includes fixed sleeps of 100 ms each, here and in OpenFile, so the wait
    // cursor covers the delay.
    HCURSOR old = ::SetCursor(::LoadCursorW(NULL, (LPCWSTR)IDC_WAIT));
    ShowCurrentItem();
    // RefreshBrowser scrolled to the top; now that the current row is known, the view is moved to
    // it.
    if (CListViewDecorator* chain = dynamic_cast<CListViewDecorator*>(m_pBrowser))
        chain->ResetScroll(m_cursor.m_nIndex);
    ::SetCursor(old ? old : ::LoadCursorW(NULL, (LPCWSTR)IDC_ARROW));
    CenterOnParent(m_pParentWnd);
    return TRUE;
}

// TRUE builds the thumbnail list and FALSE tears it down. Teardown may be repeated, as a missing
// browser is skipped.
BOOL CPlaybackDlg::__CreateBrowser(BOOL create)
{
    if (!create)
    {
        if (m_pBrowser)
        {
            m_pBrowser->DestroyWindow();
            delete m_pBrowser;
        }
        m_pBrowser = NULL;
        // The cursor only borrows the list. Clearing its pointer makes Select and MoveTo return
        // FALSE instead of using the deleted object.
        m_cursor.m_pList = NULL;
        return TRUE;
    }
    CMediaListView* view = new CMediaListView(0, this);
    if (!view->Create(WS_CHILD | WS_VISIBLE | LVS_AUTOARRANGE | LVS_SORTASCENDING | LVS_SINGLESEL, this, 0,
                      kBrowserId, FALSE))
    {
        delete view;
        return FALSE;
    }
    // From here on the dialog keeps only the decorator wrapped around the view, and that is the
    // object teardown deletes.
    CListSmoothScrollDecorator* chain = new CListSmoothScrollDecorator(CWnd::FromHandle(view->GetSafeHwnd()), view);
    m_pBrowser = chain;
    chain->Init(LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT, NULL, TRUE, FALSE);
    chain->SetNoCaptureOnEmpty(TRUE);
    CTessary* layout = m_skinLayout.m_pLayout;
    // Without a skin layout the list still counts as created; it just gets no skinned scroll bar,
    // room or background.
    if (!layout)
        return TRUE;
    CRect bar, room;
    layout->GetRectTag(L"IDR_ROOMSCROLLBAR_FILEBROWSER", bar);
    layout->GetRectTag(L"IDR_PLAYBACK_FILEBROWSER_640x480_ROOM", room);
    HBITMAP track = NULL, thumb = NULL;
    layout->LoadImageTag(L"IDP_ROOMSCROLLBAR_FILEBROWSER_BK", track);
    layout->LoadImageTag(L"IDP_ROOMSCROLLBAR_FILEBROWSER_THUMB", thumb);
    // The 25 taken off the width is the same value given to Setup below, so both must change
    // together. A room 625 wide gets a background 600 wide.
    HBITMAP background = TileLayoutImage(room.Width() - 25, room.Height(), layout,
                                         L"IDP_PLAYBACK_ROOM_FILEBROWSER_640x480_BK");
    POINT pos = {bar.left, bar.top};
    chain->AttachScrollBar(track, thumb, &pos, 0, background, kBarId, FALSE);
    RECT rc = room;
    chain->Setup(L"NormalIcon", &rc, 25, background, 10, 3);
    if (track)
        ::DeleteObject(track);
    return TRUE;
}

void CPlaybackDlg::__Layout()
{
    CTessary* layout = m_skinLayout.m_pLayout;
    // The result is not needed here; the call loads the cached region early so that OnPaint finds
    // it ready.
    BackgroundRegion(layout);
    CRect video, dialog;
    if (layout)
    {
        layout->GetRectTag(L"PLAYBACK_PREVIEW_WINDOW_640x480", video);
        layout->GetRectTag(L"IDR_PLAYBACK_DLG", dialog);
    }
    // m_rcVideo keeps the full area from the skin, while FitVideoWindow puts the fitted part in
    // m_rcVideoShown. Each new file is fitted again from the full area.
    m_rcVideo = video;
    FitVideoWindow(this, m_rcVideo);
    m_rcDialog = dialog;
    // If the skin gives no dialog rectangle, the window and its controls stay where they are.
    if (!dialog.IsRectEmpty())
    {
        MoveWindow(&m_rcDialog);
        if (layout)
        {
            CRect view(0, 0, dialog.Width(), dialog.Height());
            float x = 0, y = 0, w = 1, h = 1;
            layout->RefreshLayout(&view, &x, &y, &w, &h, FALSE);
        }
        CRect at(0, 0, dialog.Width(), dialog.Height());
        MoveCtrl(&at);
    }
    // Siblings that overlap must not draw over each other, so every child present at this point
    // gets the style. Controls created later would miss it.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SetWindowLongW(child, GWL_STYLE, ::GetWindowLongW(child, GWL_STYLE) | WS_CLIPSIBLINGS);
}

BOOL CPlaybackDlg::FitVideoWindow(CWnd* window, const RECT& area)
{
    if (!m_pPlayer || !window)
        return FALSE;
    int w = 0, h = 0;
    // A failed query is turned into 0 x 0, for which FitVideoRect returns the whole area.
    if (FAILED(m_pPlayer->GetVideoSize(&w, &h)))
        w = h = 0;
    m_rcVideoShown = FitVideoRect(area, w, h);
    return SUCCEEDED(m_pPlayer->SetVideoWindow(window->GetSafeHwnd(), m_rcVideoShown));
}

void CPlaybackDlg::RefreshBrowser(int value)
{
    // Keeps the first nonzero value: calls with 0, 3 and 5 leave 3.
    if (m_nRefreshed == 0)
        m_nRefreshed = value;
    if (!m_pBrowser)
        return;
    if (m_pFrame)
        m_pFrame->FillThumbnailList(m_pBrowser, m_pCollection);
    else
        FillFromCollection(m_pBrowser, m_pCollection);
    // The rows have just been replaced, so the cursor must find its item again before the index
    // text is built from it.
    m_cursor.Reselect(m_pBrowser);
    UpdateIndexText();
    if (CListViewDecorator* chain = dynamic_cast<CListViewDecorator*>(m_pBrowser))
        chain->ResetScroll(0);
}

void CPlaybackDlg::UpdateIndexText()
{
    if (!m_pIndexText || !m_pBrowser)
        return;
    CString text;
    // Rows count from 0 but are shown from 1: row 0 of 12 reads "1 / 12", and no current row reads
    // "0 / 12".
    text.Format(L"%d / %d", m_cursor.m_nIndex + 1, m_pBrowser->GetItemCount());
    m_pIndexText->SetWindowTextW(text);
}

// Loads whatever item the cursor holds, so the cursor must be moved before the call. The file is
// opened first because the video size and duration are read from the player afterwards.
void CPlaybackDlg::ShowCurrentItem()
{
    OpenFile(m_cursor.GetPath());
    // The new media's own shape.
    FitVideoWindow(this, m_rcVideo);
    if (__IsVideo())
    {
        LONGLONG duration = 0;
        if (m_pPlayer)
            m_pPlayer->GetDuration(&duration);
        const int steps = (int)MicrosecondsToSeconds(&duration);
        if (m_pSeek)
        {
            // The slider has one step per second of the duration, counted from 0: 90 seconds give
            // 0 to 89. A missing or very short duration gives the range 0 to 0 rather than a
            // negative end.
            m_pSeek->SetRange(0, steps > 0 ? steps - 1 : 0, FALSE);
            m_pSeek->EnableWindow(TRUE);
            m_pSeek->Invalidate(FALSE);
        }
        __Show(m_pSeek, TRUE);
        __Show(m_pPlay, TRUE);
        __Show(m_pPause, FALSE);
        __Show(m_pStop, TRUE);
    }
    else
        for (CWnd* w : {(CWnd*)m_pSeek, (CWnd*)m_pPlay, (CWnd*)m_pPause, (CWnd*)m_pStop})
            __Show(w, FALSE);
    UpdateIndexText();
    if (m_pPlayer)
        m_pPlayer->Show(TRUE);
    ::Sleep(100);
    // OnPaint draws the item's name in this strip, so it is erased and repainted at once to
    // replace the previous name.
    RECT caption = CaptionRect(m_skinLayout.m_pLayout);
    InvalidateRect(&caption, TRUE);
    UpdateWindow();
}

void CPlaybackDlg::OpenFile(LPCWSTR path)
{
    if (!m_pPlayer)
        return;
    // Stopping before closing ends the position timer and resets slider and buttons. The cursor
    // already holds the new item, so the buttons follow the new item's type while the player still
    // has the old media.
    OnStop();
    m_pPlayer->Close();
    m_pPlayer->Open(path, 0, 0, 0, 0, 0);
    if (__IsVideo())
        m_pPlayer->SetPosition(0, 0, 0);
    m_pPlayer->Show(TRUE);
    ::Sleep(100);
    // In this state StopPlayer only rewinds, and DestroyWindow knows there is media to close.
    m_nState = E_PLAYER_OPENED;
}

void CPlaybackDlg::OnPlay()
{
    if (m_pPlayer)
    {
        m_pPlayer->Play(1.0f);
        // Setting a timer with the same id replaces the running one, so playing again does not add
        // a second timer.
        m_nTimer = SetTimer(kPositionTimer, 100, NULL);
        m_nState = E_PLAYER_PLAYING;
    }
    __Show(m_pPlay, FALSE);
    __Show(m_pPause, __IsVideo());
    // Mail and print are unavailable during playback; OnPause and OnStop enable them again.
    for (CQButton* b : {m_pMail, m_pPrint})
        if (b)
            b->EnableWindow(FALSE);
}

void CPlaybackDlg::OnPause()
{
    DUMP_MSG(L"pause click\n");
    if (m_pPlayer)
    {
        m_nState = E_PLAYER_PAUSED;
        m_pPlayer->Pause();
        // The slider needs no updates while the position stands still, and OnPlay starts the timer
        // again.
        KillTimer(m_nTimer);
    }
    __Show(m_pPlay, __IsVideo());
    __Show(m_pPause, FALSE);
    for (CQButton* b : {m_pMail, m_pPrint})
        if (b)
            b->EnableWindow(TRUE);
}

void CPlaybackDlg::StopPlayer()
{
    if (!m_pPlayer)
        return;
    // Only playing or paused media has to be stopped. In the other states the position is just set
    // back and the state is left as it is.
    if (m_nState == E_PLAYER_PLAYING || m_nState == E_PLAYER_PAUSED)
    {
        m_pPlayer->Stop();
        m_pPlayer->SetPosition(0, 0, 0);
        m_nState = E_PLAYER_STOPPED;
        KillTimer(m_nTimer);
    }
    else
        m_pPlayer->SetPosition(0, 0, 0);
}

// Brings player, slider and buttons back to the start together. Besides the stop button, it serves
// the end of the media, the opening of another file and a changed layout in OnPaint.
void CPlaybackDlg::OnStop()
{
    StopPlayer();
    if (m_pSeek)
        m_pSeek->SetPos(0);
    __Show(m_pPlay, __IsVideo());
    __Show(m_pPause, FALSE);
    for (CQButton* b : {m_pMail, m_pPrint})
        if (b)
            b->EnableWindow(TRUE);
}

void CPlaybackDlg::OnTimer(UINT_PTR id)
{
    if (id != kPositionTimer)
        return;
    LONGLONG position = 0;
    if (m_pPlayer)
        m_pPlayer->GetPosition(&position);
    if (m_pSeek)
        m_pSeek->SetPos((int)MicrosecondsToSeconds(&position));
}

void CPlaybackDlg::OnHScroll(UINT code, UINT, CWnd* bar)
{
    // Window handles are compared rather than pointers, because the framework may pass a temporary
    // CWnd object for the same control.
    if (bar && m_pSeek && bar->GetSafeHwnd() == m_pSeek->GetSafeHwnd())
    {
        const double steps = m_pSeek->GetPos();
        if (m_pPlayer)
            m_pPlayer->SetPosition(SecondsToMicroseconds(&steps), 0, 0);
        // Dragging while playing pauses first, so that the position timer does not pull the thumb
        // away from the mouse. The end of the scroll then resumes from the new position, but only
        // if the drag caused the pause.
        if (m_nState == E_PLAYER_PLAYING && code == SB_THUMBTRACK)
        {
            OnPause();
            g_bResumeAfterSeek = TRUE;
        }
        else if (m_nState == E_PLAYER_PAUSED && code == SB_ENDSCROLL && g_bResumeAfterSeek)
        {
            g_bResumeAfterSeek = FALSE;
            OnPlay();
        }
    }
    Default();
}

void CPlaybackDlg::OnPrevious()
{
    // There is no wrapping: on the first row nothing happens, just as OnNext does nothing on the
    // last.
    if (m_cursor.m_nIndex >= 1 && m_cursor.MoveTo(m_cursor.m_nIndex - 1))
        ShowCurrentItem();
}

void CPlaybackDlg::OnNext()
{
    if (m_pBrowser && m_cursor.m_nIndex < m_pBrowser->GetItemCount() - 1 && m_cursor.MoveTo(m_cursor.m_nIndex + 1))
        ShowCurrentItem();
}

void CPlaybackDlg::OnBrowserClick(NMHDR*, LRESULT*)
{
    if (!m_pBrowser)
        return;
    LPARAM param = 0;
    // The row is read from the list's own selection, which the click has already changed, and not
    // from the notification.
    const int index = m_pBrowser->FindNextSelected(-1, &param);
    if (index < 0 || index >= m_pBrowser->GetItemCount())
        return;
    CFileItem* item = param ? dynamic_cast<CFileItem*>((CLibItem*)param) : NULL;
    // A click on the row already shown leaves playback alone. For a new row the item must be set
    // before ShowCurrentItem, which opens that item's path.
    if (m_cursor.Select(index))
    {
        if (item)
            m_cursor.m_pItem = item;
        ShowCurrentItem();
    }
}

void CPlaybackDlg::OnBrowserGetInfoTip(NMHDR* hdr, LRESULT*)
{
    if (!m_pBrowser || !hdr)
        return;
    NMLVGETINFOTIPW* tip = (NMLVGETINFOTIPW*)hdr;
    LPARAM param = 0;
    if (!m_pBrowser->GetItemParam(tip->iItem, &param) || !param || !tip->pszText || tip->cchTextMax <= 0)
        return;
    CString name = ((CLibItem*)param)->GetName();
    // Cuts the name to fit the buffer and always ends it with a zero: room for 80 characters holds
    // at most 79 of the name.
    lstrcpynW(tip->pszText, name, tip->cchTextMax);
    tip->dwFlags = (DWORD)lstrlenW(tip->pszText);
}

void CPlaybackDlg::OnBrowserMouse(NMHDR* hdr, LRESULT*)
{
    CListViewDecorator* chain = dynamic_cast<CListViewDecorator*>(m_pBrowser);
    if (!chain || !hdr)
        return;
    const NMLIBLISTMOUSE* n = (const NMLIBLISTMOUSE*)hdr;
    // Selects the current row again on each mouse move, so the highlight stays on the file being
    // shown.
    if (n->nMessage == WM_MOUSEMOVE && m_cursor.m_nIndex >= 0)
        m_pBrowser->SetItemState(m_cursor.m_nIndex, LVIS_SELECTED, LVIS_SELECTED);
    POINT pt = {n->x, n->y};
    chain->HandleMouse(n->nFlags, &pt, n->nMessage);
}

void CPlaybackDlg::OnBrowserWheel(NMHDR* hdr, LRESULT*)
{
    CListViewDecorator* chain = dynamic_cast<CListViewDecorator*>(m_pBrowser);
    if (!chain || !hdr)
        return;
    const NMLIBLISTWHEEL* n = (const NMLIBLISTWHEEL*)hdr;
    POINT pt = {n->x, n->y};
    // The cast reads the low 16 bits as a signed number, so 65416 is passed on as -120 and the
    // scroll direction survives.
    chain->ForwardMouseWheel(n->nFlags, (short)n->nDelta, pt);
}

LRESULT CPlaybackDlg::OnNcHitTest(CPoint pt)
{
    CRect rc;
    GetWindowRect(&rc);
    // Reporting the top strip as a caption lets Windows drag the window although it has no title
    // bar. Both the point and the rectangle are in screen coordinates: with the window top at 100
    // and a height of 38, y from 101 to 137 counts.
    if (pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.top + m_nCaptionHeight)
        return HTCAPTION;
    return HTCLIENT;
}

void CPlaybackDlg::OnPaint()
{
    CPaintDC dc(this);
    CTessary* layout = m_skinLayout.m_pLayout;
    if (layout)
    {
        CRect view = GetViewRectangle();
        int moved = 0;
        // A nonzero moved means the layout has shifted, so the controls are placed again, the
        // window shape is reapplied, everything is repainted and playback stops.
        if (layout->SDPaintView(&dc, &view, m_skinLayout.m_nViewIndex, NULL, &moved, 0) >= 0 && moved)
        {
            CRect at(0, 0, view.Width(), view.Height());
            MoveCtrl(&at);
            ::SetWindowRgn(m_hWnd, NULL, FALSE);
            // The system owns a region once SetWindowRgn accepts it, so it gets a copy and the
            // cached one stays usable.
            if (CLayoutRegion* region = BackgroundRegion(layout))
                if (HRGN copy = region->Copy())
                    ::SetWindowRgn(m_hWnd, copy, TRUE);
            Invalidate(TRUE);
            UpdateWindow();
            OnStop();
        }
    }
    RECT rc = CaptionRect(layout);
    HDC hdc = dc.GetSafeHdc();
    HGDIOBJ old = NULL;
    if (CFont* font = GetNormalFont())
        old = ::SelectObject(hdc, font->GetSafeHandle());
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, 0xFFFFFF);
    CString name = m_cursor.m_pItem ? m_cursor.m_pItem->GetName() : CString();
    ::DrawTextW(hdc, name, -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The dialog's font must not remain selected when the paint DC is given back.
    if (old)
        ::SelectObject(hdc, old);
}

void CPlaybackDlg::OnMail()
{
    CMailSender mail(m_hWnd);
    if (!mail.IsAvailable())
        return;
    BOOL warn = FALSE, remind = TRUE;
    GetPrefFlag(&warn, L"ShowMailWarningMsg", FALSE);
    GetPrefFlag(&remind, L"IsRemainMeMailWarningMsg", TRUE);
    // The reminder needs both flags. Declining further reminders is stored, so the next mail skips
    // it.
    if (warn && remind)
    {
        if (!__RunMailWarning())
            SetPrefFlag(FALSE, L"IsRemainMeMailWarningMsg");
        UpdateWindow();
    }
    mail.ClearAttachments();
    double mib = 0;
    const int type = __ItemType();
    // Other types go on with no attachment and a size of 0.
    if (type == 2 || type == 4)
    {
        CString path = m_cursor.GetPath();
        mail.AddAttachment(path);
        const LONGLONG size = GetMediaFileSize(path);
        // Bytes to MiB: 5242880 gives 5.0. A size that cannot be determined leaves 0.
        if (size > 0)
            mib = (double)size / 1048576.0;
    }
    // TRUE from CheckMailSize means over the limit; the user gets a message and nothing is sent.
    if (CheckMailSize(mib))
    {
        CString format, text;
        format.LoadString(IDS_MEDIA_MAIL_TOO_LARGE);
        text.Format(format, kMailMaxMiB);
        __ShowMessage(text);
    }
    else
        mail.Send(NULL, NULL);
    mail.ClearAttachments();
}

BOOL CPlaybackDlg::__RunMailWarning()
{
    CWarningDlg warning(this);
    warning.DoModal();
    return warning.m_bRemind;
}

void CPlaybackDlg::OnPrint()
{
    const int type = __ItemType();
    if (type == 2)
    {
        CString text;
        text.LoadString(IDS_MEDIA_PRINT_NOT_PICTURE);
        // Type 2 cannot be printed, so the user is told; type 4 goes to the "print" verb of the
        // program registered for the file, and other types do nothing.
        __ShowMessage(text);
    }
    else if (type == 4)
        ::ShellExecuteW(m_hWnd, L"print", m_cursor.GetPath(), L"", L"", SW_HIDE);
}

void CPlaybackDlg::__ShowMessage(const CString& text)
{
    ::MessageBoxW(m_hWnd, text, GetAppTitle(), MB_OK);
}

BOOL CPlaybackDlg::DestroyWindow()
{
    // The browser is taken down while its parent window still exists.
    __CreateBrowser(FALSE);
    if (m_nState != E_PLAYER_CLOSED)
    {
        if (m_pSeek)
            m_pSeek->SetPos(0);
        if (m_pPlayer)
        {
            // The player draws into this window, so it is hidden and closed before the window
            // goes. The CLOSED state makes a repeated call skip this part.
            m_pPlayer->Show(FALSE);
            m_pPlayer->Close();
        }
        m_nState = E_PLAYER_CLOSED;
    }
    return CSkinDialog::DestroyWindow();
}
