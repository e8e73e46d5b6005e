/*
 * Draws text over the parent's background, an optional bitmap copied pixel for pixel and an
 * optional stretched picture. DrawCtrl puts these layers together from back to front, using what
 * the setters stored. With the hand cursor switched on the control also acts as a link: its text
 * turns white under the mouse and a click is reported to the parent.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

CQStatic::CQStatic()
    : m_crText(RGB(230, 234, 240)), m_bVCenter(TRUE), m_bMask(FALSE), m_nMaskAlpha(0), m_crMask(0), m_bHand(FALSE),
      m_nAlign(0), m_nBkHWidth(0), m_nBkHHeight(0)
{
}

CQStatic::~CQStatic() {}

BEGIN_MESSAGE_MAP(CQStatic, CQCtrl)
    ON_WM_PAINT()
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONUP()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

BOOL CQStatic::Create(LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateEx(0, NULL, text, style | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

void CQStatic::OnPaint()
{
    CQCtrl::OnPaint();
}

void CQStatic::SetWindowTextW(LPCWSTR text)
{
    CWnd::SetWindowTextW(text);
    Invalidate(FALSE);
}

void CQStatic::SetTextColor(COLORREF color)
{
    m_crText = color;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQStatic::SetBkImage(HBITMAP bitmap)
{
    SetPicture(bitmap, 1, NULL);
}

void CQStatic::SetBkHBitmap(HBITMAP bitmap)
{
    // The old copy goes first, so passing NULL just removes the bitmap.
    m_bkHBitmap.clear();
    m_nBkHWidth = m_nBkHHeight = 0;
    if (bitmap)
        QuillonReadBitmap(bitmap, m_bkHBitmap, m_nBkHWidth, m_nBkHHeight);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQStatic::SetFont(CFont* font, int redraw)
{
    // Only the handle is kept, so the font must outlive its use here.
    m_hFont = font ? font->GetSafeHandle() : NULL;
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

void CQStatic::EnableVCenter(int enable)
{
    m_bVCenter = enable;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQStatic::EnableMaskToEnhanceTextColor(int enable, BYTE alpha, COLORREF color)
{
    m_bMask = enable;
    m_nMaskAlpha = alpha;
    m_crMask = color;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQStatic::ShowHanderCursor(int show)
{
    m_bHand = show;
}

void CQStatic::ChangeResolution(RECT rc, HBITMAP bitmap, UINT w, UINT h)
{
    if (bitmap)
        SetBkImage(bitmap);
    // Only the left and top of rc are used; a zero w or h leaves the control where it is.
    if (m_hWnd && w && h)
        ::SetWindowPos(m_hWnd, NULL, rc.left, rc.top, (int)w, (int)h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CQStatic::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQCtrl::DrawCtrl(dc, pixels, cx, cy);
    if (!m_bkHBitmap.empty())
    {
        // The copy is cropped to the smaller of the two sizes, and each pixel is made opaque.
        for (int y = 0; y < cy && y < m_nBkHHeight; ++y)
            for (int x = 0; x < cx && x < m_nBkHWidth; ++x)
                pixels[(size_t)y * cx + x] = m_bkHBitmap[(size_t)y * m_nBkHWidth + x] | 0xFF000000;
    }
    RECT all = {0, 0, cx, cy};
    // A disabled control takes the last state: index 3 of 4, or 0 when there is just one.
    if (!m_picture.empty())
        DrawSkinState(pixels, cx, cy, CWnd::IsWindowEnabled() ? 0 : (m_nSkinStates > 1 ? m_nSkinStates - 1 : 0), all);
    CString text;
    GetWindowText(text);
    // Leaving here also skips the mask, so a control without text shows no band.
    if (text.IsEmpty())
        return;
    if (m_bMask)
        QuillonFillRect(pixels, cx, cy, all, m_crMask, m_nMaskAlpha);
    UINT fmt = DT_NOPREFIX | (m_nAlign == 1 ? DT_CENTER : m_nAlign == 2 ? DT_RIGHT : DT_LEFT);
    // DT_VCENTER works only together with DT_SINGLELINE, so centred text is cut with an ellipsis
    // instead of wrapped.
    if (m_bVCenter)
        fmt |= DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    else
        fmt |= DT_WORDBREAK;
    COLORREF color = CWnd::IsWindowEnabled() ? m_crText : 0x817874;
    if (m_bHand && m_bHover)
        color = RGB(255, 255, 255);
    RECT rc = {2, 0, cx - 2, cy};
    DrawTextIn(dc, text, rc, fmt, color);
}

BOOL CQStatic::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorW(NULL, m_bHand ? (LPCWSTR)IDC_HAND : (LPCWSTR)IDC_ARROW));
    return TRUE;
}

LRESULT CQStatic::OnNcHitTest(CPoint)
{
    // Every point counts as client area, so the mouse reaches this control and not a window
    // beneath it.
    return HTCLIENT;
}

void CQStatic::OnLButtonUp(UINT, CPoint)
{
    if (!m_bHand)
        return;
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_SKINSTATIC_CLICKED, (WPARAM)GetDlgCtrlID(), (LPARAM)m_hWnd);
}
