/*
 * Implements a property page as a modeless child dialog, tied to its C++ object by a window
 * property. Activate creates the dialog and hooks the parent window, and from then on __DialogProc
 * sends the dialog's messages to OnReceiveMessage. SetDirty raises m_bDirty, and both ways of
 * applying, the frame's own Apply call and the PSN_APPLY seen by __FrameProc, act only while that
 * flag is set. Deactivate or the destructor must unhook the parent and destroy the dialog, since
 * both windows hold a raw pointer to the page.
 */
#include "Platform/DShow/BasePropertyPage.h"

#include <prsht.h>
#include <wchar.h>

namespace {

// Set on two windows, the dialog and the watched frame window; both times the value is the
// uncounted page pointer.
const WCHAR kPageProperty[] = L"ValdrexPropertyPage";
const WCHAR kFrameProcProperty[] = L"ValdrexPropertyPageFrameProc";

INT_PTR CALLBACK MeasureProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(LPCTSTR name, LPUNKNOWN owner, int dialogId, int titleId)
    : CUnknown(name, owner),
      m_hwnd(NULL),
      m_Dlg(NULL),
      m_pPageSite(NULL),
      m_bDirty(FALSE),
      m_bObjectSet(FALSE),
      m_hFrame(NULL),
      m_nDialogId(dialogId),
      m_nTitleId(titleId)
{
}

CBasePropertyPage::~CBasePropertyPage()
{
    // The hook goes first, so the frame window can't call into a page that is being destroyed.
    __UnwatchFrame();
    if (m_hwnd != NULL && IsWindow(m_hwnd)) {
        // With the property gone, __DialogProc finds no page for the messages DestroyWindow sends,
        // so OnReceiveMessage isn't called on a half-destroyed object.
        RemovePropW(m_hwnd, kPageProperty);
        DestroyWindow(m_hwnd);
    }
    if (m_pPageSite != NULL)
        m_pPageSite->Release();
}

HINSTANCE CBasePropertyPage::ResourceModule()
{
    // An address inside this code identifies the module, so a page built into a DLL finds the
    // DLL's resources and not those of the executable. The reference count is unchanged, so the
    // handle needs no FreeLibrary.
    HMODULE module = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CBasePropertyPage::__DialogProc), &module);
    return module;
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IPropertyPage))
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(LPPROPERTYPAGESITE site)
{
    // A site can't be replaced directly: the old one must first be dropped with NULL, which keeps
    // the single reference balanced.
    if (site != NULL) {
        if (m_pPageSite != NULL)
            return E_UNEXPECTED;
        m_pPageSite = site;
        m_pPageSite->AddRef();
        return S_OK;
    }
    if (m_pPageSite == NULL)
        return E_UNEXPECTED;
    m_pPageSite->Release();
    m_pPageSite = NULL;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL modal)
{
    (void)modal;
    if (rect == NULL)
        return E_POINTER;
    if (m_hwnd != NULL)
        return E_UNEXPECTED;
    // WM_INITDIALOG arrives inside this call, so OnReceiveMessage sees it before OnActivate runs.
    // The page pointer travels as the lParam.
    HWND dialog = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_nDialogId), parent, &__DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (dialog == NULL)
        return E_OUTOFMEMORY;
    // m_hwnd was set by WM_INITDIALOG; a template without it still gets its handle here.
    m_hwnd = m_Dlg = dialog;
    __WatchFrame(parent);
    // A page inside the frame's page window takes part in its tab order.
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // Runs before Move and Show, so the page can fill its controls first; its result doesn't stop
    // the activation.
    OnActivate();
    Move(rect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate()
{
    if (m_hwnd == NULL)
        return E_UNEXPECTED;
    // The page keeps no focus in a window that is about to go.
    SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) & ~WS_EX_CONTROLPARENT);
    // A failure here keeps the dialog, its handle and the frame hook in place.
    HRESULT hr = OnDeactivate();
    if (FAILED(hr))
        return hr;
    __UnwatchFrame();
    HWND dialog = m_hwnd;
    // m_hwnd is still valid while the destroy messages reach OnReceiveMessage; it is cleared only
    // afterwards.
    DestroyWindow(dialog);
    m_hwnd = m_Dlg = NULL;
    return S_OK;
}

SIZE CBasePropertyPage::__DialogSize() const
{
    SIZE size = { 0, 0 };
    // A throwaway instance with MeasureProc leaves m_hwnd untouched and keeps the page's message
    // handler out of it. If creation fails, the size stays 0 by 0.
    HWND dialog = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_nDialogId), GetDesktopWindow(),
                                     &MeasureProc, 0);
    if (dialog != NULL) {
        RECT rc;
        GetWindowRect(dialog, &rc);
        size.cx = rc.right - rc.left;
        size.cy = rc.bottom - rc.top;
        DestroyWindow(dialog);
    }
    return size;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(LPPROPPAGEINFO info)
{
    if (info == NULL)
        return E_POINTER;
    WCHAR title[256] = L"";
    LoadStringW(ResourceModule(), m_nTitleId, title, 256);
    // Counts the terminator: a five-letter title takes (5 + 1) * 2 = 12 bytes. A missing string
    // resource gives an empty title, not an error.
    const size_t bytes = (wcslen(title) + 1) * sizeof(WCHAR);
    LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy == NULL)
        return E_OUTOFMEMORY;
    memcpy(copy, title, bytes);
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = copy;
    info->size = __DialogSize();
    info->pszDocString = NULL;
    info->pszHelpFile = NULL;
    info->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG count, LPUNKNOWN* objects)
{
    if (count == 1) {
        if (objects == NULL || objects[0] == NULL)
            return E_POINTER;
        // A new object replaces the old one without a SetObjects(0) in between, so the old one is
        // disconnected here.
        if (m_bObjectSet)
            OnDisconnect();
        // Cleared before OnConnect, so after a failed connect Apply answers E_UNEXPECTED.
        m_bObjectSet = FALSE;
        HRESULT hr = OnConnect(objects[0]);
        if (SUCCEEDED(hr))
            m_bObjectSet = TRUE;
        return hr;
    }
    if (count == 0) {
        // OnDisconnect runs even if no object was set or OnConnect failed, so overrides must cope
        // with having nothing to release.
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT cmdShow)
{
    if (m_hwnd == NULL)
        return E_UNEXPECTED;
    if (cmdShow != SW_SHOW && cmdShow != SW_SHOWNORMAL && cmdShow != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_hwnd, cmdShow);
    InvalidateRect(m_hwnd, NULL, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT rect)
{
    if (rect == NULL)
        return E_POINTER;
    if (m_hwnd == NULL)
        return E_UNEXPECTED;
    // The rectangle holds edges while MoveWindow wants a size: left 10 and right 260 give a width
    // of 250.
    MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty()
{
    return m_bDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePropertyPage::Apply()
{
    // Some frames never give a page site; the page applies to its object all the same.
    if (!m_bObjectSet)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
    // The page stays dirty on failure, so the changes can be applied again.
    HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR)
{
    return E_NOTIMPL;
}

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(LPMSG)
{
    return E_NOTIMPL;
}

void CBasePropertyPage::SetDirty(BOOL dirty)
{
    m_bDirty = dirty;
    // Only a change to dirty is reported to the site; clearing the flag is silent. Without a site
    // the flag still works for Apply and __FrameProc.
    if (dirty && m_pPageSite != NULL)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// A frame applies its pages when the user presses OK or Apply (PSN_APPLY to the frame's window of
// the page). A frame that does not call Apply itself (Wine's) still has the page applied: the
// page sees the notification after the frame's own handling and applies what is still dirty.
void CBasePropertyPage::__WatchFrame(HWND frame)
{
    // A window carries one hook at a time. If another page already watches it, this page leaves
    // m_hFrame NULL and __UnwatchFrame then does nothing.
    if (frame == NULL || m_hFrame != NULL || GetPropW(frame, kFrameProcProperty) != NULL)
        return;
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(frame, GWLP_WNDPROC));
    if (old == NULL)
        return;
    // Both properties must be in place before the procedure is swapped, because __FrameProc looks
    // up the old procedure and the page there.
    SetPropW(frame, kFrameProcProperty, reinterpret_cast<HANDLE>(old));
    SetPropW(frame, kPageProperty, this);
    SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&__FrameProc));
    m_hFrame = frame;
}

void CBasePropertyPage::__UnwatchFrame()
{
    if (m_hFrame == NULL)
        return;
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropW(m_hFrame, kFrameProcProperty));
    // The old procedure is put back only while __FrameProc is still the installed one; otherwise a
    // hook that other code added later would be cut off.
    if (old != NULL && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_hFrame, GWLP_WNDPROC)) == &__FrameProc)
        SetWindowLongPtrW(m_hFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropW(m_hFrame, kFrameProcProperty);
    RemovePropW(m_hFrame, kPageProperty);
    m_hFrame = NULL;
}

LRESULT CALLBACK CBasePropertyPage::__FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kFrameProcProperty));
    CBasePropertyPage* page = static_cast<CBasePropertyPage*>(GetPropW(hwnd, kPageProperty));
    if (old == NULL)
        return DefWindowProcW(hwnd, msg, wp, lp);
    // Unhooking removes the properties, but the old procedure was already read into a local, so
    // this last message still reaches it.
    if (msg == WM_NCDESTROY && page != NULL)
        page->__UnwatchFrame();
    LRESULT result = CallWindowProcW(old, hwnd, msg, wp, lp);
    // If the frame already called Apply with success, m_bDirty is FALSE by now and the changes
    // aren't applied twice.
    if (msg == WM_NOTIFY && page != NULL && lp != 0 && reinterpret_cast<const NMHDR*>(lp)->code == PSN_APPLY
        && page->m_bDirty) {
        // The reference keeps the page alive should Apply lead to its release.
        page->AddRef();
        page->Apply();
        page->Release();
    }
    return result;
}

INT_PTR CALLBACK CBasePropertyPage::__DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CBasePropertyPage* page = NULL;
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no property yet and get FALSE,
    // the default handling.
    if (msg == WM_INITDIALOG) {
        page = reinterpret_cast<CBasePropertyPage*>(lp);
        if (page == NULL)
            return TRUE;
        SetPropW(hwnd, kPageProperty, page);
        page->m_hwnd = page->m_Dlg = hwnd;
    } else {
        page = static_cast<CBasePropertyPage*>(GetPropW(hwnd, kPageProperty));
        if (page == NULL)
            return FALSE;
    }
    INT_PTR result = page->OnReceiveMessage(hwnd, msg, wp, lp);
    // Removed only after the page has handled its last message.
    if (msg == WM_NCDESTROY)
        RemovePropW(hwnd, kPageProperty);
    return result;
}
