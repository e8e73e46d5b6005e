/*
 * Binds window handles to CWnd objects and turns window messages into calls of their handlers.
 * CreateEx or SubclassWindow attaches an object and installs AfxWndProc, which finds the object by
 * handle and calls WindowProc. From there OnWndMsg tries the child control and the message maps,
 * and an unhandled message goes on to the previous window procedure. An attachment is recorded in
 * a window property and in this module's map, while temporary wrappers live in a second map with
 * its own lock. WM_NCDESTROY ends the binding, after which PostNcDestroy may delete the object.
 */
#include "Platform/Afx/AfxWnd.h"
#include "Platform/Afx/AfxFont.h"

#include <unordered_map>

namespace {

const wchar_t kObjectProp[] = L"Valdrex.AfxWnd";
const wchar_t kPlainClass[] = L"ValdrexAfxWnd";

// The static's initializer runs once even when threads race here, so the section is initialized
// before anyone enters it.
CRITICAL_SECTION* TempLock()
{
    static CRITICAL_SECTION* s_cs = [] {
        static CRITICAL_SECTION cs;
        ::InitializeCriticalSection(&cs);
        return &cs;
    }();
    return s_cs;
}

// Wrappers made by FromHandle, one per handle and owned by this map; touch it only while holding
// TempLock.
std::unordered_map<HWND, CWnd*>& TempMap()
{
    static std::unordered_map<HWND, CWnd*> s_map;
    return s_map;
}

// The objects this module attached, by window: found without asking for the
// window property, which costs a round trip to the window server under Wine
// on every message. Objects attached by other modules are found through the
// property as before.
CRITICAL_SECTION* AttachedLock()
{
    static CRITICAL_SECTION* s_cs = [] {
        static CRITICAL_SECTION cs;
        ::InitializeCriticalSection(&cs);
        return &cs;
    }();
    return s_cs;
}

// Does not own its objects; touch it only while holding AttachedLock.
std::unordered_map<HWND, CWnd*>& AttachedMap()
{
    static std::unordered_map<HWND, CWnd*> s_map;
    return s_map;
}

// Erases the entry only while it still names pWnd, so an object that lost its window to another
// one cannot remove the newer entry.
void ForgetAttached(HWND hWnd, CWnd* pWnd)
{
    ::EnterCriticalSection(AttachedLock());
    auto& map = AttachedMap();
    auto it = map.find(hWnd);
    if (it != map.end() && it->second == pWnd)
        map.erase(it);
    ::LeaveCriticalSection(AttachedLock());
}

// The object waiting for its window during CreateEx on this thread.
struct PendingCreate
{
    CWnd* pWnd;
};
// Points at a local of the running CreateEx, so it must be put back before that call returns.
thread_local PendingCreate* t_pending = nullptr;

// If the class name cannot be read, the zeroed buffer compares as an empty string and the answer
// is FALSE.
BOOL IsImeClass(HWND hWnd)
{
    WCHAR name[64] = {0};
    ::GetClassNameW(hWnd, name, 64);
    return _wcsicmp(name, L"IME") == 0 || _wcsnicmp(name, L"MSCTFIME", 8) == 0;
}

// Registers the class on first use. The result is not checked: if another module in the process
// has already registered the name for the same instance, registration fails but the name still
// finds that class.
LPCWSTR PlainClass()
{
    static ATOM s_atom = [] {
        WNDCLASSEXW wc = {sizeof(wc)};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;
        // The executable's handle, matching the instance CreateEx passes to CreateWindowExW, even
        // when this code sits in a DLL.
        wc.hInstance = ::GetModuleHandleW(NULL);
        wc.hCursor = ::LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
        wc.lpszClassName = kPlainClass;
        ATOM a = ::RegisterClassExW(&wc);
        return a;
    }();
    (void)s_atom;
    return kPlainClass;
}

} // namespace

// Asks which module contains this function's own address, so in a DLL it gives the DLL and not the
// executable. The reference count is left alone, so callers must not free the handle.
HINSTANCE AfxGetThisModule()
{
    HMODULE h = NULL;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         (LPCWSTR)&AfxGetThisModule, &h);
    return h;
}

// Attaches the pending object to the first window (not an input-method
// window) created on this thread while CreateEx runs, and subclasses it.
LRESULT CALLBACK AfxCbtHook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HCBT_CREATEWND && t_pending && t_pending->pWnd)
    {
        HWND hWnd = (HWND)wp;
        if (!IsImeClass(hWnd))
        {
            CWnd* pWnd = t_pending->pWnd;
            // Cleared before anything else so that windows created later in the same CreateEx,
            // such as children made while handling WM_CREATE, are not attached to this object too.
            t_pending->pWnd = nullptr;
            pWnd->Attach(hWnd);
            WNDPROC old = (WNDPROC)::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
            // Storing AfxWndProc as its own predecessor would make DefWindowProc call back into it
            // without end.
            if (old != AfxWndProc)
                pWnd->m_pfnSuper = old;
        }
    }
    return ::CallNextHookEx(NULL, code, wp, lp);
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window can keep this procedure after its object was detached; it then gets the system's
    // default handling.
    if (!pWnd)
        return ::DefWindowProcW(hWnd, msg, wp, lp);
    LRESULT r = pWnd->WindowProc(msg, wp, lp);
    // The handle is compared again because a handler may have detached the object while the
    // message was being processed.
    if (msg == WM_NCDESTROY && pWnd->m_hWnd == hWnd)
    {
        WNDPROC super = pWnd->m_pfnSuper;
        if (super)
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)super);
        pWnd->Detach();
        pWnd->m_pfnSuper = NULL;
        // Must come last: the object may delete itself here, so the result is already in a local
        // and pWnd is not used again.
        pWnd->PostNcDestroy();
    }
    return r;
}

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL), m_pCurrentMsg(nullptr), m_bTemporary(FALSE) {}

CWnd::~CWnd()
{
    // A temporary wrapper only borrows its handle, so deleting it must not destroy the window.
    if (m_bTemporary || !m_hWnd)
        return;
    HWND h = m_hWnd;
    // With the map entry gone, the lookup below reads the window property, which shows whether
    // this object is still the one bound to the window.
    ForgetAttached(h, this);
    if (::IsWindow(h) && FromHandlePermanent(h) == this)
    {
        // The window outlives its object: hand it back to its own procedure first.
        if (m_pfnSuper)
            ::SetWindowLongPtrW(h, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
        Detach();
        ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    ::EnterCriticalSection(AttachedLock());
    auto& map = AttachedMap();
    auto it = map.find(hWnd);
    CWnd* known = it != map.end() ? it->second : nullptr;
    ::LeaveCriticalSection(AttachedLock());
    // A map hit still needs IsWindow, since a window can vanish without AfxWndProc seeing its
    // WM_NCDESTROY. In that case the property went with the window, so it is not consulted.
    if (known)
    {
        if (::IsWindow(hWnd))
            return known;
        // The window went without its object: forget it.
        ForgetAttached(hWnd, known);
        return nullptr;
    }
    return (CWnd*)::GetPropW(hWnd, kObjectProp);
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(hWnd))
        return p;
    ::EnterCriticalSection(TempLock());
    auto& map = TempMap();
    auto it = map.find(hWnd);
    CWnd* p = nullptr;
    if (it != map.end())
        p = it->second;
    else
    {
        // Before adding to a map of more than 256 wrappers, those of dead windows are deleted.
        // Wrappers of live windows stay, so the map may keep growing, and a pointer from
        // FromHandle should not be kept beyond the life of its window.
        if (map.size() > 256)
        {
            for (auto i = map.begin(); i != map.end();)
            {
                if (!::IsWindow(i->first))
                {
                    delete i->second;
                    i = map.erase(i);
                }
                else
                    ++i;
            }
        }
        p = new CWnd;
        p->m_bTemporary = TRUE;
        p->m_hWnd = hWnd;
        map[hWnd] = p;
    }
    ::LeaveCriticalSection(TempLock());
    return p;
}

// Records the binding only; no messages reach the object until AfxWndProc is installed. Fails for
// a null handle or when the object already has a window.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    m_hWnd = hWnd;
    ::SetPropW(hWnd, kObjectProp, (HANDLE)this);
    ::EnterCriticalSection(AttachedLock());
    AttachedMap()[hWnd] = this;
    ::LeaveCriticalSection(AttachedLock());
    return TRUE;
}

// Leaves the window procedure as it is; UnsubclassWindow is the call that also restores it. The
// property is removed only if it still leads to this object.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h && FromHandlePermanent(h) == this)
        ::RemovePropW(h, kObjectProp);
    if (h)
        ForgetAttached(h, this);
    m_hWnd = NULL;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // Runs after Attach, so an override can use m_hWnd, but before the procedure is swapped, so
    // messages it sends still go to the old procedure.
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    if (old != AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND h = pParent ? ::GetDlgItem(pParent->m_hWnd, nID) : NULL;
    return h ? SubclassWindow(h) : FALSE;
}

// The procedure is restored first, because Detach clears m_hWnd.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper && m_hWnd)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    return Detach();
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int cx, int cy, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;
    if (!lpszClassName)
        lpszClassName = PlainClass();
    PendingCreate pending = {this};
    // CreateEx can nest, for example when a handler creates a child window, so the outer call's
    // pending record is saved and put back afterwards.
    PendingCreate* saved = t_pending;
    t_pending = &pending;
    // The hook covers this thread only and runs before the window gets its first message, which is
    // how the object sees its own WM_NCCREATE and WM_CREATE.
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, AfxCbtHook, NULL, ::GetCurrentThreadId());
    HWND h = ::CreateWindowExW(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, cx, cy, hWndParent,
                               nIDorHMenu, ::GetModuleHandleW(NULL), lpParam);
    if (hook)
        ::UnhookWindowsHookEx(hook);
    t_pending = saved;
    if (!h)
    {
        // The hook may have attached the object before creation failed; detaching leaves it free
        // for another attempt.
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    // Reached when the hook did not attach the object; the messages sent during creation have then
    // already gone by without it.
    if (!m_hWnd)
        SubclassWindow(h);
    return TRUE;
}

// Turns edges into a position and size: {10, 20, 110, 70} becomes x 10, y 20, width 100, height
// 50. The id travels in the menu argument, which is how Windows takes a child window's identifier.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : NULL, (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// m_hWnd is cleared by AfxWndProc on WM_NCDESTROY, not here. PostNcDestroy may already have
// deleted the object when this returns.
BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::GetWindowText(CString& out) const
{
    int n = ::GetWindowTextLengthW(m_hWnd);
    // One extra character for the terminator. The reported length may exceed the real one, so the
    // copy below stops at the first null.
    std::wstring buf(n + 1, L'\0');
    ::GetWindowTextW(m_hWnd, &buf[0], n + 1);
    out = buf.c_str();
}

// A RECT is laid out as two points, so both corners are converted in one call.
void CWnd::ClientToScreen(LPRECT rc) const
{
    ::MapWindowPoints(m_hWnd, NULL, (LPPOINT)rc, 2);
}

// The inverse of ClientToScreen, again treating the rectangle as two points.
void CWnd::ScreenToClient(LPRECT rc) const
{
    ::MapWindowPoints(NULL, m_hWnd, (LPPOINT)rc, 2);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD s = GetStyle();
    // Removal comes first, so a bit given in both remove and add ends up set.
    DWORD n = (s & ~remove) | add;
    if (n == s)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, (LONG_PTR)n);
    // Windows caches frame data, so a change that affects the frame shows only after SetWindowPos
    // with SWP_FRAMECHANGED, which the caller passes in flags.
    if (flags)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    DWORD s = GetExStyle();
    DWORD n = (s & ~remove) | add;
    if (n == s)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, (LONG_PTR)n);
    // As in ModifyStyle, the call moves and resizes nothing and exists to apply the caller's
    // flags.
    if (flags)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

// The window does not take ownership of the font, which must outlive its use there; a null font
// selects the system default.
void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, (WPARAM)(font ? font->GetSafeHandle() : NULL), redraw);
}

// One CFont per thread serves all windows, so the result is valid only until the next GetFont on
// that thread. Null means the control uses the system font.
CFont* CWnd::GetFont() const
{
    static thread_local CFont* s_temp = nullptr;
    HFONT h = (HFONT)SendMessage(WM_GETFONT);
    if (!h)
        return nullptr;
    if (!s_temp)
        s_temp = new CFont;
    s_temp->Detach();
    s_temp->Attach(h);
    return s_temp;
}

void CWnd::CenterWindow(CWnd* alternate)
{
    RECT rc;
    GetWindowRect(&rc);
    RECT area;
    HWND other = alternate ? alternate->m_hWnd : NULL;
    // A child is centred on its parent, any other window on its owner, which may be null.
    if (!other)
        other = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A hidden or minimized window has no useful position, so the work area replaces it.
    if (other && ::IsWindowVisible(other) && !::IsIconic(other))
        ::GetWindowRect(other, &area);
    else
        area = work;
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // With an area from 0 to 1000 and a width of 400, x is 500 - 200 = 300.
    int x = (area.left + area.right) / 2 - w / 2;
    int y = (area.top + area.bottom) / 2 - h / 2;
    if (!(GetStyle() & WS_CHILD))
    {
        // The right and bottom limits are applied before the left and top ones, so a window larger
        // than the work area keeps its top left corner visible.
        if (x + w > work.right)
            x = work.right - w;
        if (y + h > work.bottom)
            y = work.bottom - h;
        if (x < work.left)
            x = work.left;
        if (y < work.top)
            y = work.top;
    }
    else
    {
        // The centre was computed in screen coordinates, but SetWindowPos places a child relative
        // to its parent's client area.
        POINT p = {x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The root of each map chain: it has no entries but the end marker, and its null base pointer
// stops the walks.
const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, (AFX_PMSGW)0}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// The previous procedure must go through CallWindowProcW, since the stored value may be a
// conversion handle and not a plain function address.
LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    if (m_pfnSuper)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, msg, wp, lp);
    return ::DefWindowProcW(m_hWnd, msg, wp, lp);
}

// Repeats the message with the arguments it arrived with, so changes a handler makes to its own
// parameters have no effect here. Outside a message it returns 0.
LRESULT CWnd::Default()
{
    if (!m_pCurrentMsg)
        return 0;
    return DefWindowProc(m_pCurrentMsg->msg, m_pCurrentMsg->wp, m_pCurrentMsg->lp);
}

// Handlers can trigger further messages to the same window, so each level keeps its message on the
// stack and restores the outer one. The object is written to after the handler returns, so it must
// not be deleted in a handler; PostNcDestroy is the place for that.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    CurrentMsg current = {msg, wp, lp};
    CurrentMsg* saved = m_pCurrentMsg;
    m_pCurrentMsg = &current;
    LRESULT r = 0;
    if (!OnWndMsg(msg, wp, lp, &r))
        r = DefWindowProc(msg, wp, lp);
    m_pCurrentMsg = saved;
    return r;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp)
{
    // For an accelerator with id 100, wp is 0x00010064 and lp is 0: id becomes 100, and code 1 is
    // changed to 0 below to match an ON_COMMAND entry.
    UINT id = LOWORD(wp);
    UINT code = HIWORD(wp);
    HWND ctl = (HWND)lp;
    if (ctl)
    {
        CWnd* child = FromHandlePermanent(ctl);
        // The control gets the first chance at its own notification. The result pointer is null
        // here, so an OnChildNotify override must not write through it for WM_COMMAND.
        if (child && child != this && child->OnChildNotify(WM_COMMAND, wp, lp, NULL))
            return TRUE;
    }
    else if (code == 1)
        code = 0; // an accelerator: the same command as the menu item
    // The walk goes from the most derived class to its bases, so a derived entry wins over a base
    // entry for the same command.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e)
        {
            if (e->nMessage != WM_COMMAND || e->nCode != code || id < e->nID || id > e->nLastID)
                continue;
            if (e->nSig == AfxSig_cmd)
                (this->*e->pfn)();
            else if (e->nSig == AfxSig_cmd_range)
                (this->*reinterpret_cast<void (CWnd::*)(UINT)>(e->pfn))(id);
            else
                continue;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lp, LRESULT* pResult)
{
    NMHDR* nm = (NMHDR*)lp;
    if (!nm)
        return FALSE;
    CWnd* child = FromHandlePermanent(nm->hwndFrom);
    // The control receives 0 as wp and has to take the id from the NMHDR.
    if (child && child != this && child->OnChildNotify(WM_NOTIFY, 0, lp, pResult))
        return TRUE;
    UINT id = (UINT)nm->idFrom;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e)
        {
            if (e->nMessage == WM_NOTIFY && e->nSig == AfxSig_notify && e->nCode == nm->code && id >= e->nID &&
                id <= e->nLastID)
            {
                (this->*reinterpret_cast<void (CWnd::*)(NMHDR*, LRESULT*)>(e->pfn))(nm, pResult);
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    if (msg == WM_COMMAND)
    {
        if (OnCommand(wp, lp))
        {
            *pResult = 0;
            return TRUE;
        }
        // Both WM_COMMAND and WM_NOTIFY return before the general walk below, so an ON_MESSAGE
        // entry for either is never reached.
        return FALSE;
    }
    if (msg == WM_NOTIFY)
    {
        LRESULT r = 0;
        if (OnNotify(wp, lp, &r))
        {
            *pResult = r;
            return TRUE;
        }
        return FALSE;
    }
    // The color messages have consecutive numbers and carry the control's handle in lp. A control
    // that declines leaves the message to this window's map.
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)
    {
        CWnd* child = FromHandlePermanent((HWND)lp);
        if (child && child != this && child->OnChildNotify(msg, wp, lp, pResult))
            return TRUE;
    }
    if (msg == WM_DRAWITEM && lp)
    {
        CWnd* child = FromHandlePermanent(((DRAWITEMSTRUCT*)lp)->hwndItem);
        if (child && child != this && child->OnChildNotify(msg, wp, lp, pResult))
            return TRUE;
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e)
        {
            // The first entry for the message decides, with no further search. Command and notify
            // signatures are skipped because __DispatchEntry has no case for them.
            if (e->nMessage == msg && e->nSig != AfxSig_cmd && e->nSig != AfxSig_cmd_range && e->nSig != AfxSig_notify)
                return __DispatchEntry(e, msg, wp, lp, pResult);
        }
    }
    return FALSE;
}

// Casts the stored pointer back to the handler's real type and unpacks wp and lp to suit. The
// signature must match the type used in the map macro, or the call is undefined. Handlers
// returning void yield 0, and an unknown signature returns FALSE, so the message gets default
// handling.
BOOL CWnd::__DispatchEntry(const AFX_MSGMAP_ENTRY* e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult)
{
    AFX_PMSGW f = e->pfn;
    LRESULT r = 0;
    switch (e->nSig)
    {
    case AfxSig_v:
        (this->*f)();
        break;
    case AfxSig_b_D:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(CDC*)>(f))(CDC::FromHandle((HDC)wp));
        break;
    case AfxSig_i_CS:
        r = (this->*reinterpret_cast<int (CWnd::*)(LPCREATESTRUCT)>(f))((LPCREATESTRUCT)lp);
        break;
    case AfxSig_v_www:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT, UINT)>(f))((UINT)wp, LOWORD(lp), HIWORD(lp));
        break;
    case AfxSig_v_wp:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, CPoint)>(f))((UINT)wp, CPoint(lp));
        break;
    case AfxSig_l_p:
        r = (this->*reinterpret_cast<LRESULT (CWnd::*)(CPoint)>(f))(CPoint(lp));
        break;
    case AfxSig_v_t:
        (this->*reinterpret_cast<void (CWnd::*)(UINT_PTR)>(f))((UINT_PTR)wp);
        break;
    // The casts to short keep the sign: a low word of 0xFFFB becomes -5, not 65531.
    case AfxSig_v_wii:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, int, int)>(f))((UINT)wp, (short)LOWORD(lp), (short)HIWORD(lp));
        break;
    case AfxSig_v_ii:
        (this->*reinterpret_cast<void (CWnd::*)(int, int)>(f))((short)LOWORD(lp), (short)HIWORD(lp));
        break;
    case AfxSig_b_Www:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(f))(FromHandle((HWND)wp), LOWORD(lp),
                                                                            HIWORD(lp));
        break;
    case AfxSig_b_wsp:
        // The low word holds the key flags and the high word a signed distance: 0xFF88 becomes
        // -120.
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(UINT, short, CPoint)>(f))(LOWORD(wp), (short)HIWORD(wp),
                                                                              CPoint(lp));
        break;
    case AfxSig_b_WCDS:
        r = (this->*reinterpret_cast<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(f))(FromHandle((HWND)wp),
                                                                                 (COPYDATASTRUCT*)lp);
        break;
    case AfxSig_l_wl:
        r = (this->*reinterpret_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(f))(wp, lp);
        break;
    case AfxSig_v_b:
        (this->*reinterpret_cast<void (CWnd::*)(BOOL)>(f))((BOOL)wp);
        break;
    case AfxSig_v_W:
        (this->*reinterpret_cast<void (CWnd::*)(CWnd*)>(f))(FromHandle((HWND)wp));
        break;
    case AfxSig_u:
        r = (this->*reinterpret_cast<UINT (CWnd::*)()>(f))();
        break;
    case AfxSig_v_bw:
        (this->*reinterpret_cast<void (CWnd::*)(BOOL, UINT)>(f))((BOOL)wp, (UINT)lp);
        break;
    case AfxSig_v_wl:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, LPARAM)>(f))((UINT)wp, lp);
        break;
    // lp is null when the window's own scroll bar sent the message, and the handler then gets a
    // null CWnd.
    case AfxSig_v_wwW:
        (this->*reinterpret_cast<void (CWnd::*)(UINT, UINT, CWnd*)>(f))(LOWORD(wp), HIWORD(wp), FromHandle((HWND)lp));
        break;
    default:
        return FALSE;
    }
    (void)msg;
    *pResult = r;
    return TRUE;
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    // No window translates its paints or timer ticks; the walk would ask the window server
    // for each control made by another module.
    if (pMsg->message == WM_PAINT || pMsg->message == WM_TIMER)
        return FALSE;
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h))
    {
        CWnd* w = CWnd::FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(pMsg))
            return TRUE;
        // Checked after the offer, so the top-level window also gets its turn. Stopping here
        // matters because GetParent of a popup returns its owner, which would otherwise be asked
        // as well.
        if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

int AfxPumpMessages(const volatile BOOL* stop)
{
    MSG msg;
    // The flag is read only between messages and GetMessageW blocks, so whoever sets it from
    // outside this loop must also make a message arrive.
    while (!(stop && *stop))
    {
        BOOL r = ::GetMessageW(&msg, NULL, 0, 0);
        if (r == 0)
        {
            // A loop with a stop flag may run inside another one, so the quit message it consumed
            // is posted again for the outer loop to end too.
            if (stop)
                ::PostQuitMessage((int)msg.wParam);
            return (int)msg.wParam;
        }
        if (r < 0)
            return -1;
        if (!AfxPreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return 0;
}
