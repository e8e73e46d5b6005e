/*
 * Keeps a process-wide table of list categories and implements the thumbnail list that draws its
 * items from them. A category supplies the item size and the frame bitmaps; SetCategory turns the
 * size into an image list, image area and icon spacing, and DrawItem composes one item's bitmap
 * from background, frame and DrawItemContent. Create has to come first, since SetCategory needs
 * the window for part of its work and Init for all of it. Methods that change items, their state
 * or their order call DropImageCache before they act. Many of the rest guard against a missing
 * window and forward to the base control.
 */
#include "Program/Component/BaseListView.h"

#include <shellapi.h>

#include <map>

#include "Program/Common/BitmapAux.h"
#include "Program/Component/ListDrawAux.h"
#include "Program/Library/LibItem.h"
#include "Program/Definition/DefFunction.h"

namespace
{
// The categories of the process, by name (ordinal). Records are never removed,
// so pointers into the map stay valid.
std::map<CString, ListCategory>& Categories()
{
    // Being local to the function, the map is built on first use, so a category can be registered
    // even while the globals of other files are still being constructed.
    static std::map<CString, ListCategory> s_map;
    return s_map;
}
} // namespace

void RegisterListCategory(LPCWSTR name, int cx, int cy, int margin, HBITMAP selectBitmap, HBITMAP normalBitmap,
                          HBITMAP highlightBitmap, HBITMAP selectShineBitmap)
{
    // A null name and an empty one share the same key.
    CString key(name ? name : L"");
    auto& map = Categories();
    // The first registration of a name wins: a second call with other sizes or bitmaps changes
    // nothing, so views that already hold the record keep seeing the same values.
    if (map.count(key))
        return;
    ListCategory c;
    c.name = key;
    c.cx = cx;
    c.cy = cy;
    c.margin = margin;
    // Only the handles are stored and nothing here deletes them, so the bitmaps must stay alive as
    // long as a view may draw with this category.
    c.selectBitmap = selectBitmap;
    c.normalBitmap = normalBitmap;
    c.highlightBitmap = highlightBitmap;
    c.selectShineBitmap = selectShineBitmap;
    map.emplace(key, c);
}

const ListCategory* FindListCategory(LPCWSTR name)
{
    auto& map = Categories();
    auto it = map.find(CString(name ? name : L""));
    return it == map.end() ? nullptr : &it->second;
}

// First means lowest in key order, not earliest registered: with "Default" and "Album" present it
// answers "Album".
const ListCategory* FirstListCategory()
{
    auto& map = Categories();
    return map.empty() ? nullptr : &map.begin()->second;
}

CLibListView::CLibListView(int viewId)
    : m_pCategory(nullptr), m_fThumbScaleX(0.775f), m_fThumbScaleY(0.703f), m_hImageList(NULL), m_nViewId(viewId),
      m_bOpaqueFrames(TRUE), m_hBkSource(NULL), m_hComposeDC(NULL), m_hWorkDC(NULL), m_hStripDC(NULL),
      m_hBkSourceDC(NULL)
{
    // Every view makes this call, but only the first one adds the record. It ensures the table is
    // not empty, so m_pCategory is set from here on, possibly to a category whose name sorts
    // before "Default".
    RegisterListCategory(L"Default", 80, 60, 2, NULL, NULL, NULL, NULL);
    m_pCategory = FirstListCategory();
}

CLibListView::~CLibListView()
{
    __ReleaseLabelEdit();
    if (m_hImageList)
    {
        // The control must let go of the image list before it is destroyed, or it would keep a
        // dead handle.
        if (IsWindow())
            CListCtrl::SetImageList(NULL, LVSIL_NORMAL);
        ::ImageList_Destroy(m_hImageList);
        m_hImageList = NULL;
    }
    for (HDC dc : {m_hComposeDC, m_hWorkDC, m_hStripDC, m_hBkSourceDC})
        if (dc)
            ::DeleteDC(dc);
    if (m_hBkSource)
        ::DeleteObject(m_hBkSource);
    // The window goes before the font it uses.
    if (IsWindow())
        CLibListCtrl::DestroyWindow();
}

BEGIN_MESSAGE_MAP(CLibListView, CLibListCtrl)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CLibListView::OnEraseBkgnd(CDC* dc)
{
    if (m_hBkSource)
        return TRUE;
    return CLibListCtrl::OnEraseBkgnd(dc);
}

void CLibListView::__MakeComposeDCs()
{
    // The compose DC stands for all four: once it exists, none is made again. DrawItem reuses them
    // from item to item, which is why it puts back the objects it selects.
    if (m_hComposeDC)
        return;
    m_hComposeDC = ::CreateCompatibleDC(NULL);
    m_hWorkDC = ::CreateCompatibleDC(NULL);
    m_hStripDC = ::CreateCompatibleDC(NULL);
    m_hBkSourceDC = ::CreateCompatibleDC(NULL);
}

// The hot item is asked of the control only for the item under the pointer.
BOOL CLibListView::__IsHot(int item)
{
    if (!IsWindow() || item < 0)
        return FALSE;
    // While the control paints, PaintHotItem decides and the pointer is not read.
    if (IsPainting())
        return item == PaintHotItem();
    POINT pt;
    RECT bounds;
    if (!::GetCursorPos(&pt) || !::ScreenToClient(m_hWnd, &pt) || !CListCtrl::GetItemRect(item, &bounds, LVIR_BOUNDS) ||
        !::PtInRect(&bounds, pt))
        return FALSE;
    return item == CLibListCtrl::GetHotItem();
}

void CLibListView::__ReleaseLabelEdit()
{
    // The edit window belongs to the list control. Unsubclassing gives it back its own window
    // procedure without destroying it and leaves m_labelEdit free for the next label.
    if (m_labelEdit.m_hWnd)
        m_labelEdit.UnsubclassWindow();
}

// LVM_SORTITEMS passes the items' lParam values here, so a and b are CLibItem pointers, not
// indexes.
int CALLBACK CLibListView::DefaultCompare(LPARAM a, LPARAM b, LPARAM list)
{
    CLibItem* first = (CLibItem*)a;
    CLibItem* second = (CLibItem*)b;
    if (!first || !second)
        return 0;
    // Placeholders are settled before the direction is looked at, so they lead in ascending and
    // descending order alike.
    BOOL p1 = first->IsPlaceholder(), p2 = second->IsPlaceholder();
    if (p1 && !p2)
        return -1;
    if (p2 && !p1)
        return 1;
    int c = first->GetName().Compare(second->GetName());
    CLibListView* view = (CLibListView*)list;
    BOOL ascending = view ? view->GetSortAscending() : TRUE;
    // Ascending, "B" against "A" compares above 0 and answers 1, so B goes behind A; "A" against
    // "B" answers 0 and the pair stays. Descending mirrors this and answers 1 when the first name
    // is the lower one.
    return ascending ? (c > 0 ? 1 : 0) : (c < 0 ? 1 : 0);
}

// The plain list adds nothing of its own, so its items show just the frame and any background; a
// concrete view overrides this.
void CLibListView::DrawItemContent(LPARAM, HDC*, HDC*, const SIZE*, int) {}

void CLibListView::Sort()
{
    // Set before sorting, because DefaultCompare reads the direction back from this list.
    SetSortMark(0, TRUE);
    SortItems(&CLibListView::DefaultCompare, (LPARAM)this);
}

BOOL CLibListView::IsOwnWindow(HWND hWnd) { return hWnd && hWnd == m_hWnd; }

void CLibListView::Setup(LPCWSTR category, const RECT* rect, int columnMargin, HBITMAP background, int spacingX,
                         int spacingY)
{
    // Without a rect the window keeps its size and no column is added.
    if (rect)
    {
        Resize(rect, TRUE);
        // A rect 300 wide with a margin of 20 gives a column of 280; a margin wider than the rect
        // gives 0 instead of a negative width.
        int width = rect->right - rect->left - columnMargin;
        CListCtrl::InsertColumn(0, L"", LVCFMT_CENTER, width > 0 ? width : 0);
    }
    SetBkBitmap(background);
    SetCategory(category, spacingX, spacingY);
}

BOOL CLibListView::Create(DWORD style, CWnd* parent, int scrollBarKind, UINT id, BOOL growForHorzBar)
{
    // The kind is handed over before the window exists. The 100 by 100 rect below is only a
    // starting size, which Setup replaces when it is given a rect.
    SetScrollBarKind(scrollBarKind);
    RECT rc = {0, 0, 100, 100};
    return CLibListCtrl::Create(style, &rc, parent, id, growForHorzBar);
}

BOOL CLibListView::DestroyWindow()
{
    // Released while the edit window still exists; once the list is destroyed, its child windows
    // are gone too.
    __ReleaseLabelEdit();
    return CLibListCtrl::DestroyWindow();
}

void CLibListView::__ApplyImageArea()
{
    // The image area covers the whole item from its top left corner, so it must be set again
    // whenever a category changes the item size.
    SIZE s = GetItemSize();
    RECT area = {0, 0, s.cx, s.cy};
    SetImageArea(area, FALSE);
}

void CLibListView::Init(DWORD extendedStyle, LIBLIST_IMAGE_CALLBACK imageCallback, BOOL show, BOOL acceptFiles)
{
    // Without a window nothing is set up, not even the callback, so Init has to follow Create.
    if (!IsWindow())
        return;
    if (acceptFiles)
        ::DragAcceptFiles(m_hWnd, TRUE);
    if (CFont* f = GetNormalFont())
        SendMessage(WM_SETFONT, (WPARAM)f->GetSafeHandle(), TRUE);
    // New styles are added to the present ones; a style cannot be cleared through this parameter.
    if (extendedStyle)
        SetExtendedStyle(GetExtendedStyle() | extendedStyle);
    RECT none = {};
    SetHotOverlay(FALSE, none);
    // The window that is the parent at this moment becomes the callback's context.
    CLibListCtrl::SetImageCallback(imageCallback, CWnd::GetParent());
    __ApplyImageArea();
    // An item index of -1 removes the insertion mark.
    LVINSERTMARK mark = {sizeof(mark), 0, -1, 0};
    SendMessage(LVM_SETINSERTMARK, 0, (LPARAM)&mark);
    CWnd::ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL CLibListView::DeleteItem(int item)
{
    // Removing an item shifts the index of those behind it, so the cache is dropped first.
    DropImageCache();
    return (BOOL)SendMessage(LVM_DELETEITEM, item, 0);
}

BOOL CLibListView::DeleteAllItems()
{
    DropImageCache();
    return CListCtrl::DeleteAllItems();
}

BOOL CLibListView::ShowWindow(int showCommand)
{
    DropImageCache();
    return CWnd::ShowWindow(showCommand);
}

// An owner invalidates after changing what its items show.
void CLibListView::Invalidate(BOOL erase)
{
    DropImageCache();
    CWnd::Invalidate(erase);
}

BOOL CLibListView::IsWindowVisible() { return CWnd::IsWindowVisible(); }

void CLibListView::SetImageCallback(LIBLIST_IMAGE_CALLBACK cb, CWnd* context)
{
    CLibListCtrl::SetImageCallback(cb, context);
}

void CLibListView::SetLabelDrawCallback(LIBLIST_LABEL_CALLBACK cb, CWnd* context)
{
    CLibListCtrl::SetLabelDrawCallback(cb, context);
}

void CLibListView::SetItemDrawCallback(LIBLIST_ITEM_CALLBACK cb, CWnd* context)
{
    CLibListCtrl::SetItemDrawCallback(cb, context);
}

void CLibListView::SetBkBitmap(HBITMAP bitmap)
{
    // A null bitmap is ignored: it leaves the present background in place and cannot be used to
    // remove it.
    if (!bitmap)
        return;
    // The control keeps the bitmap selected into its own DC; frame blending
    // reads this copy.
    HBITMAP copy = CopyBitmap(bitmap, FALSE);
    // The previous copy belongs to this class and is freed here. While m_hBkSource is null,
    // DrawItem skips the tiling and OnEraseBkgnd leaves erasing to the base class.
    if (m_hBkSource)
        ::DeleteObject(m_hBkSource);
    m_hBkSource = copy;
    CLibListCtrl::SetBkBitmap(bitmap);
}

void CLibListView::DrawItemImage(int item, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL highlight, HDC dc)
{
    CLibListCtrl::DrawItemImage(item, bitmap, x, y, cx, cy, highlight, dc);
}

BOOL CLibListView::RedrawItems(int first, int last, HDC dc)
{
    DropImageCache();
    return CLibListCtrl::RedrawItems(first, last, dc);
}

int CLibListView::GetHotItem() { return CLibListCtrl::GetHotItem(); }

int CLibListView::GetHotItemPart() { return CLibListCtrl::GetHotItemPart(); }

// Composes one item into a new bitmap and returns it without keeping the handle. Null means an
// empty item size or a bitmap that could not be made. The layers go from the bottom up: the tiled
// background (for blended frames only), the frame strip, then the view's content.
HBITMAP CLibListView::DrawItem(int item)
{
    SIZE size = GetItemSize();
    if (size.cx <= 0 || size.cy <= 0)
        return NULL;
    // Stays 0 when the item cannot be read, and DrawItemContent then receives 0.
    LPARAM data = 0;
    GetItemParam(item, &data);
    UINT state = IsWindow() ? CLibListCtrl::GetItemState(item, LVIS_SELECTED | LVIS_DROPHILITED) : 0;

    HBITMAP strip = NULL;
    if (m_pCategory)
    {
        // The order sets the priority: selected beats drop highlight, which beats hot. A selected
        // item uses the shine strip while the mouse is down. __IsHot is asked only when neither
        // state is set.
        if (state & LVIS_SELECTED)
            strip = IsMouseDown() ? m_pCategory->selectShineBitmap : m_pCategory->selectBitmap;
        else if (state & LVIS_DROPHILITED)
            strip = m_pCategory->highlightBitmap;
        else if (__IsHot(item))
            strip = m_pCategory->highlightBitmap;
        else
            strip = m_pCategory->normalBitmap;
    }

    HBITMAP out = NULL;
    void* bits = NULL;
    if (!CreateDIB32(size.cx, -size.cy, &out, &bits))
        return NULL;
    __MakeComposeDCs();
    HDC compose = m_hComposeDC;
    HGDIOBJ composeOld = compose ? ::SelectObject(compose, out) : NULL;
    // If the bitmap cannot be selected it is returned undrawn, so a result that is not null may
    // still lack frame and content.
    if (!composeOld)
        return out;
    if (strip)
    {
        SIZE ss = ListBitmapSize(strip);
        HGDIOBJ stripOld = ::SelectObject(m_hStripDC, strip);
        if (stripOld && ss.cx > 0 && ss.cy > 0)
        {
            if (m_bOpaqueFrames)
            {
                // A strip of the item's size is copied pixel for pixel; any other size is
                // stretched to fill the item.
                if (ss.cx == size.cx && ss.cy == size.cy)
                    ::BitBlt(compose, 0, 0, size.cx, size.cy, m_hStripDC, 0, 0, SRCCOPY);
                else
                {
                    ::SetStretchBltMode(compose, COLORONCOLOR);
                    ::StretchBlt(compose, 0, 0, size.cx, size.cy, m_hStripDC, 0, 0, ss.cx, ss.cy, SRCCOPY);
                }
            }
            else
            {
                // The tiles must line up with the background around the item, so its position in
                // the client area is needed. If that is not available, the frame is blended
                // without tiles.
                POINT origin;
                if (m_hBkSource && IsWindow() && GetItemImageOrigin(item, &origin))
                {
                    // The background is tiled from the client origin.
                    SIZE bs = ListBitmapSize(m_hBkSource);
                    HGDIOBJ bkOld = ::SelectObject(m_hBkSourceDC, m_hBkSource);
                    if (bkOld && bs.cx > 0 && bs.cy > 0)
                    {
                        // C++ gives a negative remainder for a negative origin, as when an item is
                        // scrolled past the edge; adding the tile size and taking the remainder
                        // again brings it into range. With tiles 100 wide, origin 130 gives 30 and
                        // origin -20 gives 80. Starting at -ox puts the tile borders where the
                        // client grid has them.
                        int ox = ((origin.x % bs.cx) + bs.cx) % bs.cx;
                        int oy = ((origin.y % bs.cy) + bs.cy) % bs.cy;
                        for (int y = -oy; y < size.cy; y += bs.cy)
                            for (int x = -ox; x < size.cx; x += bs.cx)
                                ::BitBlt(compose, x, y, bs.cx, bs.cy, m_hBkSourceDC, 0, 0, SRCCOPY);
                    }
                    if (bkOld)
                        ::SelectObject(m_hBkSourceDC, bkOld);
                }
                // The constant alpha of 255 leaves transparency to the strip's own alpha channel,
                // for which GdiAlphaBlend expects premultiplied colours.
                BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                ::GdiAlphaBlend(compose, 0, 0, size.cx, size.cy, m_hStripDC, 0, 0, ss.cx, ss.cy, bf);
            }
        }
        // Views of the same category share the strip, and a bitmap can be selected into only one
        // DC at a time, so it is let go at once.
        if (stripOld)
            ::SelectObject(m_hStripDC, stripOld);
    }
    // The view gets pointers to local copies, so changing them cannot alter the members that the
    // next item uses.
    HDC composeDC = compose, workDC = m_hWorkDC;
    DrawItemContent(data, &composeDC, &workDC, &size, item);
    ::SelectObject(compose, composeOld);
    ::GdiFlush();
    // The bitmap is out of the DC by now, so the caller can select it into its own, and GdiFlush
    // has finished any batched drawing into its pixels.
    return out;
}

CEdit* CLibListView::EditLabel(int item)
{
    HWND edit = CLibListCtrl::EditLabel(item);
    if (!edit)
        return nullptr;
    // This edit is already wrapped, so the same object is handed out again.
    if (m_labelEdit.m_hWnd == edit)
        return &m_labelEdit;
    __ReleaseLabelEdit();
    // An edit that another CWnd object holds is not subclassed a second time. The caller gets
    // null, although the control did return an edit window.
    if (CWnd::FromHandlePermanent(edit))
        return nullptr;
    return m_labelEdit.SubclassWindow(edit) ? &m_labelEdit : nullptr;
}

BOOL CLibListView::IsMouseDown() { return CLibListCtrl::IsMouseDown(); }

void CLibListView::SetSortMark(int column, BOOL ascending) { CLibListCtrl::SetSortMark(column, ascending); }

BOOL CLibListView::GetSortAscending() { return CLibListCtrl::GetSortAscending(); }

void CLibListView::EnableDrag(BOOL on) { CLibListCtrl::EnableDrag(on); }

void CLibListView::RepaintHotItem()
{
    DropImageCache();
    CLibListCtrl::RepaintHotItem();
}

UINT CLibListView::GetItemState(int item, UINT mask) { return CLibListCtrl::GetItemState(item, mask); }

BOOL CLibListView::SetItemState(int item, UINT state, UINT mask)
{
    DropImageCache();
    return CListCtrl::SetItemState(item, state, mask);
}

void CLibListView::SubclassHeader() { CLibListCtrl::SubclassHeader(); }

void CLibListView::EnableWheel(BOOL on) { CLibListCtrl::EnableWheel(on); }

void CLibListView::SetNoCaptureOnEmpty(BOOL on) { CLibListCtrl::SetNoCaptureOnEmpty(on); }

void CLibListView::SetRedraw(BOOL redraw) { CLibListCtrl::SetRedraw(redraw); }

void CLibListView::SetReservedFlag(BOOL on) { CLibListCtrl::SetReservedFlag(on); }

BOOL CLibListView::EnsureVisible(int item, BOOL partialOK) { return CListCtrl::EnsureVisible(item, partialOK); }

// Answers 0 without a window, so loops over the items simply do not run.
int CLibListView::GetItemCount() { return IsWindow() ? CListCtrl::GetItemCount() : 0; }

// A null out turns this into a test of whether the item exists. On FALSE the caller's value is
// untouched, so it should be initialised beforehand.
BOOL CLibListView::GetItemParam(int item, LPARAM* out)
{
    if (!IsWindow() || item < 0)
        return FALSE;
    LVITEMW it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    if (!SendMessage(LVM_GETITEMW, 0, (LPARAM)&it))
        return FALSE;
    if (out)
        *out = it.lParam;
    return TRUE;
}

BOOL CLibListView::GetItem(int item, LVITEMW* out)
{
    if (!out || !IsWindow())
        return FALSE;
    // Mask, index and state mask are overwritten, so whatever the caller put there is lost; the
    // item's text is not asked for.
    out->mask = LVIF_PARAM | LVIF_STATE;
    out->iItem = item;
    out->iSubItem = 0;
    out->stateMask = LVIS_FOCUSED | LVIS_SELECTED | LVIS_DROPHILITED;
    return (BOOL)SendMessage(LVM_GETITEMW, 0, (LPARAM)out);
}

// Visits first up to but not including last, clamped to the list, and returns the clamped end.
// With 10 items, 2 to 100 visits 2 to 9 and returns 10, while -1 and -1 cover the whole list. If
// last is below first, nothing is visited and last comes back as given.
int CLibListView::ForEachItem(int first, int last, IListItemVisitor* visitor, BOOL visibleOnly)
{
    int count = GetItemCount();
    if (first == -1 && last == -1)
    {
        first = 0;
        last = count;
    }
    if (last < first)
        return last;
    if (first < 0)
        first = 0;
    if (last > count)
        last = count;
    RECT client = {};
    if (visibleOnly)
        GetClientRect(&client);
    for (int i = first; i < last; ++i)
    {
        if (visibleOnly)
        {
            // An item that shows even in part counts as visible.
            RECT bounds, dummy;
            if (!CListCtrl::GetItemRect(i, &bounds, LVIR_BOUNDS) || !::IntersectRect(&dummy, &bounds, &client))
                continue;
        }
        // The record lives for one pass of the loop, so a visitor must copy what it wants to keep,
        // and writing to it does not change the list.
        LVITEMW it = {};
        it.mask = LVIF_PARAM | LVIF_STATE;
        it.iItem = i;
        it.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
        if (!SendMessage(LVM_GETITEMW, 0, (LPARAM)&it))
            continue;
        if (visitor)
            visitor->Visit(&it);
    }
    return last;
}

// Pass -1 to start at the top and the returned index to go on; -1 comes back when no more are
// found. A selected item whose parameter is 0 is passed over.
int CLibListView::FindNextSelected(int after, LPARAM* outParam)
{
    int count = GetItemCount();
    for (int i = after + 1 < 0 ? 0 : after + 1; i < count; ++i)
    {
        if (!(CLibListCtrl::GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        LPARAM data = 0;
        if (!GetItemParam(i, &data) || !data)
            continue;
        if (outParam)
            *outParam = data;
        return i;
    }
    return -1;
}

void CLibListView::SetCategory(LPCWSTR name, int spacingX, int spacingY)
{
    DropImageCache();
    // A name never registered keeps the current category.
    if (const ListCategory* c = FindListCategory(name))
        m_pCategory = c;
    SIZE item = GetItemSize();

    // The old image list was made for the old item size, so it is detached from the control and
    // replaced.
    if (m_hImageList)
    {
        if (IsWindow())
            CListCtrl::SetImageList(NULL, LVSIL_NORMAL);
        ::ImageList_Destroy(m_hImageList);
        m_hImageList = NULL;
    }
    // The images are a scaled item cut to whole pixels: a height of 60 at 0.703 is 42.18 and
    // becomes 42. A change through SetThumbScale therefore shows only after the next SetCategory.
    int ix = (int)((float)item.cx * m_fThumbScaleX), iy = (int)((float)item.cy * m_fThumbScaleY);
    if (ix > 0 && iy > 0)
        m_hImageList = ::ImageList_Create(ix, iy, ILC_COLOR8 | ILC_MASK, 0, 1);
    if (m_hImageList && item.cx > 0 && item.cy > 0)
    {
        struct
        {
            BITMAPINFOHEADER h;
            RGBQUAD colours[256];
        } bi = {};
        bi.h.biSize = sizeof(bi.h);
        bi.h.biWidth = item.cx;
        bi.h.biHeight = item.cy;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = 8;
        bi.h.biCompression = BI_RGB;
        // With every palette entry white the pixel values do not matter, and masking out white
        // below makes the whole image transparent.
        for (auto& q : bi.colours)
            q = RGBQUAD{255, 255, 255, 0};
        void* bits = NULL;
        HBITMAP blank = ::CreateDIBSection(NULL, (BITMAPINFO*)&bi, DIB_RGB_COLORS, &bits, NULL, 0);
        if (blank)
        {
            ::ImageList_AddMasked(m_hImageList, blank, RGB(255, 255, 255));
            ::DeleteObject(blank);
        }
    }
    // Without a window the category and image list are kept, but font, image area and spacing are
    // not applied, so the call is needed again once the window exists.
    if (!IsWindow())
        return;
    if (m_hImageList)
        CListCtrl::SetImageList(m_hImageList, LVSIL_NORMAL);

    // A negative height asks for characters of that height, not for a line cell of it.
    HFONT font = ::CreateFontW(-10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
    if (font)
    {
        SendMessage(WM_SETFONT, (WPARAM)font, FALSE);
        m_font.Attach(font);
    }
    __ApplyImageArea();
    // Icon spacing runs from one item's origin to the next, so it includes the item itself: a
    // width of 80 with spacingX 6 gives 86.
    SetIconSpacing(item.cx + spacingX, item.cy + spacingY);
}

SIZE CLibListView::GetItemSize() { return m_pCategory ? m_pCategory->ItemSize() : SIZE{0, 0}; }

RECT CLibListView::GetImageRect() { return m_pCategory ? m_pCategory->ImageRect() : RECT{0, 0, 0, 0}; }

int CLibListView::GetMargin() { return m_pCategory ? m_pCategory->margin : 0; }

HBITMAP CLibListView::GetSelectBitmap() { return m_pCategory ? m_pCategory->selectBitmap : NULL; }

HBITMAP CLibListView::GetNormalBitmap() { return m_pCategory ? m_pCategory->normalBitmap : NULL; }

HBITMAP CLibListView::GetHighlightBitmap() { return m_pCategory ? m_pCategory->highlightBitmap : NULL; }

HBITMAP CLibListView::GetSelectShineBitmap() { return m_pCategory ? m_pCategory->selectShineBitmap : NULL; }

std::vector<CString>* CLibListView::GetDroppedFiles()
{
    // The control keeps the list; owners may take the paths out of it.
    return const_cast<std::vector<CString>*>(&CLibListCtrl::GetDroppedFiles());
}

void CLibListView::SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font)
{
    CLibListCtrl::SetOverlayText(text, rect, colour, font);
}

void CLibListView::InsertItem(LPARAM itemData, int index, BOOL sort)
{
    if (!IsWindow())
        return;
    LVITEMW it = {};
    it.mask = LVIF_PARAM | LVIF_STATE;
    // A negative index appends the item.
    it.iItem = index < 0 ? GetItemCount() : index;
    it.lParam = itemData;
    it.state = LVIS_FOCUSED;
    it.stateMask = LVIS_FOCUSED;
    DropImageCache();
    SendMessage(LVM_INSERTITEMW, 0, (LPARAM)&it);
    if (sort)
    {
        // The view's own order (a concrete view may replace Sort).
        Sort();
        // The sort may have moved the new item anywhere; the view goes to the top of the list, not
        // to that item.
        EnsureVisible(0, FALSE);
    }
}

void CLibListView::SetThumbScale(float x, float y)
{
    m_fThumbScaleX = x;
    m_fThumbScaleY = y;
}

void CLibListView::SetScrollBarKind(int kind) { CLibListCtrl::SetScrollBarKind(kind); }

int CLibListView::GetScrollBarKind() { return CLibListCtrl::GetScrollBarKind(); }

int CLibListView::GetScrollPos(int bar) { return IsWindow() ? ::GetScrollPos(m_hWnd, bar) : 0; }

int CLibListView::GetScrollLimit(int bar)
{
    SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE};
    if (!IsWindow() || !::GetScrollInfo(m_hWnd, bar, &si))
        return 0;
    // The last reachable position lets the final page end at nMax: 999 with a page of 200 gives
    // 999 - 199 = 800. Content shorter than a page would come out negative and answers 0.
    int limit = si.nMax - (si.nPage ? (int)si.nPage - 1 : 0);
    return limit > 0 ? limit : 0;
}

int CLibListView::HitTest(const POINT* point)
{
    if (!point || !IsWindow())
        return -1;
    return CListCtrl::HitTest(*point, NULL);
}

BOOL CLibListView::GetItemRect(int item, RECT* rect, UINT code)
{
    return IsWindow() && CListCtrl::GetItemRect(item, rect, code);
}

void CLibListView::Scroll(const SIZE* size)
{
    if (size && IsWindow())
        CLibListCtrl::Scroll(size->cx, size->cy);
}

DWORD CLibListView::GetStyle() { return IsWindow() ? CWnd::GetStyle() : 0; }

BOOL CLibListView::GetScrollInfo(int bar, SCROLLINFO* info)
{
    if (!info || !IsWindow())
        return FALSE;
    // Size and mask are filled in here, so the caller need not prepare the structure.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = SIF_ALL;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

BOOL CLibListView::SortItems(PFNLVCOMPARE compare, LPARAM data)
{
    if (!compare || !IsWindow())
        return FALSE;
    DropImageCache();
    // The control hands data to compare as its third argument, which is how DefaultCompare gets
    // its list.
    return (BOOL)SendMessage(LVM_SORTITEMS, (WPARAM)data, (LPARAM)compare);
}
