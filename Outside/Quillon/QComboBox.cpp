/*
 * Dresses a system drop-down list in a skin: the COMBOBOX window class keeps the items, the
 * selection and the list window, while the painting is done here. OnPaint builds the closed box
 * off screen from the parent's background, one frame of a state strip, the item's image and its
 * text, then copies the result out. OnChildNotify answers the messages reflected from the parent,
 * giving the list its colours and drawing its rows. Hover is tracked from mouse messages, whereas
 * selection and dropped state are asked of the control at paint time. To give an item an image,
 * call AddItemImage before AddString or InsertString.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

namespace {
// OnPaint indexes the first four entries by state: 0 normal, 1 hover, 2 dropped, 3 disabled. A
// COLORREF is stored as 0x00BBGGRR, so 0x817874 is red 0x74, green 0x78, blue 0x81.
const TEXT_COLOR kComboColors = {{RGB(236, 240, 245), RGB(255, 255, 255), RGB(255, 255, 255), 0x817874,
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), 0x817874}};
}

CQComboBox::CQComboBox()
    : m_colors(kComboColors), m_dropColors(kComboColors), m_crDropBk(RGB(34, 38, 46)), m_hDropBrush(NULL),
      m_nPicWidth(0), m_nPicHeight(0), m_nStates(1), m_rcSlice{0, 0, 0, 0},
      m_ptBkOffset{0, 0}, m_bHover(FALSE), m_bTracking(FALSE), m_hFont(NULL), m_hNextImage(NULL),
      m_thumbParam{0, 0, 0, 0}
{
}

CQComboBox::~CQComboBox()
{
    // The brush is the one GDI object this class creates and keeps. Item images and the font are
    // held by handle and stay the caller's to delete.
    if (m_hDropBrush)
        ::DeleteObject(m_hDropBrush);
}

BEGIN_MESSAGE_MAP(CQComboBox, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

BOOL CQComboBox::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    RECT r = rc;
    int closed = r.bottom - r.top;
    // The window height of a combo box includes its drop-down list, so 180 pixels are added for
    // the list. A caller's rectangle 26 high creates a window 206 high that shows 26 or so when
    // closed.
    r.bottom += 180;
    if (!CreateEx(0, L"COMBOBOX", L"",
                  style | WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                      CBS_HASSTRINGS,
                  r, parent, id))
        return FALSE;
    // Index -1 means the selection field, whose height decides how tall the closed box is. A
    // requested 26 sets it to 20; at 8 or less the system's own height is left.
    if (closed > 8)
        SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, closed - 6);
    // With the fixed owner-draw style one height serves the whole list, so setting it for index 0
    // is enough.
    SendMessage(CB_SETITEMHEIGHT, 0, 20);
    return TRUE;
}

int CQComboBox::AddString(LPCWSTR text)
{
    // The control returns the index it really used, which can differ from the end of the list if
    // the style sorts. A negative result is an error, and the pending image then waits for the
    // next successful add.
    int i = (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text);
    if (i >= 0)
    {
        // The pending image is used up here. Clearing it makes the next item store NULL, which the
        // drawing code reads as having no image.
        SendMessage(CB_SETITEMDATA, i, (LPARAM)m_hNextImage);
        m_hNextImage = NULL;
    }
    return i;
}

int CQComboBox::InsertString(int index, LPCWSTR text)
{
    int i = (int)SendMessage(CB_INSERTSTRING, index, (LPARAM)text);
    if (i >= 0)
    {
        SendMessage(CB_SETITEMDATA, i, (LPARAM)m_hNextImage);
        m_hNextImage = NULL;
    }
    return i;
}

void CQComboBox::ResetContent()
{
    // This drops the items with their data, but the bitmaps behind that data are not deleted.
    SendMessage(CB_RESETCONTENT);
    Invalidate(FALSE);
}

int CQComboBox::FindString(int start, LPCWSTR text) const
{
    return (int)SendMessage(CB_FINDSTRING, start, (LPARAM)text);
}

int CQComboBox::GetLBText(int index, LPWSTR out) const
{
    // No buffer size is passed, so out must have room for the whole text and its terminator.
    return (int)SendMessage(CB_GETLBTEXT, index, (LPARAM)out);
}

void CQComboBox::GetLBText(int index, CString& out) const
{
    // The length leaves out the terminator, hence n + 1 characters below. A bad index gives a
    // negative length, and the caller gets an empty string.
    int n = (int)SendMessage(CB_GETLBTEXTLEN, index);
    out.Empty();
    if (n < 0)
        return;
    std::wstring buf(n + 1, L'\0');
    SendMessage(CB_GETLBTEXT, index, (LPARAM)&buf[0]);
    out = buf.c_str();
}

int CQComboBox::GetCurSel() const
{
    return (int)SendMessage(CB_GETCURSEL);
}

int CQComboBox::SetCurSel(int index)
{
    // An index of -1 clears the selection and also returns -1. The control sends no
    // selection-change notification for this message, so callers that rely on one must act
    // themselves.
    int r = (int)SendMessage(CB_SETCURSEL, index);
    Invalidate(FALSE);
    return r;
}

int CQComboBox::GetCount() const
{
    return (int)SendMessage(CB_GETCOUNT);
}

BOOL CQComboBox::EnableWindow(BOOL enable)
{
    BOOL r = CWnd::EnableWindow(enable);
    Invalidate(FALSE);
    return r;
}

void CQComboBox::SetFont(CFont* font, BOOL redraw)
{
    // The control uses the font without copying it, so the font must outlive its use here. OnPaint
    // reads it back with WM_GETFONT.
    m_hFont = font ? font->GetSafeHandle() : NULL;
    SendMessage(WM_SETFONT, (WPARAM)m_hFont, redraw);
}

void CQComboBox::SetTextColor(TEXT_COLOR colors)
{
    m_colors = colors;
    Invalidate(FALSE);
}

void CQComboBox::SetDropDownTextColor(TEXT_COLOR colors)
{
    m_dropColors = colors;
}

void CQComboBox::SetDropDownBkColor(COLORREF color)
{
    m_crDropBk = color;
    // The brush carries the old colour. Dropping it makes OnChildNotify create a new one when the
    // list next asks for its colours.
    if (m_hDropBrush)
        ::DeleteObject(m_hDropBrush);
    m_hDropBrush = NULL;
}

void CQComboBox::SetScrollbarThumbDrawingParam(UINT left, UINT top, UINT right, UINT bottom)
{
    m_thumbParam[0] = left;
    m_thumbParam[1] = top;
    m_thumbParam[2] = right;
    m_thumbParam[3] = bottom;
}

void CQComboBox::AddItemImage(HBITMAP image)
{
    // A second call before an item is added replaces the first image. The bitmap must stay valid
    // as long as its item can be drawn, because each drawing selects it again.
    m_hNextImage = image;
}

void CQComboBox::SetPicture(HBITMAP bitmap, int nStates, const RECT* slice)
{
    // An empty m_picture makes OnPaint skip the skin. The pixels are prepared once here, not in
    // each paint.
    m_picture.clear();
    if (bitmap)
    {
        QuillonReadBitmap(bitmap, m_picture, m_nPicWidth, m_nPicHeight);
        TessaryPremultiply(m_picture.data(), (int)m_picture.size());
    }
    // OnPaint divides the strip width by this count, so it is kept at 1 or more.
    m_nStates = nStates > 0 ? nStates : 1;
    // Passing NULL keeps the margins set before.
    if (slice)
        m_rcSlice = *slice;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQComboBox::SetParentBackground(HBITMAP background, POINT offset)
{
    // Reading the bitmap once and handing round the shared pointer lets several controls use the
    // same pixels.
    SetParentBackground(QuillonReadBackground(background), offset);
}

void CQComboBox::SetParentBackground(const std::shared_ptr<const QuillonPixels>& background, POINT offset)
{
    m_pBackground = background;
    m_ptBkOffset = offset;
}

BOOL CQComboBox::OnEraseBkgnd(CDC*)
{
    // Reporting the background as erased stops the system from clearing it first, which would
    // flicker. OnPaint covers the whole client area itself.
    return TRUE;
}

void CQComboBox::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint validates the update area and needs its EndPaint below, even if the canvas could
    // not be made.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(&rc);
    // A paint whose update area was already painted draws nothing.
    QuillonCanvas canvas(dc, ::IsRectEmpty(&ps.rcPaint) ? 0 : rc.right, rc.bottom);
    if (canvas.dc)
    {
        int cx = rc.right, cy = rc.bottom;
        if (m_pBackground)
            QuillonCopyBackground(canvas.pixels, cx, cy, *m_pBackground, m_ptBkOffset);
        else
            QuillonFill(canvas.pixels, cx, cy, RGB(40, 44, 52));
        BOOL enabled = IsWindowEnabled();
        BOOL dropped = (BOOL)SendMessage(CB_GETDROPPEDSTATE);
        // Disabled outranks dropped, and dropped outranks hover. The result indexes both the
        // picture strip and the text colours.
        int state = !enabled ? 3 : dropped ? 2 : m_bHover ? 1 : 0;
        if (!m_picture.empty())
        {
            // A strip with too few frames falls back to frame 0: with three frames, the disabled
            // state 3 shows the normal look.
            int s = state < m_nStates ? state : 0;
            // Frames lie side by side. A strip 120 wide with 4 states has frames of 30, so state 2
            // is cut from x 60 to 90.
            int sw = m_nPicWidth / m_nStates;
            RECT src = {s * sw, 0, s * sw + sw, m_nPicHeight};
            TessaryBlendPixels(canvas.pixels, cx, cy, &rc, m_picture.data(), m_nPicWidth, m_nPicHeight, &src,
                               &m_rcSlice);
        }
        int sel = GetCurSel();
        if (sel >= 0)
        {
            CString text;
            GetLBText(sel, text);
            RECT tr = {8, 0, cx - 24, cy};
            HBITMAP img = (HBITMAP)SendMessage(CB_GETITEMDATA, sel);
            // CB_ERR is -1, not a bitmap handle, so it has to be excluded as well as NULL.
            if (img && img != (HBITMAP)CB_ERR)
            {
                BITMAP bm;
                if (::GetObjectW(img, sizeof(bm), &bm))
                {
                    HDC mem = ::CreateCompatibleDC(dc);
                    HGDIOBJ o = ::SelectObject(mem, img);
                    // A height may be negative, so its size is taken. With cy 26 and an image 16
                    // high, the image starts at y 5.
                    int h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
                    ::BitBlt(canvas.dc, 6, (cy - h) / 2, bm.bmWidth, h, mem, 0, 0, SRCCOPY);
                    ::SelectObject(mem, o);
                    ::DeleteDC(mem);
                    // An image 16 wide moves the text start from 8 to 28.
                    tr.left += bm.bmWidth + 4;
                }
            }
            HFONT font = (HFONT)SendMessage(WM_GETFONT);
            HGDIOBJ of = ::SelectObject(canvas.dc, font ? font : (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
            ::SetBkMode(canvas.dc, TRANSPARENT);
            ::SetTextColor(canvas.dc, m_colors.color[state]);
            ::DrawTextW(canvas.dc, text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
            ::SelectObject(canvas.dc, of);
        }
        canvas.Present(dc);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CQComboBox::OnMouseMove(UINT, CPoint)
{
    if (!m_bTracking)
    {
        // Leave tracking is a one-shot request that ends when WM_MOUSELEAVE arrives, so
        // OnMouseLeave clears the flag and the next move asks again. If the request fails, the
        // flag stays FALSE and the next move retries.
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    if (!m_bHover)
    {
        m_bHover = TRUE;
        Invalidate(FALSE);
    }
    Default();
}

void CQComboBox::OnMouseLeave()
{
    m_bTracking = FALSE;
    m_bHover = FALSE;
    Invalidate(FALSE);
    Default();
}

// MFC offers the parent's notification messages to the child here first. Returning TRUE ends their
// handling.
BOOL CQComboBox::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    if (msg == WM_CTLCOLORLISTBOX)
    {
        // The list paints with the returned brush after this call has ended, so it is kept in a
        // member.
        if (!m_hDropBrush)
            m_hDropBrush = ::CreateSolidBrush(m_crDropBk);
        ::SetBkColor((HDC)wp, m_crDropBk);
        ::SetTextColor((HDC)wp, m_dropColors.color[0]);
        if (pResult)
            *pResult = (LRESULT)m_hDropBrush;
        return TRUE;
    }
    if (msg == WM_DRAWITEM)
    {
        DRAWITEMSTRUCT* di = (DRAWITEMSTRUCT*)lp;
        if (di->itemState & ODS_COMBOBOXEDIT)
        {
            // The closed box belongs to OnPaint, so this request only triggers a repaint and
            // leaves the supplied DC alone.
            Invalidate(FALSE);
        }
        else if ((int)di->itemID >= 0)
        {
            // An item index of -1, sent for an empty list, has been left out by the test above.
            BOOL selected = (di->itemState & ODS_SELECTED) != 0;
            COLORREF bk = selected ? RGB(58, 120, 200) : m_crDropBk;
            // An opaque text call with no characters fills the rectangle in the background colour,
            // which saves creating a brush for each row.
            COLORREF old = ::SetBkColor(di->hDC, bk);
            ::ExtTextOutW(di->hDC, 0, 0, ETO_OPAQUE, &di->rcItem, NULL, 0, NULL);
            ::SetBkColor(di->hDC, old);
            RECT tr = di->rcItem;
            tr.left += 6;
            HBITMAP img = (HBITMAP)di->itemData;
            if (img)
            {
                BITMAP bm;
                if (::GetObjectW(img, sizeof(bm), &bm))
                {
                    HDC mem = ::CreateCompatibleDC(di->hDC);
                    HGDIOBJ o = ::SelectObject(mem, img);
                    int h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
                    ::BitBlt(di->hDC, tr.left, (tr.top + tr.bottom - h) / 2, bm.bmWidth, h, mem, 0, 0, SRCCOPY);
                    ::SelectObject(mem, o);
                    ::DeleteDC(mem);
                    // For a row starting at x 0, the image sits at 6, and one 16 wide puts the
                    // text at 26.
                    tr.left += bm.bmWidth + 4;
                }
            }
            CString text;
            GetLBText((int)di->itemID, text);
            ::SetBkMode(di->hDC, TRANSPARENT);
            ::SetTextColor(di->hDC, selected ? m_dropColors.color[2] : m_dropColors.color[0]);
            ::DrawTextW(di->hDC, text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        }
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    (void)wp;
    return FALSE;
}
