/*
 * Shows library items as thumbnails and turns clicks into messages for the owner window. Apart
 * from PNG pictures, which are drawn straight from their files, an item without a thumbnail asks
 * m_thumbnails for it during painting and stays blank. The message posted later drops the cached
 * images and repaints, and that paint collects the finished bitmaps. Browser mode decides how left
 * and right clicks act, and the sort callback reads its direction from the view it is given.
 */
#include "Program/Library/MediaListView.h"

#include <shlwapi.h>

#include "Program/Common/BitmapDraw.h"
#include "Program/Library/FileItem.h"
#include "Program/Library/FileType.h"

namespace {
// Posted by the thumbnail maker's thread to the view.
const UINT kThumbnailsReady = WM_APP + 0x132;
} // namespace

BEGIN_MESSAGE_MAP(CMediaListView, CMouseReportingListView)
ON_WM_RBUTTONDOWN()
ON_MESSAGE(kThumbnailsReady, OnThumbnailsReady)
END_MESSAGE_MAP()

CMediaListView::CMediaListView(int viewId, CWnd* owner) : CMediaListView(viewId, FALSE, owner) {}

CMediaListView::CMediaListView(int viewId, BOOL browserMode, CWnd* owner)
    : CMouseReportingListView(viewId), m_nHoveredIcon(-1), m_hFolderOpenIcon(NULL), m_hFolderClosedIcon(NULL),
      m_pOwner(owner), m_bBrowserMode(browserMode), m_nLastClicked(-1)
{
}

int CALLBACK CMediaListView::CompareItems(LPARAM a, LPARAM b, LPARAM view)
{
    CFileItem* first = (CFileItem*)a;
    CFileItem* second = (CFileItem*)b;
    if (!first || !second)
        return 0;
    BOOL ascending = view ? ((CMediaListView*)view)->GetSortAscending() : TRUE;
    BOOL folder1 = first->GetType() == FILE_TYPE_FOLDER, folder2 = second->GetType() == FILE_TYPE_FOLDER;
    // Folders are placed before the direction is applied, so they stay on top in a descending sort
    // too; only the time and name order is reversed.
    if (folder1 != folder2)
        return folder1 ? -1 : 1;
    int c = 0;
    if (first->GetTime() < second->GetTime())
        c = -1;
    else if (first->GetTime() > second->GetTime())
        c = 1;
    else
        c = first->GetFileName().CompareNoCase(second->GetFileName());
    return ascending ? c : -c;
}

void CMediaListView::Sort()
{
    SetSortMark(0, TRUE);
    SortItems(&CMediaListView::CompareItems, (LPARAM)this);
}

void CMediaListView::DrawItemContent(LPARAM itemData, HDC* composeDC, HDC*, const SIZE*, int)
{
    CFileItem* item = (CFileItem*)itemData;
    if (!item || !composeDC)
        return;
    RECT r = GetImageRect();
    int w = r.right - r.left, h = r.bottom - r.top;
    // A PNG picture is drawn from its file, keeping its transparency.
    if (item->GetType() == FILE_TYPE_PICTURE && lstrcmpiW(PathFindExtensionW(item->GetFileName()), L".png") == 0 &&
        DrawImageFileScaled(*composeDC, item->GetPath(), r.left, r.top, w, h) == 0)
        return;
    // The thumbnail comes from the maker's thread; until it is ready nothing is drawn.
    if (!item->IsThumbnailMade())
    {
        HBITMAP made = NULL;
        m_thumbnails.SetNotify(m_hWnd, kThumbnailsReady);
        if (!m_thumbnails.Take(item->GetPath(), item->GetType(), &made))
            return;
        item->SetThumbnail(made);
    }
    HBITMAP thumb = item->PeekThumbnail();
    if (thumb)
        DrawImageScaled(*composeDC, thumb, r.left, r.top, w, h);
}

LRESULT CMediaListView::OnThumbnailsReady(WPARAM, LPARAM)
{
    // The flag is cleared before the repaint, so a thumbnail finished from here on posts a new
    // message.
    m_thumbnails.Notified();
    // The items drawn without their thumbnails are drawn again.
    DropImageCache();
    Invalidate(FALSE);
    return 0;
}

int CMediaListView::GetFirstSelectedItemPosition()
{
    // The control answers -1 for no selection, which the + 1 turns into 0; index 0 becomes
    // position 1.
    return (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED) + 1;
}

int CMediaListView::GetNextSelectedItem(int& position)
{
    // position must not be 0 here. With items 2 and 5 selected, position 3 returns index 2 and
    // becomes 6; the next call returns 5 and sets 0.
    int index = position - 1;
    position = (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)index, LVNI_SELECTED) + 1;
    return index;
}

void CMediaListView::OnRButtonDown(UINT flags, CPoint pt)
{
    if (m_bBrowserMode)
    {
        Default();
        return;
    }
    // A right click shows the hot item's menu without changing the selection.
    int selected = (int)SendMessage(LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
    // The control's own handling may move the selection, so the item selected before is selected
    // again and the hot one cleared. Only the first selected index is remembered.
    Default();
    if (selected >= 0)
        SetItemState(selected, LVIS_SELECTED, LVIS_SELECTED);
    int hot = GetHotItem();
    if (hot >= 0 && hot != selected)
        SetItemState(hot, 0, LVIS_SELECTED);
    (void)flags;
    (void)pt;
}

BOOL CMediaListView::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    HWND owner = GetReportWindow();
    if (msg == WM_NOTIFY && lp && ((NMHDR*)lp)->code == NM_CLICK && m_bBrowserMode && owner)
    {
        ::SendMessageW(owner, WM_BROWSER_SEL_CHANGED, 0, 0);
        // Clicks on items 4, 4 open playback at the second; 4, 7, 4 do not, as each click replaces
        // m_nLastClicked.
        int hot = GetHotItem();
        if (hot >= 0 && hot < GetItemCount() && hot == m_nLastClicked)
            ::SendMessageW(owner, WM_OPEN_PLAYBACK, 0, (LPARAM)hot);
        m_nLastClicked = hot;
        Invalidate(FALSE);
    }
    return CMouseReportingListView::OnChildNotify(msg, wp, lp, pResult);
}
