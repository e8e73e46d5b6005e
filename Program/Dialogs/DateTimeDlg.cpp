/*
 * Lets the user pick a local date and time from a calendar and a clock control. OnInitDialog
 * builds the controls if the template brought none, OnOK copies both choices into m_time, and
 * GetTime converts m_time to a time value. Because GetTime reads only that member, it still works
 * after the window is gone. FormatTime stands apart and turns such a value back into text.
 */
#include "Program/Dialogs/DateTimeDlg.h"

#include <commctrl.h>
#include <wchar.h>

void FormatTime(__time64_t t, CString& out, LPCWSTR format)
{
    // Cleared first, so each early return below leaves an empty string and not the caller's old
    // text.
    out.Empty();
    if (!format)
        return;
    struct tm* local = _localtime64(&t);
    if (!local)
        return;
    wchar_t buffer[128];
    if (wcsftime(buffer, 128, format, local) == 0)
        return;
    out = buffer;
}

CDateTimeDlg::CDateTimeDlg(UINT nIDTemplate, CWnd* parent) : CDialog(nIDTemplate, parent), m_time{}
{
    SetEmptyTemplateStyle(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER);
}

BOOL CDateTimeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);
    // Without a template of its own the dialog makes its controls here.
    if (!::GetDlgItem(m_hWnd, kCalendarId))
    {
        HINSTANCE inst = ::GetModuleHandleW(NULL);
        HWND cal = ::CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8, 8, 0, 0, m_hWnd,
                                     (HMENU)(INT_PTR)kCalendarId, inst, NULL);
        RECT need = {0, 0, 0, 0};
        if (cal)
            ::SendMessageW(cal, MCM_GETMINREQRECT, 0, (LPARAM)&need);
        // 180 x 160 stands in when the calendar is missing or reports no size; the positions below
        // all derive from w and h.
        int w = need.right > 0 ? need.right : 180, h = need.bottom > 0 ? need.bottom : 160;
        if (cal)
            ::SetWindowPos(cal, NULL, 8, 8, w, h, SWP_NOZORDER);
        ::CreateWindowExW(0, DATETIMEPICK_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT, 8,
                          16 + h, w, 24, m_hWnd, (HMENU)(INT_PTR)kTimeId, inst, NULL);
        ::CreateWindowExW(0, L"Button", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, w - 152,
                          48 + h, 76, 26, m_hWnd, (HMENU)IDOK, inst, NULL);
        ::CreateWindowExW(0, L"Button", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, w - 68, 48 + h, 76, 26,
                          m_hWnd, (HMENU)IDCANCEL, inst, NULL);
        // With w = 180 and h = 160 the client area is 196 x 244: Cancel ends at x = 188, leaving
        // the same 8 pixel margin as on the left.
        RECT rc = {0, 0, w + 16, h + 84};
        ::AdjustWindowRectEx(&rc, GetStyle(), FALSE, GetExStyle());
        SetWindowPos(NULL, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, WM_SETFONT, (WPARAM)::GetStockObject(DEFAULT_GUI_FONT), FALSE);
    }
    return TRUE;
}

void CDateTimeDlg::OnOK()
{
    SYSTEMTIME picked = {};
    HWND cal = ::GetDlgItem(m_hWnd, kCalendarId);
    // A missing control or failed query leaves the date fields of m_time as they were; the clock
    // below is handled likewise for the time fields.
    if (cal && ::SendMessageW(cal, MCM_GETCURSEL, 0, (LPARAM)&picked))
    {
        m_time.wYear = picked.wYear;
        m_time.wMonth = picked.wMonth;
        m_time.wDay = picked.wDay;
    }
    HWND clock = ::GetDlgItem(m_hWnd, kTimeId);
    SYSTEMTIME at = {};
    if (clock && ::SendMessageW(clock, DTM_GETSYSTEMTIME, 0, (LPARAM)&at) == GDT_VALID)
    {
        m_time.wHour = at.wHour;
        m_time.wMinute = at.wMinute;
        m_time.wSecond = at.wSecond;
    }
    EndDialog(IDOK);
}

void CDateTimeDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDateTimeDlg::GetTime(__time64_t* out) const
{
    if (!out)
        return;
    struct tm local = {};
    // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year = m_time.wYear - 1900;
    local.tm_mon = m_time.wMonth - 1;
    local.tm_mday = m_time.wDay;
    local.tm_hour = m_time.wHour;
    local.tm_min = m_time.wMinute;
    local.tm_sec = m_time.wSecond;
    // A negative value makes the runtime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    *out = _mktime64(&local);
}
