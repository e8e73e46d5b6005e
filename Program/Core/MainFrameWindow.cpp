// The main frame's painting, moving, showing and hiding, hot keys, menus,
// snapshot modes, drags inside the file-sharing list and list notifications.
#include <windows.h>
#include <commctrl.h>

#include "Program/Common/BitmapDraw.h"
#include "Program/Common/DumpMsg.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/TrayIcon.h"
#include "Program/Core/FacettaApp.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/MainFrameMessages.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"
#include "Program/FileSharing/ShareList.h"
#include "Program/Library/EffectItem.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/ListNotify.h"

namespace
{
// Tells commands that bring the window up from those that hide or minimise it. SW_SHOWMAXIMIZED
// and SW_SHOWNOACTIVATE count as not showing.
BOOL IsShowCommand(int cmd)
{
    return cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_RESTORE;
}

void ShowMask(int cmd)
{
    if (CFacettaApp* app = GetFacettaApp())
        app->ShowMaskWindow(cmd);
}

// Process-wide: the last position seen by OnMove and the OEM logo's rectangle.
POINT g_ptLastMove = {-32768, -32768};
// Filled by GetOemLogoRect and valid while g_bOemLogoRect is TRUE. OnPaint clears that flag when
// the layout has moved controls.
RECT g_rcOemLogo = {0, 0, 0, 0};
BOOL g_bOemLogoRect = FALSE;

const UINT kEffectListIds[] = {163, 166};

// Tracks the first sub-menu of a resource menu at a screen point, owned by the frame.
void TrackMenu(HWND owner, UINT menuId, POINT at, void (*prepare)(HMENU, const HBITMAP*) = NULL,
               const HBITMAP* icons = NULL)
{
    // The loaded menu is owned here. Destroying it also destroys its sub-menus, so popup needs no
    // call of its own, and the menu goes even when it has no sub-menu.
    HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(menuId));
    if (!menu)
        return;
    HMENU popup = ::GetSubMenu(menu, 0);
    if (popup)
    {
        if (prepare)
            prepare(popup, icons);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, NULL);
    }
    ::DestroyMenu(menu);
}

// Reads icons[2] and icons[3], so the array passed must hold at least four bitmaps. The menu does
// not own them; they have to outlive its display.
void PrepareSnapshotMenu(HMENU popup, const HBITMAP* icons)
{
    // The same picture with or without a tick; neither position ticked.
    ::SetMenuItemBitmaps(popup, 0, MF_BYPOSITION, icons[2], icons[2]);
    ::SetMenuItemBitmaps(popup, 1, MF_BYPOSITION, icons[3], icons[3]);
    ::CheckMenuItem(popup, 0, MF_BYPOSITION | MF_UNCHECKED);
    ::CheckMenuItem(popup, 1, MF_BYPOSITION | MF_UNCHECKED);
}

POINT CursorPos()
{
    POINT pt = {0, 0};
    ::GetCursorPos(&pt);
    return pt;
}
} // namespace

// Works the rectangle out once and keeps it until OnPaint drops it. With no logo loaded it returns
// the stored rectangle, which starts out all zero.
RECT CMainFrame::GetOemLogoRect()
{
    if (!g_bOemLogoRect && m_hOemLogo)
    {
        BITMAP bm = {};
        ::GetObjectW(m_hOemLogo, sizeof(bm), &bm);
        RECT readme = {0, 0, 0, 0};
        if (CWnd* b = GetControl(1410))
        {
            // The control's rectangle comes in screen coordinates and is mapped to the frame's
            // client area, where the logo is drawn.
            b->GetWindowRect(&readme);
            ::MapWindowPoints(NULL, m_hWnd, (POINT*)&readme, 2);
        }
        int height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
        // Scales the width to a height of 20. A 100x40 logo gets 100 * 20 / 40 = 50; with the
        // control's left edge at 300 it covers 246 to 296 across and 7 to 27 down. A height of 0
        // keeps the plain width and avoids the division.
        int width = height == 20 || height == 0 ? bm.bmWidth : bm.bmWidth * 20 / height;
        g_rcOemLogo = {readme.left - 4 - width, 7, readme.left - 4, 27};
        g_bOemLogoRect = TRUE;
    }
    return g_rcOemLogo;
}

// Paints from a cached picture of the whole view and also drives the switch: the first paint of a
// new layout posts the message that starts the remaining UI work. If composing moved controls, it
// finishes this paint, fixes positions and region, and paints once more.
void CMainFrame::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    // An abort is settled here too, but painting goes on, because BeginPaint has already validated
    // the region and nobody else would fill it.
    if (m_bSwitchAbort)
        __EndAbort();
    int moved = 0;
    if (m_pLayout)
    {
        // The layout composes the whole view; it is asked again only for another rectangle or view,
        // and each paint copies what the update region needs.
        if (!m_hPaintCache || !::EqualRect(&m_rcPaintCache, &m_rcFrame) || m_nPaintCacheView != m_nViewIndex)
        {
            if (m_hPaintCache)
                ::DeleteObject(m_hPaintCache);
            // Set to NULL before composing, so a layout that yields no picture leaves nothing to
            // copy and is asked again at the next paint.
            m_hPaintCache = NULL;
            CRect view(m_rcFrame);
            m_pLayout->SDPaintView(NULL, &view, m_nViewIndex, &m_hPaintCache, &moved, 0);
            m_rcPaintCache = m_rcFrame;
            m_nPaintCacheView = m_nViewIndex;
        }
        if (m_hPaintCache)
        {
            // The cached bitmap is selected out again before the memory DC goes. A bitmap still
            // selected in a DC could not be deleted when the cache is renewed.
            HDC mem = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(mem, m_hPaintCache);
            // Copying is limited to the rectangle that needs paint. The source position is taken
            // relative to m_rcFrame, since the picture begins at that corner.
            const RECT& r = ps.rcPaint;
            ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, r.left - m_rcFrame.left,
                     r.top - m_rcFrame.top, SRCCOPY);
            ::SelectObject(mem, old);
            ::DeleteDC(mem);
        }
    }
    if (m_bSwitchAbort)
        __EndAbort();
    if (moved)
    {
        ::EndPaint(m_hWnd, &ps);
        // The logo is placed against control 1410, which may just have moved, so its rectangle is
        // measured again at the next use.
        g_bOemLogoRect = FALSE;
        if (m_pQuillon)
        {
            CRect view(m_rcFrame);
            m_pQuillon->MoveCtrl(view, m_nViewIndex, TRUE);
        }
        // The region follows the view index.
        ::SetWindowRgn(m_hWnd, NULL, FALSE);
        // Once SetWindowRgn succeeds the system owns the region and it must not be deleted here.
        // After a failure it is still ours, hence the delete.
        if (HRGN region = __RegionFor(m_nViewIndex, FALSE))
            if (!::SetWindowRgn(m_hWnd, region, TRUE))
                ::DeleteObject(region);
        if (m_bSwitchAbort)
            __EndAbort();
        // The next paint finds the layout unchanged.
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return;
    }
    // Reached when no control moved; otherwise the nested paint above comes here first. The flag
    // is cleared before posting, so one layout starts one chain of steps.
    if (m_bFirstPaintPending)
    {
        m_bFirstPaintPending = FALSE;
        if (m_bIMRelayout)
            PostMessage(WM_IM_RELAYOUT_DONE);
        else
        {
            m_nUIStep = 1;
            PostMessage(WM_UI_INDEPENDENT_UPDATE);
        }
    }
    // Drawn straight on the window over the copied picture, as the logo is not part of the cache.
    if (!IsIMMode(m_eCurMode) && m_eCurMode != MODE_NONE && m_hOemLogo)
    {
        RECT rc = GetOemLogoRect();
        DrawBitmapScaledHQ(dc, m_hOemLogo, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Reporting the top band as caption lets Windows drag the frame by it. The edges are left out:
// with the window's top at 100 and a band of 30, rows 101 to 129 count. All else is client area,
// so there are no sizing borders.
LRESULT CMainFrame::OnNcHitTest(CPoint pt)
{
    RECT wr;
    GetWindowRect(&wr);
    if (pt.x > wr.left && pt.x < wr.right && pt.y > wr.top && pt.y < wr.top + m_nCaptionBand)
        return HTCAPTION;
    return HTCLIENT;
}

void CMainFrame::OnMove(int x, int y)
{
    Default();
    // A repeated position is ignored, so the preview is not placed again for nothing. The start
    // value of -32768 lies outside normal desktop positions and lets the first real move through.
    if (x == g_ptLastMove.x && y == g_ptLastMove.y)
        return;
    g_ptLastMove = {x, y};
    if (!IsIMMode(m_eCurMode) && m_eCurMode != MODE_NONE && m_pStandAloneModeInstance)
        m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
}

LRESULT CMainFrame::OnEnterSizeMove(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CMainFrame::OnExitSizeMove(WPARAM, LPARAM)
{
    return 0;
}

// Unpacks the raw message: the low word of WPARAM is the activation state, the high word is
// non-zero for a minimised window. Default processing follows the frame's own work.
LRESULT CMainFrame::OnActivateMsg(WPARAM state, LPARAM other)
{
    OnActivate(LOWORD(state), CWnd::FromHandle((HWND)other), HIWORD(state) != 0);
    return Default();
}

// Acts when the program comes to the front from another one. Moving between its own windows
// changes nothing, so closing a dialog does not reshuffle them.
void CMainFrame::OnActivate(UINT state, CWnd* other, BOOL minimised)
{
    HWND otherWnd = other ? other->GetSafeHwnd() : NULL;
    DWORD otherProcess = 0;
    if (otherWnd)
        ::GetWindowThreadProcessId(otherWnd, &otherProcess);
    // A missing window handle counts as another program, because there is no process to compare.
    BOOL fromOtherApp = !otherWnd || otherProcess != ::GetCurrentProcessId();
    if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && fromOtherApp && !minimised)
    {
        if (!IsIMMode(m_eCurMode) && m_eCurMode != MODE_NONE)
        {
            ShowMask(SW_RESTORE);
            if (::IsIconic(m_hWnd))
                ShowWindow(SW_RESTORE);
            ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            if (m_pStandAloneModeInstance)
                m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
        }
    }
    // The free-hand dialog is re-opened for a changed display where its own Part builds it.
}

// Mask, frame and preview go together in standalone mode. The frame is raised after the mask is
// shown, and the preview is placed last, once the frame is where it will stay.
void CMainFrame::ShowFrame(int cmd)
{
    BOOL standalone = !IsIMMode(m_eCurMode);
    ShowMask(standalone && IsShowCommand(cmd) ? SW_RESTORE : SW_HIDE);
    ShowWindow(cmd);
    if (IsShowCommand(cmd) && standalone && m_pStandAloneModeInstance)
    {
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
    }
}

// The way back from Minimize, also used at the end of a switch. Beyond what ShowFrame does, it
// takes the foreground, removes the tray icon and repaints everything at once.
void CMainFrame::RestoreWindow()
{
    BOOL standalone = !IsIMMode(m_eCurMode);
    ShowMask(standalone ? SW_RESTORE : SW_HIDE);
    ShowWindow(SW_RESTORE);
    if (standalone && m_pStandAloneModeInstance)
    {
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_pStandAloneModeInstance->PlacePreviewWindow(m_eCurMode);
    }
    ::SetForegroundWindow(m_hWnd);
    ::BringWindowToTop(m_hWnd);
    if (m_pTrayIcon)
        m_pTrayIcon->Remove();
    RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
}

// An IM mode hides into the tray, a standalone mode goes to the taskbar.
void CMainFrame::Minimize()
{
    if (IsIMMode(m_eCurMode))
    {
        // When the tray icon cannot be added the window stays visible. Hidden without an icon, it
        // would leave the user no way to bring it back.
        if (!m_pTrayIcon || !m_pTrayIcon->Add())
            return;
        ShowMask(SW_HIDE);
        ShowWindow(SW_HIDE);
        return;
    }
    ShowMask(SW_HIDE);
    ShowWindow(SW_MINIMIZE);
}

// Sees key messages before they are dispatched and passes on those meant for the frame or its
// children. The result is TRUE when OnHotKey took the key.
BOOL CMainFrame::PreTranslateHotKey(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) || !IsWindow())
        return FALSE;
    // Keys typed into the program's other windows (its dialogs) are theirs.
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))
        return FALSE;
    // The key message's context bit says whether Alt was held.
    BOOL alt = msg->message == WM_SYSKEYDOWN && (msg->lParam & (1 << 29)) != 0;
    // The top bit of GetKeyState is the key being down. The lowest bit is a toggle state and must
    // not count.
    BOOL ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    return OnHotKey((UINT)msg->wParam, ctrl, alt);
}

// Returns TRUE for each key with a case below, even when its button is disabled and nothing
// happens. Keys are refused while the frame is hidden or disabled, during a switch, and while an
// earlier hot key is still being handled.
BOOL CMainFrame::OnHotKey(UINT key, BOOL, BOOL alt)
{
    if (!IsWindow() || !IsWindowEnabled() || !IsWindowVisible() || m_bSwitching || m_bInHotKey)
        return FALSE;
    auto enabled = [this](UINT id) {
        CQButton* b = GetButton(id);
        return b && b->IsWindowEnabled();
    };
    // The second GetButton needs no NULL test, because enabled() has just found the button.
    auto usable = [this, &enabled](UINT id) { return enabled(id) && GetButton(id)->IsWindowVisible(); };
    const BOOL standalone = !IsIMMode(m_eCurMode) && m_eCurMode != MODE_NONE;
    // The commands below are sent, not posted, and may run message loops of their own. The flag
    // keeps a key arriving in such a loop from starting a second command.
    m_bInHotKey = TRUE;
    BOOL taken = TRUE;
    switch (key)
    {
    // Standalone sends 353 if that button is enabled. Otherwise 1185 is sent, provided the
    // file-sharing tab is the checked one.
    case VK_DELETE:
        // The media and file-sharing deletions come with the library and sharing commands.
        if (standalone && enabled(353))
            SendMessage(WM_COMMAND, 353, 0);
        else if (!standalone)
        {
            CQButton* tab = GetButton(1010);
            if (tab && tab->GetCheck())
                SendMessage(WM_COMMAND, 1185, 0);
        }
        break;
    case VK_F2:
        if (enabled(144))
            OnSingleSnapshot();
        break;
    case VK_F3:
        if (enabled(144) && standalone)
            OnBurstSnapshot();
        break;
    case VK_F4:
        if (alt)
            OnAppExit();
        else if (standalone)
        {
            // Plain F4 toggles: command 351 goes out when its button is usable and the timer's
            // record handler is not the current one. In other cases a usable 355 means a recording
            // to stop.
            CRecordHandler* current =
                m_pStandAloneModeInstance ? m_pStandAloneModeInstance->GetCurrentRecordHandler() : NULL;
            BOOL timer = m_pStandAloneModeInstance && current == m_pStandAloneModeInstance->GetTimerRecordHandler();
            if (usable(351) && !timer)
                SendMessage(WM_COMMAND, 351, 0);
            else if (usable(355))
                __StopRecord(TRUE, TRUE, FALSE);
        }
        break;
    case VK_F5:
        if (enabled(303))
            StopCurrentMode();
        break;
    default:
        taken = FALSE;
        break;
    }
    m_bInHotKey = FALSE;
    return taken;
}

// The menu hangs from the bottom left corner of the snapshot button, whose rectangle comes from
// the layout of the current standalone size. The frame is brought to the foreground first, as
// Windows needs this for a click elsewhere to close the menu.
void CMainFrame::OnSnapshotMenu()
{
    ::SetForegroundWindow(m_hWnd);
    CRect rc;
    if (m_pLayout)
        m_pLayout->GetRectTag(m_eCurMode == MODE_STANDALONE_320x240 ? L"IDR_320x240_BUTTON_SNAPSHOT"
                                                                     : L"IDR_640x480_BUTTON_SNAPSHOT",
                              rc);
    ClientToScreen(&rc);
    TrackMenu(m_hWnd, 1002, POINT{rc.left, rc.bottom}, &PrepareSnapshotMenu, m_hDropDownIcons);
}

// Changes picture, caption and tooltip of button 144 between single and burst. It takes no
// picture; the callers send the command afterwards, so the mode is set by the time it is handled.
void CMainFrame::SetSnapshotButtonMode(BOOL single)
{
    m_bBurstMode = TRUE;
    if (IsIMMode(m_eCurMode))
        return;
    CRect rc;
    if (m_pLayout)
        m_pLayout->GetRectTag(m_eCurMode == MODE_STANDALONE_320x240 ? L"IDR_320x240_BUTTON_SNAPSHOT"
                                                                     : L"IDR_640x480_BUTTON_SNAPSHOT",
                              rc);
    m_bBurstMode = !single;
    CQButton* b = GetButton(144);
    if (!b)
        return;
    HBITMAP picture = NULL;
    if (m_pLayout)
        m_pLayout->LoadImageTag(single ? L"IDP_STANDALONE_BUTTON_SNAPSHOT" : L"IDP_BUTTON_BURST", picture);
    // Without a picture or with an empty rectangle the button keeps its look, while text and
    // tooltip still change.
    if (picture && rc.Width() > 0 && rc.Height() > 0)
        b->ChangeResolution(CPoint(rc.left, rc.top), picture, (UINT)rc.Width(), (UINT)rc.Height());
    // The bitmap was loaded for this call and is released here, whether or not the button was
    // given it.
    if (picture)
        ::DeleteObject(picture);
    CString text;
    text.LoadString(single ? 145 : 254);
    b->SetWindowTextW(text);
    b->SetTooltip(single ? 144u : 354u);
}

void CMainFrame::OnSingleSnapshot()
{
    SetSnapshotButtonMode(TRUE);
    // The snapshot button's own command.
    SendMessage(WM_COMMAND, 144, 0);
}

void CMainFrame::OnBurstSnapshot()
{
    // A burst needs a count of at least 2: a count of 5 sets burst mode, while 1 or a missing
    // setting sheet falls back to a single picture.
    SetSnapshotButtonMode(!m_pSettingSheet || m_pSettingSheet->GetBurstCount() < 2);
    SendMessage(WM_COMMAND, 144, 0);
}

// Maps a notification's sender to its place in m_pListViews. Lists not created yet are skipped,
// and -1 means the window is none of the main lists.
int CMainFrame::__ListIndexOf(HWND list) const
{
    for (int i = 0; i < MAIN_LIST_COUNT; ++i)
        if (m_pListViews[i] && m_pListViews[i]->GetSafeHwnd() == list)
            return i;
    return -1;
}

// Opens a menu for downloaded effects of the emotion and frame lists. Empty space, placeholders
// and effects that were not downloaded get none.
void CMainFrame::OnEffectListRightClick(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int list = __ListIndexOf(nm->hwndFrom);
    if (list != MAIN_LIST_EMOTION && list != MAIN_LIST_FRAME)
        return;
    // The hit test wants list coordinates, so the position is converted. The menu further down
    // needs screen coordinates and asks for the cursor anew.
    POINT pt = CursorPos();
    ::ScreenToClient(nm->hwndFrom, &pt);
    IListViewOps* view = m_pListViews[list];
    int item = view->HitTest(&pt);
    LPARAM data = 0;
    if (item < 0 || !view->GetItemParam(item, &data) || !data)
        return;
    // The item parameter holds a CLibItem pointer. Casting back to that base first and then using
    // dynamic_cast turns an item of another kind into NULL, not a wrong pointer.
    CEffectItem* effect = dynamic_cast<CEffectItem*>((CLibItem*)data);
    if (!effect || effect->IsPlaceholder() || !effect->IsDownloadedEffect())
        return;
    ::SetForegroundWindow(m_hWnd);
    TrackMenu(m_hWnd, list == MAIN_LIST_EMOTION ? 240 : 1401, CursorPos());
}

// No hit test here: the menu opens over empty space as well as over an item.
void CMainFrame::OnMediaListRightClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    ::SetForegroundWindow(m_hWnd);
    TrackMenu(m_hWnd, 159, CursorPos());
}

// Takes a screen point and returns an item index. It gives -1 when the list or its window does not
// exist, so callers can ask at any time.
int CMainFrame::HitTestShareList(CPoint screenPoint)
{
    IListViewOps* view = m_pListViews[MAIN_LIST_FILESHARE];
    if (!view || !view->GetSafeHwnd())
        return -1;
    POINT pt = screenPoint;
    ::ScreenToClient(view->GetSafeHwnd(), &pt);
    return view->HitTest(&pt);
}

// Follows a drag inside the file-sharing list. m_nDragCursor is 2 with no drag, 0 over a place
// that takes the item and 1 elsewhere.
void CMainFrame::OnMouseMove(UINT, CPoint)
{
    if (m_nDragCursor != 2)
    {
        POINT pt = CursorPos();
        POINT client = pt;
        ::ScreenToClient(m_hWnd, &client);
        ImageList_DragMove(client.x, client.y);
        CListViewDecorator* list = GetListDecorator(MAIN_LIST_FILESHARE);
        // Starts from refusal; the list must be dragging, the cursor inside its drop area and the
        // item under it a valid target before the drop is allowed.
        int state = 1;
        if (list && list->IsDragging() && list->IsInDropArea(&pt))
        {
            int item = HitTestShareList(CPoint(pt));
            if (list->CanMoveTo(item))
                state = 0;
        }
        // The cursor is set on a change of state, not at each move.
        if (state != m_nDragCursor)
        {
            m_nDragCursor = state;
            ::SetCursor(::LoadCursorW(NULL, state == 0 ? IDC_ARROW : IDC_NO));
        }
    }
    Default();
}

// Ends the drag whether or not the list takes the drop.
void CMainFrame::OnLButtonUp(UINT, CPoint)
{
    if (m_nDragCursor != 2)
    {
        ::ReleaseCapture();
        m_nDragCursor = 2;
        ::SetCursor(::LoadCursorW(NULL, IDC_ARROW));
        CListViewDecorator* list = GetListDecorator(MAIN_LIST_FILESHARE);
        if (list && list->IsDragging())
        {
            // The drag image is taken off the window and freed before Drop and Sort redraw the
            // list beneath it.
            ImageList_DragLeave(m_hWnd);
            ImageList_EndDrag();
            POINT pt = CursorPos();
            // The list re-sorts when it takes the drop; the share list keeps the order with it.
            if (list->Drop(&pt))
            {
                list->Sort();
                if (m_pShareList)
                    m_pShareList->OnOrderChanged();
            }
        }
        // Restarted after a refused drop too. StartThumbnailTimer keeps a timer that already runs.
        StartThumbnailTimer();
    }
    Default();
}

// Media and shared files show their file name, the other lists the effect's display name.
// Placeholders get no tip, except that the media list does not test for them.
void CMainFrame::OnListInfoTip(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLVGETINFOTIPW* tip = (NMLVGETINFOTIPW*)nm;
    int list = __ListIndexOf(nm->hwndFrom);
    if (list < 0 || !tip->pszText || tip->cchTextMax <= 0)
        return;
    LPARAM data = 0;
    if (tip->iItem < 0 || !m_pListViews[list]->GetItemParam(tip->iItem, &data) || !data)
        return;
    CLibItem* item = (CLibItem*)data;
    CString text;
    if (list == MAIN_LIST_MEDIA || list == MAIN_LIST_FILESHARE)
    {
        if (list == MAIN_LIST_FILESHARE && item->IsPlaceholder())
            return;
        if (CFileItem* file = dynamic_cast<CFileItem*>(item))
            text = file->GetFileName();
    }
    else
    {
        if (item->IsPlaceholder())
            return;
        if (CEffectItem* effect = dynamic_cast<CEffectItem*>(item))
            text = effect->m_szDisplayName;
    }
    // Cut to the buffer, always terminated.
    wcsncpy(tip->pszText, text, (size_t)tip->cchTextMax - 1);
    // wcsncpy writes no terminator when the text fills its count. With a buffer of 80, at most 79
    // characters are copied and index 79 is set to zero.
    tip->pszText[tip->cchTextMax - 1] = 0;
}

void CMainFrame::OnListMouse(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int list = __ListIndexOf(nm->hwndFrom);
    if (list < 0)
        return;
    const NMLIBLISTMOUSE* mouse = (const NMLIBLISTMOUSE*)nm;
    POINT pt = {mouse->x, mouse->y};
    // A mouse move over the list holding the applied item selects that item again, so the
    // highlight keeps showing what is applied. This covers four lists; the others keep their own
    // selection.
    if (mouse->nMessage == WM_MOUSEMOVE && list == m_nAppliedList && m_nAppliedItem >= 0 &&
        (list == MAIN_LIST_FRAME || list == MAIN_LIST_EFFECT || list == MAIN_LIST_DISTORTION ||
         list == MAIN_LIST_AVATAR))
        m_pListViews[list]->SetItemState(m_nAppliedItem, LVIS_SELECTED, LVIS_SELECTED);
    // The message then goes through the list's decorator chain, with the point as the list
    // reported it.
    if (CListViewDecorator* chain = GetListDecorator(list))
        chain->HandleMouse(mouse->nFlags, &pt, mouse->nMessage);
}

void CMainFrame::OnListWheel(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    int list = __ListIndexOf(nm->hwndFrom);
    if (list < 0)
        return;
    const NMLIBLISTWHEEL* wheel = (const NMLIBLISTWHEEL*)nm;
    // The cast reads the low 16 bits as a signed number, so 0xFF88 becomes -120 and scrolling down
    // keeps its direction.
    if (CListViewDecorator* chain = GetListDecorator(list))
        chain->ForwardMouseWheel(wheel->nFlags, (short)wheel->nDelta, POINT{wheel->x, wheel->y});
}
