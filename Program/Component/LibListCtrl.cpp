/*
 * A list view that paints itself from callbacks, with an owner-drawn header, hot tracking and a
 * drop mark for dragging. OnPaint composes background, items and drop line in a back buffer,
 * copies it to the window and draws the overlay text on top. Icon images are cached by item index,
 * and WindowProc and several setters drop the cache when something they show may change. The mouse
 * handlers keep the hot item, drop position and button state that painting reads. The window is
 * made larger than its region so the scroll bar lies outside it, and scroll changes are posted to
 * the parent.
 */
#include "Program/Component/LibListCtrl.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "Platform/Afx/AfxFont.h"

#include "Program/Common/OSVersion.h"

namespace
{
const COLORREF kRed = 0xFF0000; // the drop line and the row frame
const COLORREF kGreen = 0x00FF00;
const COLORREF kHeaderFill = 0xE7EFF0;
const COLORREF kTint = 0xFF240A;
const int kHandCursor = 167;

void FillSolid(HDC dc, const RECT& rc, COLORREF c)
{
    HBRUSH b = ::CreateSolidBrush(c);
    ::FillRect(dc, &rc, b);
    ::DeleteObject(b);
}

BOOL GetBitmapSize(HBITMAP bmp, int* cx, int* cy)
{
    // On failure the outputs are left untouched, so callers set them to 0 beforehand.
    BITMAP bm = {};
    if (!bmp || !::GetObjectW(bmp, sizeof(bm), &bm))
        return FALSE;
    *cx = bm.bmWidth;
    *cy = bm.bmHeight;
    return TRUE;
}

// A 9 x 5 triangle on white: pointing up (ascending) or down.
HBITMAP MakeArrow(HDC ref, BOOL up)
{
    HDC dc = ::CreateCompatibleDC(ref);
    // Made compatible with the reference DC: a new memory DC holds a monochrome bitmap, and a
    // bitmap matched to it would have no colour.
    HBITMAP bmp = ::CreateCompatibleBitmap(ref, 9, 5);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    RECT all = {0, 0, 9, 5};
    FillSolid(dc, all, RGB(255, 255, 255));
    for (int row = 0; row < 5; ++row)
    {
        // Pointing up, row 0 covers x 4 to 5 and row 4 covers 0 to 9; pointing down, the rows come
        // in the opposite order.
        int half = up ? row : 4 - row; // 0 at the tip
        RECT r = {4 - half, row, 5 + half, row + 1};
        FillSolid(dc, r, RGB(0, 0, 0));
    }
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    // Already deselected, so the caller can add it to an image list and must delete it.
    return bmp;
}
} // namespace

// ---- header ----

BEGIN_MESSAGE_MAP(CLibHeaderCtrl, CHeaderCtrl)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CLibHeaderCtrl::CLibHeaderCtrl() : m_nSortColumn(-1), m_bAscending(TRUE), m_hArrows(NULL) {}

CLibHeaderCtrl::~CLibHeaderCtrl()
{
    if (m_hArrows)
        ::ImageList_Destroy(m_hArrows);
}

void CLibHeaderCtrl::__CreateArrows()
{
    if (m_hArrows)
        return;
    m_hArrows = ::ImageList_Create(9, 5, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (!m_hArrows)
        return;
    HDC screen = ::GetDC(NULL);
    // The order fixes the indices DrawItem uses: 0 is ascending, 1 descending. White is the mask
    // colour, so only the black triangle shows.
    HBITMAP up = MakeArrow(screen, TRUE), down = MakeArrow(screen, FALSE);
    ::ReleaseDC(NULL, screen);
    ::ImageList_AddMasked(m_hArrows, up, RGB(255, 255, 255));
    ::ImageList_AddMasked(m_hArrows, down, RGB(255, 255, 255));
    ::DeleteObject(up);
    ::DeleteObject(down);
}

void CLibHeaderCtrl::MakeOwnerDrawn()
{
    __CreateArrows();
    int n = GetItemCount();
    for (int i = 0; i < n; ++i)
    {
        HDITEMW hi = {};
        hi.mask = HDI_FORMAT;
        GetItem(i, &hi);
        // The format is read first and the flag added, so the column's alignment and other format
        // bits survive.
        hi.fmt |= HDF_OWNERDRAW;
        SetItem(i, &hi);
    }
}

void CLibHeaderCtrl::SetSortMark(int column, BOOL ascending)
{
    m_nSortColumn = column;
    m_bAscending = ascending;
    if (IsWindow())
        Invalidate();
}

BOOL CLibHeaderCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorW(NULL, (LPCWSTR)IDC_ARROW));
    // TRUE ends the handling of the message, so the header does not put up its resize cursor over
    // a divider. OnNotify blocks the resizing itself.
    return TRUE;
}

void CLibHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (!dis || !dis->hDC)
        return;
    HDC dc = dis->hDC;
    RECT rc = dis->rcItem;
    BOOL pressed = (dis->itemState & ODS_SELECTED) != 0;
    // A pressed header has its fill and title moved one pixel right and down, while arrow and edge
    // lines stay in place.
    RECT fill = rc;
    if (pressed)
        ::OffsetRect(&fill, 1, 1);
    FillSolid(dc, fill, kHeaderFill);

    WCHAR title[256] = {};
    HDITEMW hi = {};
    hi.mask = HDI_TEXT;
    // Title text beyond 255 characters is cut off by the buffer.
    hi.pszText = title;
    hi.cchTextMax = 256;
    GetItem((int)dis->itemID, &hi);
    int oldMode = ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, title, -1, &fill,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP);
    ::SetBkMode(dc, oldMode);

    int h = rc.bottom - rc.top;
    // The arrow is 9 wide, so starting 14 from the right edge leaves 5 pixels beside it. In a
    // header 25 high it starts 10 below the top.
    if ((int)dis->itemID == m_nSortColumn && m_hArrows)
        ::ImageList_Draw(m_hArrows, m_bAscending ? 0 : 1, dc, rc.right - 14, rc.top + (h - 5) / 2, ILD_TRANSPARENT);

    // The version is asked at run time through DllGetVersion. The edge lines below are drawn for
    // version 6 and later of the common controls.
    DLLVERSIONINFO dvi = {};
    dvi.cbSize = sizeof(dvi);
    HMODULE cc = ::GetModuleHandleW(L"comctl32.dll");
    DLLGETVERSIONPROC getVersion = cc ? (DLLGETVERSIONPROC)(void*)::GetProcAddress(cc, "DllGetVersion") : NULL;
    if (getVersion && SUCCEEDED(getVersion(&dvi)) && dvi.dwMajorVersion >= 6)
    {
        // A light and a dark line side by side look like a groove. The vertical pair is shortened
        // by a sixth of the height at both ends, for example 4 to 20 in a header 24 high.
        HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DHIGHLIGHT));
        HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
        // The pen found here is selected back before the two new ones are deleted, since a pen
        // still selected into a DC must not be deleted.
        HGDIOBJ old = ::SelectObject(dc, light);
        ::MoveToEx(dc, rc.right - 1, rc.top + h / 6, NULL);
        ::LineTo(dc, rc.right - 1, rc.top + h - h / 6);
        ::MoveToEx(dc, rc.left, rc.bottom - 2, NULL);
        ::LineTo(dc, rc.right, rc.bottom - 2);
        ::SelectObject(dc, shadow);
        ::MoveToEx(dc, rc.right - 2, rc.top + h / 6, NULL);
        ::LineTo(dc, rc.right - 2, rc.top + h - h / 6);
        ::MoveToEx(dc, rc.left, rc.bottom - 1, NULL);
        ::LineTo(dc, rc.right, rc.bottom - 1);
        ::SelectObject(dc, old);
        ::DeleteObject(light);
        ::DeleteObject(shadow);
    }
}

// ---- list ----

BEGIN_MESSAGE_MAP(CLibListCtrl, CListCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYUP()
ON_WM_DESTROY()
ON_MESSAGE(WM_NCPAINT, OnNcPaint)
ON_MESSAGE(WM_DROPFILES, OnDropFiles)
END_MESSAGE_MAP()

CLibListCtrl::CLibListCtrl()
    : m_bSortAscending(TRUE), m_bGrowForHorzBar(FALSE), m_bTracking(FALSE), m_lastScroll(), m_lastVertScroll(),
      m_nHotItem(-1), m_nHotPart(-1), m_bMarquee(FALSE), m_nEditItem(-1), m_pfnImage(NULL), m_pfnLabel(NULL),
      m_pfnItem(NULL), m_pContext(NULL), m_hBackDC(NULL), m_hBackBitmap(NULL), m_hBackOld(NULL), m_hBkDC(NULL),
      m_hBkBitmap(NULL), m_hBkOld(NULL), m_nBkWidth(0), m_nBkHeight(0), m_rcImageArea(), m_rcReportImageArea(),
      m_rcHotPart(), m_rcHotPartReport(), m_bDragEnabled(FALSE), m_bMouseDown(FALSE), m_bOverlay(FALSE),
      m_rcOverlay(), m_bWheelEnabled(TRUE), m_bNoCaptureOnEmpty(FALSE), m_nDropPosition(-1),
      m_bNoErase(GetOSVersionCode() == 8), m_bRedraw(TRUE), m_bReservedFlag(TRUE), m_overlayColour(0xFF0000),
      m_pOverlayFont(NULL), m_rcOverlayText(), m_nScrollBarKind(-1), m_nBarWidth(0), m_nBarHeight(0),
      m_hImageDC(NULL), m_hTintDC(NULL), m_hTintBitmap(NULL), m_hTintOld(NULL),
      m_bPainting(FALSE), m_bWholeUpdate(FALSE), m_nPaintHot(-1), m_rcPaint()
{
}

CLibListCtrl::~CLibListCtrl()
{
    // The window goes first, while this class's handlers still work and the GDI objects they use
    // still exist.
    if (IsWindow())
        DestroyWindow();
    __FreeGdi();
}

void CLibListCtrl::__FreeCached(CachedImage& e)
{
    if (e.dc)
    {
        // A bitmap selected into a DC cannot be deleted, so the DC gets its original bitmap back
        // and goes first.
        if (e.dcOld)
            ::SelectObject(e.dc, e.dcOld);
        ::DeleteDC(e.dc);
    }
    if (e.bitmap)
        ::DeleteObject(e.bitmap);
    // Cleared so that freeing the entry a second time does nothing and the entry can be filled
    // again.
    e.dc = NULL;
    e.dcOld = NULL;
    e.bitmap = NULL;
}

void CLibListCtrl::DropImageCache()
{
    for (auto& e : m_imageCache)
        __FreeCached(e.second);
    m_imageCache.clear();
}

LRESULT CLibListCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // The cache is keyed by item index, so inserting, deleting or sorting makes entries belong to
    // other items. The other messages listed can change how an item looks or where it lies. The
    // cache goes before the control handles the message, as handling it may already paint.
    switch (msg)
    {
    case LVM_SETIMAGELIST:
    case LVM_SETITEMA:
    case LVM_SETITEMW:
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW:
    case LVM_DELETEITEM:
    case LVM_DELETEALLITEMS:
    case LVM_SETITEMTEXTA:
    case LVM_SETITEMTEXTW:
    case LVM_SETITEMCOUNT:
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32:
    case LVM_ARRANGE:
    case LVM_UPDATE:
    case LVM_SETICONSPACING:
    case LVM_SETEXTENDEDLISTVIEWSTYLE:
    case LVM_SETVIEW:
    case WM_SETFONT:
    case WM_SHOWWINDOW:
    case WM_STYLECHANGED:
    case WM_ENABLE:
        DropImageCache();
        break;
    case WM_WINDOWPOSCHANGED:
    {
        // A plain move keeps the images; a new size, or showing or hiding the window, drops them.
        const WINDOWPOS* pos = (const WINDOWPOS*)lp;
        if (pos && (!(pos->flags & SWP_NOSIZE) || (pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))))
            DropImageCache();
        break;
    }
    default:
        break;
    }
    return CListCtrl::WindowProc(msg, wp, lp);
}

void CLibListCtrl::__MakePaintDCs()
{
    // m_hImageDC doubles as the sign that these objects exist, so callers may call this before
    // each use.
    if (m_hImageDC)
        return;
    HDC screen = ::GetDC(NULL);
    m_hImageDC = ::CreateCompatibleDC(screen);
    m_hTintDC = ::CreateCompatibleDC(screen);
    // A single white pixel, which DrawItemImage stretches over the image when it blends in the
    // highlight.
    m_hTintBitmap = ::CreateCompatibleBitmap(screen, 1, 1);
    ::ReleaseDC(NULL, screen);
    if (m_hTintDC && m_hTintBitmap)
    {
        m_hTintOld = (HBITMAP)::SelectObject(m_hTintDC, m_hTintBitmap);
        ::SetPixel(m_hTintDC, 0, 0, RGB(255, 255, 255));
    }
}

void CLibListCtrl::__FreeGdi()
{
    // The order holds for each pair below: old bitmap back into the DC, DC deleted, then the
    // bitmap. All members are nulled, so a second call finds nothing to free.
    DropImageCache();
    if (m_hImageDC)
        ::DeleteDC(m_hImageDC);
    m_hImageDC = NULL;
    if (m_hTintDC)
    {
        if (m_hTintOld)
            ::SelectObject(m_hTintDC, m_hTintOld);
        ::DeleteDC(m_hTintDC);
    }
    m_hTintDC = NULL;
    m_hTintOld = NULL;
    if (m_hTintBitmap)
        ::DeleteObject(m_hTintBitmap);
    m_hTintBitmap = NULL;
    if (m_hBackDC)
    {
        if (m_hBackOld)
            ::SelectObject(m_hBackDC, m_hBackOld);
        ::DeleteDC(m_hBackDC);
        m_hBackDC = NULL;
        m_hBackOld = NULL;
    }
    if (m_hBackBitmap)
        ::DeleteObject(m_hBackBitmap);
    m_hBackBitmap = NULL;
    if (m_hBkDC)
    {
        if (m_hBkOld)
            ::SelectObject(m_hBkDC, m_hBkOld);
        ::DeleteDC(m_hBkDC);
        m_hBkDC = NULL;
        m_hBkOld = NULL;
    }
    if (m_hBkBitmap)
        ::DeleteObject(m_hBkBitmap);
    m_hBkBitmap = NULL;
}

void CLibListCtrl::__ReadBarSizes()
{
    NONCLIENTMETRICSW ncm = {};
    ncm.cbSize = sizeof(ncm);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
    {
        m_nBarWidth = ncm.iScrollWidth;
        m_nBarHeight = ncm.iScrollHeight;
    }
    else
    {
        // Fallback when the non-client metrics cannot be read; the sizes are needed to push the
        // bars out of view.
        m_nBarWidth = ::GetSystemMetrics(SM_CXVSCROLL);
        m_nBarHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    }
}

void CLibListCtrl::__ApplyRegion(int cx, int cy)
{
    // A list smaller than its bar gives a negative size, which becomes an empty region.
    if (cx < 0)
        cx = 0;
    if (cy < 0)
        cy = 0;
    HRGN rgn = ::CreateRectRgn(0, 0, cx, cy);
    // After a successful SetWindowRgn the system owns the region, so it is deleted here just when
    // the call failed.
    if (rgn && !::SetWindowRgn(m_hWnd, rgn, TRUE))
        ::DeleteObject(rgn);
}

void CLibListCtrl::__RecreateBackBuffer()
{
    // Before Create has made the buffer DC there is nothing to replace.
    if (!m_hBackDC)
        return;
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // Sized by the whole window, including the part pushed outside the region, and at least 1 x 1
    // so that an empty window still has a buffer.
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (cx < 1)
        cx = 1;
    if (cy < 1)
        cy = 1;
    HDC wdc = ::GetDC(m_hWnd);
    HBITMAP bmp = ::CreateCompatibleBitmap(wdc, cx, cy);
    ::ReleaseDC(m_hWnd, wdc);
    // When no bitmap can be made the previous buffer stays selected and in use.
    if (!bmp)
        return;
    HGDIOBJ prev = ::SelectObject(m_hBackDC, bmp);
    // Just the first call meets the DC's original bitmap, which __FreeGdi puts back. Later calls
    // replace a buffer made here.
    if (!m_hBackOld)
        m_hBackOld = (HBITMAP)prev;
    // Selecting the new bitmap has released the previous one, so it can be deleted now.
    if (m_hBackBitmap)
        ::DeleteObject(m_hBackBitmap);
    m_hBackBitmap = bmp;
}

BOOL CLibListCtrl::Create(DWORD style, const RECT* rect, CWnd* parent, UINT id, BOOL growForHorzBar)
{
    if (!rect)
        return FALSE;
    m_bGrowForHorzBar = growForHorzBar;
    // Must run before the rectangle is enlarged, because the bar sizes start at 0.
    __ReadBarSizes();
    RECT rc = *rect;
    // The bar of the list's kind is pushed outside the region.
    if (m_nScrollBarKind == -1)
        m_nScrollBarKind = 1;
    // With a bar 17 wide, a list asked for at width 200 gets a window of 217 and a region of 200,
    // so the bar exists but is not seen.
    if (m_nScrollBarKind == 1)
        rc.right += m_nBarWidth;
    else
        rc.bottom += m_nBarHeight;
    // Makes room below as well, so that a horizontal bar appearing in a vertical list also falls
    // outside the region.
    if (growForHorzBar && m_nScrollBarKind == 1)
        rc.bottom += m_nBarHeight;
    DWORD s = style | WS_CLIPCHILDREN;
    // Left alignment makes the icons fill column by column, so that the list grows and scrolls
    // sideways.
    if (m_nScrollBarKind == 0)
        s |= LVS_ALIGNLEFT;
    if (!CListCtrl::Create(s, rc, parent, id))
        return FALSE;
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    // Undoes exactly the enlargement made above, so the visible part has the size the caller asked
    // for.
    if (m_nScrollBarKind == 1)
        __ApplyRegion(cx - m_nBarWidth, growForHorzBar ? cy - m_nBarHeight : cy);
    else
        __ApplyRegion(cx, cy - m_nBarHeight);

    HDC wdc = ::GetDC(m_hWnd);
    m_hBackDC = ::CreateCompatibleDC(wdc);
    m_hBkDC = ::CreateCompatibleDC(wdc);
    ::ReleaseDC(m_hWnd, wdc);
    __RecreateBackBuffer();
    // A background set before Create could not be selected, as there was no DC. It is selected
    // now.
    if (m_hBkBitmap && m_hBkDC)
        m_hBkOld = (HBITMAP)::SelectObject(m_hBkDC, m_hBkBitmap);
    return TRUE;
}

void CLibListCtrl::Resize(const RECT* rect, BOOL repaint)
{
    if (!rect || !IsWindow())
        return;
    RECT rc = *rect;
    // The same enlargement as in Create, so callers pass the visible size and not the window size.
    if (m_nScrollBarKind == 0)
        rc.bottom += m_nBarHeight;
    else
        rc.right += m_nBarWidth;
    MoveWindow(&rc, repaint);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    if (m_nScrollBarKind == 0)
        __ApplyRegion(cx, cy - m_nBarHeight);
    else
        __ApplyRegion(cx - m_nBarWidth, cy);
    // The buffer must follow the window's size, or a larger list would be painted from a bitmap
    // too small for it.
    __RecreateBackBuffer();
    DropImageCache();
}

void CLibListCtrl::MoveTo(int x, int y, int cx, int cy, BOOL repaint)
{
    RECT rc = {x, y, x + cx, y + cy};
    Resize(&rc, repaint);
}

void CLibListCtrl::Scroll(int dx, int dy)
{
    // Items only move: the paint this asks for reuses the item images.
    Invalidate(TRUE);
    SIZE s = {dx, dy};
    CListCtrl::Scroll(s);
}

BOOL CLibListCtrl::__ReadScroll(int bar, ScrollState* out)
{
    SCROLLINFO si = {};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    // A window without this bar reports failure. It then counts as a bar with all values 0, so the
    // bar's appearing or vanishing shows as a change.
    if (!::GetScrollInfo(m_hWnd, bar, &si))
        si = SCROLLINFO{};
    out->nMin = si.nMin;
    out->nMax = si.nMax;
    out->nPage = (int)si.nPage;
    out->nPos = si.nPos;
    out->nTrackPos = si.nTrackPos;
    return TRUE;
}

void CLibListCtrl::__NotifyParent(UINT msg, WPARAM wp, LPARAM lp, BOOL post)
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    // Posting lets the current call, such as a paint, finish before the parent reacts. Sending
    // returns after the parent has handled the message.
    if (post)
        ::PostMessageW(parent, msg, wp, lp);
    else
        ::SendMessageW(parent, msg, wp, lp);
}

LRESULT CLibListCtrl::__SendNotify(NMHDR* hdr)
{
    HWND parent = ::GetParent(m_hWnd);
    // The sender fields are filled in here, so callers set just the code and their own data.
    hdr->hwndFrom = m_hWnd;
    hdr->idFrom = (UINT_PTR)GetDlgCtrlID();
    if (!parent)
        return 0;
    return ::SendMessageW(parent, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

BOOL CLibListCtrl::CheckScrollChange()
{
    if (!IsWindow())
        return FALSE;
    // A kind not chosen yet (-1) is treated as vertical, as in Create.
    int kind = m_nScrollBarKind == 0 ? 0 : 1;
    ScrollState now;
    __ReadScroll(kind == 1 ? SB_VERT : SB_HORZ, &now);
    if (now != m_lastScroll)
    {
        // Stored before the parent is told, so one change of the bar is reported once.
        m_lastScroll = now;
        __NotifyParent(kind == 1 ? WM_LIBLIST_VSCROLL : WM_LIBLIST_HSCROLL, (WPARAM)this, 0, TRUE);
        // OnPaint compares the vertical bar with its own copy. Updating both keeps the same change
        // from being posted again there.
        if (kind == 1)
            m_lastVertScroll = now;
        return TRUE;
    }
    return FALSE;
}

void CLibListCtrl::SetImageCallback(LIBLIST_IMAGE_CALLBACK cb, CWnd* context)
{
    // Cached images came from the previous callback and must not be shown for the new one.
    DropImageCache();
    m_pfnImage = cb;
    m_pContext = context;
}

void CLibListCtrl::SetLabelDrawCallback(LIBLIST_LABEL_CALLBACK cb, CWnd* context)
{
    m_pfnLabel = cb;
    // The three callbacks share one context: the last of the setters called decides what all of
    // them receive. Mouse tracking is also off while the context is NULL.
    m_pContext = context;
}

void CLibListCtrl::SetItemDrawCallback(LIBLIST_ITEM_CALLBACK cb, CWnd* context)
{
    m_pfnItem = cb;
    m_pContext = context;
}

void CLibListCtrl::SetBkBitmap(HBITMAP bitmap)
{
    // The list deletes the bitmap it holds, so being given the same handle again must do nothing;
    // otherwise the bitmap would be deleted and then used. NULL is ignored and keeps the present
    // background.
    if (!bitmap || bitmap == m_hBkBitmap)
        return;
    // The old bitmap has to leave the DC before it can be deleted.
    if (m_hBkDC && m_hBkOld)
    {
        ::SelectObject(m_hBkDC, m_hBkOld);
        m_hBkOld = NULL;
    }
    if (m_hBkBitmap)
        ::DeleteObject(m_hBkBitmap);
    m_hBkBitmap = bitmap;
    DropImageCache();
    // Zeroed first: if the size cannot be read, __TileBackground sees 0 and draws nothing, where a
    // step of 0 would loop without end.
    m_nBkWidth = m_nBkHeight = 0;
    GetBitmapSize(bitmap, &m_nBkWidth, &m_nBkHeight);
    if (m_hBkDC)
        m_hBkOld = (HBITMAP)::SelectObject(m_hBkDC, bitmap);
}

void CLibListCtrl::SetImageArea(RECT area, BOOL report)
{
    (report ? m_rcReportImageArea : m_rcImageArea) = area;
    DropImageCache();
}

void CLibListCtrl::SetHotPartArea(RECT area, BOOL report)
{
    (report ? m_rcHotPartReport : m_rcHotPart) = area;
}

void CLibListCtrl::SetHotOverlay(BOOL enable, RECT area)
{
    m_bOverlay = enable;
    m_rcOverlay = area;
}

void CLibListCtrl::SetOverlayText(LPCWSTR text, const RECT* rect, const COLORREF* colour, CFont* font)
{
    m_overlayText = text ? text : L"";
    // A null rect or colour keeps the earlier value, while a null font is stored and makes OnPaint
    // use the list's own font.
    if (rect)
        m_rcOverlayText = *rect;
    if (colour)
        m_overlayColour = *colour;
    // The pointer is kept, not the font, so the caller's font has to outlive its use here.
    m_pOverlayFont = font;
}

void CLibListCtrl::SetRedraw(BOOL redraw)
{
    // An auto-arranged icon list is arranged while it still does not draw: turned on with
    // items out of place (as a sort leaves them), the control moves and invalidates them one
    // by one, two window-server calls per item.
    if (redraw && IsWindow() && (GetStyle() & LVS_AUTOARRANGE) && (GetView() == LVS_ICON || GetView() == LVS_SMALLICON))
        SendMessage(LVM_ARRANGE, LVA_DEFAULT, 0);
    // Kept as a copy of the control's redraw state; OnChildNotify reads it to skip repaints while
    // drawing is off.
    m_bRedraw = redraw;
    DropImageCache();
    SendMessage(WM_SETREDRAW, redraw, 0);
}

void CLibListCtrl::SubclassHeader()
{
    // The header is taken over once and just in report view, where it is in use.
    if (GetView() != LVS_REPORT || m_header.GetSafeHwnd())
        return;
    HWND h = GetHeaderHwnd();
    if (h && m_header.SubclassWindow(h))
        m_header.MakeOwnerDrawn();
}

void CLibListCtrl::SetSortMark(int column, BOOL ascending)
{
    m_bSortAscending = ascending;
    if (!IsWindow() || GetView() != LVS_REPORT)
        return;
    SubclassHeader();
    if (m_header.GetSafeHwnd())
    {
        // Repeated on each call so that columns added since the header was subclassed are
        // owner-drawn too.
        m_header.MakeOwnerDrawn();
        m_header.SetSortMark(column, ascending);
    }
}

int CLibListCtrl::GetHotItem()
{
    // Nothing is hot while the pointer is not tracked, a marquee is drawn or a label is edited.
    // OnMouseMove sets the tracking flag and OnMouseLeave clears it.
    if (!m_bTracking || !IsWindow() || !IsWindowVisible() || m_bMarquee || m_nEditItem != -1)
        return -1;
    POINT pt;
    if (!::GetCursorPos(&pt))
        return -1;
    // The pointer's present position is used instead of a message's, so the answer is also right
    // after a wheel scroll.
    ScreenToClient(&pt);
    return HitTest(pt);
}

int CLibListCtrl::GetHotItemPart()
{
    int hot = GetHotItem();
    if (hot < 0)
        return -1;
    POINT pt;
    if (!::GetCursorPos(&pt))
        return -1;
    ScreenToClient(&pt);
    // The hot part is given relative to the image, so the pointer is converted first: with the
    // origin at (50, 20), a pointer at (58, 25) is tested as (8, 5).
    POINT origin = {};
    RECT area;
    if (GetView() == LVS_ICON)
    {
        if (!GetItemImageOrigin(hot, &origin))
            return -1;
        area = m_rcHotPart;
    }
    else
    {
        RECT icon;
        if (!GetItemRect(hot, &icon, LVIR_ICON))
            return -1;
        origin.x = icon.left;
        origin.y = icon.top;
        area = m_rcHotPartReport;
    }
    // The right and bottom edges of the area do not count as inside, as PtInRect defines it.
    POINT rel = {pt.x - origin.x, pt.y - origin.y};
    return ::PtInRect(&area, rel) ? hot : -1;
}

BOOL CLibListCtrl::GetItemImageOrigin(int item, POINT* out)
{
    if (!out || GetView() != LVS_ICON)
        return FALSE;
    RECT bounds, icon;
    if (!GetItemRect(item, &bounds, LVIR_BOUNDS) || !GetItemRect(item, &icon, LVIR_ICON))
        return FALSE;
    // Without an image area the image starts at the item's corner.
    int areaWidth = ::IsRectEmpty(&m_rcImageArea) ? (bounds.right - bounds.left) : (m_rcImageArea.right - m_rcImageArea.left);
    // Centres the image area in the item: an area 80 wide in an item 100 wide starts 10 from its
    // left edge.
    out->x = bounds.left + ((bounds.right - bounds.left) - areaWidth) / 2;
    out->y = icon.top;
    return TRUE;
}

HFONT CLibListCtrl::__Font()
{
    HFONT f = (HFONT)SendMessage(WM_GETFONT, 0, 0);
    // The control answers NULL while it uses the system font; a stock font stands in and must not
    // be deleted by callers.
    return f ? f : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}

void CLibListCtrl::__TileBackground(HDC dc, const RECT& rc)
{
    // The size test also protects the loops below, which advance by the bitmap's width and height.
    if (!m_hBkDC || !m_hBkBitmap || m_nBkWidth <= 0 || m_nBkHeight <= 0)
        return;
    // Tiles start at the rectangle's corner and the last ones may reach past it, where the target
    // bitmap cuts them off.
    for (int y = rc.top; y < rc.bottom; y += m_nBkHeight)
        for (int x = rc.left; x < rc.right; x += m_nBkWidth)
            ::BitBlt(dc, x, y, m_nBkWidth, m_nBkHeight, m_hBkDC, 0, 0, SRCCOPY);
}

void CLibListCtrl::DrawItemImage(int item, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL highlight, HDC dc)
{
    if (!bitmap || !dc || cx <= 0 || cy <= 0)
        return;
    POINT origin;
    if (!GetItemImageOrigin(item, &origin))
        return;
    __MakePaintDCs();
    HDC src = m_hImageDC;
    // Selecting fails for a bitmap held by another DC, and then nothing is drawn.
    HGDIOBJ old = src ? ::SelectObject(src, bitmap) : NULL;
    if (!old)
        return;
    ::BitBlt(dc, origin.x + x, origin.y + y, cx, cy, src, 0, 0, SRCCOPY);
    if (highlight && m_hTintOld)
    {
        // A light tint over the image, the overlay area left as it was.
        RECT img = {origin.x + x, origin.y + y, origin.x + x + cx, origin.y + y + cy};
        // 48 of 255 gives about 19 percent white over the image.
        BLENDFUNCTION bf = {AC_SRC_OVER, 0, 48, 0};
        ::GdiAlphaBlend(dc, img.left, img.top, cx, cy, m_hTintDC, 0, 0, 1, 1, bf);
        if (m_bOverlay && !::IsRectEmpty(&m_rcOverlay))
            ::BitBlt(dc, img.left + m_rcOverlay.left, img.top + m_rcOverlay.top, m_rcOverlay.right - m_rcOverlay.left,
                     m_rcOverlay.bottom - m_rcOverlay.top, src, m_rcOverlay.left, m_rcOverlay.top, SRCCOPY);
    }
    // The bitmap is left free for its owner (or the image cache) to delete.
    ::SelectObject(src, old);
}

// Returns the item's image from the cache or the callback. owned tells the caller whether to
// delete the bitmap; source, when set, is a DC that already holds it. Outside a paint nothing is
// looked up or kept, so the caller owns the result.
BOOL CLibListCtrl::__ItemImage(int item, UINT state, HBITMAP* out, int* cx, int* cy, BOOL* owned, HDC* source)
{
    *out = NULL;
    *owned = TRUE;
    *source = NULL;
    LVITEMW it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    BOOL haveParam = (BOOL)SendMessage(LVM_GETITEMW, 0, (LPARAM)&it);
    CachedImage key = {};
    // The item's parameter is part of the comparison, so an image is not reused when the index has
    // come to mean another item.
    key.param = it.lParam;
    key.state = state;
    // Hot state and mouse button are compared as well, because the callback may draw an item
    // differently for them.
    key.hot = item == m_nPaintHot;
    key.down = m_bMouseDown != FALSE;
    POINT origin;
    if (ItemImageFollowsPosition() && m_nBkWidth > 0 && m_nBkHeight > 0 && GetItemImageOrigin(item, &origin))
    {
        // The image's place within one background tile. The second modulo is needed because %
        // keeps the sign: an origin of -30 with tiles 100 wide gives 70, the same phase as an
        // origin of 70.
        key.phaseX = ((origin.x % m_nBkWidth) + m_nBkWidth) % m_nBkWidth;
        key.phaseY = ((origin.y % m_nBkHeight) + m_nBkHeight) % m_nBkHeight;
    }
    // Only a paint keeps images; a later paint reuses them until something an image shows changes.
    BOOL keep = m_bPainting && haveParam;
    if (keep)
    {
        auto found = m_imageCache.find(item);
        if (found != m_imageCache.end())
        {
            CachedImage& e = found->second;
            if (e.bitmap && e.param == key.param && e.state == key.state && e.hot == key.hot && e.down == key.down &&
                e.phaseX == key.phaseX && e.phaseY == key.phaseY)
            {
                // Marks the entry as shown in this paint, so that OnPaint does not throw it out
                // afterwards.
                e.used = true;
                // Reused once, the image stays selected so that later steps blit it at once.
                if (!e.dc && m_hImageDC)
                {
                    e.dc = ::CreateCompatibleDC(m_hImageDC);
                    e.dcOld = e.dc ? ::SelectObject(e.dc, e.bitmap) : NULL;
                    // Without a usable DC the entry still serves; the caller then draws the bitmap
                    // through DrawItemImage.
                    if (e.dc && !e.dcOld)
                    {
                        ::DeleteDC(e.dc);
                        e.dc = NULL;
                    }
                }
                *out = e.bitmap;
                *cx = e.cx;
                *cy = e.cy;
                *owned = FALSE;
                *source = e.dc;
                return TRUE;
            }
        }
    }
    HBITMAP bmp = NULL;
    if (!m_pfnImage(item, &bmp, m_pContext) || !bmp)
    {
        // A bitmap handed over along with a failure is still deleted here.
        if (bmp)
            ::DeleteObject(bmp);
        // A stale image of this item goes too, as the callback no longer offers one.
        auto found = m_imageCache.find(item);
        if (found != m_imageCache.end())
        {
            __FreeCached(found->second);
            m_imageCache.erase(found);
        }
        return FALSE;
    }
    int w = 0, h = 0;
    GetBitmapSize(bmp, &w, &h);
    *out = bmp;
    *cx = w;
    *cy = h;
    if (keep)
    {
        // Creates an empty entry when the item had none; otherwise this is the outdated image
        // about to be replaced.
        CachedImage& e = m_imageCache[item];
        if (e.bitmap == bmp)
            e.bitmap = NULL; // the owner handed the same bitmap again
        __FreeCached(e);
        // Copies the comparison values together with an empty DC. The DC is made when the image is
        // first reused.
        e = key;
        e.bitmap = bmp;
        e.cx = w;
        e.cy = h;
        e.used = true;
        *owned = FALSE;
    }
    return TRUE;
}

BOOL CLibListCtrl::RedrawItems(int first, int last, HDC dc)
{
    // last is exclusive: 0 and GetItemCount() cover the whole list.
    if (!m_pfnImage || last < first || !IsWindow())
        return FALSE;
    int count = GetItemCount();
    if (first < 0)
        first = 0;
    if (last > count)
        last = count;
    RECT client;
    GetClientRect(&client);
    // A paint draws only the items in its update area.
    RECT area = client;
    if (m_bPainting)
        ::IntersectRect(&area, &client, &m_rcPaint);
    DWORD view = GetView();
    HDC wdc = NULL;
    HDC target = dc;
    // Without a DC from the caller the items go straight to the window, and the DC taken here is
    // released at the end.
    if (!target)
        target = wdc = ::GetDC(m_hWnd);
    HGDIOBJ oldFont = ::SelectObject(target, __Font());
    int oldMode = ::SetBkMode(target, TRANSPARENT);
    // Needed for the drop mark in report view, whose side depends on where the selection begins.
    int firstSel = GetNextItem(-1, LVNI_SELECTED);

    for (int i = first; i < last && i < count; ++i)
    {
        RECT bounds, dummy;
        // Items outside the area are skipped before the callback is asked for an image.
        if (!GetItemRect(i, &bounds, LVIR_BOUNDS) || !::IntersectRect(&dummy, &bounds, &area))
            continue;
        UINT state = GetItemState(i, LVIS_FOCUSED | LVIS_SELECTED | LVIS_DROPHILITED);
        if (view == LVS_ICON)
        {
            HBITMAP image = NULL;
            HDC source = NULL;
            int cx = 0, cy = 0;
            BOOL owned = TRUE;
            // Has to come before __ItemImage, which makes the DCs of cached images from
            // m_hImageDC.
            __MakePaintDCs();
            if (!__ItemImage(i, state, &image, &cx, &cy, &owned, &source))
                continue;
            POINT origin;
            // A reused image is already selected into its own DC and is copied directly; an image
            // seen for the first time goes through DrawItemImage.
            if (source && cx > 0 && cy > 0)
            {
                if (GetItemImageOrigin(i, &origin))
                    ::BitBlt(target, origin.x, origin.y, cx, cy, source, 0, 0, SRCCOPY);
            }
            else
                DrawItemImage(i, image, 0, 0, cx, cy, FALSE, target);
            // Cached images belong to the cache and are freed there.
            if (owned)
                ::DeleteObject(image);
            continue;
        }
        HBITMAP bmp = NULL;
        // In the other views the bitmap comes fresh from the callback and is deleted on each path
        // below.
        BOOL have = m_pfnImage(i, &bmp, m_pContext) && bmp;
        if (view == LVS_REPORT)
        {
            int rw = bounds.right - bounds.left, rh = bounds.bottom - bounds.top;
            if (rw <= 0 || rh <= 0)
            {
                if (bmp)
                    ::DeleteObject(bmp);
                continue;
            }
            // The row is put together in its own bitmap and copied in one step, so half-drawn rows
            // do not show.
            HDC row = ::CreateCompatibleDC(target);
            HBITMAP rowBmp = ::CreateCompatibleBitmap(target, rw, rh);
            HGDIOBJ rowOld = ::SelectObject(row, rowBmp);
            HGDIOBJ rowFont = ::SelectObject(row, __Font());
            ::SetBkMode(row, TRANSPARENT);
            RECT rowRc = {0, 0, rw, rh};
            // The item callback replaces the tiled background for this row; image and label still
            // go on top.
            if (m_pfnItem)
                m_pfnItem(i, &rowRc, &row, m_pContext);
            else
                __TileBackground(row, rowRc);
            if (have)
            {
                HDC src = ::CreateCompatibleDC(target);
                // The image is cut to the size of the report image area, whatever the bitmap's own
                // size.
                HGDIOBJ so = ::SelectObject(src, bmp);
                ::BitBlt(row, 0, 0, m_rcReportImageArea.right - m_rcReportImageArea.left,
                         m_rcReportImageArea.bottom - m_rcReportImageArea.top, src, 0, 0, SRCCOPY);
                ::SelectObject(src, so);
                ::DeleteDC(src);
            }
            if (bmp)
                ::DeleteObject(bmp);
            if (state & LVIS_SELECTED)
            {
                // Neighbouring selected rows share one frame. Left and right edges are drawn on
                // each row, the top on the first of a run and the bottom on its last: for rows 3
                // to 5, the top on 3 and the bottom on 5.
                RECT e;
                e = {0, 0, 1, rh};
                FillSolid(row, e, kRed);
                e = {rw - 1, 0, rw, rh};
                FillSolid(row, e, kRed);
                if (i == 0 || !(GetItemState(i - 1, LVIS_SELECTED) & LVIS_SELECTED))
                {
                    e = {0, 0, rw, 1};
                    FillSolid(row, e, kRed);
                }
                if (i == count - 1 || !(GetItemState(i + 1, LVIS_SELECTED) & LVIS_SELECTED))
                {
                    e = {0, rh - 1, rw, rh};
                    FillSolid(row, e, kRed);
                }
                HDC tint = ::CreateCompatibleDC(row);
                HBITMAP tb = ::CreateCompatibleBitmap(target, 1, 1);
                HGDIOBJ to = ::SelectObject(tint, tb);
                ::SetPixel(tint, 0, 0, kTint);
                // 25 of 255 lays about 10 percent of the tint over the finished row, image and
                // background alike.
                BLENDFUNCTION bf = {AC_SRC_OVER, 0, 25, 0};
                ::GdiAlphaBlend(row, 0, 0, rw, rh, tint, 0, 0, 1, 1, bf);
                ::SelectObject(tint, to);
                ::DeleteObject(tb);
                ::DeleteDC(tint);
            }
            else if (i == m_nHotItem && m_bDragEnabled && m_bMouseDown && i != firstSel)
            {
                // Shows the side on which the dragged rows would land: with row 2 selected,
                // hovering row 5 marks its bottom edge and hovering row 0 its top edge.
                RECT e = (firstSel >= 0 && i > firstSel) ? RECT{0, rh - 2, rw, rh} : RECT{0, 0, rw, 2};
                FillSolid(row, e, kGreen);
            }
            // The label rectangle is moved into the row bitmap's coordinates, because the drawing
            // below goes there and not to the window.
            RECT label;
            if (!GetItemRect(i, &label, LVIR_LABEL))
                label = bounds;
            ::OffsetRect(&label, -bounds.left, -bounds.top);
            if (m_pfnLabel)
                m_pfnLabel(i, &label, &row, m_pContext);
            else
                DrawReportLabel(i, &label, row);
            ::BitBlt(target, bounds.left, bounds.top, rw, rh, row, 0, 0, SRCCOPY);
            ::SelectObject(row, rowFont);
            ::SelectObject(row, rowOld);
            ::DeleteObject(rowBmp);
            ::DeleteDC(row);
        }
        else if (bmp)
            ::DeleteObject(bmp);
    }
    ::SetBkMode(target, oldMode);
    ::SelectObject(target, oldFont);
    // Released just when it was taken here; a DC passed in stays with the caller.
    if (wdc)
        ::ReleaseDC(m_hWnd, wdc);
    return TRUE;
}

void CLibListCtrl::DrawReportLabel(int item, RECT* labelRect, HDC dc)
{
    if (!labelRect || !dc)
        return;
    HWND hh = GetHeaderHwnd();
    // Without a header a single column is drawn.
    int columns = hh ? (int)::SendMessageW(hh, HDM_GETITEMCOUNT, 0, 0) : 1;
    ::SetTextColor(dc, RGB(0, 0, 0));
    RECT rc = *labelRect;
    ::OffsetRect(&rc, 0, -rc.top);
    for (int c = 0; c < columns; ++c)
    {
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_WIDTH;
        ::SendMessageW(m_hWnd, LVM_GETCOLUMNW, c, (LPARAM)&col);
        // Column 0 uses the label rectangle, which leaves out the icon. Each later one starts
        // where the last ended: a label ending at 120 and a width of 80 give 120 to 200.
        if (c > 0)
        {
            rc.left = rc.right;
            rc.right = rc.left + col.cx;
        }
        // The edit box stands in for this text while the label is being edited.
        if (c == 0 && item == m_nEditItem)
            continue;
        UINT align = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER  ? DT_CENTER
                     : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                                                                       : DT_LEFT;
        CString text = GetItemText(item, c);
        ::DrawTextW(dc, text.GetString(), -1, &rc, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

void CLibListCtrl::OnPaint()
{
    // Has to be asked before BeginPaint, which empties the update region. BeginPaint also sends
    // the erase message, and OnEraseBkgnd reads this flag then.
    m_bWholeUpdate = __IsWholeClientInvalid();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    m_bWholeUpdate = FALSE;
    CheckScrollChange();
    // The vertical bar kept apart from the bar of the list's kind, so that a
    // horizontal list does not post on every paint.
    ScrollState vert;
    __ReadScroll(SB_VERT, &vert);
    if (vert != m_lastVertScroll)
    {
        m_lastVertScroll = vert;
        // Keeps the two copies equal for a vertical list, so that the next CheckScrollChange does
        // not post the same change again.
        if (m_nScrollBarKind != 0)
            m_lastScroll = vert;
        __NotifyParent(WM_LIBLIST_VSCROLL, (WPARAM)this, 0, TRUE);
    }
    // A paint whose update area was already painted draws nothing.
    if (m_hBkBitmap && m_hBackDC && m_hBackBitmap && !::IsRectEmpty(&ps.rcPaint))
    {
        RECT client;
        GetClientRect(&client);
        // Asking for the pointer is a round trip to the window server: once per paint.
        m_nPaintHot = GetHotItem();
        // While set, __ItemImage may keep images and RedrawItems confines itself to m_rcPaint.
        // Both flags are reset right after the items are drawn, so calls from elsewhere do not
        // fill the cache.
        m_bPainting = TRUE;
        m_rcPaint = ps.rcPaint;
        for (auto& e : m_imageCache)
            e.second.used = false;
        if (m_pfnItem)
        {
            // Item -1 asks the callback for the background of the whole client area.
            HDC back = m_hBackDC;
            m_pfnItem(-1, &client, &back, m_pContext);
        }
        else
            __TileBackground(m_hBackDC, client);
        RedrawItems(0, GetItemCount(), m_hBackDC);
        m_bPainting = FALSE;
        m_nPaintHot = -1;
        // A paint of the whole client area lets go of the images of items no longer shown.
        RECT full;
        if (::IntersectRect(&full, &client, &ps.rcPaint) && ::EqualRect(&full, &client))
            for (auto e = m_imageCache.begin(); e != m_imageCache.end();)
            {
                if (e->second.used)
                {
                    ++e;
                    continue;
                }
                __FreeCached(e->second);
                // erase returns the next entry, so the iterator is not advanced a second time.
                e = m_imageCache.erase(e);
            }
        int count = GetItemCount();
        if (m_bDragEnabled && m_bMouseDown && m_nDropPosition >= 0 && count > 0)
        {
            RECT r;
            if (m_nDropPosition < count && GetItemRect(m_nDropPosition, &r, LVIR_BOUNDS))
            {
                RECT line = {r.left - 2, r.top, r.left, r.bottom};
                FillSolid(m_hBackDC, line, kRed);
            }
            else if (m_nDropPosition >= count && GetItemRect(count - 1, &r, LVIR_BOUNDS))
            {
                RECT line = {r.right, r.top, r.right + 2, r.bottom};
                FillSolid(m_hBackDC, line, kRed);
            }
        }
        ::BitBlt(dc, 0, 0, client.right, client.bottom, m_hBackDC, 0, 0, SRCCOPY);
        // Drawn on the window after the copy, so the text does not become part of the back buffer.
        if (!m_overlayText.IsEmpty())
        {
            HGDIOBJ of = ::SelectObject(dc, m_pOverlayFont && m_pOverlayFont->m_hObject ? (HGDIOBJ)m_pOverlayFont->m_hObject
                                                                                         : (HGDIOBJ)__Font());
            int om = ::SetBkMode(dc, TRANSPARENT);
            COLORREF oc = ::SetTextColor(dc, m_overlayColour);
            RECT r = m_rcOverlayText;
            // Word-broken text, centred both ways.
            RECT calc = r;
            // This call measures and draws nothing: it returns the height of the wrapped text.
            int h = ::DrawTextW(dc, m_overlayText.GetString(), -1, &calc, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
            // Text 30 high in an area of 100 starts 35 below its top. Text higher than the area
            // would start above it and is held at the top instead.
            int top = r.top + ((r.bottom - r.top) - h) / 2;
            RECT out = {r.left, top > r.top ? top : r.top, r.right, r.bottom};
            ::DrawTextW(dc, m_overlayText.GetString(), -1, &out, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
            ::SetTextColor(dc, oc);
            ::SetBkMode(dc, om);
            ::SelectObject(dc, of);
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

BOOL CLibListCtrl::OnEraseBkgnd(CDC*)
{
    if (m_bNoErase)
        return TRUE;
    // With neither an item callback nor a background bitmap, the control erases itself as usual.
    if (!m_pfnItem && !m_hBkBitmap)
        return (BOOL)Default();
    // The erase of a paint that redraws the whole client area needs no second paint.
    if (!m_bWholeUpdate)
        Invalidate(FALSE);
    // Reports the background as done, because OnPaint covers the client area from the back buffer.
    return TRUE;
}

BOOL CLibListCtrl::__IsWholeClientInvalid() const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    CGdiHandle<HRGN> update, whole;
    // GetUpdateRgn fills an existing region, so an empty one is made for it first.
    update.Attach(::CreateRectRgn(0, 0, 0, 0));
    whole.Attach(::CreateRectRgnIndirect(&client));
    return update && whole && ::GetUpdateRgn(m_hWnd, update, FALSE) != ERROR && ::EqualRgn(update, whole);
}

LRESULT CLibListCtrl::OnNcPaint(WPARAM, LPARAM)
{
    ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    // The default handling is left out, so neither bars nor border are drawn.
    return 0;
}

void CLibListCtrl::__RepaintItem(int item)
{
    // Callers pass neighbours such as item - 1 without checking them; positions outside the list
    // are dropped here.
    if (item < 0 || item >= GetItemCount())
        return;
    RECT r;
    if (GetItemRect(item, &r, LVIR_BOUNDS))
        InvalidateRect(&r, FALSE);
}

void CLibListCtrl::RepaintHotItem()
{
    __RepaintItem(m_nHotItem);
}

void CLibListCtrl::__UpdateHot()
{
    int h = GetHotItem();
    if (h >= 0)
    {
        // The program's own hand cursor comes first, the system's hand when that resource cannot
        // be loaded.
        HCURSOR cur = ::LoadCursorW(::GetModuleHandleW(NULL), MAKEINTRESOURCEW(kHandCursor));
        ::SetCursor(cur ? cur : ::LoadCursorW(NULL, (LPCWSTR)IDC_HAND));
    }
    if (h != m_nHotItem)
    {
        // Sent at each change of the hot item, also when there was none before, and while
        // m_nHotItem still holds the old one.
        __NotifyParent(WM_LIBLIST_MOUSE_LEAVE, 0, 0, FALSE);
        int old = m_nHotItem;
        if (old >= 0)
        {
            // The rows next to the old one are repainted as well, so marks at their edges do not
            // stay behind.
            __RepaintItem(old - 1);
            __RepaintItem(old);
            __RepaintItem(old + 1);
        }
        __RepaintItem(h);
    }
    m_nHotItem = h;
    // Checked on its own, since the pointer can enter or leave the hot part without leaving the
    // item.
    int part = GetHotItemPart();
    if (part != m_nHotPart)
    {
        m_nHotPart = part;
        if (h >= 0)
            __RepaintItem(h);
    }
}

void CLibListCtrl::OnMouseMove(UINT flags, CPoint pt)
{
    // Catches a release that happened where the list did not see it; without this the drag would
    // go on with no button held.
    if (!(flags & MK_LBUTTON))
        m_bMouseDown = FALSE;
    if (m_pContext && m_nEditItem == -1)
    {
        NMHDR hdr = {};
        hdr.code = (UINT)NM_HOVER;
        __SendNotify(&hdr);
        // The parent may have destroyed the window while handling the notification.
        if (!IsWindow())
            return;
        __UpdateHot();
    }
    if (m_bMouseDown)
    {
        // Just an unbroken run of selected items can be dragged; any other selection ends the
        // drag.
        if (m_bDragEnabled && !IsSelectionContiguous())
        {
            m_bMouseDown = FALSE;
            ::ReleaseCapture();
        }
        HWND hh = GetHeaderHwnd();
        // Automatic scrolling needs a header, so it applies to report view: a pointer above the
        // rows scrolls 10 pixels up, and one otherwise outside the area scrolls 10 down.
        if (m_bMouseDown && hh)
        {
            RECT client, hr = {};
            GetClientRect(&client);
            ::GetWindowRect(hh, &hr);
            // Leaves the header out of the area in which the list stands still, while the lower
            // edge allows 10 pixels more.
            client.top += hr.bottom - hr.top;
            client.bottom += 10;
            POINT p = {pt.x, pt.y};
            if (!::PtInRect(&client, p))
                Scroll(0, p.y < client.top ? -10 : 10);
        }
    }
    if (m_bDragEnabled && m_bMouseDown)
    {
        int count = GetItemCount(), found = -1;
        for (int i = 0; i < count && found < 0; ++i)
        {
            RECT r;
            if (!GetItemRect(i, &r, LVIR_BOUNDS))
                continue;
            POINT p = {pt.x, pt.y};
            if (!::PtInRect(&r, p))
                continue;
            // The half of the item under the pointer decides: for item 4 from x 100 to 200, x 130
            // gives position 4 and x 170 gives 5.
            found = (pt.x < (r.left + r.right) / 2) ? i : i + 1;
        }
        // Between or beyond items the last position found stays in force. A hit repaints at once,
        // so the line follows the pointer.
        if (found >= 0)
        {
            m_nDropPosition = found;
            RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    }
    // Windows reports one leave per request, so tracking is asked for again on the first move
    // after each leave.
    if (!m_bTracking)
    {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        m_bTracking = ::_TrackMouseEvent(&tme);
        // The call above still found tracking off and saw no hot item, so on the first move it is
        // repeated.
        if (m_bTracking && m_pContext && m_nEditItem == -1)
            __UpdateHot();
    }
    Default();
}

BOOL CLibListCtrl::OnMouseWheel(UINT, short, CPoint)
{
    // Swallows the message without scrolling.
    if (!m_bWheelEnabled)
        return TRUE;
    BOOL r = (BOOL)Default();
    // Scrolling moves items under a resting pointer, so the hot item is worked out again.
    if (m_pContext && m_nEditItem == -1 && IsWindow())
        __UpdateHot();
    return r;
}

void CLibListCtrl::OnMouseLeave()
{
    m_bTracking = FALSE;
    if (m_nHotItem >= 0 && m_nEditItem == -1)
    {
        // A leave message can arrive while the pointer is over the list again. The hot item is
        // given up just when another item, or none, lies under the pointer.
        POINT pt;
        int under = -1;
        if (::GetCursorPos(&pt) && ::WindowFromPoint(pt) == m_hWnd)
        {
            ScreenToClient(&pt);
            under = HitTest(pt);
        }
        if (under != m_nHotItem)
        {
            int old = m_nHotItem;
            __NotifyParent(WM_LIBLIST_MOUSE_LEAVE, 0, 0, FALSE);
            // Cleared before the repaint, so the item is drawn without its hot look.
            m_nHotItem = -1;
            __RepaintItem(old);
        }
    }
    Default();
}

void CLibListCtrl::OnLButtonDown(UINT, CPoint pt)
{
    ::OutputDebugStringA("CLibListCtrl::OnLButtonDown\n");
    POINT p = {pt.x, pt.y};
    int item = HitTest(p);
    if (item >= 0)
    {
        // Set for a press on an item and not for one on empty space, so a drag can start from an
        // item alone.
        m_bMouseDown = TRUE;
        __RepaintItem(item);
    }
    else if (m_bNoCaptureOnEmpty)
        return;
    else
        SetCapture();
    Default();
}

BOOL CLibListCtrl::IsSelectionContiguous() const
{
    int first = GetNextItem(-1, LVNI_SELECTED);
    // No selection gives FALSE, a single item TRUE.
    if (first < 0)
        return FALSE;
    int prev = first;
    for (int i = GetNextItem(first, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
    {
        // Items 3, 4, 5 pass; 3 and 5 fail at 5, because 4 was expected.
        if (i != prev + 1)
            return FALSE;
        prev = i;
    }
    return TRUE;
}

void CLibListCtrl::OnLButtonUp(UINT, CPoint)
{
    ::OutputDebugStringA("CLibListCtrl::OnLButtonUp\n");
    if (!(m_bDragEnabled && m_bMouseDown))
    {
        Default();
        return;
    }
    // Finds both ends of the selected run. OnMouseMove lets a drag go on just for an unbroken one,
    // so the two ends describe it.
    int first = GetNextItem(-1, LVNI_SELECTED), last = first;
    for (int i = first; i >= 0; i = GetNextItem(i, LVNI_SELECTED))
        last = i;
    int hot = m_nHotItem;
    // Releasing over the selection itself moves nothing and is treated as an ordinary click.
    BOOL inside = (hot >= first && hot <= last);
    if (inside)
    {
        m_bMouseDown = FALSE;
        ::ReleaseCapture();
        Default();
        m_nDropPosition = -1;
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    else
    {
        ::ReleaseCapture();
        // Cleared before the redraw, so the drop line is gone by the time the parent hears of the
        // end of the drag.
        m_nDropPosition = -1;
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        NMHDR hdr = {};
        hdr.code = LLN_ENDDRAG;
        __SendNotify(&hdr);
        // The button state stays set during the notification and is cleared after it.
        m_bMouseDown = FALSE;
        // The handler may have destroyed the window, and the default handling then has nothing to
        // work on.
        if (IsWindow())
            Default();
    }
}

void CLibListCtrl::OnLButtonDblClk(UINT, CPoint pt)
{
    ::OutputDebugStringA("CLibListCtrl::OnLButtonDblClk\n");
    NMLISTVIEW nm = {};
    nm.hdr.code = (UINT)NM_DBLCLK;
    nm.ptAction = {pt.x, pt.y};
    nm.iItem = HitTest(nm.ptAction);
    nm.iSubItem = 0;
    // The default handling is not called, so the parent gets this one notification with the item
    // under the pointer, or -1 over empty space.
    __SendNotify(&nm.hdr);
}

void CLibListCtrl::OnKeyUp(UINT key, UINT, UINT)
{
    NMLLKEY nm = {};
    nm.hdr.code = LLN_KEYUP;
    nm.wVKey = (WORD)key;
    nm.flags = 0;
    __SendNotify(&nm.hdr);
    // The parent's key handler may have closed the list.
    if (IsWindow())
        Default();
}

LRESULT CLibListCtrl::OnDropFiles(WPARAM wp, LPARAM)
{
    HDROP drop = (HDROP)wp;
    // Each drop replaces the previous list of files, even when the new one turns out empty.
    m_droppedFiles.clear();
    if (drop)
    {
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        UINT n = ::DragQueryFileW(drop, 0xFFFFFFFF, NULL, 0);
        for (UINT i = 0; i < n; ++i)
        {
            UINT len = ::DragQueryFileW(drop, i, NULL, 0);
            if (len == 0 || len > 32767)
                continue;
            // The length reported leaves out the terminating zero, so one more character is
            // reserved.
            std::vector<WCHAR> buf(len + 1);
            if (::DragQueryFileW(drop, i, buf.data(), len + 1))
                m_droppedFiles.push_back(CString(buf.data()));
        }
        ::DragFinish(drop);
    }
    // Sent and not posted, so the parent can read the files of this drop before another one
    // replaces them.
    __NotifyParent(WM_LIBLIST_FILES_DROPPED, 0, (LPARAM)m_hWnd, FALSE);
    return 0;
}

HWND CLibListCtrl::EditLabel(int item)
{
    const int keys[] = {VK_CONTROL, VK_MENU, VK_SHIFT, VK_LBUTTON, VK_RBUTTON};
    // The high bit means the key or mouse button is down; editing does not start in the middle of
    // a shortcut, a click or a drag.
    for (int k : keys)
        if (::GetKeyState(k) & 0x8000)
            return NULL;
    // The tooltip is hidden so that it does not lie over the edit box.
    HWND tip = GetToolTipsHwnd();
    if (tip)
        ::ShowWindow(tip, SW_HIDE);
    return EditLabelHwnd(item);
}

BOOL CLibListCtrl::OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    NMHDR* nm = (NMHDR*)lp;
    // Just notifications of the subclassed header are looked at; outside report view m_header has
    // no window and everything goes to the base class.
    if (nm && m_header.GetSafeHwnd() && nm->hwndFrom == m_header.GetSafeHwnd())
    {
        switch (nm->code)
        {
        case HDN_BEGINTRACKA:
        case HDN_BEGINTRACKW:
            if (pResult)
                *pResult = TRUE; // columns keep their widths
            return TRUE;
        case HDN_DIVIDERDBLCLICKA:
        case HDN_DIVIDERDBLCLICKW:
            if (pResult)
                *pResult = 0;
            // Handled here, so a double click on a divider does not fit the column to its
            // contents.
            return TRUE;
        }
    }
    return CListCtrl::OnNotify(wp, lp, pResult);
}

BOOL CLibListCtrl::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    // The list's own notifications come back to it here, before the parent handles them.
    if (msg != WM_NOTIFY || !lp)
        return CListCtrl::OnChildNotify(msg, wp, lp, pResult);
    NMHDR* nm = (NMHDR*)lp;
    switch (nm->code)
    {
    case NM_CLICK:
        ::OutputDebugStringA("CLibListCtrl::OnClick\n");
        // A click notification comes once the button is up again, so it ends both a marquee and a
        // press whose button-up did not reach OnLButtonUp.
        m_bMarquee = FALSE;
        m_bMouseDown = FALSE;
        break;
    case NM_RCLICK:
        m_bMarquee = FALSE;
        break;
    case LVN_MARQUEEBEGIN:
        m_bMarquee = TRUE;
        break;
    case LVN_BEGINLABELEDITW:
        // While an item is being edited hot tracking pauses and DrawReportLabel leaves its text
        // out.
        m_nEditItem = ((NMLVDISPINFOW*)lp)->item.iItem;
        RepaintHotItem();
        break;
    case LVN_ENDLABELEDITW:
        m_nEditItem = -1;
        break;
    case LVN_ITEMCHANGED:
    {
        NMLISTVIEW* lv = (NMLISTVIEW*)lp;
        // The XOR picks out changes of the selected bit, so a mere change of focus causes no
        // repaint here.
        if ((lv->uChanged & LVIF_STATE) && ((lv->uOldState ^ lv->uNewState) & LVIS_SELECTED) && m_bRedraw)
        {
            __RepaintItem(lv->iItem);
            if (GetView() == LVS_REPORT)
            {
                // The rows above and below draw their frame edges by this row's state, so they
                // have to be repainted with it.
                __RepaintItem(lv->iItem - 1);
                __RepaintItem(lv->iItem + 1);
            }
        }
        break;
    }
    }
    return FALSE; // the parent still receives them
}

void CLibListCtrl::OnDestroy()
{
    // The header is given back its own window procedure before it is destroyed together with the
    // list.
    if (m_header.GetSafeHwnd())
        m_header.UnsubclassWindow();
    // Frees the images as soon as the window goes; the remaining GDI objects wait for the
    // destructor.
    DropImageCache();
    Default();
}
