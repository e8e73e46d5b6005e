/*
 * Carries a list drag from press to drop. BeginDrag records the hot item, DragOver moves one drop
 * highlight from item to item and scrolls near the enabled edges, and Drop clears the highlight,
 * requests the key move and ends the drag. Screen points are turned into client coordinates first,
 * and the drop area is kept in the same coordinates with its corner at 0,0. Drawing and key moves
 * go through GetOutermost, so the whole decorator chain takes part in them.
 */
#include "Program/Component/DragDropDecorator.h"

#include <commctrl.h>

CListDragDecorator::CListDragDecorator(IListViewOps* inner)
    : CListViewDecorator(inner), m_nDragItem(-1), m_nHighlightItem(-1), m_bEdgeLeft(FALSE), m_bEdgeTop(FALSE),
      m_bEdgeRight(FALSE), m_bEdgeBottom(FALSE), m_rcDropArea()
{
    // The real list tracks presses on items.
    EnableDrag(TRUE);
}

BOOL CListDragDecorator::HasDecorator(int kind)
{
    return kind == LIST_DECORATOR_DRAG ? TRUE : CListViewDecorator::HasDecorator(kind);
}

void CListDragDecorator::BeginDrag() { m_nDragItem = GetHotItem(); }

HBITMAP CListDragDecorator::CreateDragImage()
{
    int hot = GetHotItem();
    if (hot < 0)
        return NULL;
    HBITMAP bmp = GetOutermost()->DrawItem(hot);
    if (!bmp)
        return NULL;
    DIBSECTION ds = {};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; other bitmaps are returned as
    // drawn. The flush completes pending GDI drawing before the pixels are touched directly.
    if (::GetObjectW(bmp, sizeof(ds), &ds) == sizeof(ds) && ds.dsBm.bmBitsPixel == 32 && ds.dsBm.bmBits)
    {
        ::GdiFlush();
        BYTE* row = (BYTE*)ds.dsBm.bmBits;
        int height = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
        // The fourth byte of each pixel is its alpha, set to 255 so that the drag image is opaque.
        // Rows advance by bmWidthBytes, the real row size.
        for (int y = 0; y < height; ++y, row += ds.dsBm.bmWidthBytes)
            for (int x = 0; x < ds.dsBm.bmWidth; ++x)
                row[x * 4 + 3] = 255;
    }
    return bmp;
}

BOOL CListDragDecorator::__ToClient(const POINT* screenPoint, POINT* out)
{
    HWND h = GetSafeHwnd();
    if (!screenPoint || !h)
        return FALSE;
    *out = *screenPoint;
    return ::ScreenToClient(h, out);
}

void CListDragDecorator::GetDragHotSpot(POINT* out, const POINT* screenPoint)
{
    if (!out || !screenPoint)
        return;
    int hot = GetHotItem();
    RECT icon;
    POINT client;
    if (hot >= 0 && __ToClient(screenPoint, &client) && GetItemRect(hot, &icon, LVIR_ICON))
    {
        // The hot spot is the pointer's offset inside the icon: a client x of 50 over an icon
        // starting at 42 gives 8.
        out->x = client.x - icon.left;
        out->y = client.y - icon.top;
    }
    else
        *out = *screenPoint;
}

void CListDragDecorator::__RepaintItem(int item)
{
    HWND h = GetSafeHwnd();
    RECT rc;
    if (!h || item < 0 || !GetItemRect(item, &rc, LVIR_BOUNDS))
        return;
    ::InvalidateRect(h, &rc, FALSE);
    ::UpdateWindow(h);
}

void CListDragDecorator::__SetHighlight(int item)
{
    // DragOver calls this on each move, so an unchanged target must cost no repaint.
    if (item == m_nHighlightItem)
        return;
    int old = m_nHighlightItem;
    m_nHighlightItem = item;
    if (old >= 0)
    {
        SetItemState(old, 0, LVIS_DROPHILITED);
        __RepaintItem(old);
    }
    if (item >= 0)
    {
        SetItemState(item, LVIS_DROPHILITED, LVIS_DROPHILITED);
        __RepaintItem(item);
    }
}

// Asked of the list every time: the list may have been scrolled by other
// means (wheel, bar) since the last check.
BOOL CListDragDecorator::__AtStart() { return GetScrollPos(SB_VERT) <= 0; }

BOOL CListDragDecorator::__AtEnd() { return GetScrollPos(SB_VERT) >= GetScrollLimit(SB_VERT); }

void CListDragDecorator::DragOver(const POINT* screenPoint)
{
    POINT p;
    if (!__ToClient(screenPoint, &p))
        return;
    int target = HitTest(&p);
    // The drag image is hidden while items repaint beneath it, or it would leave traces. Over
    // empty space the former highlight stays.
    if (target != -1)
    {
        ::ImageList_DragShowNolock(FALSE);
        __SetHighlight(target);
        ::ImageList_DragShowNolock(TRUE);
    }
    const RECT& a = *GetDropArea();
    const int d = kEdgeDepth;
    RECT left = {a.left, a.top, a.left + d, a.bottom};
    RECT top = {a.left, a.top, a.right, a.top + d};
    RECT right = {a.right - d, a.top, a.right, a.bottom};
    RECT bottom = {a.left, a.bottom - d, a.right, a.bottom};
    // The left and right zones scroll nothing; they only end the check. In a corner an enabled
    // left zone therefore wins over top and bottom.
    if (m_bEdgeLeft && ::PtInRect(&left, p))
        return;
    if (m_bEdgeTop && ::PtInRect(&top, p))
    {
        if (!__AtStart())
        {
            SIZE s = {0, -kEdgeScroll};
            Scroll(&s);
        }
        return;
    }
    if (m_bEdgeRight && ::PtInRect(&right, p))
        return;
    // For an area 300 high this zone covers y from 280 to 299, since PtInRect leaves out the
    // bottom edge.
    if (m_bEdgeBottom && ::PtInRect(&bottom, p))
    {
        if (!__AtEnd())
        {
            SIZE s = {0, kEdgeScroll};
            Scroll(&s);
        }
    }
}

int CListDragDecorator::__KeyPosition(int index)
{
    LPARAM data = 0;
    if (index < 0 || !GetItemParam(index, &data) || !data)
        return index;
    // The item data is read as a CLibItem, whose name is the key to look up. An item at index 3
    // whose key is at position 5 gives 5.
    int position = GetOutermost()->FindKey(((CLibItem*)data)->GetName());
    return position >= 0 ? position : index;
}

BOOL CListDragDecorator::Drop(const POINT* screenPoint)
{
    __SetHighlight(-1);
    BOOL moved = FALSE;
    POINT p;
    if (IsInDropArea(screenPoint) && __ToClient(screenPoint, &p))
    {
        int target = HitTest(&p);
        if (target != -1 && target != m_nDragItem && m_nDragItem != -1)
        {
            // Set before CanMoveTo is asked, so TRUE means a drop on another item, even if the
            // move is refused.
            moved = TRUE;
            // The order decorator keeps keys by position; the list shows them
            // in that order, but vacant positions may lie between its items.
            CListViewDecorator* outer = GetOutermost();
            int to = __KeyPosition(target);
            if (outer->CanMoveTo(to))
                outer->MoveKey(__KeyPosition(m_nDragItem), to);
        }
    }
    m_nDragItem = -1;
    return moved;
}

void CListDragDecorator::SetEdgeZones(const RECT* flags)
{
    if (!flags)
        return;
    m_bEdgeLeft = flags->left != 0;
    m_bEdgeTop = flags->top != 0;
    m_bEdgeRight = flags->right != 0;
    m_bEdgeBottom = flags->bottom != 0;
}

void CListDragDecorator::SetDropArea(const RECT* area)
{
    if (!area)
        return;
    // Only the size is kept: 100,50,420,290 becomes 0,0,320,240.
    m_rcDropArea = RECT{0, 0, area->right - area->left, area->bottom - area->top};
}

RECT* CListDragDecorator::GetDropArea()
{
    // All zeros means not set yet. The window's size is then taken once and kept, so a later
    // resize needs a new SetDropArea.
    if (!m_rcDropArea.left && !m_rcDropArea.top && !m_rcDropArea.right && !m_rcDropArea.bottom)
    {
        RECT wr;
        HWND h = GetSafeHwnd();
        if (h && ::GetWindowRect(h, &wr))
            m_rcDropArea = RECT{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    }
    return &m_rcDropArea;
}

BOOL CListDragDecorator::IsInDropArea(const POINT* screenPoint)
{
    POINT p;
    if (!__ToClient(screenPoint, &p))
        return FALSE;
    return ::PtInRect(GetDropArea(), p);
}
