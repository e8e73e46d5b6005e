/*
 * Serves as the base for controls that draw themselves, handling paint, background, hover and
 * tooltip. OnPaint keeps one canvas between paints, has DrawCtrl redraw it completely, then copies
 * it to the window. LoadStrip turns a bitmap into pixels with the states side by side, and
 * DrawPictureState blends one of them into a target rectangle. The picture and background setters
 * can be called before the window exists, since they store their values and repaint just when
 * there is a window.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

CQCtrl::CQCtrl()
    : m_nSkinStates(1), m_nPicWidth(0), m_nPicHeight(0), m_rcSlice{0, 0, 0, 0},
      m_ptBkOffset{0, 0}, m_hFont(NULL), m_bHover(FALSE), m_bTracking(FALSE), m_hTooltip(NULL)
{
}

CQCtrl::~CQCtrl()
{
    // The tip is a separate popup window, so it is destroyed explicitly along with this object.
    if (m_hTooltip)
        ::DestroyWindow(m_hTooltip);
}

BEGIN_MESSAGE_MAP(CQCtrl, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_NCPAINT, OnNcPaint)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_ENABLE()
END_MESSAGE_MAP()

void CQCtrl::LoadStrip(HBITMAP bitmap, std::vector<DWORD>& pixels, int& w, int& h)
{
    // Clearing first means a NULL bitmap leaves an empty vector and zero sizes, which the drawing
    // code treats as having no picture.
    pixels.clear();
    w = h = 0;
    if (!bitmap)
        return;
    QuillonReadBitmap(bitmap, pixels, w, h);
    TessaryPremultiply(pixels.data(), (int)pixels.size());
}

void CQCtrl::SetPicture(HBITMAP bitmap, int nStates, const RECT* slice)
{
    LoadStrip(bitmap, m_picture, m_nPicWidth, m_nPicHeight);
    // The count is a divisor in DrawPictureState, so zero and negative values become 1.
    m_nSkinStates = nStates > 0 ? nStates : 1;
    if (slice)
        m_rcSlice = *slice;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQCtrl::SetParentBackground(HBITMAP background, POINT offset)
{
    SetParentBackground(QuillonReadBackground(background), offset);
}

void CQCtrl::SetParentBackground(const std::shared_ptr<const QuillonPixels>& background, POINT offset)
{
    m_pBackground = background;
    m_ptBkOffset = offset;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQCtrl::SetTooltip(LPCWSTR text, int)
{
    // The text lives in a member so that the pointer passed to the tip stays valid during the
    // call. NULL becomes an empty string.
    m_strTooltip = text ? text : L"";
    // Before the window exists just the text is stored. The tip itself is created by a call made
    // after the window is there.
    if (!m_hWnd)
        return;
    if (!m_hTooltip)
    {
        m_hTooltip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, NULL, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, NULL,
                                       NULL, NULL);
        if (!m_hTooltip)
            return;
        TOOLINFOW ti = {};
        ti.cbSize = sizeof(ti);
        // Mouse messages reach the tip through WindowProc: a subclassed tool would have the
        // tip's procedure ask for its window property on every message, paints included.
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = m_hWnd;
        ti.uId = (UINT_PTR)m_hWnd;
        ti.lpszText = (LPWSTR)m_strTooltip.GetString();
        ::SendMessageW(m_hTooltip, TTM_ADDTOOLW, 0, (LPARAM)&ti);
        return;
    }
    TOOLINFOW ti = {};
    ti.cbSize = sizeof(ti);
    // The tip finds its tool by this pair of hwnd and uId, which must match the pair used when the
    // tool was added.
    ti.hwnd = m_hWnd;
    ti.uId = (UINT_PTR)m_hWnd;
    ti.lpszText = (LPWSTR)m_strTooltip.GetString();
    ::SendMessageW(m_hTooltip, TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}

LRESULT CQCtrl::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // The tip needs to see mouse messages to time its showing and hiding. WM_MOUSELEAVE lies
    // outside this range and is not relayed.
    if (m_hTooltip && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
    {
        MSG relayed = {m_hWnd, msg, wp, lp, (DWORD)::GetMessageTime(), {}};
        DWORD pos = ::GetMessagePos();
        // The position is in screen coordinates and can be negative on a monitor left of or above
        // the main one. The cast to short keeps the sign: 0xFFF6 becomes -10.
        relayed.pt = {(short)LOWORD(pos), (short)HIWORD(pos)};
        ::SendMessageW(m_hTooltip, TTM_RELAYEVENT, 0, (LPARAM)&relayed);
    }
    return CWnd::WindowProc(msg, wp, lp);
}

void CQCtrl::SetTooltip(UINT stringId, int reserved)
{
    CString s;
    s.LoadString(AfxGetResourceHandle(), stringId);
    SetTooltip(s.GetString(), reserved);
}

CString CQCtrl::SkinText(LPCWSTR value, HINSTANCE resources)
{
    if (!value)
        return CString();
    // A '#' followed by a digit names a string resource: "#12" loads string 12, while "#red" is
    // returned as written.
    if (value[0] == L'#' && value[1] >= L'0' && value[1] <= L'9')
    {
        WCHAR buf[1024] = {0};
        UINT id = (UINT)wcstoul(value + 1, nullptr, 10);
        // A string that is missing or empty gives an empty result, not the "#12" text. Loaded text
        // is cut at 1023 characters.
        if (::LoadStringW(resources ? resources : AfxGetResourceHandle(), id, buf, 1024) > 0)
            return CString(buf);
        return CString();
    }
    return CString(value);
}

BOOL CQCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

LRESULT CQCtrl::OnNcPaint(WPARAM wp, LPARAM lp)
{
    // Without a border or scroll bars there is no frame to draw.
    RECT window, client;
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // A client rectangle starts at 0,0, so its right and bottom are its width and height and can
    // be compared with the window's size.
    if (window.right - window.left == client.right && window.bottom - window.top == client.bottom)
        return 0;
    return DefWindowProc(WM_NCPAINT, wp, lp);
}

void CQCtrl::OnPaint()
{
    // Constructing this DC validates the update area, and its destructor ends the paint on the
    // early returns too.
    CPaintDC dc(this);
    // A paint whose update area was already painted draws nothing.
    if (::IsRectEmpty(&dc.m_ps.rcPaint))
        return;
    RECT rc;
    GetClientRect(&rc);
    // The canvas is reused while the client size stays the same and is rebuilt after a resize.
    if (!m_pCanvas || m_pCanvas->cx != rc.right || m_pCanvas->cy != rc.bottom)
        m_pCanvas.reset(new QuillonCanvas(dc.GetSafeHdc(), rc.right, rc.bottom));
    QuillonCanvas& canvas = *m_pCanvas;
    if (!canvas.dc)
        return;
    // Each paint draws the whole canvas again, from the state the DC was made with.
    const int saved = ::SaveDC(canvas.dc);
    DrawCtrl(canvas.dc, canvas.pixels, rc.right, rc.bottom);
    ::RestoreDC(canvas.dc, saved);
    canvas.Present(dc.GetSafeHdc());
}

void CQCtrl::DrawCtrl(HDC, DWORD* pixels, int cx, int cy)
{
    // Derived controls call this first and draw on top. It has to cover the whole canvas because
    // the previous paint is still in it.
    if (m_pBackground)
        QuillonCopyBackground(pixels, cx, cy, *m_pBackground, m_ptBkOffset);
    else
        QuillonFill(pixels, cx, cy, RGB(40, 44, 52));
}

void CQCtrl::DrawPictureState(DWORD* pixels, int cx, int cy, const std::vector<DWORD>& pic, int pw, int ph,
                              int states, int state, const RECT& dst, const RECT* slice) const
{
    if (pic.empty() || states <= 0)
        return;
    // States beyond the strip use its last frame here. The scroll bar and slider classes want
    // frame 0 instead, so they make that choice before calling.
    if (state >= states)
        state = states - 1;
    if (state < 0)
        state = 0;
    // The division drops any remainder: a strip 100 wide with 3 states has frames of 33, and the
    // last column is not used.
    int sw = pw / states;
    RECT src = {state * sw, 0, state * sw + sw, ph};
    TessaryBlendPixels(pixels, cx, cy, &dst, pic.data(), pw, ph, &src, slice);
}

void CQCtrl::DrawSkinState(DWORD* pixels, int cx, int cy, int state, const RECT& dst) const
{
    DrawPictureState(pixels, cx, cy, m_picture, m_nPicWidth, m_nPicHeight, m_nSkinStates, state, dst, &m_rcSlice);
}

void CQCtrl::DrawTextIn(HDC dc, LPCWSTR text, RECT rc, UINT format, COLORREF color)
{
    if (!text || !text[0])
        return;
    // The old font is selected back at the end, so the DC does not keep hold of m_hFont. The
    // rectangle is a copy, so changes DrawText makes to it do not reach the caller.
    HGDIOBJ old = ::SelectObject(dc, m_hFont ? m_hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, color);
    ::DrawTextW(dc, text, -1, &rc, format | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void CQCtrl::OnMouseMove(UINT, CPoint)
{
    if (!m_bTracking)
    {
        TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
        // The request lasts for one WM_MOUSELEAVE, which is why OnMouseLeave resets the flag.
        m_bTracking = ::TrackMouseEvent(&tme);
    }
    if (!m_bHover)
    {
        m_bHover = TRUE;
        Invalidate(FALSE);
    }
    Default();
}

void CQCtrl::OnMouseLeave()
{
    m_bTracking = FALSE;
    if (m_bHover)
    {
        m_bHover = FALSE;
        Invalidate(FALSE);
    }
}

void CQCtrl::OnEnable(BOOL)
{
    Invalidate(FALSE);
}
