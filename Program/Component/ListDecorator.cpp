/*
 * Links list decorators into a two-way chain and supplies the default behaviour of each operation.
 * Calls take one of three routes: straight to the real list through m_pReal, one step inward
 * through m_pInner (Sort, HasDecorator), or from decorator to decorator through NextDecorator
 * until the innermost one ends the walk. A derived decorator overrides what it handles and calls
 * this base for the rest. Calls travel inward only; code that needs the overrides in front of it
 * has to start from GetOutermost. The links are set in the constructor and undone in the
 * destructor, so the chain grows by wrapping, not by relinking.
 */
#include "Program/Component/ListDecorator.h"

// Wraps inner and takes ownership of it. With a real list R, A built on R gets m_pReal = R; B
// built on A then sets A's m_pOuter to B and finds R through A. A decorator has room for one outer
// link, so wrapping the same inner twice would overwrite the first.
CListViewDecorator::CListViewDecorator(IListViewOps* inner) : m_pInner(inner), m_pOuter(nullptr), m_pReal(nullptr)
{
    // With a null inner m_pReal stays null too, and the plain forwarders below use m_pReal
    // untested, so they need a decorator built on a chain that ends in a real list.
    if (!inner)
        return;
    if (inner->IsRealList())
        m_pReal = inner;
    else
    {
        // Every object of a chain other than the real list is a decorator.
        CListViewDecorator* next = static_cast<CListViewDecorator*>(inner);
        // From here GetOutermost on any decorator behind already returns this object, although the
        // constructors of derived classes have not run yet.
        next->m_pOuter = this;
        // m_pReal is looked up once and kept; the forwarders rely on the end of the chain staying
        // the same for the decorator's lifetime.
        m_pReal = next->FindRealList();
    }
}

// Runs after the destructors of derived classes, which can therefore still use the inner chain and
// the real list in their own bodies.
CListViewDecorator::~CListViewDecorator()
{
    // The chain behind is not ours to reach any more once deleted.
    if (CListViewDecorator* next = NextDecorator())
        next->m_pOuter = nullptr;
    // The virtual destructor makes this recursive: the next decorator deletes its own inner in
    // turn, down to the real list. Deleting a decorator from the middle would leave the one in
    // front with a dangling m_pInner, so only the outermost may be deleted directly.
    delete m_pInner;
    m_pInner = nullptr;
    m_pReal = nullptr;
}

// Walks the inner links instead of reading m_pReal, which lets the constructor call it on the next
// decorator. The cast holds only while each class that answers FALSE to IsRealList derives from
// CListViewDecorator. Returns null if the chain ends without a real list.
IListViewOps* CListViewDecorator::FindRealList()
{
    IListViewOps* p = m_pInner;
    while (p && !p->IsRealList())
        p = static_cast<CListViewDecorator*>(p)->m_pInner;
    return p;
}

// For B around A around the real list, both A and B return B. A decorator that calls an operation
// on itself gets only its own and the inner overrides; calling it on this result includes those in
// front.
CListViewDecorator* CListViewDecorator::GetOutermost()
{
    CListViewDecorator* p = this;
    while (p->m_pOuter)
        p = p->m_pOuter;
    return p;
}

// Null means either that inner is the real list or that there is no inner. The base operations
// below use that null as their stop condition.
CListViewDecorator* CListViewDecorator::NextDecorator()
{
    if (!m_pInner || m_pInner->IsRealList())
        return nullptr;
    return static_cast<CListViewDecorator*>(m_pInner);
}

// Goes through m_pInner rather than m_pReal so that an override in a decorator further in gets its
// turn; the innermost decorator's inner is the real list, whose Sort ends the walk.
void CListViewDecorator::Sort()
{
    if (m_pInner)
        m_pInner->Sort();
}

// Lets inner decorators show or hide what they add before the list itself changes. Where none
// overrides this, the real list is called once per decorator: with two decorators it gets two
// calls, and the result comes from the last one.
BOOL CListViewDecorator::ShowWindow(int showCommand)
{
    if (CListViewDecorator* next = NextDecorator())
        next->ShowWindow(showCommand);
    return m_pReal->ShowWindow(showCommand);
}

// The base claims no kind for itself. A derived class answers for its own kind and passes other
// kinds on here.
BOOL CListViewDecorator::HasDecorator(int kind) { return m_pInner ? m_pInner->HasDecorator(kind) : FALSE; }

// Passes each decorator on the way in, so one that keeps keys can record the item. keepKey matters
// only to overrides: the innermost base drops it and hands the real list the item pointer as its
// LPARAM.
void CListViewDecorator::InsertKeyedItem(CLibItem* item, int index, BOOL keepKey, BOOL sort)
{
    if (CListViewDecorator* next = NextDecorator())
        next->InsertKeyedItem(item, index, keepKey, sort);
    else
        m_pReal->InsertItem((LPARAM)item, index, sort);
}

// The counterpart of InsertKeyedItem: removeKey is for the overrides, and the real list receives
// only the index. The BOOL from DeleteItem is discarded, so a failed delete is not reported.
void CListViewDecorator::RemoveItem(int index, BOOL removeKey)
{
    if (CListViewDecorator* next = NextDecorator())
        next->RemoveItem(index, removeKey);
    else
        m_pReal->DeleteItem(index);
}

// clearOrder likewise ends at the innermost decorator; the real list is emptied whichever value it
// has.
void CListViewDecorator::RemoveAllItems(BOOL clearOrder)
{
    if (CListViewDecorator* next = NextDecorator())
        next->RemoveAllItems(clearOrder);
    else
        m_pReal->DeleteAllItems();
}

// The one-line forwarders from here on jump directly to the real list, however long the chain is.
// With B around A, a call on B skips A, so an override of one of these in A takes effect only for
// calls made on A, unless B overrides it as well and passes it inward.
int CListViewDecorator::GetViewValue() { return m_pReal->GetViewValue(); }
void CListViewDecorator::ResetViewState() { m_pReal->ResetViewState(); }
BOOL CListViewDecorator::IsOwnWindow(HWND hWnd) { return m_pReal->IsOwnWindow(hWnd); }
void CListViewDecorator::Setup(LPCWSTR category, const RECT* rect, int columnMargin, HBITMAP background, int spacingX, int spacingY) { m_pReal->Setup(category, rect, columnMargin, background, spacingX, spacingY); }
void CListViewDecorator::EnableFrameBlending() { m_pReal->EnableFrameBlending(); }
BOOL CListViewDecorator::Create(DWORD style, CWnd* parent, int scrollBarKind, UINT id, BOOL growForHorzBar) { return m_pReal->Create(style, parent, scrollBarKind, id, growForHorzBar); }
BOOL CListViewDecorator::DestroyWindow() { return m_pReal->DestroyWindow(); }
void CListViewDecorator::Init(DWORD extendedStyle, LIBLIST_IMAGE_CALLBACK imageCallback, BOOL show, BOOL acceptFiles) { m_pReal->Init(extendedStyle, imageCallback, show, acceptFiles); }
// Bypasses the decorators in between, so they do not learn of the removal; RemoveItem is the path
// that tells them. The same holds for DeleteAllItems and RemoveAllItems.
BOOL CListViewDecorator::DeleteItem(int item) { return m_pReal->DeleteItem(item); }
BOOL CListViewDecorator::DeleteAllItems() { return m_pReal->DeleteAllItems(); }
void CListViewDecorator::Invalidate(BOOL erase) { m_pReal->Invalidate(erase); }
BOOL CListViewDecorator::IsWindowVisible() { return m_pReal->IsWindowVisible(); }
void CListViewDecorator::SetImageCallback(LIBLIST_IMAGE_CALLBACK cb, CWnd* context) { m_pReal->SetImageCallback(cb, context); }
void CListViewDecorator::SetLabelDrawCallback(LIBLIST_LABEL_CALLBACK cb, CWnd* context) { m_pReal->SetLabelDrawCallback(cb, context); }
void CListViewDecorator::SetItemDrawCallback(LIBLIST_ITEM_CALLBACK cb, CWnd* context) { m_pReal->SetItemDrawCallback(cb, context); }
void CListViewDecorator::SetBkBitmap(HBITMAP bitmap) { m_pReal->SetBkBitmap(bitmap); }
void CListViewDecorator::DrawItemImage(int item, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL highlight, HDC dc) { m_pReal->DrawItemImage(item, bitmap, x, y, cx, cy, highlight, dc); }
BOOL CListViewDecorator::RedrawItems(int first, int last, HDC dc) { return m_pReal->RedrawItems(first, last, dc); }
int CListViewDecorator::GetHotItem() { return m_pReal->GetHotItem(); }
int CListViewDecorator::GetHotItemPart() { return m_pReal->GetHotItemPart(); }
HBITMAP CListViewDecorator::DrawItem(int item) { return m_pReal->DrawItem(item); }
CEdit* CListViewDecorator::EditLabel(int item) { return m_pReal->EditLabel(item); }
BOOL CListViewDecorator::IsMouseDown() { return m_pReal->IsMouseDown(); }
void CListViewDecorator::SetSortMark(int column, BOOL ascending) { m_pReal->SetSortMark(column, ascending); }
BOOL CListViewDecorator::GetSortAscending() { return m_pReal->GetSortAscending(); }
void CListViewDecorator::EnableDrag(BOOL on) { m_pReal->EnableDrag(on); }
void CListViewDecorator::SetReservedOption(int value) { m_pReal->SetReservedOption(value); }
void CListViewDecorator::RepaintHotItem() { m_pReal->RepaintHotItem(); }
UINT CListViewDecorator::GetItemState(int item, UINT mask) { return m_pReal->GetItemState(item, mask); }
BOOL CListViewDecorator::SetItemState(int item, UINT state, UINT mask) { return m_pReal->SetItemState(item, state, mask); }
void CListViewDecorator::SubclassHeader() { m_pReal->SubclassHeader(); }
void CListViewDecorator::EnableWheel(BOOL on) { m_pReal->EnableWheel(on); }
void CListViewDecorator::SetNoCaptureOnEmpty(BOOL on) { m_pReal->SetNoCaptureOnEmpty(on); }
void CListViewDecorator::SetRedraw(BOOL redraw) { m_pReal->SetRedraw(redraw); }
BOOL CListViewDecorator::IsPressed() { return m_pReal->IsPressed(); }
void CListViewDecorator::SetReservedFlag(BOOL on) { m_pReal->SetReservedFlag(on); }
BOOL CListViewDecorator::EnsureVisible(int item, BOOL partialOK) { return m_pReal->EnsureVisible(item, partialOK); }
int CListViewDecorator::GetItemCount() { return m_pReal->GetItemCount(); }
BOOL CListViewDecorator::GetItemParam(int item, LPARAM* out) { return m_pReal->GetItemParam(item, out); }
BOOL CListViewDecorator::GetItem(int item, LVITEMW* out) { return m_pReal->GetItem(item, out); }
HWND CListViewDecorator::GetSafeHwnd() { return m_pReal->GetSafeHwnd(); }
int CListViewDecorator::ForEachItem(int first, int last, IListItemVisitor* visitor, BOOL visibleOnly) { return m_pReal->ForEachItem(first, last, visitor, visibleOnly); }
int CListViewDecorator::FindNextSelected(int after, LPARAM* outParam) { return m_pReal->FindNextSelected(after, outParam); }
void CListViewDecorator::SetCategory(LPCWSTR name, int spacingX, int spacingY) { m_pReal->SetCategory(name, spacingX, spacingY); }
SIZE CListViewDecorator::GetItemSize() { return m_pReal->GetItemSize(); }
RECT CListViewDecorator::GetImageRect() { return m_pReal->GetImageRect(); }
int CListViewDecorator::GetMargin() { return m_pReal->GetMargin(); }
const ListCategory* CListViewDecorator::GetCategory() { return m_pReal->GetCategory(); }
HBITMAP CListViewDecorator::GetSelectBitmap() { return m_pReal->GetSelectBitmap(); }
HBITMAP CListViewDecorator::GetNormalBitmap() { return m_pReal->GetNormalBitmap(); }
HBITMAP CListViewDecorator::GetHighlightBitmap() { return m_pReal->GetHighlightBitmap(); }
HBITMAP CListViewDecorator::GetSelectShineBitmap() { return m_pReal->GetSelectShineBitmap(); }
std::vector<CString>* CListViewDecorator::GetDroppedFiles() { return m_pReal->GetDroppedFiles(); }
void CListViewDecorator::SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font) { m_pReal->SetOverlayText(text, rect, colour, font); }
// Skips the inner decorators, unlike InsertKeyedItem, so none of them gets to see the new item.
void CListViewDecorator::InsertItem(LPARAM itemData, int index, BOOL sort) { m_pReal->InsertItem(itemData, index, sort); }
int CListViewDecorator::GetViewId() { return m_pReal->GetViewId(); }
void CListViewDecorator::SetThumbScale(float x, float y) { m_pReal->SetThumbScale(x, y); }
void CListViewDecorator::SetScrollBarKind(int kind) { m_pReal->SetScrollBarKind(kind); }
int CListViewDecorator::GetScrollBarKind() { return m_pReal->GetScrollBarKind(); }
int CListViewDecorator::GetScrollPos(int bar) { return m_pReal->GetScrollPos(bar); }
int CListViewDecorator::GetScrollLimit(int bar) { return m_pReal->GetScrollLimit(bar); }
int CListViewDecorator::HitTest(const POINT* point) { return m_pReal->HitTest(point); }
BOOL CListViewDecorator::GetItemRect(int item, RECT* rect, UINT code) { return m_pReal->GetItemRect(item, rect, code); }
void CListViewDecorator::Scroll(const SIZE* size) { m_pReal->Scroll(size); }
DWORD CListViewDecorator::GetStyle() { return m_pReal->GetStyle(); }
BOOL CListViewDecorator::GetScrollInfo(int bar, SCROLLINFO* info) { return m_pReal->GetScrollInfo(bar, info); }
// Sorts the real list directly with the caller's comparison, whereas Sort gives each decorator on
// the way a chance to act.
BOOL CListViewDecorator::SortItems(PFNLVCOMPARE compare, LPARAM data) { return m_pReal->SortItems(compare, data); }

// From here on the operations belong to decorators and have no counterpart in the real list. A
// call moves inward until an override handles it; if none does, the innermost base answers 0,
// FALSE or null or does nothing, so callers may use these on a chain that lacks the feature.
BOOL CListViewDecorator::IsDragging()
{
    if (CListViewDecorator* next = NextDecorator())
        return next->IsDragging();
    return 0;
}

void CListViewDecorator::BeginDrag()
{
    if (CListViewDecorator* next = NextDecorator())
        next->BeginDrag();
}

BOOL CListViewDecorator::Drop(const POINT* screenPoint)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->Drop(screenPoint);
    return FALSE;
}

void CListViewDecorator::DragOver(const POINT* screenPoint)
{
    if (CListViewDecorator* next = NextDecorator())
        next->DragOver(screenPoint);
}

void CListViewDecorator::SetEdgeZones(const RECT* flags)
{
    if (CListViewDecorator* next = NextDecorator())
        next->SetEdgeZones(flags);
}

void CListViewDecorator::SetDropArea(const RECT* area)
{
    if (CListViewDecorator* next = NextDecorator())
        next->SetDropArea(area);
}

// Null when no decorator in the chain supplies an area, so test the result before reading it.
RECT* CListViewDecorator::GetDropArea()
{
    if (CListViewDecorator* next = NextDecorator())
        return next->GetDropArea();
    return nullptr;
}

BOOL CListViewDecorator::IsInDropArea(const POINT* screenPoint)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->IsInDropArea(screenPoint);
    return FALSE;
}

// Without an override nothing is written to out; the caller should set it to a usable value
// beforehand.
void CListViewDecorator::GetDragHotSpot(POINT* out, const POINT* screenPoint)
{
    if (CListViewDecorator* next = NextDecorator())
        next->GetDragHotSpot(out, screenPoint);
}

HBITMAP CListViewDecorator::CreateDragImage()
{
    if (CListViewDecorator* next = NextDecorator())
        return next->CreateDragImage();
    return NULL;
}

int CListViewDecorator::ReservedA()
{
    if (CListViewDecorator* next = NextDecorator())
        return next->ReservedA();
    return 0;
}

int CListViewDecorator::ReservedB()
{
    if (CListViewDecorator* next = NextDecorator())
        return next->ReservedB();
    return 0;
}

int CListViewDecorator::ReservedC(DWORD a1, DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7, DWORD a8, DWORD a9, DWORD a10, DWORD a11)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->ReservedC(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
    return 0;
}

void CListViewDecorator::MoveKey(int from, int to)
{
    if (CListViewDecorator* next = NextDecorator())
        next->MoveKey(from, to);
}

// Concerns the kept order alone: unlike RemoveAllItems, the base does not go on to the real list,
// so the items stay.
void CListViewDecorator::ClearOrder()
{
    if (CListViewDecorator* next = NextDecorator())
        next->ClearOrder();
}

void CListViewDecorator::CopyOrderFrom(const CItemOrderList* source)
{
    if (CListViewDecorator* next = NextDecorator())
        next->CopyOrderFrom(source);
}

// target is left as it was when no decorator handles the call, and no result tells the caller so.
void CListViewDecorator::CopyOrderTo(CItemOrderList* target)
{
    if (CListViewDecorator* next = NextDecorator())
        next->CopyOrderTo(target);
}

// The fallback is 0, not -1, so a test for a negative result does not reveal that the chain keeps
// no keys.
int CListViewDecorator::FindKey(const CString& key)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->FindKey(key);
    return 0;
}

int CListViewDecorator::AddKey(const CString& key)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->AddKey(key);
    return 0;
}

BOOL CListViewDecorator::PlaceKey(const CString& key, int position, BOOL shift, BOOL pin)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->PlaceKey(key, position, shift, pin);
    return FALSE;
}

BOOL CListViewDecorator::HasKeys()
{
    if (CListViewDecorator* next = NextDecorator())
        return next->HasKeys();
    return FALSE;
}

// The FALSE fallback means that a chain without an override refuses every position.
BOOL CListViewDecorator::CanMoveTo(int position)
{
    if (CListViewDecorator* next = NextDecorator())
        return next->CanMoveTo(position);
    return FALSE;
}

// An unhandled mouse event stops at the innermost decorator and is not sent to the real list.
void CListViewDecorator::HandleMouse(UINT flags, const POINT* point, UINT message)
{
    if (CListViewDecorator* next = NextDecorator())
        next->HandleMouse(flags, point, message);
}

void CListViewDecorator::ScrollToItem(int item)
{
    if (CListViewDecorator* next = NextDecorator())
        next->ScrollToItem(item);
}

void CListViewDecorator::ResetScroll(int item)
{
    if (CListViewDecorator* next = NextDecorator())
        next->ResetScroll(item);
}

// If no decorator takes the call, the bitmaps are neither used nor freed here.
void CListViewDecorator::AttachScrollBar(HBITMAP track, HBITMAP thumb, const POINT* position, int orientation, HBITMAP background, UINT id, BOOL passive)
{
    if (CListViewDecorator* next = NextDecorator())
        next->AttachScrollBar(track, thumb, position, orientation, background, id, passive);
}

// An unhandled wheel turn is dropped at the end of the chain; the real list is not scrolled in its
// place.
void CListViewDecorator::ForwardMouseWheel(UINT flags, short delta, POINT point)
{
    if (CListViewDecorator* next = NextDecorator())
        next->ForwardMouseWheel(flags, delta, point);
}
