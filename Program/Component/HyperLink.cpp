/*
 * Makes a static control behave as a link. Create and PreSubclassWindow both run __Setup, which
 * settles text and URL, then font, size and cursor. Afterwards the parent's colour requests and
 * click notifications come back through OnChildNotify, which picks the colour or calls OpenURL.
 * OpenURL passes the address to the shared opener only after IsOpenableURL has accepted it, and
 * the outcome sets the visited colour.
 */
#include "Program/Component/HyperLink.h"

#include <shellapi.h>
#include <wchar.h>

#include "Program/Common/TextMeasure.h"

namespace {

INT_PTR ShellOpen(LPCWSTR url)
{
    return reinterpret_cast<INT_PTR>(ShellExecuteW(NULL, L"open", url, NULL, NULL, SW_SHOW));
}

// One opener serves all links in the process; it is never NULL, because SetOpener puts ShellOpen
// back for NULL.
CHyperLink::PFN_OPEN_URL g_pfnOpen = &ShellOpen;

// TRUE when text begins with prefix, letters compared without case.
bool StartsWithNoCase(LPCWSTR text, LPCWSTR prefix)
{
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

}  // namespace

void CHyperLink::SetOpener(PFN_OPEN_URL opener)
{
    g_pfnOpen = opener != NULL ? opener : &ShellOpen;
}

BOOL CHyperLink::IsOpenableURL(LPCWSTR url)
{
    if (url == NULL || url[0] == L'\0')
        return FALSE;
    // A real address has its blanks and control characters escaped; anything else could hand
    // the shell more than one argument or a different target.
    for (LPCWSTR p = url; *p != L'\0'; ++p) {
        if (*p <= L' ' || *p == 0x7F || *p == L'"' || *p == L'<' || *p == L'>' || *p == L'\\' || *p == L'^'
            || *p == L'`' || *p == L'{' || *p == L'}' || *p == L'|')
            return FALSE;
    }
    // Points just past the scheme, 7 characters for http and 8 for https, where the host must
    // start. A mailto address has no host and is decided at once.
    LPCWSTR rest = NULL;
    if (StartsWithNoCase(url, L"http://"))
        rest = url + 7;
    else if (StartsWithNoCase(url, L"https://"))
        rest = url + 8;
    else if (StartsWithNoCase(url, L"mailto:"))
        return url[7] != L'\0' && url[7] != L'/';
    else
        return FALSE;
    // A host name must follow ("http:///x" and "http://" alone are not addresses).
    if (*rest == L'\0' || *rest == L'/' || *rest == L'?' || *rest == L'#' || *rest == L'@' || *rest == L':')
        return FALSE;
    return TRUE;
}

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CHyperLink::CHyperLink()
    : m_crLinkColour(0xEE0000),
      m_crVisitedColour(0x8B1A55),
      m_crHoverColour(GetSysColor(COLOR_HIGHLIGHT)),
      m_bOverControl(FALSE),
      m_bVisited(FALSE),
      m_bUnderline(TRUE),
      m_bAdjustToFit(TRUE),
      m_hLinkCursor(NULL),
      m_hOwnCursor(NULL)
{
}

CHyperLink::~CHyperLink()
{
    // Only the copy made by __SetDefaultCursor is destroyed; a cursor given to SetLinkCursor stays
    // with its giver.
    if (m_hOwnCursor != NULL)
        DestroyCursor(m_hOwnCursor);
}

BOOL CHyperLink::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CStatic::Create(text, style | SS_NOTIFY, rect, parent, id))
        return FALSE;
    __Setup();
    return TRUE;
}

void CHyperLink::PreSubclassWindow()
{
    __Setup();
    CStatic::PreSubclassWindow();
}

void CHyperLink::__Setup()
{
    // Without SS_NOTIFY a static sends no STN_CLICKED, and clicks would never reach OpenURL.
    ModifyStyle(0, SS_NOTIFY);
    CString text;
    GetWindowText(text);
    // A URL set before the window existed is kept; otherwise the caption serves as the address. An
    // empty caption is in turn filled from the URL.
    if (m_strURL.IsEmpty())
        m_strURL = text;
    if (text.IsEmpty())
        ::SetWindowTextW(m_hWnd, m_strURL);
    // The font comes first, because __PositionWindow measures the text with the font the window
    // then has.
    __BuildFont(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    __PositionWindow();
    __SetDefaultCursor();
}

void CHyperLink::__BuildFont(HFONT from)
{
    LOGFONTW lf = {};
    // WM_GETFONT gives NULL for a window that was never given a font.
    if (from == NULL)
        from = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    GetObjectW(from, sizeof(lf), &lf);
    lf.lfUnderline = static_cast<BYTE>(m_bUnderline ? TRUE : FALSE);
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    // The window takes the new font before the old one goes.
    HFONT made = font.Detach();
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
    // The member owns the font in use, so the next rebuild can delete it here.
    m_UnderlineFont.DeleteObject();
    m_UnderlineFont.Attach(made);
}

void CHyperLink::SetURL(LPCWSTR url)
{
    m_strURL = url != NULL ? url : L"";
    if (IsWindow())
        __PositionWindow();
}

void CHyperLink::SetLinkCursor(HCURSOR cursor)
{
    m_hLinkCursor = cursor;
    if (cursor == NULL)
        __SetDefaultCursor();
}

void CHyperLink::SetUnderline(BOOL underline)
{
    m_bUnderline = underline;
    if (IsWindow()) {
        // Starting from the current font keeps face and size; only the underline changes.
        __BuildFont(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
        Invalidate();
    }
}

BOOL CHyperLink::OpenURL()
{
    if (!IsOpenableURL(m_strURL)) {
        // Not a web or mail address: nothing is run.
        m_bVisited = FALSE;
        return FALSE;
    }
    const INT_PTR result = g_pfnOpen(m_strURL);
    // ShellExecuteW reports success by a value above 32, so a failed open also clears an earlier
    // visited mark.
    m_bVisited = result > 32;
    if (m_bVisited && IsWindow())
        Invalidate();
    return m_bVisited;
}

void CHyperLink::__PositionWindow()
{
    if (!IsWindow() || !m_bAdjustToFit)
        return;
    RECT rc;
    GetWindowRect(&rc);
    HWND parent = ::GetParent(m_hWnd);
    // SetWindowPos expects a child's position in its parent's client coordinates, while
    // GetWindowRect gives screen ones.
    if (parent != NULL)
        ::MapWindowPoints(NULL, parent, reinterpret_cast<POINT*>(&rc), 2);
    CString text;
    GetWindowText(text);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    SIZE extent = { 0, 0 };
    MeasureTextWithHFont(&extent, text, font, rc.right - rc.left, rc.bottom - rc.top, NULL);
    const DWORD style = GetStyle();
    const int height = rc.bottom - rc.top;
    const int width = rc.right - rc.left;
    // The measured text is capped at the present size, so fitting only ever shrinks the window.
    if (extent.cy > height)
        extent.cy = height;
    if (extent.cx > width)
        extent.cx = width;
    if (style & SS_CENTERIMAGE) {
        // Keeps the text where SS_CENTERIMAGE drew it: height 40 with text 16 high moves the top
        // down by 12.
        const int spare = (height - extent.cy) / 2;
        rc.top += spare;
        rc.bottom = rc.top + extent.cy;
    } else {
        rc.bottom = rc.top + extent.cy;
    }
    const DWORD align = style & SS_TYPEMASK;
    // The edge the text is aligned to stays put. Centred text 80 wide in 200 leaves 60 on either
    // side.
    if (align == SS_CENTER) {
        const int spare = (width - extent.cx) / 2;
        rc.left += spare;
        rc.right = rc.left + extent.cx;
    } else if (align == SS_RIGHT) {
        rc.left = rc.right - extent.cx;
    } else {
        rc.right = rc.left + extent.cx;
    }
    ::SetWindowPos(m_hWnd, NULL, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CHyperLink::__SetDefaultCursor()
{
    if (m_hLinkCursor != NULL)
        return;
    WCHAR path[MAX_PATH] = L"";
    UINT length = GetWindowsDirectoryW(path, MAX_PATH);
    // The 14 is the 13 characters appended below plus the terminating null.
    if (length == 0 || length + 14 >= MAX_PATH)
        return;
    wcscat(path, L"\\winhlp32.exe");
    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (module == NULL)
        return;
    HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(106));
    if (cursor != NULL) {
        // The loaded cursor belongs to the module, which is freed below, so a copy is kept. If any
        // step fails the link has no cursor of its own and OnSetCursor declines.
        m_hOwnCursor = CopyCursor(cursor);
        m_hLinkCursor = m_hOwnCursor;
    }
    FreeLibrary(module);
}

BOOL CHyperLink::OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    if (msg == WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(wp);
        // Hover takes precedence over visited, and visited over the plain link colour.
        if (m_bOverControl)
            SetTextColor(dc, m_crHoverColour);
        else if (m_bVisited)
            SetTextColor(dc, m_crVisitedColour);
        else
            SetTextColor(dc, m_crLinkColour);
        SetBkMode(dc, TRANSPARENT);
        // The null brush and transparent text let the parent's background show through.
        if (pResult != NULL)
            *pResult = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return TRUE;
    }
    if (msg == WM_COMMAND && HIWORD(wp) == STN_CLICKED) {
        (void)lp;
        OpenURL();
        return TRUE;
    }
    return FALSE;
}

BOOL CHyperLink::OnSetCursor(CWnd*, UINT, UINT)
{
    if (m_hLinkCursor != NULL) {
        ::SetCursor(m_hLinkCursor);
        return TRUE;
    }
    return FALSE;
}

void CHyperLink::OnMouseMove(UINT, CPoint point)
{
    Default();
    if (!m_bOverControl) {
        m_bOverControl = TRUE;
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // With the capture held, moves outside the window still arrive here; without it, leaving
        // the link would go unnoticed and the hover colour would stick.
        SetCapture();
        return;
    }
    RECT rc;
    GetClientRect(&rc);
    if (!PtInRect(&rc, point)) {
        m_bOverControl = FALSE;
        ReleaseCapture();
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}
