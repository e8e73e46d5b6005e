/*
 * Sorts and paints the items of the colour and stamp lists. Both callbacks read a CStampItem
 * pointer from the item's data, so the items must stay in place while the list holds them. The
 * item's kind decides how its picture is drawn.
 */
#include "Program/FreeHand/StampListView.h"

#include "Program/Common/BitmapAux.h"
#include "Program/Common/BitmapDraw.h"
#include "Program/FreeHand/StampItem.h"

BEGIN_MESSAGE_MAP(CStampListView, CMouseReportingListView)
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CStampListView::CStampListView(CWnd* owner) : CMouseReportingListView(0), m_pOwner(owner)
{
    SetThumbScale(0.4f, 0.4f);
}

int CALLBACK CStampListView::CompareItems(LPARAM a, LPARAM b, LPARAM view)
{
    CStampItem* first = (CStampItem*)a;
    CStampItem* second = (CStampItem*)b;
    // An item without data compares equal to any other.
    if (!first || !second)
        return 0;
    BOOL ascending = view ? ((CStampListView*)view)->GetSortAscending() : TRUE;
    int c = first->m_nIndex < second->m_nIndex ? -1 : first->m_nIndex > second->m_nIndex ? 1 : 0;
    return ascending ? c : -c;
}

void CStampListView::Sort()
{
    SortItems(&CStampListView::CompareItems, (LPARAM)this);
}

void CStampListView::DrawItemContent(LPARAM itemData, HDC* composeDC, HDC*, const SIZE*, int)
{
    CStampItem* item = (CStampItem*)itemData;
    if (!item || !composeDC || !item->m_hImage)
        return;
    RECT r = GetImageRect();
    if (item->m_nKind == STAMP_ITEM_STAMP)
    {
        UINT w = 0, h = 0;
        GetBitmapSize(item->m_hImage, &w, &h);
        // Drawn at the bitmap's own size, so a large stamp is not fitted to the image rectangle as
        // a swatch is.
        AlphaBlendWhole(*composeDC, r.left, r.top, (int)w, (int)h, item->m_hImage);
    }
    else if (item->m_nKind == STAMP_ITEM_COLOR)
        DrawImageScaled(*composeDC, item->m_hImage, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void CStampListView::OnRButtonDown(UINT, CPoint)
{
    // A single-selection list takes no right clicks.
    if (!(CWnd::GetStyle() & LVS_SINGLESEL))
        Default();
}
