// Windows with message maps in the manner of the class library's CWnd.
//
// A window's object is found from its handle through a window property, so
// that every module linking this layer (the program and the control library)
// finds the same object for a window, whichever module created it. Each
// window is subclassed with AfxWndProc at creation (a per-thread CBT hook),
// and messages are routed through the object's message map.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "Platform/Afx/AfxGdi.h"
#include "Platform/Afx/AfxString.h"
#include "Platform/Afx/AfxTypes.h"

class CWnd;
class CFont;

typedef void (CWnd::*AFX_PMSGW)();

// Handler signatures of message-map entries.
enum AfxSig
{
    AfxSig_end = 0,
    AfxSig_v,          // void ()
    AfxSig_b_D,        // BOOL (CDC*)
    AfxSig_i_CS,       // int (LPCREATESTRUCT)
    AfxSig_v_www,      // void (UINT, UINT, UINT)
    AfxSig_v_wp,       // void (UINT, CPoint)
    AfxSig_l_p,        // LRESULT (CPoint)
    AfxSig_v_t,        // void (UINT_PTR)
    AfxSig_v_wii,      // void (UINT, int, int)
    AfxSig_v_ii,       // void (int, int)
    AfxSig_b_Www,      // BOOL (CWnd*, UINT, UINT)
    AfxSig_b_wsp,      // BOOL (UINT, short, CPoint)
    AfxSig_b_WCDS,     // BOOL (CWnd*, COPYDATASTRUCT*)
    AfxSig_l_wl,       // LRESULT (WPARAM, LPARAM)
    AfxSig_v_b,        // void (BOOL)
    AfxSig_v_W,        // void (CWnd*)
    AfxSig_u,          // UINT ()
    AfxSig_v_bw,       // void (BOOL, UINT)
    AfxSig_v_wl,       // void (UINT, LPARAM)
    AfxSig_v_wwW,      // void (UINT, UINT, CWnd*)
    AfxSig_cmd,        // void ()        WM_COMMAND
    AfxSig_cmd_range,  // void (UINT)    WM_COMMAND, id range
    AfxSig_notify,     // void (NMHDR*, LRESULT*)  WM_NOTIFY
};

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    int nSig;
    AFX_PMSGW pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();               \
                                                                \
public:                                                         \
    const AFX_MSGMAP* GetMessageMap() const override;           \
                                                                \
protected:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                         \
    {                                                                                       \
        typedef theClass ThisClass;                                                         \
        typedef baseClass TheBaseClass;                                                     \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                   \
    {0, 0, 0, 0, AfxSig_end, (AFX_PMSGW)0}                                                  \
    };                                                                                      \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                     \
    }

#define AFX_MSG_ENTRY(msg, sig, type, fn) \
    {msg, 0, 0, 0, sig, reinterpret_cast<AFX_PMSGW>(static_cast<type>(&ThisClass::fn))},

#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, AfxSig_v, void (CWnd::*)(), OnPaint)
#define ON_WM_ERASEBKGND() AFX_MSG_ENTRY(WM_ERASEBKGND, AfxSig_b_D, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, AfxSig_v, void (CWnd::*)(), OnDestroy)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, AfxSig_v, void (CWnd::*)(), OnClose)
#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, AfxSig_i_CS, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_KEYDOWN() AFX_MSG_ENTRY(WM_KEYDOWN, AfxSig_v_www, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() AFX_MSG_ENTRY(WM_KEYUP, AfxSig_v_www, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_MSG_ENTRY(WM_CHAR, AfxSig_v_www, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_LBUTTONDOWN() AFX_MSG_ENTRY(WM_LBUTTONDOWN, AfxSig_v_wp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MSG_ENTRY(WM_LBUTTONUP, AfxSig_v_wp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MSG_ENTRY(WM_LBUTTONDBLCLK, AfxSig_v_wp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MSG_ENTRY(WM_RBUTTONDOWN, AfxSig_v_wp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MSG_ENTRY(WM_RBUTTONUP, AfxSig_v_wp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MSG_ENTRY(WM_MOUSEMOVE, AfxSig_v_wp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, AfxSig_l_p, LRESULT (CWnd::*)(CPoint), OnNcHitTest)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, AfxSig_v_t, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, AfxSig_v_wii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_MSG_ENTRY(WM_MOVE, AfxSig_v_ii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_SETCURSOR() AFX_MSG_ENTRY(WM_SETCURSOR, AfxSig_b_Www, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_MOUSEWHEEL() AFX_MSG_ENTRY(WM_MOUSEWHEEL, AfxSig_b_wsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_COPYDATA() AFX_MSG_ENTRY(WM_COPYDATA, AfxSig_b_WCDS, BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*), OnCopyData)
#define ON_WM_MOUSELEAVE() AFX_MSG_ENTRY(WM_MOUSELEAVE, AfxSig_v, void (CWnd::*)(), OnMouseLeave)
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, AfxSig_v_b, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_SETFOCUS() AFX_MSG_ENTRY(WM_SETFOCUS, AfxSig_v_W, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_MSG_ENTRY(WM_KILLFOCUS, AfxSig_v_W, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() AFX_MSG_ENTRY(WM_CAPTURECHANGED, AfxSig_v_W, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_GETDLGCODE() AFX_MSG_ENTRY(WM_GETDLGCODE, AfxSig_u, UINT (CWnd::*)(), OnGetDlgCode)
#define ON_WM_SHOWWINDOW() AFX_MSG_ENTRY(WM_SHOWWINDOW, AfxSig_v_bw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_SYSCOMMAND() AFX_MSG_ENTRY(WM_SYSCOMMAND, AfxSig_v_wl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_HSCROLL() AFX_MSG_ENTRY(WM_HSCROLL, AfxSig_v_wwW, void (CWnd::*)(UINT, UINT, CWnd*), OnHScroll)
#define ON_WM_VSCROLL() AFX_MSG_ENTRY(WM_VSCROLL, AfxSig_v_wwW, void (CWnd::*)(UINT, UINT, CWnd*), OnVScroll)
#define ON_WM_CANCELMODE() AFX_MSG_ENTRY(WM_CANCELMODE, AfxSig_v, void (CWnd::*)(), OnCancelMode)

#define ON_MESSAGE(msg, fn) \
    {msg, 0, 0, 0, AfxSig_l_wl, reinterpret_cast<AFX_PMSGW>(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(&ThisClass::fn))},
#define ON_CONTROL(code, id, fn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_cmd, reinterpret_cast<AFX_PMSGW>(static_cast<void (CWnd::*)()>(&ThisClass::fn))},
#define ON_COMMAND(id, fn) ON_CONTROL(0, id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_COMMAND_RANGE(first, last, fn) \
    {WM_COMMAND, 0, (UINT)(first), (UINT)(last), AfxSig_cmd_range, reinterpret_cast<AFX_PMSGW>(static_cast<void (CWnd::*)(UINT)>(&ThisClass::fn))},
#define ON_NOTIFY(code, id, fn) \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_notify, reinterpret_cast<AFX_PMSGW>(static_cast<void (CWnd::*)(NMHDR*, LRESULT*)>(&ThisClass::fn))},

class CWnd
{
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The object of a window: the one attached to it (by any module), else a
    // temporary wrapper kept by this module; null for a null handle.
    static CWnd* FromHandle(HWND hWnd);
    // Only an attached object; null otherwise.
    static CWnd* FromHandlePermanent(HWND hWnd);

    virtual const AFX_MSGMAP* GetMessageMap() const;
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Creation; className null: the layer's plain window class.
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int cx, int cy, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
    virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID);
    virtual BOOL DestroyWindow();

    BOOL Attach(HWND hWnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return GetSafeHwnd(); }

    // Plain wrappers of the window calls.
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }
    virtual void SetWindowTextW(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
    void GetWindowText(CString& out) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
    void MoveWindow(const RECT* rc, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : NULL, x, y, cx, cy, flags);
    }
    void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
    void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT rc) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT rc) const;
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, NULL, erase); }
    void InvalidateRect(const RECT* rc, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rc, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(const RECT* rc = NULL, HRGN rgn = NULL,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN)
    {
        return ::RedrawWindow(m_hWnd, rc, rgn, flags);
    }
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageW(m_hWnd, msg, wp, lp); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::PostMessageW(m_hWnd, msg, wp, lp); }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc = NULL) { return ::SetTimer(m_hWnd, id, ms, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    // Centres the window on alternate (the owner or parent when null, else the work area).
    void CenterWindow(CWnd* alternate = NULL);
    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }

    // Calls the window procedure behind the object (the subclassed one, or DefWindowProc).
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    // The message through the map, else DefWindowProc.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);

    HWND m_hWnd;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual BOOL OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
    virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* pResult);
    // A message the parent hands back to the control it came from
    // (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM); TRUE when handled.
    virtual BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult);
    virtual void PreSubclassWindow() {}
    // After the window's last message; the object may delete itself here.
    virtual void PostNcDestroy() {}

    // The current message through DefWindowProc.
    LRESULT Default();

    // Handlers of the message-map entries; each defaults to Default().
    void OnPaint() { Default(); }
    BOOL OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    int OnCreate(LPCREATESTRUCT) { return (int)Default(); }
    void OnKeyDown(UINT, UINT, UINT) { Default(); }
    void OnKeyUp(UINT, UINT, UINT) { Default(); }
    void OnChar(UINT, UINT, UINT) { Default(); }
    void OnLButtonDown(UINT, CPoint) { Default(); }
    void OnLButtonUp(UINT, CPoint) { Default(); }
    void OnLButtonDblClk(UINT, CPoint) { Default(); }
    void OnRButtonDown(UINT, CPoint) { Default(); }
    void OnRButtonUp(UINT, CPoint) { Default(); }
    void OnMouseMove(UINT, CPoint) { Default(); }
    LRESULT OnNcHitTest(CPoint) { return Default(); }
    void OnTimer(UINT_PTR) { Default(); }
    void OnSize(UINT, int, int) { Default(); }
    void OnMove(int, int) { Default(); }
    BOOL OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
    BOOL OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
    BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return (BOOL)Default(); }
    void OnMouseLeave() { Default(); }
    void OnEnable(BOOL) { Default(); }
    void OnSetFocus(CWnd*) { Default(); }
    void OnKillFocus(CWnd*) { Default(); }
    void OnCaptureChanged(CWnd*) { Default(); }
    UINT OnGetDlgCode() { return (UINT)Default(); }
    void OnShowWindow(BOOL, UINT) { Default(); }
    void OnSysCommand(UINT, LPARAM) { Default(); }
    void OnHScroll(UINT, UINT, CWnd*) { Default(); }
    void OnVScroll(UINT, UINT, CWnd*) { Default(); }
    void OnCancelMode() { Default(); }

    WNDPROC m_pfnSuper;

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK AfxCbtHook(int, WPARAM, LPARAM);
    struct CurrentMsg
    {
        UINT msg;
        WPARAM wp;
        LPARAM lp;
    };
    CurrentMsg* m_pCurrentMsg;
    BOOL m_bTemporary;
    BOOL __DispatchEntry(const AFX_MSGMAP_ENTRY* e, UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult);
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp);

// Offers a message to PreTranslateMessage of the objects of its window and
// of that window's parents up to the top-level window; TRUE when one took it.
BOOL AfxPreTranslateMessage(MSG* pMsg);
// Runs the thread's message loop through AfxPreTranslateMessage until
// WM_QUIT (answered with its exit code) or until *stop becomes TRUE.
int AfxPumpMessages(const volatile BOOL* stop = NULL);
// The module (exe or DLL) that holds this code.
HINSTANCE AfxGetThisModule();
