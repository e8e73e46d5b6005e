// The decorator base of the thumbnail-list chains: each decorator answers
// IListViewOps plus the operations of the features (item order, drag and
// drop, smooth scrolling), adds its own and passes the rest on. Built from
// the inside out; deleting the outermost decorator deletes the whole chain
// down to and including the real list.
#pragma once

#include <windows.h>

#include "Program/Component/ListViewOps.h"
#include "Program/Core/ItemOrderList.h"
#include "Program/Library/LibItem.h"

class CListViewDecorator : public IListViewOps
{
public:
    explicit CListViewDecorator(IListViewOps* inner);
    ~CListViewDecorator() override;
    CListViewDecorator(const CListViewDecorator&) = delete;
    CListViewDecorator& operator=(const CListViewDecorator&) = delete;

    // The real list at the end of the chain.
    IListViewOps* FindRealList();
    // The decorator in front of the whole chain (this one when none is in front).
    CListViewDecorator* GetOutermost();
    IListViewOps* GetInner() const { return m_pInner; }
    CListViewDecorator* GetOuter() const { return m_pOuter; }
    // inner as a decorator; null at the end of the chain.
    CListViewDecorator* NextDecorator();

    // IListViewOps: to the real list unless said otherwise.
    int GetViewValue() override;
    void Sort() override;                    // inner's
    void ResetViewState() override;
    BOOL IsOwnWindow(HWND hWnd) override;
    BOOL IsRealList() override { return FALSE; }
    void Setup(LPCWSTR category, const RECT* rect, int columnMargin, HBITMAP background, int spacingX,
               int spacingY) override;
    void EnableFrameBlending() override;
    BOOL Create(DWORD style, CWnd* parent, int scrollBarKind, UINT id, BOOL growForHorzBar) override;
    BOOL DestroyWindow() override;
    void Init(DWORD extendedStyle, LIBLIST_IMAGE_CALLBACK imageCallback, BOOL show, BOOL acceptFiles) override;
    BOOL DeleteItem(int item) override;
    BOOL DeleteAllItems() override;
    BOOL ShowWindow(int showCommand) override; // the next decorator's, then the real list's
    void Invalidate(BOOL erase) override;
    BOOL IsWindowVisible() override;
    void SetImageCallback(LIBLIST_IMAGE_CALLBACK cb, CWnd* context) override;
    void SetLabelDrawCallback(LIBLIST_LABEL_CALLBACK cb, CWnd* context) override;
    void SetItemDrawCallback(LIBLIST_ITEM_CALLBACK cb, CWnd* context) override;
    void SetBkBitmap(HBITMAP bitmap) override;
    void DrawItemImage(int item, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL highlight, HDC dc) override;
    BOOL RedrawItems(int first, int last, HDC dc) override;
    int GetHotItem() override;
    int GetHotItemPart() override;
    HBITMAP DrawItem(int item) override;
    CEdit* EditLabel(int item) override;
    BOOL IsMouseDown() override;
    void SetSortMark(int column, BOOL ascending) override;
    BOOL GetSortAscending() override;
    void EnableDrag(BOOL on) override;
    void SetReservedOption(int value) override;
    void RepaintHotItem() override;
    UINT GetItemState(int item, UINT mask) override;
    BOOL SetItemState(int item, UINT state, UINT mask) override;
    void SubclassHeader() override;
    void EnableWheel(BOOL on) override;
    void SetNoCaptureOnEmpty(BOOL on) override;
    void SetRedraw(BOOL redraw) override;
    BOOL IsPressed() override;
    void SetReservedFlag(BOOL on) override;
    BOOL EnsureVisible(int item, BOOL partialOK) override;
    int GetItemCount() override;
    BOOL GetItemParam(int item, LPARAM* out) override;
    BOOL GetItem(int item, LVITEMW* out) override;
    HWND GetSafeHwnd() override;
    int ForEachItem(int first, int last, IListItemVisitor* visitor, BOOL visibleOnly) override;
    int FindNextSelected(int after, LPARAM* outParam) override;
    void SetCategory(LPCWSTR name, int spacingX, int spacingY) override;
    SIZE GetItemSize() override;
    RECT GetImageRect() override;
    int GetMargin() override;
    const ListCategory* GetCategory() override;
    HBITMAP GetSelectBitmap() override;
    HBITMAP GetNormalBitmap() override;
    HBITMAP GetHighlightBitmap() override;
    HBITMAP GetSelectShineBitmap() override;
    std::vector<CString>* GetDroppedFiles() override;
    BOOL HasDecorator(int kind) override;    // inner's
    void SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font) override;
    void InsertItem(LPARAM itemData, int index, BOOL sort) override;
    int GetViewId() override;
    void SetThumbScale(float x, float y) override;
    void SetScrollBarKind(int kind) override;
    int GetScrollBarKind() override;
    int GetScrollPos(int bar) override;
    int GetScrollLimit(int bar) override;
    int HitTest(const POINT* point) override;
    BOOL GetItemRect(int item, RECT* rect, UINT code) override;
    void Scroll(const SIZE* size) override;
    DWORD GetStyle() override;
    BOOL GetScrollInfo(int bar, SCROLLINFO* info) override;
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM data) override;

    // The decorator operations: the next decorator's, else (at the end of
    // the chain) nothing, answering 0; the keyed insert and removes end in
    // the real list's InsertItem, DeleteItem and DeleteAllItems.
    virtual void InsertKeyedItem(CLibItem* item, int index, BOOL keepKey, BOOL sort);
    virtual void RemoveItem(int index, BOOL removeKey);
    virtual void RemoveAllItems(BOOL clearOrder);
    virtual BOOL IsDragging();
    virtual void BeginDrag();
    virtual BOOL Drop(const POINT* screenPoint);
    virtual void DragOver(const POINT* screenPoint);
    virtual void SetEdgeZones(const RECT* flags);
    virtual void SetDropArea(const RECT* area);
    virtual RECT* GetDropArea();
    virtual BOOL IsInDropArea(const POINT* screenPoint);
    virtual void GetDragHotSpot(POINT* out, const POINT* screenPoint);
    virtual HBITMAP CreateDragImage();
    virtual int ReservedA();
    virtual int ReservedB();
    virtual int ReservedC(DWORD a1, DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7, DWORD a8, DWORD a9,
                          DWORD a10, DWORD a11);
    virtual void MoveKey(int from, int to);
    virtual void ClearOrder();
    virtual void CopyOrderFrom(const CItemOrderList* source);
    virtual void CopyOrderTo(CItemOrderList* target);
    virtual int FindKey(const CString& key);
    virtual int AddKey(const CString& key);
    virtual BOOL PlaceKey(const CString& key, int position, BOOL shift, BOOL pin);
    virtual BOOL HasKeys();
    virtual BOOL CanMoveTo(int position);
    virtual void HandleMouse(UINT flags, const POINT* point, UINT message);
    virtual void ScrollToItem(int item);
    virtual void ResetScroll(int item);
    virtual void AttachScrollBar(HBITMAP track, HBITMAP thumb, const POINT* position, int orientation,
                                 HBITMAP background, UINT id, BOOL passive);
    virtual void ForwardMouseWheel(UINT flags, short delta, POINT point);

protected:
    IListViewOps* m_pInner;        // owned
    CListViewDecorator* m_pOuter;  // the decorator in front, null for the outermost
    IListViewOps* m_pReal;         // the end of the chain
};
