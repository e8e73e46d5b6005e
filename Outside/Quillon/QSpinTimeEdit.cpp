/*
 * Shows a duration as hours, minutes and seconds beside an up and a down arrow, and lets the user
 * change it by mouse or keyboard. One total of seconds holds the value, and the three fields are
 * worked out from it at each drawing. Arrow presses, the repeat timer and the up and down keys
 * meet in __Step, and only a real change there goes on through __Changed to the parent. The
 * setters change the value without telling the parent.
 */
#include "Outside/Quillon/Quillon.h"
#include "Outside/Quillon/QuillonDraw.h"

#include <stdio.h>

namespace {
const int kArrowWidth = 18;
const UINT_PTR kRepeatTimer = 1;
// 99:59:59, or 359999 seconds, is the largest total whose hours still fit two digits.
const int kMaxSeconds = 99 * 3600 + 59 * 60 + 59;
}

CQSpinTimeEdit::CQSpinTimeEdit() : m_nSeconds(0), m_nMinSeconds(0), m_nColumn(2), m_crText(RGB(236, 240, 245)), m_nRepeat(0)
{
}

BEGIN_MESSAGE_MAP(CQSpinTimeEdit, CQCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_GETDLGCODE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL CQSpinTimeEdit::Create(DWORD style, const RECT& rc, CWnd* parent, UINT id)
{
    return CreateEx(0, NULL, L"", style | WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP, rc, parent, id);
}

void CQSpinTimeEdit::SetCnsTime(LONGLONG t)
{
    // Counts of 100 ns are cut to whole seconds, so 15000000 becomes 1. Both limits are applied
    // while the value is still 64-bit, so a huge input cannot wrap when it is narrowed to int.
    LONGLONG s = t / 10000000;
    if (s < m_nMinSeconds)
        s = m_nMinSeconds;
    if (s > kMaxSeconds)
        s = kMaxSeconds;
    m_nSeconds = (int)s;
    if (m_hWnd)
        Invalidate(FALSE);
}

LONGLONG CQSpinTimeEdit::GetCnsTime() const
{
    return (LONGLONG)m_nSeconds * 10000000;
}

void CQSpinTimeEdit::SetMinValue(int hours, int minutes, int seconds, int)
{
    m_nMinSeconds = hours * 3600 + minutes * 60 + seconds;
    if (m_nMinSeconds < 0)
        m_nMinSeconds = 0;
    if (m_nSeconds < m_nMinSeconds)
    {
        m_nSeconds = m_nMinSeconds;
        if (m_hWnd)
            Invalidate(FALSE);
    }
}

void CQSpinTimeEdit::SetCurSelColume(int column)
{
    m_nColumn = column < 0 ? 0 : column > 2 ? 2 : column;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CQSpinTimeEdit::DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy)
{
    CQCtrl::DrawCtrl(dc, pixels, cx, cy);
    RECT field = {0, 0, cx - kArrowWidth, cy};
    RECT arrows = {cx - kArrowWidth, 0, cx, cy};
    BOOL enabled = CWnd::IsWindowEnabled();
    if (!m_picture.empty())
        DrawSkinState(pixels, cx, cy, enabled ? 0 : 3, field);
    else
        QuillonFillRect(pixels, cx, cy, field, RGB(24, 27, 33));
    QuillonFillRect(pixels, cx, cy, arrows, m_nRepeat ? RGB(80, 140, 215) : RGB(62, 68, 80));
    WCHAR part[3][8];
    // A total of 3725 gives 01, 02 and 05: 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5.
    swprintf(part[0], 8, L"%02d", m_nSeconds / 3600);
    swprintf(part[1], 8, L"%02d", (m_nSeconds / 60) % 60);
    swprintf(part[2], 8, L"%02d", m_nSeconds % 60);
    HGDIOBJ old = ::SelectObject(dc, m_hFont ? m_hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    SIZE two, colon;
    ::GetTextExtentPoint32W(dc, L"00", 2, &two);
    ::GetTextExtentPoint32W(dc, L":", 1, &colon);
    int total = 3 * two.cx + 2 * colon.cx + 8;
    int x = (field.right - total) / 2;
    ::SelectObject(dc, old);
    for (int i = 0; i < 3; ++i)
    {
        RECT r = {x, 2, x + two.cx + 4, cy - 2};
        if (i == m_nColumn && ::GetFocus() == m_hWnd)
            QuillonFillRect(pixels, cx, cy, r, RGB(58, 120, 200));
        x = r.right;
        if (i < 2)
            x += colon.cx;
    }
    ::GdiFlush();
    x = (field.right - total) / 2;
    for (int i = 0; i < 3; ++i)
    {
        RECT r = {x, 0, x + two.cx + 4, cy};
        DrawTextIn(dc, part[i], r, DT_SINGLELINE | DT_VCENTER | DT_CENTER, enabled ? m_crText : 0x817874);
        x = r.right;
        if (i < 2)
        {
            RECT c = {x, 0, x + colon.cx, cy};
            DrawTextIn(dc, L":", c, DT_SINGLELINE | DT_VCENTER | DT_CENTER, enabled ? m_crText : 0x817874);
            x += colon.cx;
        }
    }
    // The two arrows.
    HBRUSH brush = ::CreateSolidBrush(enabled ? RGB(230, 234, 240) : RGB(120, 120, 120));
    HGDIOBJ ob = ::SelectObject(dc, brush);
    HGDIOBJ op = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
    int ax = cx - kArrowWidth / 2;
    POINT up[3] = {{ax - 4, cy / 2 - 3}, {ax + 4, cy / 2 - 3}, {ax, cy / 2 - 8}};
    POINT down[3] = {{ax - 4, cy / 2 + 3}, {ax + 4, cy / 2 + 3}, {ax, cy / 2 + 8}};
    ::Polygon(dc, up, 3);
    ::Polygon(dc, down, 3);
    ::SelectObject(dc, op);
    ::SelectObject(dc, ob);
    ::DeleteObject(brush);
}

// The new total must be stored before this call: SendMessageW returns only after the parent has
// handled EN_CHANGE, and the parent may call GetCnsTime meanwhile.
void CQSpinTimeEdit::__Changed()
{
    Invalidate(FALSE);
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), (LPARAM)m_hWnd);
}

void CQSpinTimeEdit::__Step(int delta)
{
    int unit = m_nColumn == 0 ? 3600 : m_nColumn == 1 ? 60 : 1;
    // The step acts on the total, so it carries into the other fields: one minute up from 00:59:50
    // is 3590 + 60 = 3650, or 01:00:50.
    int v = m_nSeconds + delta * unit;
    if (v < m_nMinSeconds)
        v = m_nMinSeconds;
    if (v > kMaxSeconds)
        v = kMaxSeconds;
    if (v != m_nSeconds)
    {
        m_nSeconds = v;
        __Changed();
    }
}

void CQSpinTimeEdit::OnLButtonDown(UINT, CPoint pt)
{
    if (!CWnd::IsWindowEnabled())
        return;
    ::SetFocus(m_hWnd);
    RECT rc;
    GetClientRect(&rc);
    if (pt.x >= rc.right - kArrowWidth)
    {
        // The upper half counts up and the lower half down; a nonzero value also marks the arrow
        // as held for DrawCtrl and OnTimer.
        m_nRepeat = pt.y < rc.bottom / 2 ? 1 : -1;
        __Step(m_nRepeat);
        ::SetCapture(m_hWnd);
        SetTimer(kRepeatTimer, 400);
        return;
    }
    int w = rc.right - kArrowWidth;
    SetCurSelColume(pt.x * 3 / (w > 0 ? w : 1));
}

void CQSpinTimeEdit::OnLButtonUp(UINT, CPoint)
{
    if (m_nRepeat)
    {
        m_nRepeat = 0;
        KillTimer(kRepeatTimer);
        ::ReleaseCapture();
        Invalidate(FALSE);
    }
}

void CQSpinTimeEdit::OnTimer(UINT_PTR id)
{
    // A WM_TIMER already queued when the button came up finds m_nRepeat at 0 and is dropped.
    if (id != kRepeatTimer || !m_nRepeat)
        return;
    // Setting the same timer id again replaces its period: the first repeat comes after 400 ms,
    // later ones every 80 ms.
    SetTimer(kRepeatTimer, 80);
    __Step(m_nRepeat);
}

void CQSpinTimeEdit::OnKeyDown(UINT ch, UINT, UINT)
{
    if (ch == VK_UP) __Step(1);
    else if (ch == VK_DOWN) __Step(-1);
    else if (ch == VK_LEFT) SetCurSelColume(m_nColumn - 1);
    else if (ch == VK_RIGHT) SetCurSelColume(m_nColumn + 1);
    else Default();
}

UINT CQSpinTimeEdit::OnGetDlgCode()
{
    // Without this a dialog would take the arrow keys to move the focus, and OnKeyDown would not
    // see them.
    return DLGC_WANTARROWS;
}
