// The drag-and-drop decorator: the drag image and hot spot of the pressed
// item, the drop highlight, scrolling from the edge zones during a drag,
// and on the drop the move of the item's key in the order decorator.
#pragma once

#include <windows.h>

#include "Program/Component/ListDecorator.h"

class CListDragDecorator : public CListViewDecorator
{
public:
    static const int kEdgeDepth = 20;  // pixels of an edge zone inside the drop area
    static const int kEdgeScroll = 10; // pixels scrolled per DragOver in a zone

    explicit CListDragDecorator(IListViewOps* inner);

    BOOL HasDecorator(int kind) override;
    BOOL IsDragging() override { return m_nDragItem != -1; }
    void BeginDrag() override;
    HBITMAP CreateDragImage() override;
    void GetDragHotSpot(POINT* out, const POINT* screenPoint) override;
    void DragOver(const POINT* screenPoint) override;
    BOOL Drop(const POINT* screenPoint) override;
    void SetEdgeZones(const RECT* flags) override;
    void SetDropArea(const RECT* area) override;
    RECT* GetDropArea() override;
    BOOL IsInDropArea(const POINT* screenPoint) override;

    int GetDragItem() const { return m_nDragItem; }
    int GetHighlightItem() const { return m_nHighlightItem; }

private:
    int m_nDragItem;
    int m_nHighlightItem;
    BOOL m_bEdgeLeft, m_bEdgeTop, m_bEdgeRight, m_bEdgeBottom;
    RECT m_rcDropArea;

    BOOL __ToClient(const POINT* screenPoint, POINT* out);
    void __SetHighlight(int item);
    void __RepaintItem(int item);
    BOOL __AtStart();
    BOOL __AtEnd();
    // The key position of the item at a list index for the order decorator;
    // the index itself when the item has no key.
    int __KeyPosition(int index);
};
