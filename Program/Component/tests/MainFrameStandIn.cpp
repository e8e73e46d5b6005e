// A main frame for the layout tests: the real frame, whose window this
// fixture builds itself from the shipped skin with lists of a few items.
#include "Program/Component/tests/MainFrameStandIn.h"

#include "Program/Common/ImageRegion.h"
#include "Program/Common/SkinFolder.h"
#include "Program/Component/DragDropDecorator.h"
#include "Program/Component/ItemOrderDecorator.h"
#include "Program/Component/ListDecorator.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Definition/DefFunction.h"

// ---------------------------------------------------------------- the test frame

namespace
{
class CNamedItem : public CLibItem
{
public:
    explicit CNamedItem(const CString& name) : m_name(name) {}
    int GetType() override { return 0; }
    HBITMAP GetThumbnail() override { return NULL; }
    BOOL IsPlaceholder() override { return FALSE; }
    using CLibItem::GetName;
    // Hides the base class's other GetName overloads unless they are brought in, which the using
    // line above does.
    CString& GetName(CString& out) override
    {
        out = m_name;
        return out;
    }
    CString m_name;
};

// Indexed by list number, in step with kListColours; an entry moved in one must move in the other.
// The ids also become the control ids of the list windows.
const UINT kListIds[MAIN_LIST_COUNT] = {163, 1021, 166, 305, 306, 304, 1011};
const COLORREF kListColours[MAIN_LIST_COUNT] = {RGB(232, 120, 60), RGB(90, 170, 230), RGB(120, 200, 110),
                                                RGB(200, 110, 210), RGB(230, 200, 80), RGB(150, 160, 175),
                                                RGB(90, 200, 190)};
} // namespace

// Draws a plain tile with the item's number, so a picture shows which list and which item it came
// from without any real thumbnail.
void CTestThumbView::DrawItemContent(LPARAM, HDC* composeDC, HDC*, const SIZE* itemSize, int item)
{
    if (!composeDC || !*composeDC || !itemSize)
        return;
    HDC dc = *composeDC;
    RECT img = GetImageRect();
    // Darkens the base colour by item, down to 121/200 of it at most. Item 3 gives 87 % 80 = 7, so
    // a red of 232 becomes 232 * 193 / 200 = 223.
    int shade = (item * 29) % 80;
    COLORREF c = RGB(GetRValue(m_crBase) * (200 - shade) / 200, GetGValue(m_crBase) * (200 - shade) / 200,
                     GetBValue(m_crBase) * (200 - shade) / 200);
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &img, b);
    ::DeleteObject(b);
    WCHAR text[16];
    wsprintfW(text, L"%d", item + 1);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextW(dc, text, -1, &img, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old);
    // Opaque pixels: the list copies the bitmap as it is.
    BITMAP bm = {};
    // GDI drawing does not set the alpha byte. The pixels can be reached only in a DIB section, as
    // bmBits is null for other bitmaps, so those are left alone.
    HBITMAP bmp = (HBITMAP)::GetCurrentObject(dc, OBJ_BITMAP);
    if (bmp && ::GetObjectW(bmp, sizeof(bm), &bm) && bm.bmBits && bm.bmBitsPixel == 32)
    {
        DWORD* p = (DWORD*)bm.bmBits;
        // Rows of 32-bit pixels need no padding, so width times height covers the whole bitmap.
        for (int i = 0; i < bm.bmWidth * bm.bmHeight; ++i)
            p[i] |= 0xFF000000;
    }
}

BEGIN_MESSAGE_MAP(CTestMainFrame, CMainFrame)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

CTestMainFrame::CTestMainFrame(CTessary* appLayout)
{
    m_pAppLayout = appLayout;
    // The frame's pointers lead to members of this object, so nothing is allocated for them and
    // nothing has to be freed.
    m_wrapper.m_pCameraProperty = &m_facade;
    m_pFxRecWrapper = &m_wrapper;
    m_pSettingSheet = &m_sheet;
}

CTestMainFrame::~CTestMainFrame()
{
    // The lists go before the items, because they hold the items' addresses. Taking the slots by
    // reference lets each be set to NULL.
    for (IListViewOps*& l : m_pListViews)
    {
        if (l)
            l->DestroyWindow();
        delete l;
        l = NULL;
    }
    for (CLibItem* i : m_items)
        delete i;
    m_items.clear();
    for (HBITMAP& b : m_hBarThumbs)
        if (b)
        {
            ::DeleteObject(b);
            b = NULL;
        }
}

// The callback is told the item but not the list, so there is one instance for each list with its
// index N built in.
template <int N>
BOOL CTestMainFrame::ListImage(int item, HBITMAP* out, CWnd* context)
{
    // The context arrives as a plain CWnd; if it is not this frame the cast gives NULL and no
    // picture is supplied.
    CTestMainFrame* self = dynamic_cast<CTestMainFrame*>(context);
    if (!self || !out || !self->m_pListViews[N])
        return FALSE;
    *out = self->m_pListViews[N]->DrawItem(item);
    return *out != NULL;
}

BOOL CTestMainFrame::CreateFrame(BOOL withUpload, BOOL withFullscreen)
{
    // Registered before any list is made, since SetCategory below refers to NormalIcon by name.
    RegisterListCategory(L"NormalIcon", 80, 60, 2, NULL, NULL, NULL, NULL);
    RegisterListCategory(L"SmallIM_Icon", 56, 42, 2, NULL, NULL, NULL, NULL);
    // Created without WS_VISIBLE, so the caller decides when it shows. OnSize and OnPaint both
    // return early until m_pLayout is set.
    if (!CreateEx(WS_EX_TOOLWINDOW, NULL, L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 1024, 736, NULL, NULL))
        return FALSE;
    WCHAR skin[MAX_PATH] = {0}, folder[MAX_PATH] = {0}, header[MAX_PATH] = {0};
    GetSkinFolder(skin);
    // Appended directly to the folder, so GetSkinFolder has to leave a trailing separator.
    wcscat(skin, L"skin_MainFrame.xml");
    GetSkinResolutionFolder(folder);
    GetResourceHeaderPath(header);
    CRect view(0, 0, 1024, 736);
    m_pLayout = new CTessary(folder, skin, m_pAppLayout ? m_pAppLayout->GetViewTag() : NULL, &view);
    m_pLayout->RefreshLayout(&view, NULL, NULL, NULL, NULL, TRUE);
    HBITMAP background = NULL;
    // With no DC, the painted view comes back as a bitmap. CreateCtrl takes it as the background,
    // and it is deleted here afterwards.
    m_pLayout->SDPaintView(NULL, &view, m_nViewIndex, &background, NULL, 0);
    m_pQuillon = new CQuillon(this, folder, m_pLayout, m_pAppLayout ? m_pAppLayout->GetViewTag() : NULL);
    LOGFONTW lf = {};
    CFont* font = GetNormalFont();
    // lf is passed on only when the font really filled it; otherwise CreateCtrl gets NULL instead
    // of a zeroed font.
    BOOL haveFont = font && font->GetLogFont(&lf);
    m_pQuillon->CreateCtrl(haveFont ? &lf : NULL, background, AfxGetResourceHandle(), header);
    if (background)
        ::DeleteObject(background);
    // The controls by dialog id; upload and full screen only when the program offers them.
    for (int i = 0; i < m_pQuillon->GetCtrlCount(); ++i)
    {
        CWnd* c = m_pQuillon->GetCtrlAt(i);
        if (!c || !c->IsWindow())
            continue;
        UINT id = (UINT)c->GetDlgCtrlID();
        // A control that is not offered is hidden and also left out of m_controls, so a lookup by
        // id does not find it.
        if ((id == 350 && !withUpload) || (id == 1430 && !withFullscreen))
        {
            c->ShowWindow(SW_HIDE);
            continue;
        }
        m_controls[id] = c;
    }
    // The seven lists: order and smooth-scroll decorators in front of each
    // view; the media list also has a drag decorator.
    LIBLIST_IMAGE_CALLBACK callbacks[MAIN_LIST_COUNT] = {&ListImage<0>, &ListImage<1>, &ListImage<2>, &ListImage<3>,
                                                         &ListImage<4>, &ListImage<5>, &ListImage<6>};
    for (int l = 0; l < MAIN_LIST_COUNT; ++l)
    {
        CTestThumbView* v = new CTestThumbView((int)kListIds[l], kListColours[l]);
        IListViewOps* chain = new CListSmoothScrollDecorator(this, v);
        if (l == MAIN_LIST_MEDIA)
            chain = new CListDragDecorator(chain);
        chain = new CListOrderDecorator(chain, L"");
        // The slot keeps the outermost decorator, so calls made through it, those from ListImage
        // included, enter at the order decorator.
        m_pListViews[l] = chain;
        chain->Create(WS_CHILD | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, this, 1,
                      kListIds[l], FALSE);
        chain->SetCategory(L"NormalIcon", 10, 10);
        chain->Init(0, callbacks[l], FALSE, l == MAIN_LIST_MEDIA || l == MAIN_LIST_FILESHARE);
        int count = l == MAIN_LIST_EMOTION ? 14 : 18;
        for (int i = 0; i < count; ++i)
        {
            CString name;
            name.Format(L"item %02d", i);
            CLibItem* item = new CNamedItem(name);
            // The list gets the item only as an LPARAM; m_items is what the destructor frees it
            // from.
            m_items.push_back(item);
            chain->InsertItem((LPARAM)item, -1, FALSE);
        }
    }
    // One effect list shows at a time: the avatar list; the others stay hidden.
    return TRUE;
}

// Only stores the mode and its view; Relayout has to follow for the controls to move. Modes 1 and
// 2 swap, giving views 2 and 1, and a mode outside 0 to 5 gives view 0.
void CTestMainFrame::SelectMode(int mode)
{
    m_eCurMode = mode;
    // The skin's views: IM two rows, two rows with scroll bars, three rows, three rows with scroll bars.
    static const int kViews[6] = {0, 2, 1, 3, 4, 5};
    m_nViewIndex = mode >= 0 && mode <= 5 ? kViews[mode] : 0;
}

// In the frame's client coordinates. An index out of range, an empty slot or a list without a
// window gives an all-zero rectangle.
RECT CTestMainFrame::ListRect(int list) const
{
    RECT rc = {0, 0, 0, 0};
    if (list < 0 || list >= MAIN_LIST_COUNT || !m_pListViews[list])
        return rc;
    HWND h = m_pListViews[list]->GetSafeHwnd();
    if (!h)
        return rc;
    ::GetWindowRect(h, &rc);
    ::MapWindowPoints(NULL, m_hWnd, (POINT*)&rc, 2);
    return rc;
}

void CTestMainFrame::Relayout()
{
    if (!IsWindow())
        return;
    RECT rc;
    GetClientRect(&rc);
    // Called directly, because no WM_SIZE arrives while the size stays the same, as after
    // SelectMode.
    OnSize(0, rc.right, rc.bottom);
}

void CTestMainFrame::OnSize(UINT, int cx, int cy)
{
    // Covers sizes that arrive before the layout exists and the zero size of a minimised window.
    if (!m_pLayout || cx <= 0 || cy <= 0)
        return;
    CRect view(0, 0, cx, cy);
    float x = 0, y = 0, w = (float)cx, h = (float)cy;
    // The layout is refreshed for the new size before the view is painted and the controls are
    // moved by it.
    m_pLayout->RefreshLayout(&view, &x, &y, &w, &h, TRUE);
    if (m_pQuillon)
    {
        HBITMAP bk = NULL;
        m_pLayout->SDPaintView(NULL, &view, m_nViewIndex, &bk, NULL, 0);
        m_pQuillon->MoveCtrl(view, m_nViewIndex, 0);
        if (bk)
            ::DeleteObject(bk);
    }
    Invalidate(FALSE);
}

void CTestMainFrame::OnPaint()
{
    // Made before the early return: its constructor validates the window, and without it WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    if (!m_pLayout)
        return;
    CRect view;
    GetClientRect(&view);
    int moved = 0;
    m_pLayout->SDPaintView(&dc, &view, m_nViewIndex, NULL, &moved, 0);
    // Painting can itself report moved parts, and the controls then have to follow within the same
    // paint.
    if (moved && m_pQuillon)
        m_pQuillon->MoveCtrl(view, m_nViewIndex, 0);
}

LRESULT CTestMainFrame::OnNcHitTest(CPoint pt)
{
    RECT wr;
    GetWindowRect(&wr);
    // The point is in screen coordinates, hence the window rectangle. The top band acts as a
    // caption by which the window can be dragged; a band of 0 leaves everything client area.
    if (pt.x >= wr.left && pt.x < wr.right && pt.y >= wr.top && pt.y < wr.top + m_nCaptionBand)
        return HTCAPTION;
    return HTCLIENT;
}
