// The operations every thumbnail list of the program is reached through: the
// real list (CLibListView) and each decorator in front of it answer the same
// interface, so an owner never needs to know which one it talks to.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "Platform/Afx/AfxEdit.h"
#include "Platform/Afx/AfxFont.h"
#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxWnd.h"
#include "Program/Component/LibListCtrl.h"

// Notification codes with which the views report mouse use to their owner,
// who hands them to the smooth-scroll decorator of its chain.
#define LLN_MOUSE 0x17C3
#define LLN_MOUSEWHEEL 0x17C4

// Decorator kinds asked with HasDecorator.
enum
{
    LIST_DECORATOR_ORDER = 0,
    LIST_DECORATOR_DRAG = 1,
    LIST_DECORATOR_SMOOTH_SCROLL = 3,
};

// One size class of list items. The frame strips belong to whoever registered
// them; the lists never free them.
struct ListCategory
{
    CString name;
    int cx;
    int cy;
    int margin;
    HBITMAP selectBitmap;
    HBITMAP normalBitmap;
    HBITMAP highlightBitmap;
    HBITMAP selectShineBitmap;

    SIZE ItemSize() const { return SIZE{cx + 2 * margin, cy + 2 * margin}; }
    RECT ImageRect() const { return RECT{margin, margin, cx + margin, cy + margin}; }
};

// Inserts a record into the process-wide map; a name already present keeps its record.
void RegisterListCategory(LPCWSTR name, int cx, int cy, int margin, HBITMAP selectBitmap, HBITMAP normalBitmap,
                          HBITMAP highlightBitmap, HBITMAP selectShineBitmap);
// The record of a name; null when never registered.
const ListCategory* FindListCategory(LPCWSTR name);
// The first record in name order (ordinal); null when the map is empty.
const ListCategory* FirstListCategory();

// The callback object of ForEachItem.
class IListItemVisitor
{
public:
    virtual ~IListItemVisitor() {}
    virtual void Visit(LVITEMW* item) = 0;
};

class IListViewOps
{
public:
    virtual ~IListViewOps() {}
    virtual int GetViewValue() { return -1; }
    virtual void Sort() {}
    virtual void ResetViewState() {}
    virtual BOOL IsOwnWindow(HWND hWnd) = 0;
    virtual BOOL IsRealList() = 0;
    virtual void Setup(LPCWSTR category, const RECT* rect, int columnMargin, HBITMAP background, int spacingX,
                       int spacingY) = 0;
    virtual void EnableFrameBlending() = 0;
    virtual BOOL Create(DWORD style, CWnd* parent, int scrollBarKind, UINT id, BOOL growForHorzBar) = 0;
    virtual BOOL DestroyWindow() = 0;
    virtual void Init(DWORD extendedStyle, LIBLIST_IMAGE_CALLBACK imageCallback, BOOL show, BOOL acceptFiles) = 0;
    virtual BOOL DeleteItem(int item) = 0;
    virtual BOOL DeleteAllItems() = 0;
    virtual BOOL ShowWindow(int showCommand) = 0;
    virtual void Invalidate(BOOL erase) = 0;
    virtual BOOL IsWindowVisible() = 0;
    virtual void SetImageCallback(LIBLIST_IMAGE_CALLBACK cb, CWnd* context) = 0;
    virtual void SetLabelDrawCallback(LIBLIST_LABEL_CALLBACK cb, CWnd* context) = 0;
    virtual void SetItemDrawCallback(LIBLIST_ITEM_CALLBACK cb, CWnd* context) = 0;
    virtual void SetBkBitmap(HBITMAP bitmap) = 0;
    virtual void DrawItemImage(int item, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL highlight, HDC dc) = 0;
    virtual BOOL RedrawItems(int first, int last, HDC dc) = 0;
    virtual int GetHotItem() = 0;
    virtual int GetHotItemPart() = 0;
    // A new 32-bit top-down bitmap of the item size (the caller deletes it).
    virtual HBITMAP DrawItem(int item) = 0;
    virtual CEdit* EditLabel(int item) = 0;
    virtual BOOL IsMouseDown() = 0;
    virtual void SetSortMark(int column, BOOL ascending) = 0;
    virtual BOOL GetSortAscending() = 0;
    virtual void EnableDrag(BOOL on) = 0;
    virtual void SetReservedOption(int value) = 0;
    virtual void RepaintHotItem() = 0;
    virtual UINT GetItemState(int item, UINT mask) = 0;
    virtual BOOL SetItemState(int item, UINT state, UINT mask) = 0;
    virtual void SubclassHeader() = 0;
    virtual void EnableWheel(BOOL on) = 0;
    virtual void SetNoCaptureOnEmpty(BOOL on) = 0;
    virtual void SetRedraw(BOOL redraw) = 0;
    virtual BOOL IsPressed() = 0;
    virtual void SetReservedFlag(BOOL on) = 0;
    virtual BOOL EnsureVisible(int item, BOOL partialOK) = 0;
    virtual int GetItemCount() = 0;
    virtual BOOL GetItemParam(int item, LPARAM* out) = 0;
    virtual BOOL GetItem(int item, LVITEMW* out) = 0;
    virtual HWND GetSafeHwnd() = 0;
    virtual int ForEachItem(int first, int last, IListItemVisitor* visitor, BOOL visibleOnly) = 0;
    virtual int FindNextSelected(int after, LPARAM* outParam) = 0;
    virtual void SetCategory(LPCWSTR name, int spacingX, int spacingY) = 0;
    virtual SIZE GetItemSize() = 0;
    virtual RECT GetImageRect() = 0;
    virtual int GetMargin() = 0;
    virtual const ListCategory* GetCategory() = 0;
    virtual HBITMAP GetSelectBitmap() = 0;
    virtual HBITMAP GetNormalBitmap() = 0;
    virtual HBITMAP GetHighlightBitmap() = 0;
    virtual HBITMAP GetSelectShineBitmap() = 0;
    virtual std::vector<CString>* GetDroppedFiles() = 0;
    virtual BOOL HasDecorator(int kind) = 0;
    virtual void SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font) = 0;
    virtual void InsertItem(LPARAM itemData, int index, BOOL sort) = 0;
    virtual int GetViewId() = 0;
    virtual void SetThumbScale(float x, float y) = 0;
    // 0 horizontal, 1 vertical.
    virtual void SetScrollBarKind(int kind) = 0;
    virtual int GetScrollBarKind() = 0;
    virtual int GetScrollPos(int bar) = 0;
    virtual int GetScrollLimit(int bar) = 0;
    virtual int HitTest(const POINT* point) = 0;
    virtual BOOL GetItemRect(int item, RECT* rect, UINT code) = 0;
    virtual void Scroll(const SIZE* size) = 0;
    virtual DWORD GetStyle() = 0;
    virtual BOOL GetScrollInfo(int bar, SCROLLINFO* info) = 0;
    virtual BOOL SortItems(PFNLVCOMPARE compare, LPARAM data) = 0;
};
