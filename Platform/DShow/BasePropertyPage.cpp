#include "Platform/DShow/BasePropertyPage.h"

#include <wchar.h>

namespace {

const WCHAR kPageProperty[] = L"ValdrexPropertyPage";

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
      m_nDialogId(dialogId),
      m_nTitleId(titleId)
{
}

CBasePropertyPage::~CBasePropertyPage()
{
    if (m_hwnd != NULL && IsWindow(m_hwnd)) {
        RemovePropW(m_hwnd, kPageProperty);
        DestroyWindow(m_hwnd);
    }
    if (m_pPageSite != NULL)
        m_pPageSite->Release();
}

HINSTANCE CBasePropertyPage::ResourceModule()
{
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
    HWND dialog = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_nDialogId), parent, &__DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (dialog == NULL)
        return E_OUTOFMEMORY;
    // m_hwnd was set by WM_INITDIALOG; a template without it still gets its handle here.
    m_hwnd = m_Dlg = dialog;
    // A page inside the frame's page window takes part in its tab order.
    SetWindowLongPtrW(dialog, GWL_EXSTYLE, GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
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
    HRESULT hr = OnDeactivate();
    if (FAILED(hr))
        return hr;
    HWND dialog = m_hwnd;
    DestroyWindow(dialog);
    m_hwnd = m_Dlg = NULL;
    return S_OK;
}

SIZE CBasePropertyPage::__DialogSize() const
{
    SIZE size = { 0, 0 };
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
        if (m_bObjectSet)
            OnDisconnect();
        m_bObjectSet = FALSE;
        HRESULT hr = OnConnect(objects[0]);
        if (SUCCEEDED(hr))
            m_bObjectSet = TRUE;
        return hr;
    }
    if (count == 0) {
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
    MoveWindow(m_hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty()
{
    return m_bDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePropertyPage::Apply()
{
    if (!m_bObjectSet || m_pPageSite == NULL)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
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
    if (dirty && m_pPageSite != NULL)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

INT_PTR CALLBACK CBasePropertyPage::__DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    CBasePropertyPage* page = NULL;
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
    if (msg == WM_NCDESTROY)
        RemovePropW(hwnd, kPageProperty);
    return result;
}
