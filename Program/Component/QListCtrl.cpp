/*
 * Builds a container window that holds an icon-view list and a separate scroll bar over a
 * background pieced together from a skin picture. Create makes the window, composes the
 * background, then builds the bar and the list and brings the two into step. From then on a scroll
 * message from the list leads to ScrollBarFollowsList and a change message from the bar leads to
 * ListFollowsScrollBar. Item pictures are fetched through a callback that ends in the virtual
 * CreateItemImage, while clicks and item changes go on to the parent as if the container had sent
 * them. Containers share one counted set of default scroll pictures, from which a container takes
 * its own copies.
 */
#include "Program/Component/QListCtrl.h"

#include "Outside/Tessary/Tessary.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Definition/DefFunction.h"

namespace
{
const WCHAR kClassName[] = L"QListCtrlContainer";

// Loaded by the first container that needs them and deleted with the last one that holds a share.
// Both variables are plain and unlocked, so containers have to be created and destroyed on one
// thread.
CQListScrollImages* s_pDefaultImages = NULL;
int s_nDefaultUsers = 0;

// The reset at the end clears the handles, so a second call on the same group deletes nothing.
void DeleteGroup(CQListScrollGroup& g)
{
    HBITMAP all[] = {g.hUp, g.hDown, g.hThumb, g.hTrack};
    for (HBITMAP b : all)
        if (b)
            ::DeleteObject(b);
    g = CQListScrollGroup();
}

// Gives 0 x 0 for a NULL or unreadable bitmap, which lets callers compute with the result without
// testing the handle first.
SIZE BitmapSize(HBITMAP b)
{
    BITMAP bm = {};
    SIZE s = {0, 0};
    if (b && ::GetObjectW(b, sizeof(bm), &bm))
    {
        s.cx = bm.bmWidth;
        s.cy = bm.bmHeight;
    }
    return s;
}

// The caller owns the bitmap and must delete it. NULL covers both a missing layout and a failed
// load.
HBITMAP LoadTag(CTessary* layout, LPCWSTR tag)
{
    HBITMAP b = NULL;
    if (!layout || layout->LoadImageTag(tag, b) < 0)
        return NULL;
    return b;
}

// A new bitmap of the same pictures (the shared record keeps its own).
HBITMAP Dup(HBITMAP b)
{
    return b ? CopyBitmap(b, FALSE) : NULL;
}

// The struct copy brings the sizes over, then each handle is replaced by a duplicate. A handle
// left shared would be deleted twice, once by each group's DeleteGroup.
CQListScrollGroup DupGroup(const CQListScrollGroup& g)
{
    CQListScrollGroup d = g;
    d.hUp = Dup(g.hUp);
    d.hDown = Dup(g.hDown);
    d.hThumb = Dup(g.hThumb);
    d.hTrack = Dup(g.hTrack);
    return d;
}

void RegisterContainerClass()
{
    WNDCLASSW wc = {};
    HINSTANCE inst = AfxGetThisModule();
    // A class can be registered only once per module, so later containers find it here and leave.
    if (::GetClassInfoW(inst, kClassName, &wc))
        return;
    wc.style = 0;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    // No class brush: OnPaint covers the whole client area itself.
    wc.hbrBackground = NULL;
    wc.hIcon = NULL;
    wc.lpszClassName = kClassName;
    ::RegisterClassW(&wc);
}
} // namespace

BEGIN_MESSAGE_MAP(CQListCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_LIBLIST_VSCROLL, OnListScrolled)
    ON_MESSAGE(WM_LIBLIST_HSCROLL, OnListScrolled)
    ON_MESSAGE(WM_SKINSCROLLBAR_CHANGED, OnScrollBarChanged)
END_MESSAGE_MAP()

CQListCtrl::CQListCtrl(CTessary* rootLayout)
    : m_pScrollImages(NULL), m_pScrollBar(NULL), m_pList(NULL), m_hNormalImages(NULL), m_hSmallImages(NULL),
      m_nItemWidth(0), m_nItemHeight(0), m_nSmallItemWidth(0), m_nSmallItemHeight(0), m_nMargins{0, 0, 0, 0},
      m_hBackground(NULL), m_bVertical(TRUE), m_hSourceBackground(NULL), m_nCornerWidth(5), m_nCornerHeight(5),
      m_pRootLayout(rootLayout), m_bHoldsDefaults(FALSE)
{
}

CQListCtrl::~CQListCtrl()
{
    if (m_pScrollImages)
    {
        DeleteGroup(m_pScrollImages->vert);
        DeleteGroup(m_pScrollImages->horz);
        delete m_pScrollImages;
    }
    // The window goes before its C++ object, here and for the list below.
    if (m_pScrollBar)
    {
        m_pScrollBar->DestroyWindow();
        delete m_pScrollBar;
    }
    if (m_pList)
    {
        m_pList->DestroyWindow();
        delete m_pList;
    }
    if (m_hBackground)
        ::DeleteObject(m_hBackground);
    if (m_hNormalImages)
        ImageList_Destroy(m_hNormalImages);
    if (m_hSmallImages)
        ImageList_Destroy(m_hSmallImages);
    // The test order matters: the count drops only for a container that took a share in
    // __CreateScrollBar. With two holders it runs 2, 1, 0, and only the step to 0 deletes the
    // pictures. Clearing the pointer makes the next container load them afresh.
    if (m_bHoldsDefaults && --s_nDefaultUsers == 0 && s_pDefaultImages)
    {
        DeleteGroup(s_pDefaultImages->vert);
        DeleteGroup(s_pDefaultImages->horz);
        delete s_pDefaultImages;
        s_pDefaultImages = NULL;
    }
    if (IsWindow())
        DestroyWindow();
}

int CQListCtrl::GetDefaultImagesUsers()
{
    return s_nDefaultUsers;
}

// Refuses a NULL record and a second call while the window exists. The window is created without
// WS_VISIBLE, so the caller has to show it. TRUE says that the container window was made; the
// results of creating the bar and the list are not looked at.
BOOL CQListCtrl::Create(const CQListCtrlCreateInfo* info, CWnd* parent, UINT id, UINT listArgument)
{
    if (!info || IsWindow())
        return FALSE;
    RegisterContainerClass();
    if (!CreateEx(0, kClassName, L"LISTCTRL", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, info->rcWindow, parent,
                  id))
        return FALSE;
    m_bVertical = info->bVertical;
    m_nItemWidth = info->nItemWidth;
    m_nItemHeight = info->nItemHeight;
    m_nSmallItemWidth = info->nSmallItemWidth;
    m_nSmallItemHeight = info->nSmallItemHeight;
    for (int i = 0; i < 4; ++i)
        m_nMargins[i] = info->nMargins[i];
    // Only the handle is kept, and OnPaint uses it again after a size change, so the caller's
    // bitmap must live as long as this container paints.
    m_hSourceBackground = info->hBackground;
    RECT client;
    GetClientRect(&client);
    // Has to come before __CreateScrollBar, which hands m_hBackground to the bar.
    ComposeBackground(m_hSourceBackground, client.right, client.bottom);
    __CreateScrollBar(info->rcScrollBar);
    __CreateList(info->rcList, listArgument);
    ScrollBarFollowsList();
    return TRUE;
}

void CQListCtrl::__CreateScrollBar(const RECT& bar)
{
    RECT rc = bar;
    if (m_bVertical)
    {
        // The shortening comes before bw and bh are taken, so the sizes below fit the bar as it is
        // placed.
        rc.top += 2;
        rc.bottom -= 2;
    }
    int bw = rc.right - rc.left, bh = rc.bottom - rc.top;
    m_pScrollBar = new CQScrollBar();
    m_pScrollBar->Create(this, L"", WS_CHILD | WS_VISIBLE, 0, QLIST_SCROLLBAR_ID, !m_bVertical);
    if (!m_pScrollImages)
    {
        // The shared defaults, loaded once from the root layout.
        if (!s_pDefaultImages)
        {
            // The layout of the first container supplies the pictures for all that follow while
            // the record lives. A tag that fails to load stays NULL in it and is not tried again.
            s_pDefaultImages = new CQListScrollImages();
            CQListScrollGroup& v = s_pDefaultImages->vert;
            CQListScrollGroup& h = s_pDefaultImages->horz;
            v.hUp = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_USPIN");
            v.hDown = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_DSPIN");
            v.hThumb = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_THUMB_V");
            v.hTrack = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_BK_V");
            h.hUp = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_LSPIN");
            h.hDown = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_RSPIN");
            h.hThumb = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_THUMB_H");
            h.hTrack = LoadTag(m_pRootLayout, L"DEFAULT_SLIDER_BK_H");
            s_pDefaultImages->bProportionalThumb = TRUE;
        }
        // Taken together with m_bHoldsDefaults, which tells the destructor to give this share
        // back.
        ++s_nDefaultUsers;
        m_bHoldsDefaults = TRUE;
        m_pScrollImages = new CQListScrollImages();
        m_pScrollImages->vert = DupGroup(s_pDefaultImages->vert);
        m_pScrollImages->horz = DupGroup(s_pDefaultImages->horz);
        m_pScrollImages->bProportionalThumb = s_pDefaultImages->bProportionalThumb;
        // Sizes for this bar's rectangle.
        CQListScrollGroup& v = m_pScrollImages->vert;
        // The first button's picture gives the size for both buttons of the group. A missing
        // picture measures 0, and the track then takes the whole length.
        SIZE up = BitmapSize(v.hUp);
        v.nButtonWidth = up.cx / 4;
        v.nButtonHeight = up.cy;
        v.nThumbWidth = v.nTrackWidth = bw;
        // For a vertical bar given as 17 x 200, bh is 196 after the shortening; with a button
        // picture 16 high the track gets 196 - 2 * 16 = 164.
        v.nThumbHeight = v.nTrackHeight = bh - 2 * v.nButtonHeight;
        CQListScrollGroup& h = m_pScrollImages->horz;
        SIZE left = BitmapSize(h.hUp);
        h.nButtonWidth = left.cx / 4;
        h.nButtonHeight = left.cy;
        h.nThumbHeight = BitmapSize(h.hThumb).cy;
        h.nTrackHeight = bh;
        h.nThumbWidth = h.nTrackWidth = bw - 2 * h.nButtonWidth;
        // The sizes go back into the shared record (its pictures stay its own).
        CQListScrollGroup sv = s_pDefaultImages->vert, sh = s_pDefaultImages->horz;
        // These assignments also overwrite the shared handles with this container's duplicates,
        // which is why the old handles were saved in sv and sh and are put back below. Otherwise
        // the destructor would delete the duplicates twice and the loaded pictures would be lost.
        s_pDefaultImages->vert = v;
        s_pDefaultImages->horz = h;
        s_pDefaultImages->vert.hUp = sv.hUp, s_pDefaultImages->vert.hDown = sv.hDown;
        s_pDefaultImages->vert.hThumb = sv.hThumb, s_pDefaultImages->vert.hTrack = sv.hTrack;
        s_pDefaultImages->horz.hUp = sh.hUp, s_pDefaultImages->horz.hDown = sh.hDown;
        s_pDefaultImages->horz.hThumb = sh.hThumb, s_pDefaultImages->horz.hTrack = sh.hTrack;
    }
    const CQListScrollGroup& g = m_bVertical ? m_pScrollImages->vert : m_pScrollImages->horz;
    m_pScrollBar->MoveWindow(&rc, FALSE);
    // The control library's bar draws its track and thumb; it has no arrow buttons.
    m_pScrollBar->Customize(g.hTrack, g.hThumb, 1);
    if (!m_pScrollImages->bProportionalThumb)
        m_pScrollBar->SetThumbDrawingParam(0, g.nThumbHeight, 0, g.nThumbHeight);
    m_pScrollBar->SetParentBK(m_hBackground);
}

// Makes an image list of cx x cy cells holding one blank picture. Its use is to give the list view
// its icon size, since the visible pictures come through the image callback. Returns NULL for an
// empty cell size.
HIMAGELIST CQListCtrl::__MakeImageList(int cx, int cy, int imageWidth, int imageHeight)
{
    if (cx <= 0 || cy <= 0)
        return NULL;
    HIMAGELIST il = ImageList_Create(cx, cy, ILC_COLOR8, 0, 1);
    if (!il)
        return NULL;
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    // An 8-bit DIB needs its 256 palette entries directly behind the header, hence the longer
    // allocation. calloc leaves them all black.
    BITMAPINFO* bi = (BITMAPINFO*)calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    if (bi)
    {
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = imageWidth > 0 ? imageWidth : cx;
        bi->bmiHeader.biHeight = imageHeight > 0 ? imageHeight : cy;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = 8;
        bi->bmiHeader.biClrUsed = 256;
        void* bits = NULL;
        HBITMAP blank = ::CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits, NULL, 0);
        if (blank)
        {
            // The image list copies the pixels, so the DIB can be deleted right after. The number
            // of cells added is the bitmap's width divided by cx, rounded down.
            ImageList_Add(il, blank, NULL);
            ::DeleteObject(blank);
        }
        free(bi);
    }
    ::DeleteDC(dc);
    ::ReleaseDC(NULL, screen);
    return il;
}

void CQListCtrl::__CreateList(const RECT& listRect, UINT listArgument)
{
    RECT rc = listRect;
    rc.left += 3;
    rc.top += 3;
    rc.bottom -= 4;
    // The inset can turn a small rectangle inside out: one 5 high ends up at 5 - 3 - 4 = -2.
    // Clamping makes that 0, so the sizes passed on below are never negative.
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    if (!m_pList)
    {
        m_pList = new CLibListCtrl();
        m_pList->SetScrollBarKind(m_bVertical ? 1 : 0);
        m_pList->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, &rc,
                        this, QLIST_LIST_ID, (BOOL)listArgument);
    }
    if (!m_pList->IsWindow())
        return;
    CFont* font = GetNormalFont();
    if (font)
        m_pList->SetFont(font, FALSE);
    // Keeps the list from sending WM_PARENTNOTIFY to the container when it is created, destroyed
    // or clicked.
    m_pList->ModifyStyleEx(0, WS_EX_NOPARENTNOTIFY);
    m_pList->SetExtendedStyle(m_pList->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);

    if (m_nItemWidth > 0 && m_nItemHeight > 0)
    {
        // The icon cell is smaller than the item: 120 x 120 gives (int)99.6 = 99 by (int)93.6 =
        // 93. The blank picture keeps the full 120, which still counts as one cell because 120 /
        // 99 is 1.
        m_hNormalImages = __MakeImageList((int)(m_nItemWidth * 0.83), (int)(m_nItemHeight * 0.78), m_nItemWidth,
                                          m_nItemHeight);
        if (m_hNormalImages)
            m_pList->SetImageList(m_hNormalImages, LVSIL_NORMAL);
    }
    if (m_nSmallItemWidth > 0 && m_nSmallItemHeight > 0)
    {
        m_hSmallImages = __MakeImageList(m_nSmallItemWidth, m_nSmallItemHeight, m_nSmallItemWidth,
                                         m_nSmallItemHeight);
        if (m_hSmallImages)
            m_pList->SetImageList(m_hSmallImages, LVSIL_SMALL);
    }
    int lw = rc.right - rc.left, lh = rc.bottom - rc.top;
    HBITMAP tile = TileLayoutImage(lw, lh, m_pRootLayout, L"DEFAULT_LISTCTRL_BK");
    if (tile)
        m_pList->SetBkBitmap(tile);
    CSize spacing(0, 0);
    // A virtual call, so a derived class can set its own spacing here. A zero in either direction
    // leaves the list's spacing as it was.
    GetItemSpacing(&spacing, lw, lh);
    if (spacing.cx && spacing.cy)
        m_pList->SetIconSpacing(spacing.cx, spacing.cy);
    // The container passes itself as the context, and __ImageCallback casts it back.
    m_pList->SetImageCallback(&CQListCtrl::__ImageCallback, this);
    RECT area = {0, 0, m_nItemWidth, m_nItemHeight};
    m_pList->SetImageArea(area, FALSE);
}

// Static because the list takes a plain function pointer. The virtual call brings in the derived
// class's picture; a NULL picture is reported as FALSE.
BOOL CQListCtrl::__ImageCallback(int item, HBITMAP* out, CWnd* context)
{
    CQListCtrl* self = dynamic_cast<CQListCtrl*>(context);
    if (!self || !out)
        return FALSE;
    *out = self->CreateItemImage(item);
    return *out != NULL;
}

BOOL CQListCtrl::EnsureVisible(int item, BOOL partialOK)
{
    if (!m_pList || !m_pList->IsWindow())
        return FALSE;
    BOOL r = m_pList->EnsureVisible(item, partialOK);
    // The call may have scrolled the list, so the bar is brought into step at once.
    ScrollBarFollowsList();
    return r;
}

BOOL CQListCtrl::GetItem(LVITEMW* item)
{
    if (!m_pList || !m_pList->IsWindow() || !item)
        return FALSE;
    return (BOOL)m_pList->SendMessage(LVM_GETITEMW, 0, (LPARAM)item);
}

BOOL CQListCtrl::DeleteAllItems()
{
    if (!m_pList || !m_pList->IsWindow())
        return FALSE;
    BOOL r = m_pList->DeleteAllItems();
    ScrollBarFollowsList();
    return r;
}

HBITMAP CQListCtrl::CreateItemImage(int)
{
    return NULL;
}

// Stretches the item size so that whole items fill the given extent evenly. The result stays 0 x 0
// for a bad item size or a negative extent, which __CreateList takes as nothing to set.
void CQListCtrl::GetItemSpacing(CSize* out, int width, int height)
{
    if (!out)
        return;
    out->cx = out->cy = 0;
    if (m_nItemWidth <= 0 || m_nItemHeight <= 0 || width < 0 || height < 0)
        return;
    // The room left over after whole items is shared among them; when a share would be under
    // least pixels, one item's room more is shared.
    auto spacing = [](int extent, int item, int least) {
        // With an extent of 500 and items of 120, 4 fit and 20 are left, so each gets 20 / 4 = 5
        // more and the spacing is 125.
        int count = extent / item;
        if (count < 1)
            count = 1;
        int rest = extent % item;
        // With an extent of 490 only 10 are left and 10 / 4 = 2 is under 3. The rest becomes 130,
        // the share 32 and the spacing 152, so 3 columns fit instead of 4.
        if (rest / count < least)
            rest += item;
        return item + rest / count;
    };
    out->cx = spacing(width, m_nItemWidth, 3);
    out->cy = spacing(height, m_nItemHeight, 1);
}

// Reads the state of the list's own scroll bar and copies it to the skinned one. Does nothing
// until both windows exist, so it may be called while they are still being built.
void CQListCtrl::ScrollBarFollowsList()
{
    if (!m_pScrollBar || !m_pScrollBar->IsWindow() || !m_pList || !m_pList->IsWindow())
        return;
    int bar = m_bVertical ? SB_VERT : SB_HORZ;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    BOOL ok = ::GetScrollInfo(m_pList->GetSafeHwnd(), bar, &si);
    BOOL proportional = m_pScrollImages ? m_pScrollImages->bProportionalThumb : TRUE;
    if (ok && m_pList->GetItemCount() > 0 && si.nMax >= 1 && si.nPage != 0)
    {
        DWORD view = m_pList->GetView();
        if (view == LVS_ICON)
        {
            // In icon view the positions are pixels, and one step of the bar is the height or
            // width of the first item.
            m_pScrollBar->SetRange(si.nMin, si.nMax);
            if (proportional)
                m_pScrollBar->SetThumbLength((float)(si.nMax - si.nMin), (float)si.nPage);
            else
                m_pScrollBar->SetThumbLength(1, 1);
            RECT item = {};
            if (m_pList->GetItemRect(0, &item, LVIR_BOUNDS))
                m_pScrollBar->SetStepSize(m_bVertical ? item.bottom - item.top : item.right - item.left);
            m_pScrollBar->SetPos(si.nPos);
        }
        else if (view == LVS_REPORT)
        {
            // In report view the positions are rows and nMax is the last one, so one is added to
            // get a count: rows 0 to 19 with a page of 5 give a range of 0 to 20 and a thumb of 5
            // in 20.
            m_pScrollBar->SetRange(si.nMin, si.nMax + 1);
            if (proportional)
                m_pScrollBar->SetThumbLength((float)(si.nMax - si.nMin + 1), (float)si.nPage);
            else
                m_pScrollBar->SetThumbLength(1, 1);
            m_pScrollBar->SetStepSize(1);
            m_pScrollBar->SetPos(si.nPos);
        }
        else
            m_pScrollBar->SetPos(si.nPos);
    }
    else
    {
        // An empty list, or one without a usable range or page, puts the bar at its start with a
        // thumb length of 0.
        m_pScrollBar->SetRange(0, 1);
        m_pScrollBar->SetThumbLength(0, 0);
        m_pScrollBar->SetPos(0);
    }
}

void CQListCtrl::ListFollowsScrollBar()
{
    if (!m_pScrollBar || !m_pList || !m_pList->IsWindow())
        return;
    int bar = m_bVertical ? SB_VERT : SB_HORZ;
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    if (!::GetScrollInfo(m_pList->GetSafeHwnd(), bar, &si))
        si.nPos = 0;
    int pos = m_pScrollBar->GetPos();
    // Equal positions end the exchange: after the list has scrolled and the bar has taken its
    // position, a further change message finds nothing to do.
    if (pos == si.nPos)
        return;
    DWORD view = m_pList->GetView();
    if (view == LVS_ICON)
    {
        int d = pos - si.nPos;
        m_pList->Scroll(m_bVertical ? 0 : d, m_bVertical ? d : 0);
    }
    else if (view == LVS_REPORT && m_pList->GetItemCount() > 0 && m_bVertical)
    {
        RECT item = {};
        m_pList->GetItemRect(0, &item, LVIR_BOUNDS);
        // The difference is in rows but the list scrolls by pixels here: from row 4 to row 7 with
        // rows 18 high is 3 * 18 = 54.
        m_pList->Scroll(0, (pos - si.nPos) * (item.bottom - item.top));
    }
}

// Replaces m_hBackground with a new bitmap of exactly cx x cy. The old one is deleted first, so an
// empty size leaves the container with none. If no source can be found the result is plain black.
void CQListCtrl::ComposeBackground(HBITMAP source, int cx, int cy)
{
    if (m_hBackground)
    {
        ::DeleteObject(m_hBackground);
        m_hBackground = NULL;
    }
    if (cx <= 0 || cy <= 0)
        return;
    HBITMAP src = source;
    BOOL ownSource = FALSE;
    if (!src)
    {
        if (!m_strBackgroundFile.IsEmpty() && m_pRootLayout)
        {
            if (m_pRootLayout->LoadImageW(m_strBackgroundFile.GetString(), src, 0) < 0)
                src = NULL;
        }
        if (!src)
            src = LoadTag(m_pRootLayout, L"DEFAULT_CQLISTCTRL_BK");
        // Only a picture loaded here is deleted at the end; one passed in belongs to the caller.
        ownSource = src != NULL;
    }
    HDC screen = ::GetDC(NULL);
    // Made from the screen DC because a fresh memory DC holds a monochrome bitmap and would give a
    // monochrome result.
    m_hBackground = ::CreateCompatibleBitmap(screen, cx, cy);
    HDC dst = ::CreateCompatibleDC(screen);
    HDC sdc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(NULL, screen);
    HGDIOBJ oldDst = ::SelectObject(dst, m_hBackground);
    RECT all = {0, 0, cx, cy};
    ::FillRect(dst, &all, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    SIZE s = BitmapSize(src);
    if (src && s.cx > 0 && s.cy > 0)
    {
        HGDIOBJ oldSrc = ::SelectObject(sdc, src);
        // With corners of 5 x 5 and a target of 100 x 60, the corners keep their size, the edges
        // fill 90 across and 50 down, and the middle is 90 x 50. Using corners takes a source of
        // at least 11 x 11.
        const int c = m_nCornerWidth, r = m_nCornerHeight;
        if (s.cx == cx && s.cy == cy)
            ::BitBlt(dst, 0, 0, cx, cy, sdc, 0, 0, SRCCOPY);
        else if (s.cx < 2 * c + 1 || s.cy < 2 * r + 1 || cx < 2 * c || cy < 2 * r)
        {
            // Too small for corners and a middle: a plain stretch.
            ::SetStretchBltMode(dst, COLORONCOLOR);
            ::StretchBlt(dst, 0, 0, cx, cy, sdc, 0, 0, s.cx, s.cy, SRCCOPY);
        }
        else
        {
            // Corners.
            ::BitBlt(dst, 0, 0, c, r, sdc, 0, 0, SRCCOPY);
            ::BitBlt(dst, cx - c, 0, c, r, sdc, s.cx - c, 0, SRCCOPY);
            ::BitBlt(dst, 0, cy - r, c, r, sdc, 0, s.cy - r, SRCCOPY);
            ::BitBlt(dst, cx - c, cy - r, c, r, sdc, s.cx - c, s.cy - r, SRCCOPY);
            // Top and bottom edges, tiles c wide.
            for (int x = c; x < cx - c; x += c)
            {
                // The last tile is cut so that it does not run over the right corner: at cx = 103
                // the edge ends at 98, and the tile starting at 95 is only 3 wide.
                int w = (cx - c - x) < c ? (cx - c - x) : c;
                ::BitBlt(dst, x, 0, w, r, sdc, c, 0, SRCCOPY);
                ::BitBlt(dst, x, cy - r, w, r, sdc, c, s.cy - r, SRCCOPY);
            }
            // Left edge, tiles r high; right edge in rows one pixel high.
            for (int y = r; y < cy - r; y += r)
            {
                int h = (cy - r - y) < r ? (cy - r - y) : r;
                ::BitBlt(dst, 0, y, c, h, sdc, 0, r, SRCCOPY);
            }
            // Source row r is repeated all the way down, so the right edge shows no pattern along
            // its height.
            for (int y = r; y < cy - r; ++y)
                ::BitBlt(dst, cx - c, y, c, 1, sdc, s.cx - c, r, SRCCOPY);
            // The middle, tiles c x r.
            for (int y = r; y < cy - r; y += r)
            {
                int h = (cy - r - y) < r ? (cy - r - y) : r;
                for (int x = c; x < cx - c; x += c)
                {
                    int w = (cx - c - x) < c ? (cx - c - x) : c;
                    ::BitBlt(dst, x, y, w, h, sdc, c, r, SRCCOPY);
                }
            }
        }
        ::SelectObject(sdc, oldSrc);
    }
    ::SelectObject(dst, oldDst);
    ::DeleteDC(sdc);
    ::DeleteDC(dst);
    if (ownSource)
        ::DeleteObject(src);
}

void CQListCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    if (!m_hBackground)
        ComposeBackground(NULL, client.right, client.bottom);
    SIZE s = BitmapSize(m_hBackground);
    // The size differs after the container has been resized, so the background is composed again
    // before it is copied to the window.
    if (m_hBackground && (s.cx != client.right || s.cy != client.bottom))
        ComposeBackground(m_hSourceBackground, client.right, client.bottom);
    if (m_hBackground)
    {
        HDC mem = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(mem, m_hBackground);
        ::BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Reports the erasing as done. OnPaint covers the client area, and a separate erase would only
// flicker.
BOOL CQListCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

LRESULT CQListCtrl::OnListScrolled(WPARAM, LPARAM)
{
    ScrollBarFollowsList();
    return 0;
}

LRESULT CQListCtrl::OnScrollBarChanged(WPARAM, LPARAM)
{
    ListFollowsScrollBar();
    return 0;
}

// Passes the list's clicks and item changes to the container's parent. What the base class has
// already handled goes no further, and other codes or senders are left unhandled.
BOOL CQListCtrl::OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    if (CWnd::OnNotify(wp, lp, pResult))
        return TRUE;
    NMHDR* nm = (NMHDR*)lp;
    if (!nm || nm->idFrom != QLIST_LIST_ID || (nm->code != (UINT)NM_CLICK && nm->code != (UINT)LVN_ITEMCHANGED))
        return FALSE;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return FALSE;
    // The header is rewritten in place so that the parent sees the container's window and control
    // id instead of the inner list's. The remaining fields behind lp, such as the item index,
    // arrive unchanged.
    nm->hwndFrom = m_hWnd;
    nm->idFrom = (UINT_PTR)GetDlgCtrlID();
    LRESULT r = ::SendMessageW(parent, WM_NOTIFY, nm->idFrom, lp);
    if (pResult)
        *pResult = r;
    return TRUE;
}
