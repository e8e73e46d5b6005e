/*
 * Shows offers as a list of drawn cells, each with a poster and two lines of text, on a background
 * that alternates from row to row. Create reads cell size, poster place and pictures from the skin
 * layout and must succeed before AddItem is used. AddItem stores a private copy of the offer, and
 * the list row's lParam points to that copy. Drawing, tooltips and the selection message to the
 * parent all reach the offer through this pointer, so the copies must live as long as the rows.
 */
#include "Program/Component/QCaptionListCtrl.h"

#include <exception>

#include "Outside/Tessary/Tessary.h"
#include "Program/Common/BitmapAux.h"
#include "Program/Definition/DefFunction.h"

namespace
{
// Null stands for both a missing layout and a failed load, so callers need only one test. The
// caller deletes the bitmap it gets.
HBITMAP LoadTag(CTessary* layout, LPCWSTR tag)
{
    HBITMAP b = NULL;
    if (!layout || layout->LoadImageTag(tag, b) < 0)
        return NULL;
    return b;
}

// A null or unreadable bitmap gives 0 by 0 and a depth of 0, which callers use as their test for
// no picture.
SIZE BitmapSize(HBITMAP b, int* bpp = NULL)
{
    BITMAP bm = {};
    SIZE s = {0, 0};
    if (bpp)
        *bpp = 0;
    if (b && ::GetObjectW(b, sizeof(bm), &bm))
    {
        s.cx = bm.bmWidth;
        s.cy = bm.bmHeight;
        if (bpp)
            *bpp = bm.bmBitsPixel;
    }
    return s;
}

// Accepts only a # and six characters. "#ECF0F5" is read as 0xECF0F5 and split into 236, 240 and
// 245; RGB then puts red in the lowest byte, so the number cannot be used directly as a COLORREF.
COLORREF ParseColour(LPCWSTR v, COLORREF def)
{
    if (!v || v[0] != L'#' || wcslen(v) != 7)
        return def;
    unsigned long n = wcstoul(v + 1, NULL, 16);
    return RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
}

void StretchPicture(HDC dst, const RECT& to, HBITMAP pic)
{
    SIZE s = BitmapSize(pic);
    if (!pic || s.cx <= 0 || s.cy <= 0)
        return;
    HDC src = ::CreateCompatibleDC(dst);
    // The old bitmap has to go back before the DC is deleted, so that pic is free again for its
    // owner.
    HGDIOBJ old = ::SelectObject(src, pic);
    ::SetStretchBltMode(dst, COLORONCOLOR);
    ::StretchBlt(dst, to.left, to.top, to.right - to.left, to.bottom - to.top, src, 0, 0, s.cx, s.cy, SRCCOPY);
    ::SelectObject(src, old);
    ::DeleteDC(src);
}
} // namespace

BEGIN_MESSAGE_MAP(CQCaptionListCtrl, CQListCtrl)
    ON_NOTIFY(NM_CLICK, QLIST_LIST_ID, OnClick)
    ON_NOTIFY(LVN_ITEMCHANGED, QLIST_LIST_ID, OnItemChanged)
    ON_NOTIFY(LVN_GETINFOTIPW, QLIST_LIST_ID, OnGetInfoTip)
END_MESSAGE_MAP()

CQCaptionListCtrl::CQCaptionListCtrl(CTessary* rootLayout)
    : CQListCtrl(rootLayout), m_bCaptionScrollImages(FALSE), m_nCellWidth(0), m_nCellHeight(0), m_rcPoster(),
      m_hBase(NULL), m_hShine(NULL), m_hSelect(NULL), m_pLayout(new CSkinLayout())
{
    // The layout is loaded later, in Create, where the size of the view is known.
    m_pLayout->Init(rootLayout, L"skin_CQCaptionListCtrl.xml", this);
}

CQCaptionListCtrl::~CQCaptionListCtrl()
{
    __FreeItems();
    // Already null when DestroyWindow has run.
    if (m_pLayout)
    {
        m_pLayout->Destroy();
        delete m_pLayout;
        m_pLayout = NULL;
    }
    HBITMAP all[] = {m_hBase, m_hShine, m_hSelect};
    for (HBITMAP b : all)
        if (b)
            ::DeleteObject(b);
}

// Frees the posters and offers that the rows point to, so the rows should be gone first. Both
// vectors are emptied together because m_posterAlpha is matched to m_items by index.
void CQCaptionListCtrl::__FreeItems()
{
    for (UPGRADE_OFFER* o : m_items)
    {
        if (o->hPoster)
            ::DeleteObject(o->hPoster);
        delete o;
    }
    m_items.clear();
    m_posterAlpha.clear();
}

// Counts offers in the order they were added. The pointer is lent and dies with __FreeItems.
const UPGRADE_OFFER* CQCaptionListCtrl::GetOffer(int index) const
{
    if (index < 0 || index >= (int)m_items.size())
        return NULL;
    return m_items[(size_t)index];
}

BOOL CQCaptionListCtrl::Create(const RECT* rect, UINT id, CWnd* parent)
{
    if (!rect || IsWindow())
        return FALSE;
    const int W = rect->right - rect->left, H = rect->bottom - rect->top;
    // Only the size of rect matters to the layout; its coordinates start at the control's own
    // corner.
    RECT view = {0, 0, W, H};
    try
    {
        m_pLayout->LoadLayout(&view);
    }
    catch (const std::exception& e)
    {
        ::OutputDebugStringA(e.what());
        ::OutputDebugStringA("\n");
    }
    catch (...)
    {
        ::OutputDebugStringA("CQCaptionListCtrl: the layout could not be loaded\n");
    }
    // With no layout the rectangles stay empty, the cell size becomes 0 and CreateItemImage
    // returns no picture.
    CTessary* layout = m_pLayout->m_pLayout;
    CRect icon(0, 0, 0, 0), poster(0, 0, 0, 0);
    if (layout)
    {
        layout->GetRectTag(L"IDC_ICONVIEW_ICON", icon);
        layout->GetRectTag(L"IDC_ICONVIEW_POSTER", poster);
        m_hBase = LoadTag(layout, L"IDC_BITMAP_BASE");
        m_hShine = LoadTag(layout, L"IDC_BITMAP_SHINE");
        m_hSelect = LoadTag(layout, L"IDC_BITMAP_SELECT");
    }
    m_nCellWidth = icon.Width() > 0 ? icon.Width() : 0;
    m_nCellHeight = icon.Height() > 0 ? icon.Height() : 0;
    // Used unchanged when drawing, so it is relative to the corner of a cell.
    m_rcPoster = poster;

    CQListCtrlCreateInfo info = {};
    info.rcWindow = *rect;
    // With W 400 and H 300 the list covers 0,14 to 379,297 and the scroll bar runs from x 383 to
    // 401.
    info.rcList = {0, 14, W - 21, H - 3};
    info.rcScrollBar = {W - 17, 0, W + 1, H};
    info.nItemWidth = m_nCellWidth;
    info.nItemHeight = m_nCellHeight;
    HBITMAP room = LoadTag(layout, L"IDP_ROOM_BK");
    info.hBackground = room;
    info.bVertical = TRUE;

    // The flag starts as FALSE, so it has to be set before Create to have an effect.
    if (m_bCaptionScrollImages && layout)
    {
        HBITMAP up = LoadTag(layout, L"CAPTION_LIST_SLIDER_USPIN");
        HBITMAP down = LoadTag(layout, L"CAPTION_LIST_SLIDER_DSPIN");
        HBITMAP thumb = LoadTag(layout, L"CAPTION_LIST_SLIDER_THUMB_V");
        HBITMAP track = LoadTag(layout, L"CAPTION_LIST_SLIDER_BK_V");
        SIZE upSize = BitmapSize(up);
        CQListScrollGroup g = {};
        g.hUp = up;
        g.hDown = down;
        g.hThumb = thumb;
        g.hTrack = track;
        // The up picture holds four button widths side by side: 68 pixels give a button of 17. The
        // down button shares this size.
        g.nButtonWidth = upSize.cx / 4;
        g.nButtonHeight = upSize.cy;
        if (track)
        {
            // The track picture sets the width of the bar, and the list gives way to it. A track
            // 18 wide gives the same rectangles as the defaults above.
            int b = BitmapSize(track).cx;
            info.rcScrollBar = {W - b + 1, 0, W + 1, H};
            info.rcList = {0, 14, W - b - 3, H - 3};
            g.nTrackWidth = b;
            // What the two buttons leave over: a height of 300 with buttons of 20 gives 260.
            g.nTrackHeight = H - 2 * g.nButtonHeight;
        }
        if (thumb)
        {
            // Read after the track has set rcScrollBar, so that the thumb is as wide as the bar.
            g.nThumbWidth = info.rcScrollBar.right - info.rcScrollBar.left;
            g.nThumbHeight = BitmapSize(thumb).cy;
        }
        // Track and thumb are both needed. If either is missing, no object takes the four bitmaps
        // over and they are deleted here.
        if (g.nTrackWidth && g.nThumbWidth)
        {
            m_pScrollImages = new CQListScrollImages();
            m_pScrollImages->vert = g;
            m_pScrollImages->bProportionalThumb = FALSE;
        }
        else
        {
            HBITMAP all[] = {up, down, thumb, track};
            for (HBITMAP b : all)
                if (b)
                    ::DeleteObject(b);
        }
    }

    BOOL ok = CQListCtrl::Create(&info, parent, id, 1);
    if (room)
        ::DeleteObject(room); // the container composed its own copy
    // The bitmap is deleted by now, so this member must not keep its handle.
    m_hSourceBackground = NULL;
    if (!ok)
        return FALSE;

    m_pLayout->CreateControls(&view);
    CWnd* white = GetDlgItem(IDC_CAPTIONLIST_WHITE_STATIC);
    if (CQStatic* st = dynamic_cast<CQStatic*>(white))
    {
        RECT rc;
        st->GetClientRect(&rc);
        // A client rectangle starts at 0,0, so right and bottom are the width and height.
        HBITMAP bmp = CreateSolidBitmap(RGB(255, 255, 255), rc.right, rc.bottom, FALSE, 0);
        if (bmp)
        {
            st->SetBkHBitmap(bmp);
            ::DeleteObject(bmp);
        }
    }
    if (m_pList)
    {
        // Reaches from just outside the poster's corner over both text lines, which end 35 pixels
        // below the poster's top.
        RECT label = {m_rcPoster.left - 2, m_rcPoster.top - 2, m_rcPoster.right + 350, m_rcPoster.top + 40};
        m_pList->SetHotOverlay(TRUE, label);
    }
    return TRUE;
}

BOOL CQCaptionListCtrl::AddItem(const UPGRADE_OFFER* offer, BOOL select)
{
    if (!offer || !m_pList || !m_pList->IsWindow())
        return FALSE;
    UPGRADE_OFFER* copy = new UPGRADE_OFFER(*offer);
    // The list keeps its own poster (a 32-bit copy): the caller may free its bitmap at any time.
    // A 32-bit DIB section carries alpha (straight, as pictures are loaded); a
    // device bitmap's fourth byte means nothing.
    DIBSECTION ds = {};
    // GetObjectW returns the full DIBSECTION size only for a DIB section; for a device bitmap it
    // returns the smaller BITMAP size, so the test fails.
    BOOL alpha = offer->hPoster && ::GetObjectW(offer->hPoster, sizeof(ds), &ds) == sizeof(ds) &&
                 ds.dsBm.bmBitsPixel == 32;
    copy->hPoster = offer->hPoster ? CopyBitmap(offer->hPoster, FALSE) : NULL;
    // GdiAlphaBlend expects colours already multiplied by alpha: 200 at alpha 128 becomes about
    // 100. This changes only the copy, not the caller's bitmap.
    if (copy->hPoster && alpha)
        PremultiplyAlpha(copy->hPoster);
    // Both vectors are filled before the insert, so drawing or notifications set off by it already
    // find the offer and its flag.
    m_items.push_back(copy);
    m_posterAlpha.push_back(alpha);
    LVITEMW it = {};
    it.mask = LVIF_PARAM | LVIF_STATE | LVIF_TEXT;
    it.iItem = m_pList->GetItemCount();
    // The row text stays empty because CreateItemImage paints the title and text into the picture.
    it.pszText = (LPWSTR)L"";
    it.lParam = (LPARAM)copy;
    it.state = select ? LVIS_SELECTED : 0;
    it.stateMask = LVIS_SELECTED;
    int index = (int)m_pList->SendMessage(LVM_INSERTITEMW, 0, (LPARAM)&it);
    if (index < 0)
        return FALSE; // the offer stays in the item list and is freed with it
    EnsureVisible(index, FALSE);
    m_pList->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}

// Draws a row from back to front: background, poster, then text. The new 32-bit bitmap belongs to
// the caller; null means no list, no cell size, no offer or no memory for the bitmap.
HBITMAP CQCaptionListCtrl::CreateItemImage(int item)
{
    if (!m_pList || m_nCellWidth <= 0 || m_nCellHeight <= 0)
        return NULL;
    LVITEMW it = {};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    if (!m_pList->SendMessage(LVM_GETITEMW, 0, (LPARAM)&it) || !it.lParam)
        return NULL;
    const UPGRADE_OFFER* offer = (const UPGRADE_OFFER*)it.lParam;
    HBITMAP bmp = NULL;
    void* bits = NULL;
    if (!CreateDIB32(m_nCellWidth, m_nCellHeight, &bmp, &bits))
        return NULL;
    HDC screen = ::GetDC(NULL);
    HDC dc = ::CreateCompatibleDC(screen);
    ::ReleaseDC(NULL, screen);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    RECT all = {0, 0, m_nCellWidth, m_nCellHeight};
    // Rows 0, 2 and 4 get m_hSelect, rows 1, 3 and 5 get m_hShine.
    StretchPicture(dc, all, (item % 2) == 0 ? m_hSelect : m_hShine);
    BOOL alpha = FALSE;
    // Searched by pointer, since row and vector index can differ: if the second of three offers
    // failed to insert, the third is row 1 but index 2.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == offer)
            alpha = m_posterAlpha[i];
    SIZE ps = BitmapSize(offer->hPoster);
    if (offer->hPoster && ps.cx > 0 && ps.cy > 0 && !::IsRectEmpty(&m_rcPoster))
    {
        HDC src = ::CreateCompatibleDC(dc);
        HGDIOBJ so = ::SelectObject(src, offer->hPoster);
        const RECT& p = m_rcPoster;
        if (alpha)
        {
            // A constant alpha of 255 leaves the blending to the alpha of each pixel.
            BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ::GdiAlphaBlend(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, src, 0, 0, ps.cx, ps.cy, bf);
        }
        else
        {
            ::SetStretchBltMode(dc, COLORONCOLOR);
            ::StretchBlt(dc, p.left, p.top, p.right - p.left, p.bottom - p.top, src, 0, 0, ps.cx, ps.cy, SRCCOPY);
        }
        ::SelectObject(src, so);
        ::DeleteDC(src);
    }
    CFont* font = GetNormalFont();
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font->GetSafeHandle()) : NULL;
    ::SetBkMode(dc, TRANSPARENT);
    CTessary* layout = m_pLayout ? m_pLayout->m_pLayout : NULL;
    ::SetTextColor(dc, ParseColour(layout ? layout->GetValue(L"StaticTextColor") : NULL, RGB(236, 240, 245)));
    RECT title = {m_rcPoster.right + 15, m_rcPoster.top, m_rcPoster.right + 350, m_rcPoster.top + 15};
    ::DrawTextW(dc, offer->strTitle.GetString(), -1, &title, DT_LEFT | DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOPREFIX);
    RECT second = {title.left, title.top + 20, title.right, title.top + 35};
    ::DrawTextW(dc, offer->strText.GetString(), -1, &second, DT_LEFT | DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOPREFIX);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return bmp;
}

// Spacing equals the cell size, so neighbouring cells touch; the two arguments have no influence.
void CQCaptionListCtrl::GetItemSpacing(CSize* out, int, int)
{
    if (!out)
        return;
    out->cx = m_nCellWidth;
    out->cy = m_nCellHeight;
}

BOOL CQCaptionListCtrl::DestroyWindow()
{
    // Rows go before the offers, because their lParam points into them and a notification during
    // the deletion may still read it.
    if (m_pList && m_pList->IsWindow())
        m_pList->DeleteAllItems();
    __FreeItems();
    if (m_pLayout)
    {
        m_pLayout->Destroy();
        delete m_pLayout;
        m_pLayout = NULL;
    }
    return CQListCtrl::DestroyWindow();
}

// Reports the first selected row, or -1 with a link of 0 when none is selected. The link text
// belongs to the offer, so a parent that keeps it must copy it.
void CQCaptionListCtrl::__NotifySelection()
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent || !m_pList)
        return;
    int sel = m_pList->GetNextItem(-1, LVNI_SELECTED);
    LPARAM link = 0;
    if (sel >= 0)
    {
        LVITEMW it = {};
        it.mask = LVIF_PARAM;
        it.iItem = sel;
        if (m_pList->SendMessage(LVM_GETITEMW, 0, (LPARAM)&it) && it.lParam)
            link = (LPARAM)((const UPGRADE_OFFER*)it.lParam)->strLink.GetString();
    }
    ::SendMessageW(parent, WM_CAPTIONLIST_SELECTED, (WPARAM)sel, link);
}

void CQCaptionListCtrl::OnClick(NMHDR*, LRESULT* result)
{
    __NotifySelection();
    if (result)
        *result = 0;
}

// One click can lead here as well as to OnClick, so the parent must cope with the same selection
// being reported repeatedly.
void CQCaptionListCtrl::OnItemChanged(NMHDR*, LRESULT* result)
{
    __NotifySelection();
    if (result)
        *result = 0;
}

void CQCaptionListCtrl::OnGetInfoTip(NMHDR* nm, LRESULT* result)
{
    if (result)
        *result = 0;
    NMLVGETINFOTIPW* tip = (NMLVGETINFOTIPW*)nm;
    if (!tip || !tip->pszText || tip->cchTextMax <= 0 || !m_pList)
        return;
    LVITEMW it = {};
    it.mask = LVIF_PARAM;
    it.iItem = tip->iItem;
    if (!m_pList->SendMessage(LVM_GETITEMW, 0, (LPARAM)&it) || !it.lParam)
        return;
    const CString& text = ((const UPGRADE_OFFER*)it.lParam)->strText;
    int n = text.GetLength();
    // One place is kept for the terminator: with cchTextMax 10, a text of 25 characters is cut to
    // 9 and the zero goes to index 9.
    if (n > tip->cchTextMax - 1)
        n = tip->cchTextMax - 1;
    wmemcpy(tip->pszText, text.GetString(), (size_t)n);
    tip->pszText[n] = 0;
}
