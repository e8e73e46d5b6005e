/*
 * Hosts the web browser control in a window and paints a plain fallback when the control can't
 * run. Create makes the window, then __MakeBrowser creates the control, gives it a CHtmlSite and
 * activates it in place; meanwhile the control asks the site for its window and rectangles. A null
 * m_pBrowser marks the fallback, whatever the cause. Size and border changes go through
 * __PlaceBrowser, and the ways of ending meet in __ReleaseBrowser, which may run more than once.
 * The calling thread needs COM initialised before Create, or the view ends in fallback.
 */
#include "Platform/Afx/AfxHtmlView.h"

#include <exdisp.h>
#include <mshtmhst.h>
#include <olectl.h>

namespace
{
const WCHAR kHostClass[] = L"AfxHtmlViewHost";

void RegisterHostClass()
{
    WNDCLASSW wc = {};
    HINSTANCE inst = AfxGetThisModule();
    // A class name can be registered once per module, so a later view finds it here and stops.
    if (::GetClassInfoW(inst, kHostClass, &wc))
        return;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = inst;
    wc.hCursor = ::LoadCursorW(NULL, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    ::RegisterClassW(&wc);
}

// {8856F961-340A-11D0-A96B-00C04FD705A2}
const CLSID kClsidWebBrowser = {0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
// The HTML document class {25336920-03F9-11CF-8FD0-00AA00686F13}: without it the browser has nothing to render with.
const CLSID kClsidHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
} // namespace

// The container side of the browser: client site, in-place site and frame,
// and the document host's user-interface handler. It lives as long as the
// browser holds it; the view clears its back pointer when it lets go.
class CHtmlSite : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame, public IDocHostUIHandler
{
public:
    // The count starts at 1 for the view's own reference, which __ReleaseBrowser gives up.
    explicit CHtmlSite(CHtmlView* view) : m_cRef(1), m_pView(view) {}
    void Detach() { m_pView = NULL; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = NULL;
        // Each base has its own vtable pointer, so the cast must match the interface asked for.
        // IUnknown goes through IOleClientSite each time, as COM needs one identity pointer per
        // object.
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *ppv = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
            *ppv = static_cast<IOleInPlaceSite*>(this);
        else if (riid == IID_IOleInPlaceFrame || riid == IID_IOleInPlaceUIWindow)
            *ppv = static_cast<IOleInPlaceFrame*>(this);
        else if (riid == IID_IDocHostUIHandler)
            *ppv = static_cast<IDocHostUIHandler*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)InterlockedIncrement(&m_cRef); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&m_cRef);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** ppmk) override
    {
        if (ppmk)
            *ppmk = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** ppContainer) override
    {
        if (ppContainer)
            *ppContainer = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* phwnd) override
    {
        if (!phwnd)
            return E_POINTER;
        *phwnd = m_pView ? m_pView->GetSafeHwnd() : NULL;
        return *phwnd ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() override { return m_pView ? S_OK : S_FALSE; }
    STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // Site and frame are the same object here, and a null document window tells the browser that
    // the frame's window serves as both.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc, LPRECT posRect,
                                  LPRECT clipRect, LPOLEINPLACEFRAMEINFO info) override
    {
        if (!ppFrame || !ppDoc || !posRect || !clipRect)
            return E_POINTER;
        *ppFrame = static_cast<IOleInPlaceFrame*>(this);
        AddRef();
        *ppDoc = NULL;
        __Rects(posRect, clipRect);
        if (info)
        {
            info->fMDIApp = FALSE;
            info->hwndFrame = m_pView ? m_pView->GetSafeHwnd() : NULL;
            info->haccel = NULL;
            info->cAccelEntries = 0;
        }
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
    STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow, IOleInPlaceFrame
    STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
    STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; } // none
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override
    {
        if (!info)
            return E_POINTER;
        // The page gets no 3D border, and its text can't be selected as in a normal browser
        // window.
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_DIALOG;
        info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override
    {
        return S_OK;
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    // S_FALSE leaves the key to the browser's own handling; S_OK would swallow it.
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override
    {
        if (key)
            *key = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget** ppDropTarget) override
    {
        if (ppDropTarget)
            *ppDropTarget = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetExternal(IDispatch** ppDispatch) override
    {
        if (ppDispatch)
            *ppDispatch = NULL;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override
    {
        if (out)
            *out = NULL;
        return S_FALSE;
    }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override
    {
        if (out)
            *out = NULL;
        return S_FALSE;
    }

    // The clip is the client area and the position is that area grown by the border. A 400 x 300
    // client with a border of 2 gives clip (0, 0, 400, 300) and position (-2, -2, 402, 302), so
    // the browser's outer 2 pixels are cut off. Without a view or window both are empty.
    void __Rects(LPRECT pos, LPRECT clip) const
    {
        RECT rc = {0, 0, 0, 0};
        int border = 0;
        if (m_pView && m_pView->IsWindow())
        {
            ::GetClientRect(m_pView->GetSafeHwnd(), &rc);
            border = m_pView->m_nBorder;
        }
        *clip = rc;
        ::InflateRect(&rc, border, border);
        *pos = rc;
    }

private:
    // Private, so that outside code must go through Release and can't delete a site the browser
    // still holds.
    virtual ~CHtmlSite() {}
    LONG m_cRef;
    CHtmlView* m_pView;
};

BEGIN_MESSAGE_MAP(CHtmlView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CHtmlView::CHtmlView()
    : m_pSite(NULL), m_pOleObject(NULL), m_pBrowser(NULL), m_hrCreate(E_UNEXPECTED),
      m_crFallback(::GetSysColor(COLOR_WINDOW)), m_nBorder(0)
{
}

CHtmlView::~CHtmlView()
{
    __ReleaseBrowser();
    if (IsWindow())
        CWnd::DestroyWindow();
}

// TRUE means that the window exists, not that the browser runs: a failure of __MakeBrowser is kept
// in m_hrCreate and the view falls back. If the window can't be made, m_hrCreate keeps its former
// value. A second call on a live window is refused.
BOOL CHtmlView::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (IsWindow())
        return FALSE;
    if (!className)
    {
        RegisterHostClass();
        className = kHostClass;
    }
    if (!CreateEx(0, className, windowName ? windowName : L"", style | WS_CLIPCHILDREN, rect, parent, id))
        return FALSE;
    m_hrCreate = __MakeBrowser();
    if (FAILED(m_hrCreate))
        __ReleaseBrowser();
    return TRUE;
}

// Stops at the first failure and leaves whatever was made so far in the members, for Create to
// release. m_pBrowser is the last of them to be set, so a half-made browser counts as fallback.
HRESULT CHtmlView::__MakeBrowser()
{
    IUnknown* engine = NULL;
    // Only a probe: the document object is made and dropped to learn whether an HTML engine is
    // present before the browser is created.
    HRESULT hr = ::CoCreateInstance(kClsidHtmlDocument, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&engine);
    if (FAILED(hr) || !engine)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    engine->Release();
    hr = ::CoCreateInstance(kClsidWebBrowser, NULL, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    (void**)&m_pOleObject);
    if (FAILED(hr) || !m_pOleObject)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    m_pSite = new CHtmlSite(this);
    // The site must be set before activation, since DoVerb makes the browser ask it for a window
    // and rectangles.
    hr = m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite));
    if (FAILED(hr))
        return hr;
    ::OleSetContainedObject(m_pOleObject, TRUE);
    RECT pos, clip;
    m_pSite->__Rects(&pos, &clip);
    hr = m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, NULL, static_cast<IOleClientSite*>(m_pSite), 0, m_hWnd,
                              &pos);
    if (FAILED(hr))
        return hr;
    hr = m_pOleObject->QueryInterface(IID_IWebBrowser2, (void**)&m_pBrowser);
    if (FAILED(hr) || !m_pBrowser)
    {
        m_pBrowser = NULL;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    m_pBrowser->put_Silent(VARIANT_TRUE);
    m_pBrowser->put_RegisterAsDropTarget(VARIANT_FALSE);
    __PlaceBrowser();
    return S_OK;
}

// Each pointer is cleared once released, so repeated calls from DestroyWindow, OnDestroy and the
// destructor find nothing left to release. It also tidies up after a __MakeBrowser that stopped
// halfway.
void CHtmlView::__ReleaseBrowser()
{
    if (m_pBrowser)
    {
        m_pBrowser->Release();
        m_pBrowser = NULL;
    }
    if (m_pOleObject)
    {
        IOleInPlaceObject* ip = NULL;
        if (SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, (void**)&ip)) && ip)
        {
            // Deactivation comes before Close, and the client site is withdrawn before the view's
            // last reference goes, so the browser lets go of the site.
            ip->InPlaceDeactivate();
            ip->Release();
        }
        m_pOleObject->Close(OLECLOSE_NOSAVE);
        m_pOleObject->SetClientSite(NULL);
        m_pOleObject->Release();
        m_pOleObject = NULL;
    }
    if (m_pSite)
    {
        // The browser may still hold a reference to the site, so the back pointer is cleared
        // first; later calls then find no view rather than a dead one.
        m_pSite->Detach();
        m_pSite->Release();
        m_pSite = NULL;
    }
    if (IsWindow())
        Invalidate(TRUE);
}

void CHtmlView::__PlaceBrowser()
{
    // WM_SIZE can arrive while the window is being created, before there is a browser to place.
    if (!m_pOleObject || !m_pSite)
        return;
    IOleInPlaceObject* ip = NULL;
    if (SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, (void**)&ip)) && ip)
    {
        RECT pos, clip;
        m_pSite->__Rects(&pos, &clip);
        ip->SetObjectRects(&pos, &clip);
        ip->Release();
    }
}

BOOL CHtmlView::DestroyWindow()
{
    __ReleaseBrowser();
    return CWnd::DestroyWindow();
}

// Covers a window destroyed other than through DestroyWindow, for example together with its
// parent.
void CHtmlView::OnDestroy()
{
    __ReleaseBrowser();
    Default();
}

HRESULT CHtmlView::Navigate(LPCWSTR url)
{
    if (!m_pBrowser)
        return E_FAIL;
    if (!url)
        return E_POINTER;
    // Navigate takes a BSTR, which carries its length in front of the text, so the plain pointer
    // won't do.
    BSTR b = ::SysAllocString(url);
    if (!b)
        return E_OUTOFMEMORY;
    VARIANT empty;
    ::VariantInit(&empty);
    // The optional arguments are passed as empty variants. Success means only that the request was
    // accepted; GetReadyState tells how far loading has come.
    HRESULT hr = m_pBrowser->Navigate(b, &empty, &empty, &empty, &empty);
    ::SysFreeString(b);
    return hr;
}

READYSTATE CHtmlView::GetReadyState() const
{
    READYSTATE rs = READYSTATE_UNINITIALIZED;
    if (!m_pBrowser || FAILED(m_pBrowser->get_ReadyState(&rs)))
        return READYSTATE_UNINITIALIZED;
    return rs;
}

// Offers key messages to the browser's active object, as Tab and shortcuts inside the page depend
// on it. Only S_OK counts as consumed; S_FALSE is a success code too, so testing with SUCCEEDED
// would swallow keys the browser didn't want.
BOOL CHtmlView::PreTranslateMessage(MSG* msg)
{
    if (!msg || !m_pBrowser)
        return FALSE;
    if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    IOleInPlaceActiveObject* active = NULL;
    BOOL done = FALSE;
    if (SUCCEEDED(m_pBrowser->QueryInterface(IID_IOleInPlaceActiveObject, (void**)&active)) && active)
    {
        done = active->TranslateAccelerator(msg) == S_OK;
        active->Release();
    }
    return done;
}

void CHtmlView::SetFallbackText(LPCWSTR text)
{
    m_strFallbackText = text ? text : L"";
    if (IsWindow())
        Invalidate(TRUE);
}

void CHtmlView::SetFallbackColour(COLORREF colour)
{
    m_crFallback = colour;
    if (IsWindow())
        Invalidate(TRUE);
}

void CHtmlView::SetBrowserBorder(int pixels)
{
    // Negative values become 0, as they would shrink the browser and uncover the host window
    // around it.
    m_nBorder = pixels < 0 ? 0 : pixels;
    __PlaceBrowser();
}

void CHtmlView::OnSize(UINT, int, int)
{
    __PlaceBrowser();
}

// Nothing is erased, which avoids flicker: the browser covers the window, and in fallback OnPaint
// fills the whole client area.
BOOL CHtmlView::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CHtmlView::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run with a browser too, as the update region must be validated or
    // WM_PAINT would keep coming.
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!m_pBrowser)
    {
        RECT rc;
        ::GetClientRect(m_hWnd, &rc);
        HBRUSH b = ::CreateSolidBrush(m_crFallback);
        ::FillRect(dc, &rc, b);
        ::DeleteObject(b);
        if (!m_strFallbackText.IsEmpty())
        {
            HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
            ::DrawTextW(dc, m_strFallbackText.GetString(), -1, &rc,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            ::SelectObject(dc, old);
        }
    }
    ::EndPaint(m_hWnd, &ps);
}
