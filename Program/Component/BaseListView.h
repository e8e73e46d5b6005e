// The real thumbnail list behind every IListViewOps chain: the list control
// with a size category (frame strips and item size), the image list that
// fixes the icon layout, and the composition of each item's bitmap; the
// concrete views draw their content into it through DrawItemContent.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "Platform/Afx/AfxEdit.h"
#include "Platform/Afx/AfxFont.h"
#include "Program/Component/LibListCtrl.h"
#include "Program/Component/ListViewOps.h"

class CLibListView : public CLibListCtrl, public IListViewOps
{
public:
    explicit CLibListView(int viewId);
    ~CLibListView() override;

    // The default comparison of Sort (sort parameter: the list): placeholders
    // first, then names in the list's stored order; answers 0 or 1 for items
    // that are not placeholders (the list's sort is stable).
    static int CALLBACK DefaultCompare(LPARAM a, LPARAM b, LPARAM list);

    // The view-specific content of one item, drawn into the bitmap selected
    // in composeDC; workDC is a free memory DC of the screen.
    virtual void DrawItemContent(LPARAM itemData, HDC* composeDC, HDC* workDC, const SIZE* itemSize, int item);

    // IListViewOps
    void Sort() override;
    BOOL IsOwnWindow(HWND hWnd) override;
    BOOL IsRealList() override { return TRUE; }
    void Setup(LPCWSTR category, const RECT* rect, int columnMargin, HBITMAP background, int spacingX,
               int spacingY) override;
    void EnableFrameBlending() override
    {
        m_bOpaqueFrames = FALSE;
        DropImageCache();
    }
    BOOL Create(DWORD style, CWnd* parent, int scrollBarKind, UINT id, BOOL growForHorzBar) override;
    using CLibListCtrl::Create;
    BOOL DestroyWindow() override;
    void Init(DWORD extendedStyle, LIBLIST_IMAGE_CALLBACK imageCallback, BOOL show, BOOL acceptFiles) override;
    BOOL DeleteItem(int item) override;
    BOOL DeleteAllItems() override;
    BOOL ShowWindow(int showCommand) override;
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
    void SetReservedOption(int) override {}
    void RepaintHotItem() override;
    UINT GetItemState(int item, UINT mask) override;
    BOOL SetItemState(int item, UINT state, UINT mask) override;
    void SubclassHeader() override;
    void EnableWheel(BOOL on) override;
    void SetNoCaptureOnEmpty(BOOL on) override;
    void SetRedraw(BOOL redraw) override;
    BOOL IsPressed() override { return IsMouseDown(); }
    void SetReservedFlag(BOOL on) override;
    BOOL EnsureVisible(int item, BOOL partialOK) override;
    int GetItemCount() override;
    BOOL GetItemParam(int item, LPARAM* out) override;
    BOOL GetItem(int item, LVITEMW* out) override;
    HWND GetSafeHwnd() override { return m_hWnd; }
    int ForEachItem(int first, int last, IListItemVisitor* visitor, BOOL visibleOnly) override;
    int FindNextSelected(int after, LPARAM* outParam) override;
    void SetCategory(LPCWSTR name, int spacingX, int spacingY) override;
    SIZE GetItemSize() override;
    RECT GetImageRect() override;
    int GetMargin() override;
    const ListCategory* GetCategory() override { return m_pCategory; }
    HBITMAP GetSelectBitmap() override;
    HBITMAP GetNormalBitmap() override;
    HBITMAP GetHighlightBitmap() override;
    HBITMAP GetSelectShineBitmap() override;
    std::vector<CString>* GetDroppedFiles() override;
    BOOL HasDecorator(int) override { return FALSE; }
    void SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font) override;
    void InsertItem(LPARAM itemData, int index, BOOL sort) override;
    using CListCtrl::InsertItem;
    int GetViewId() override { return m_nViewId; }
    void SetThumbScale(float x, float y) override;
    void SetScrollBarKind(int kind) override;
    int GetScrollBarKind() override;
    int GetScrollPos(int bar) override;
    int GetScrollLimit(int bar) override;
    int HitTest(const POINT* point) override;
    using CListCtrl::HitTest;
    BOOL GetItemRect(int item, RECT* rect, UINT code) override;
    void Scroll(const SIZE* size) override;
    using CLibListCtrl::Scroll;
    DWORD GetStyle() override;
    BOOL GetScrollInfo(int bar, SCROLLINFO* info) override;
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM data) override;

    HIMAGELIST GetImageList() const { return m_hImageList; }
    BOOL AreFramesOpaque() const { return m_bOpaqueFrames; }

protected:
    DECLARE_MESSAGE_MAP()
    // The list paints every pixel of its client area from its back buffer:
    // with a background no erase (nor a second full paint) is needed.
    BOOL OnEraseBkgnd(CDC* dc);
    // Blended frames show the background tiled from the client origin.
    BOOL ItemImageFollowsPosition() override { return !m_bOpaqueFrames; }

private:
    const ListCategory* m_pCategory;
    float m_fThumbScaleX;
    float m_fThumbScaleY;
    HIMAGELIST m_hImageList;
    int m_nViewId;
    BOOL m_bOpaqueFrames;
    CFont m_font;          // "Arial" -10, kept while the window lives
    CEdit m_labelEdit;     // the label editor while one is open
    HBITMAP m_hBkSource;   // the background bitmap as last set (owned by the control)
    // Memory DCs of the item composition, made once: compose, work, strip, background.
    HDC m_hComposeDC, m_hWorkDC, m_hStripDC, m_hBkSourceDC;

    void __ApplyImageArea();
    void __MakeComposeDCs();
    BOOL __IsHot(int item);
    void __ReleaseLabelEdit();
};
