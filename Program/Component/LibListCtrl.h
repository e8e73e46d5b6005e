// The owner-painted thumbnail list: items painted into a back buffer over a
// tiled background, images asked of the owner through callbacks, hot-item
// tracking, dragging inside the list, dropped files, and notifications to
// the parent window. The native scroll bars lie outside the window region.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <unordered_map>
#include <vector>

#include "Platform/Afx/AfxListCtrl.h"

#define WM_LIBLIST_VSCROLL 0x17BA
#define WM_LIBLIST_HSCROLL 0x17BB
#define LLN_KEYUP 0x17BC
#define LLN_ENDDRAG 0x17BD
#define WM_LIBLIST_MOUSE_LEAVE 0x17BF
#define WM_LIBLIST_FILES_DROPPED 0x17C2

// The owner's callbacks; every one gets the shared context window.
typedef BOOL (*LIBLIST_IMAGE_CALLBACK)(int item, HBITMAP* outBitmap, CWnd* context);
typedef void (*LIBLIST_LABEL_CALLBACK)(int item, RECT* labelRect, HDC* dc, CWnd* context);
// item -1 asks for the whole background.
typedef void (*LIBLIST_ITEM_CALLBACK)(int item, RECT* rowRect, HDC* dc, CWnd* context);

struct NMLLKEY
{
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

// The column header: owner drawn, with sort arrows.
class CLibHeaderCtrl : public CHeaderCtrl
{
public:
    CLibHeaderCtrl();
    ~CLibHeaderCtrl() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    void SetSortMark(int column, BOOL ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    BOOL IsAscending() const { return m_bAscending; }
    // Sets owner drawing on every item.
    void MakeOwnerDrawn();

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnSetCursor(CWnd*, UINT, UINT);

private:
    int m_nSortColumn;
    BOOL m_bAscending;
    HIMAGELIST m_hArrows;
    void __CreateArrows();
};

class CLibListCtrl : public CListCtrl
{
public:
    CLibListCtrl();
    ~CLibListCtrl() override;

    virtual BOOL CheckScrollChange();
    virtual BOOL Create(DWORD style, const RECT* rect, CWnd* parent, UINT id, BOOL growForHorzBar);
    virtual void Resize(const RECT* rect, BOOL repaint);
    virtual void MoveTo(int x, int y, int cx, int cy, BOOL repaint);
    virtual void Scroll(int dx, int dy);
    virtual void DrawReportLabel(int item, RECT* labelRect, HDC dc);
    using CListCtrl::Create;

    void SetImageCallback(LIBLIST_IMAGE_CALLBACK cb, CWnd* context);
    void SetLabelDrawCallback(LIBLIST_LABEL_CALLBACK cb, CWnd* context);
    void SetItemDrawCallback(LIBLIST_ITEM_CALLBACK cb, CWnd* context);
    // The control owns the bitmap from now on; NULL is ignored.
    void SetBkBitmap(HBITMAP bitmap);
    void SetImageArea(RECT area, BOOL report);
    void SetHotPartArea(RECT area, BOOL report);
    void SetHotOverlay(BOOL enable, RECT area);
    void SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font);
    void EnableDrag(BOOL on) { m_bDragEnabled = on; }
    void EnableWheel(BOOL on) { m_bWheelEnabled = on; }
    void SetNoCaptureOnEmpty(BOOL on) { m_bNoCaptureOnEmpty = on; }
    void SetReservedFlag(BOOL on) { m_bReservedFlag = on; }
    BOOL GetSortAscending() const { return m_bSortAscending; }
    BOOL IsMouseDown() const { return m_bMouseDown; }
    void SetRedraw(BOOL redraw);
    void SetSortMark(int column, BOOL ascending);
    void SubclassHeader();
    int GetHotItem();
    int GetHotItemPart();
    BOOL GetItemImageOrigin(int item, POINT* out);
    BOOL RedrawItems(int first, int last, HDC dc);
    void DrawItemImage(int item, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL highlight, HDC dc);
    void RepaintHotItem();
    // The label's edit window; NULL while a modifier key or mouse button is down.
    HWND EditLabel(int item);
    UINT GetItemState(int item, UINT mask) const { return CListCtrl::GetItemState(item, mask); }
    BOOL IsSelectionContiguous() const;
    const std::vector<CString>& GetDroppedFiles() const { return m_droppedFiles; }
    int GetDropPosition() const { return m_nDropPosition; }
    int GetScrollBarKind() const { return m_nScrollBarKind; }
    void SetScrollBarKind(int kind) { m_nScrollBarKind = kind; }
    CLibHeaderCtrl& GetHeader() { return m_header; }
    // Forgets the item images kept from the last paint (an item's content changed).
    void DropImageCache();

protected:
    DECLARE_MESSAGE_MAP()
    // Drops the kept item images on each message that can change what an item shows.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnMouseMove(UINT flags, CPoint pt);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    void OnMouseLeave();
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnLButtonDblClk(UINT flags, CPoint pt);
    void OnKeyUp(UINT key, UINT rep, UINT flags);
    void OnDestroy();
    LRESULT OnNcPaint(WPARAM wp, LPARAM lp);
    LRESULT OnDropFiles(WPARAM wp, LPARAM lp);
    // Whether an item's image depends on where the item lies in the client area
    // (frames blended over the background tiled from the client origin).
    virtual BOOL ItemImageFollowsPosition() { return FALSE; }
    // The hot item as asked once at the start of the paint under way (-1 outside painting).
    int PaintHotItem() const { return m_nPaintHot; }
    BOOL IsPainting() const { return m_bPainting; }

private:
    struct ScrollState
    {
        int nMin, nMax, nPage, nPos, nTrackPos;
        bool operator!=(const ScrollState& o) const
        {
            return nMin != o.nMin || nMax != o.nMax || nPage != o.nPage || nPos != o.nPos || nTrackPos != o.nTrackPos;
        }
    };

    CLibHeaderCtrl m_header;
    BOOL m_bSortAscending;
    BOOL m_bGrowForHorzBar;
    BOOL m_bTracking;
    ScrollState m_lastScroll;     // the bar of the scroll-bar kind
    ScrollState m_lastVertScroll; // the vertical bar as seen by painting
    int m_nHotItem;
    int m_nHotPart;
    BOOL m_bMarquee;
    int m_nEditItem;
    LIBLIST_IMAGE_CALLBACK m_pfnImage;
    LIBLIST_LABEL_CALLBACK m_pfnLabel;
    LIBLIST_ITEM_CALLBACK m_pfnItem;
    CWnd* m_pContext;
    HDC m_hBackDC;
    HBITMAP m_hBackBitmap, m_hBackOld;
    HDC m_hBkDC;
    HBITMAP m_hBkBitmap, m_hBkOld;
    int m_nBkWidth, m_nBkHeight;
    RECT m_rcImageArea;
    RECT m_rcReportImageArea;
    RECT m_rcHotPart, m_rcHotPartReport;
    BOOL m_bDragEnabled;
    BOOL m_bMouseDown;
    BOOL m_bOverlay;
    RECT m_rcOverlay;
    BOOL m_bWheelEnabled;
    BOOL m_bNoCaptureOnEmpty;
    int m_nDropPosition;
    BOOL m_bNoErase;
    BOOL m_bRedraw;
    BOOL m_bReservedFlag;
    std::vector<CString> m_droppedFiles;
    CString m_overlayText;
    COLORREF m_overlayColour;
    CFont* m_pOverlayFont;
    RECT m_rcOverlayText;
    int m_nScrollBarKind;
    int m_nBarWidth, m_nBarHeight;
    // Painting: one source and one tint DC kept for all items; the item images
    // of the last paint, reused by later paints while nothing that an image
    // shows has changed.
    struct CachedImage
    {
        LPARAM param;
        UINT state;
        bool hot, down, used;
        int phaseX, phaseY;
        HBITMAP bitmap;
        int cx, cy;
        HDC dc; // the bitmap kept selected for blitting
        HGDIOBJ dcOld;
    };
    HDC m_hImageDC;
    HDC m_hTintDC;
    HBITMAP m_hTintBitmap, m_hTintOld;
    std::unordered_map<int, CachedImage> m_imageCache;
    BOOL m_bPainting;
    BOOL m_bWholeUpdate; // the paint being begun redraws the whole client area
    int m_nPaintHot;
    RECT m_rcPaint;

    void __ReadBarSizes();
    void __ApplyRegion(int cx, int cy);
    void __RecreateBackBuffer();
    void __FreeGdi();
    void __MakePaintDCs();
    BOOL __ItemImage(int item, UINT state, HBITMAP* out, int* cx, int* cy, BOOL* owned, HDC* source);
    static void __FreeCached(CachedImage& e);
    void __UpdateHot(); // hot item recomputed at the cursor
    void __RepaintItem(int item);
    void __TileBackground(HDC dc, const RECT& rc);
    void __NotifyParent(UINT msg, WPARAM wp, LPARAM lp, BOOL post);
    BOOL __IsWholeClientInvalid() const;
    LRESULT __SendNotify(NMHDR* hdr);
    BOOL __ReadScroll(int bar, ScrollState* out);
    HFONT __Font();
};
