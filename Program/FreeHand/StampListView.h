// The colour and stamp lists of the free-hand dialog: items in table order,
// stamps blended at the item's corner, swatches scaled into it; left-button
// drags and wheel turns reported to the owner.
#pragma once

#include "Program/Library/ListNotify.h"

class CStampListView : public CMouseReportingListView
{
public:
    // owner: receives LLN_MOUSE and LLN_MOUSEWHEEL; may be NULL.
    explicit CStampListView(CWnd* owner);

    // By the items' table index, in the list's sort direction.
    static int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM view);
    void Sort() override;
    void DrawItemContent(LPARAM itemData, HDC* composeDC, HDC* workDC, const SIZE* itemSize, int item) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnRButtonDown(UINT flags, CPoint pt);
    HWND GetReportWindow() override { return m_pOwner ? m_pOwner->GetSafeHwnd() : NULL; }

private:
    CWnd* m_pOwner;
};
