/*
 * Draws a skinned push button or check box and a radio variant, and turns mouse and space-key
 * input into BN_CLICKED commands for the parent. Input handlers change m_bPressed, m_bHover and
 * m_bFocused and invalidate; DrawCtrl later asks __State for an index from 0 to 3 that picks the
 * skin picture, the icon picture and the text color. A press only arms the button, and __Clicked
 * runs on release. It updates the check before notifying the parent, so a handler reads the new
 * value from GetCheck.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

namespace {
// Four colors for unchecked, then four for checked, each in __State order: normal, hover, pressed,
// disabled. A COLORREF is 0x00BBGGRR, so 0x817874 is red 0x74, green 0x78, blue 0x81.
const TEXT_COLOR kDefaultColors = {{RGB(236, 240, 245), RGB(255, 255, 255), RGB(255, 255, 255), 0x817874,
                                    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), 0x817874}};
}

CQButton::CQButton()
    : m_bCheckBox(FALSE), m_colors(kDefaultColors), m_nCheck(0), m_bCheckable(FALSE), m_bPressed(FALSE), m_dwAlign(0),
      m_nTextOffset(0), m_nIconWidth(0), m_nIconHeight(0), m_nIconStates(1), m_ptIcon{0, 0}, m_bFocused(FALSE)
{
    m_nSkinStates = 4;
}

CQButton::~CQButton() {}

BEGIN_MESSAGE_MAP(CQButton, CQCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_GETDLGCODE()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CQButton::Create(LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateEx(0, NULL, text, style | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

void CQButton::SetWindowTextW(LPCWSTR text)
{
    CWnd::SetWindowTextW(text);
    Invalidate(FALSE);
}

void CQButton::SetTextColor(TEXT_COLOR colors)
{
    m_colors = colors;
    if (m_hWnd)
        Invalidate(FALSE);
}

BOOL CQButton::EnableWindow(BOOL enable)
{
    BOOL r = CWnd::EnableWindow(enable);
    Invalidate(FALSE);
    return r;
}

BOOL CQButton::IsWindowEnabled() const
{
    return CWnd::IsWindowEnabled();
}

// Sends nothing to the parent, which lets CQRadioButton::__Clicked clear its siblings silently; it
// also works before the window exists.
void CQButton::SetCheck(int check)
{
    if (m_nCheck != check)
    {
        m_nCheck = check;
        if (m_hWnd)
            Invalidate(FALSE);
    }
}

int CQButton::GetCheck() const
{
    return m_nCheck;
}

BOOL CQButton::ShowWindow(int cmd, int, int, int, int)
{
    return CWnd::ShowWindow(cmd);
}

void CQButton::ChangeResolution(CPoint pt, HBITMAP bitmap, UINT w, UINT h)
{
    if (bitmap)
    {
        LoadStrip(bitmap, m_picture, m_nPicWidth, m_nPicHeight);
        // w is the width of one state: a strip 400 wide with w 100 holds 4. If w is 0 or wider
        // than the strip, 4 is assumed.
        m_nSkinStates = (w > 0 && m_nPicWidth >= (int)w) ? m_nPicWidth / (int)w : 4;
        if (m_nSkinStates < 1)
            m_nSkinStates = 1;
        m_rcSlice = {0, 0, 0, 0};
    }
    if (m_hWnd && (pt.x || pt.y) && w && h)
        ::SetWindowPos(m_hWnd, NULL, pt.x, pt.y, (int)w, (int)h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQButton::SetButtonIcon(CPoint pt, HBITMAP icon, int nStates)
{
    LoadStrip(icon, m_icon, m_nIconWidth, m_nIconHeight);
    // DrawCtrl divides by this count, so it must not be zero.
    m_nIconStates = nStates > 0 ? nStates : 1;
    m_ptIcon = pt;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQButton::SetAlignment(DWORD align)
{
    m_dwAlign = align;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQButton::SetTextOffset(int offset)
{
    m_nTextOffset = offset;
    if (m_hWnd)
        Invalidate(FALSE);
}

// The order of the tests sets priority: disabled beats everything, and a press shows only while
// m_bHover holds. A checked push button stays at 2 even when hovered, whereas a check box shows
// its check through the glyph and still returns 1.
int CQButton::__State() const
{
    if (!CWnd::IsWindowEnabled())
        return 3;
    if (m_bPressed && m_bHover)
        return 2;
    if (m_nCheck && !m_bCheckBox)
        return 2;
    if (m_bHover)
        return 1;
    return 0;
}

void CQButton::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQCtrl::DrawCtrl(dc, pixels, cx, cy);
    int state = __State();
    RECT textRc = {0, 0, cx, cy};
    if (m_bCheckBox)
    {
        // The glyph strip: four unchecked states then four checked states.
        int sw = m_nSkinStates ? m_nPicWidth / m_nSkinStates : 0;
        int gy = (cy - m_nPicHeight) / 2;
        RECT glyph = {0, gy, sw, gy + m_nPicHeight};
        // Checked and hovered gives 1 + 4 = 5 in an eight-state strip; a shorter strip shows the
        // same glyph checked or not.
        int idx = state + (m_nCheck && m_nSkinStates >= 8 ? 4 : 0);
        DrawSkinState(pixels, cx, cy, idx, glyph);
        textRc.left = sw + 6;
    }
    else
    {
        RECT all = {0, 0, cx, cy};
        DrawSkinState(pixels, cx, cy, state, all);
    }
    if (!m_icon.empty())
    {
        int iw = m_nIconWidth / m_nIconStates;
        RECT dst = {m_ptIcon.x, m_ptIcon.y, m_ptIcon.x + iw, m_ptIcon.y + m_nIconHeight};
        int istate = m_nIconStates >= 4 ? state : 0;
        DrawPictureState(pixels, cx, cy, m_icon, m_nIconWidth, m_nIconHeight, m_nIconStates, istate, dst, NULL);
    }
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty())
    {
        COLORREF color = m_colors.color[(m_nCheck ? 4 : 0) + state];
        UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        if (m_bCheckBox || m_dwAlign == 1)
        {
            fmt |= DT_LEFT;
            textRc.left += m_nTextOffset;
        }
        else if (m_dwAlign == 2)
        {
            fmt |= DT_RIGHT;
            textRc.right -= m_nTextOffset;
        }
        else
        {
            fmt |= DT_CENTER;
            // Only the left edge moves, so centered text shifts by half the offset: 10 moves it 5
            // pixels.
            textRc.left += m_nTextOffset;
        }
        if (state == 2 && !m_bCheckBox)
            ::OffsetRect(&textRc, 0, 1);
        DrawTextIn(dc, text, textRc, fmt, color);
    }
    if (m_bFocused && (::SendMessageW(m_hWnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0)
    {
        RECT f = {2, 2, cx - 2, cy - 2};
        ::DrawFocusRect(dc, &f);
    }
}

// The focus rectangle follows the focus at once; the paint knows it without asking.
void CQButton::OnSetFocus(CWnd*)
{
    m_bFocused = TRUE;
    Invalidate(FALSE);
}

void CQButton::OnKillFocus(CWnd*)
{
    m_bFocused = FALSE;
    Invalidate(FALSE);
}

// Capture brings the release here even when the pointer has left the button, which OnLButtonUp
// needs to cancel the press.
void CQButton::OnLButtonDown(UINT, CPoint)
{
    if (!CWnd::IsWindowEnabled())
        return;
    m_bPressed = TRUE;
    m_bHover = TRUE;
    ::SetCapture(m_hWnd);
    Invalidate(FALSE);
}

// Windows can report the second press of a quick pair as a double click; without this it would not
// arm the button.
void CQButton::OnLButtonDblClk(UINT flags, CPoint pt)
{
    OnLButtonDown(flags, pt);
}

void CQButton::OnLButtonUp(UINT, CPoint pt)
{
    if (!m_bPressed)
        return;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once and would run
    // OnCaptureChanged on a button still marked pressed.
    m_bPressed = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    RECT rc;
    GetClientRect(&rc);
    Invalidate(FALSE);
    if (::PtInRect(&rc, pt))
        __Clicked();
}

void CQButton::OnCaptureChanged(CWnd*)
{
    if (m_bPressed)
    {
        m_bPressed = FALSE;
        Invalidate(FALSE);
    }
}

void CQButton::OnKeyDown(UINT ch, UINT, UINT)
{
    if (ch == VK_SPACE && CWnd::IsWindowEnabled())
    {
        m_bPressed = TRUE;
        m_bHover = TRUE;
        Invalidate(FALSE);
        return;
    }
    Default();
}

void CQButton::OnKeyUp(UINT ch, UINT, UINT)
{
    if (ch == VK_SPACE && m_bPressed)
    {
        m_bPressed = FALSE;
        Invalidate(FALSE);
        __Clicked();
        return;
    }
    Default();
}

UINT CQButton::OnGetDlgCode()
{
    // No arrow, Tab or all-keys flag is claimed, so a dialog keeps its keyboard navigation.
    return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
}

void CQButton::__Clicked()
{
    if (m_bCheckable || m_bCheckBox)
        SetCheck(m_nCheck ? 0 : 1);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}

CQRadioButton::CQRadioButton()
{
    m_bCheckBox = TRUE;
}

void CQRadioButton::__Clicked()
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
    {
        // Only siblings with the same m_strGroup are cleared; windows without a permanent MFC
        // object of this class are skipped. The click ends with this button checked, so clicking
        // it again cannot clear it.
        for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        {
            if (h == m_hWnd)
                continue;
            CQRadioButton* other = dynamic_cast<CQRadioButton*>(CWnd::FromHandlePermanent(h));
            if (other && other->m_strGroup == m_strGroup)
                other->SetCheck(0);
        }
    }
    SetCheck(1);
    if (parent)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}
