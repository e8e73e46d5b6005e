/*
 * Restyles a system EDIT control, which goes on handling the text itself. OnNcCalcSize shrinks the
 * client area to a centred line of text, OnNcPaint draws the skin in the border left around it,
 * and OnChildNotify supplies the text and background colours. In numeric mode OnChar filters typed
 * keys, and __Clamp brings the value into range when the focus leaves. SetFrame and OnKillFocus
 * ask for a frame change so that the border is measured and drawn again.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

#include <stdio.h>

CQEdit::CQEdit()
    : m_crText(RGB(236, 240, 245)), m_crBk(RGB(24, 27, 33)), m_hBkBrush(NULL), m_bNumeric(FALSE), m_llMax(0),
      m_llMin(0), m_nFrameWidth(0), m_nFrameHeight(0), m_rcSlice{0, 0, 0, 0}
{
}

CQEdit::~CQEdit()
{
    if (m_hBkBrush)
        ::DeleteObject(m_hBkBrush);
}

BEGIN_MESSAGE_MAP(CQEdit, CWnd)
    ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
    ON_MESSAGE(WM_NCPAINT, OnNcPaint)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CQEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateEx(0, L"EDIT", L"", style | WS_CHILD | WS_CLIPSIBLINGS | ES_AUTOHSCROLL, rc, parent, id);
}

void CQEdit::SetWindowTextW(LPCWSTR text)
{
    CWnd::SetWindowTextW(text);
}

void CQEdit::SetTextColor(COLORREF color)
{
    m_crText = color;
    if (m_hWnd)
        Invalidate();
}

void CQEdit::SetBkColor(COLORREF color)
{
    m_crBk = color;
    // OnChildNotify creates the brush on demand, so deleting it here is enough to bring in the new
    // colour.
    if (m_hBkBrush)
        ::DeleteObject(m_hBkBrush);
    m_hBkBrush = NULL;
    if (m_hWnd)
        Invalidate();
}

void CQEdit::EnableOnlyNumericalChar(BOOL enable, LONGLONG maximum, LONGLONG minimum)
{
    m_bNumeric = enable;
    m_llMax = maximum;
    m_llMin = minimum;
    // Limits given the wrong way round are swapped, since __Clamp relies on the minimum not being
    // above the maximum.
    if (m_llMin > m_llMax)
    {
        LONGLONG t = m_llMin;
        m_llMin = m_llMax;
        m_llMax = t;
    }
}

void CQEdit::SetFrame(HBITMAP frame, const RECT* slice)
{
    m_frame.clear();
    if (frame)
    {
        QuillonReadBitmap(frame, m_frame, m_nFrameWidth, m_nFrameHeight);
        TessaryPremultiply(m_frame.data(), (int)m_frame.size());
    }
    if (slice)
        m_rcSlice = *slice;
    // Invalidate reaches just the client area. SWP_FRAMECHANGED makes the system send
    // WM_NCCALCSIZE and redraw the border, where the picture is.
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

BOOL CQEdit::OnChildNotify(UINT msg, WPARAM wp, LPARAM, LRESULT* pResult)
{
    // A disabled or read-only edit asks for its colours with WM_CTLCOLORSTATIC, so both messages
    // are answered.
    if (msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORSTATIC)
        return FALSE;
    HDC dc = (HDC)wp;
    ::SetTextColor(dc, IsWindowEnabled() ? m_crText : 0x817874);
    ::SetBkColor(dc, m_crBk);
    if (!m_hBkBrush)
        m_hBkBrush = ::CreateSolidBrush(m_crBk);
    if (pResult)
        *pResult = (LRESULT)m_hBkBrush;
    return TRUE;
}

LRESULT CQEdit::OnNcCalcSize(WPARAM, LPARAM lp)
{
    // The window rectangle comes in here and the client rectangle goes out. Both forms of the
    // message start with this RECT, so wParam need not be checked.
    RECT* rc = (RECT*)lp;
    int h = rc->bottom - rc->top;
    int textHeight = 14;
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = (HFONT)SendMessage(WM_GETFONT);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : NULL;
    TEXTMETRICW tm;
    if (::GetTextMetricsW(dc, &tm))
        textHeight = tm.tmHeight;
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // A window 26 high with text 16 high gets 5 pixels above and below, which leaves a client area
    // of 16.
    int top = (h - textHeight) / 2;
    if (top < 2)
        top = 2;
    rc->left += 6;
    rc->right -= 6;
    rc->top += top;
    rc->bottom -= top;
    // In a very low window the margins would cross: a height of 3 with margins of 2 is turned into
    // an empty client area.
    if (rc->bottom < rc->top)
        rc->bottom = rc->top;
    return 0;
}

LRESULT CQEdit::OnNcPaint(WPARAM, LPARAM)
{
    RECT wr;
    ::GetWindowRect(m_hWnd, &wr);
    int cx = wr.right - wr.left, cy = wr.bottom - wr.top;
    // The client area is converted to screen coordinates and then to offsets from the window's
    // corner, the origin that a window DC uses.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::MapWindowPoints(m_hWnd, NULL, (POINT*)&client, 2);
    ::OffsetRect(&client, -wr.left, -wr.top);
    HDC dc = ::GetWindowDC(m_hWnd);
    QuillonCanvas canvas(dc, cx, cy);
    if (canvas.dc)
    {
        QuillonFill(canvas.pixels, cx, cy, m_crBk);
        RECT all = {0, 0, cx, cy};
        if (!m_frame.empty())
        {
            // A frame picture counts as two states when it is at least twice as wide as high and
            // its width is even. 200 by 40 gives two halves of 100, the second for focus; 60 by 40
            // is a single state.
            int states = m_nFrameWidth >= 2 * m_nFrameHeight && m_nFrameWidth % 2 == 0 ? 2 : 1;
            int sw = m_nFrameWidth / states;
            int state = (states == 2 && ::GetFocus() == m_hWnd) ? 1 : 0;
            RECT src = {state * sw, 0, state * sw + sw, m_nFrameHeight};
            TessaryBlendPixels(canvas.pixels, cx, cy, &all, m_frame.data(), m_nFrameWidth, m_nFrameHeight, &src,
                               &m_rcSlice);
        }
        ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
        // The client area has been clipped out of the DC, so this copy paints the border and
        // leaves the edit's text untouched.
        canvas.Present(dc);
    }
    ::ReleaseDC(m_hWnd, dc);
    return 0;
}

void CQEdit::OnChar(UINT ch, UINT, UINT)
{
    // Codes below 32 pass, so backspace and the clipboard keys keep working. Pasted text is
    // therefore not filtered here and is left to __Clamp. A minus sign is accepted when the
    // minimum is negative.
    if (m_bNumeric && ch >= 32 && !(ch >= L'0' && ch <= L'9') && !(ch == L'-' && m_llMin < 0))
    {
        ::MessageBeep(MB_OK);
        return;
    }
    Default();
}

void CQEdit::__Clamp()
{
    if (!m_bNumeric)
        return;
    CString text;
    GetWindowText(text);
    LONGLONG v = _wcstoi64(text.GetString(), nullptr, 10);
    LONGLONG c = v < m_llMin ? m_llMin : v > m_llMax ? m_llMax : v;
    // With limits 1 to 100, "500" becomes 100. Empty text reads as 0 and becomes 1; it is
    // rewritten even when 0 is in range, so the box does not stay blank.
    if (c != v || text.IsEmpty())
    {
        WCHAR buf[32];
        swprintf(buf, 32, L"%lld", c);
        CWnd::SetWindowTextW(buf);
    }
}

void CQEdit::OnKillFocus(CWnd*)
{
    // The edit handles the loss of focus first, then the value is corrected. The frame change
    // afterwards redraws the border, whose picture can depend on focus.
    Default();
    __Clamp();
    ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}
