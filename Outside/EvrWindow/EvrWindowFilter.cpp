// The EVR window filter; see EvrWindowFilter.h.
#include "Outside/EvrWindow/EvrWindowFilter.h"

#include <evr.h>
#include <mfidl.h>

const GUID CLSID_NorvaneEvrWindow = {0xCA3B8562, 0x356C, 0x4AA2, {0xA0, 0x53, 0xF5, 0x72, 0x22, 0xE6, 0xB2, 0x01}};

namespace
{
const GUID kClsidEvr = {0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};
const GUID kMrVideoRenderService = {0x1092A86C, 0xAB1A, 0x459A, {0xA3, 0x36, 0x83, 0x1F, 0xBC, 0x4D, 0x11, 0xFF}};
const GUID kIidGetService = {0xFA993888, 0x4383, 0x415A, {0xA9, 0x30, 0xDD, 0x47, 0x2A, 0x8C, 0xF6, 0xF7}};
const GUID kIidDisplayControl = {0xA490B1E4, 0xAB84, 0x4D31, {0xA1, 0xB2, 0x18, 0x1E, 0x03, 0xB1, 0x07, 0x7A}};

#define EVRW_OUT(p, v)        \
    do {                      \
        if ((p) == NULL)      \
            return E_POINTER; \
        *(p) = (v);           \
    } while (0)
}

CUnknown* WINAPI CEvrWindowFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CEvrWindowFilter* f = new (std::nothrow) CEvrWindowFilter(pUnk, phr);
    if (f == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return f;
}

CEvrWindowFilter::CEvrWindowFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(TEXT("Norvane EVR Window"), pUnk, &m_csFilter, CLSID_NorvaneEvrWindow, phr), m_hOwner(NULL),
      m_hDrain(NULL), m_lStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), m_lStyleEx(0), m_lAutoShow(OATRUE),
      m_lVisible(OATRUE), m_lBorder(0), m_window{0, 0, 0, 0, false}, m_source{0, 0, 0, 0, false},
      m_dest{0, 0, 0, 0, false}
{
}

CEvrWindowFilter::~CEvrWindowFilter() {}

STDMETHODIMP CEvrWindowFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv)
{
    if (riid == IID_IVideoWindow)
        return GetInterface(static_cast<IVideoWindow*>(this), ppv);
    if (riid == IID_IBasicVideo)
        return GetInterface(static_cast<IBasicVideo*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CEvrWindowFilter::GetTypeInfoCount(UINT* pctinfo)
{
    EVRW_OUT(pctinfo, 0);
    return S_OK;
}

IMFVideoDisplayControl* CEvrWindowFilter::__DisplayControl()
{
    if (m_pGraph == NULL)
        return NULL;
    IEnumFilters* pEnum = NULL;
    if (FAILED(m_pGraph->EnumFilters(&pEnum)))
        return NULL;
    IMFVideoDisplayControl* pControl = NULL;
    IBaseFilter* pFilter = NULL;
    while (pControl == NULL && pEnum->Next(1, &pFilter, NULL) == S_OK) {
        CLSID clsid = GUID_NULL;
        if (SUCCEEDED(pFilter->GetClassID(&clsid)) && clsid == kClsidEvr) {
            IMFGetService* pService = NULL;
            if (SUCCEEDED(pFilter->QueryInterface(kIidGetService, reinterpret_cast<void**>(&pService)))) {
                pService->GetService(kMrVideoRenderService, kIidDisplayControl, reinterpret_cast<void**>(&pControl));
                pService->Release();
            }
        }
        pFilter->Release();
    }
    pEnum->Release();
    return pControl;
}

SIZE CEvrWindowFilter::__NativeSize()
{
    SIZE size = {0, 0};
    if (IMFVideoDisplayControl* pControl = __DisplayControl()) {
        SIZE aspect = {0, 0};
        pControl->GetNativeVideoSize(&size, &aspect);
        pControl->Release();
    }
    return size;
}

HRESULT CEvrWindowFilter::__Apply()
{
    IMFVideoDisplayControl* pControl = __DisplayControl();
    if (pControl == NULL)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = S_OK;
    if (m_hOwner != NULL)
        hr = pControl->SetVideoWindow(m_hOwner);
    RECT client = {0, 0, 0, 0};
    if (m_hOwner != NULL)
        GetClientRect(m_hOwner, &client);
    const long wl = m_window.set ? m_window.left : 0;
    const long wt = m_window.set ? m_window.top : 0;
    const long ww = m_window.set ? m_window.width : client.right;
    const long wh = m_window.set ? m_window.height : client.bottom;
    RECT dest;
    if (m_lVisible == OAFALSE) {
        SetRectEmpty(&dest);
    } else if (m_dest.set) {
        SetRect(&dest, wl + m_dest.left, wt + m_dest.top, wl + m_dest.left + m_dest.width,
                wt + m_dest.top + m_dest.height);
    } else {
        SetRect(&dest, wl, wt, wl + ww, wt + wh);
    }
    MFVideoNormalizedRect source = {0.0f, 0.0f, 1.0f, 1.0f};
    if (m_source.set) {
        SIZE native = __NativeSize();
        if (native.cx > 0 && native.cy > 0) {
            source.left = static_cast<float>(m_source.left) / native.cx;
            source.top = static_cast<float>(m_source.top) / native.cy;
            source.right = static_cast<float>(m_source.left + m_source.width) / native.cx;
            source.bottom = static_cast<float>(m_source.top + m_source.height) / native.cy;
        }
    }
    HRESULT hrPos = pControl->SetVideoPosition(&source, &dest);
    pControl->Release();
    return FAILED(hr) ? hr : hrPos;
}

// ---- IVideoWindow ----

STDMETHODIMP CEvrWindowFilter::get_Caption(BSTR* strCaption)
{
    EVRW_OUT(strCaption, SysAllocString(L""));
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_WindowStyle(long WindowStyle)
{
    CAutoLock lock(&m_csState);
    m_lStyle = WindowStyle;
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_WindowStyle(long* WindowStyle)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(WindowStyle, m_lStyle);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_WindowStyleEx(long WindowStyleEx)
{
    CAutoLock lock(&m_csState);
    m_lStyleEx = WindowStyleEx;
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_WindowStyleEx(long* WindowStyleEx)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(WindowStyleEx, m_lStyleEx);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_AutoShow(long AutoShow)
{
    CAutoLock lock(&m_csState);
    m_lAutoShow = AutoShow;
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_AutoShow(long* AutoShow)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(AutoShow, m_lAutoShow);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_WindowState(long WindowState)
{
    return put_Visible(WindowState == SW_HIDE ? OAFALSE : OATRUE);
}

STDMETHODIMP CEvrWindowFilter::get_WindowState(long* WindowState)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(WindowState, m_lVisible == OAFALSE ? SW_HIDE : SW_SHOW);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_BackgroundPalette(long* pBackgroundPalette)
{
    EVRW_OUT(pBackgroundPalette, OAFALSE);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_Visible(long Visible)
{
    CAutoLock lock(&m_csState);
    m_lVisible = Visible == OAFALSE ? OAFALSE : OATRUE;
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_Visible(long* pVisible)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(pVisible, m_lVisible);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_Left(long Left)
{
    long l, t, w, h;
    GetWindowPosition(&l, &t, &w, &h);
    return SetWindowPosition(Left, t, w, h);
}

STDMETHODIMP CEvrWindowFilter::get_Left(long* pLeft)
{
    long t, w, h;
    return GetWindowPosition(pLeft, &t, &w, &h);
}

STDMETHODIMP CEvrWindowFilter::put_Width(long Width)
{
    long l, t, w, h;
    GetWindowPosition(&l, &t, &w, &h);
    return SetWindowPosition(l, t, Width, h);
}

STDMETHODIMP CEvrWindowFilter::get_Width(long* pWidth)
{
    long l, t, h;
    return GetWindowPosition(&l, &t, pWidth, &h);
}

STDMETHODIMP CEvrWindowFilter::put_Top(long Top)
{
    long l, t, w, h;
    GetWindowPosition(&l, &t, &w, &h);
    return SetWindowPosition(l, Top, w, h);
}

STDMETHODIMP CEvrWindowFilter::get_Top(long* pTop)
{
    long l, w, h;
    return GetWindowPosition(&l, pTop, &w, &h);
}

STDMETHODIMP CEvrWindowFilter::put_Height(long Height)
{
    long l, t, w, h;
    GetWindowPosition(&l, &t, &w, &h);
    return SetWindowPosition(l, t, w, Height);
}

STDMETHODIMP CEvrWindowFilter::get_Height(long* pHeight)
{
    long l, t, w;
    return GetWindowPosition(&l, &t, &w, pHeight);
}

STDMETHODIMP CEvrWindowFilter::put_Owner(OAHWND Owner)
{
    CAutoLock lock(&m_csState);
    m_hOwner = reinterpret_cast<HWND>(Owner);
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_Owner(OAHWND* Owner)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(Owner, reinterpret_cast<OAHWND>(m_hOwner));
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_MessageDrain(OAHWND Drain)
{
    CAutoLock lock(&m_csState);
    m_hDrain = reinterpret_cast<HWND>(Drain);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_MessageDrain(OAHWND* Drain)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(Drain, reinterpret_cast<OAHWND>(m_hDrain));
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_BorderColor(long* Color)
{
    CAutoLock lock(&m_csState);
    EVRW_OUT(Color, m_lBorder);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_BorderColor(long Color)
{
    CAutoLock lock(&m_csState);
    m_lBorder = Color;
    if (IMFVideoDisplayControl* pControl = __DisplayControl()) {
        pControl->SetBorderColor(static_cast<COLORREF>(Color));
        pControl->Release();
    }
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::get_FullScreenMode(long* FullScreenMode)
{
    EVRW_OUT(FullScreenMode, OAFALSE);
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::put_FullScreenMode(long FullScreenMode)
{
    return FullScreenMode == OAFALSE ? S_OK : E_NOTIMPL;
}

STDMETHODIMP CEvrWindowFilter::SetWindowPosition(long Left, long Top, long Width, long Height)
{
    if (Width < 0 || Height < 0)
        return E_INVALIDARG;
    CAutoLock lock(&m_csState);
    m_window = Box{Left, Top, Width, Height, true};
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::GetWindowPosition(long* pLeft, long* pTop, long* pWidth, long* pHeight)
{
    if (pLeft == NULL || pTop == NULL || pWidth == NULL || pHeight == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csState);
    if (m_window.set) {
        *pLeft = m_window.left;
        *pTop = m_window.top;
        *pWidth = m_window.width;
        *pHeight = m_window.height;
    } else {
        RECT client = {0, 0, 0, 0};
        if (m_hOwner != NULL)
            GetClientRect(m_hOwner, &client);
        *pLeft = 0;
        *pTop = 0;
        *pWidth = client.right;
        *pHeight = client.bottom;
    }
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::GetMinIdealImageSize(long* pWidth, long* pHeight)
{
    return GetVideoSize(pWidth, pHeight);
}

STDMETHODIMP CEvrWindowFilter::GetMaxIdealImageSize(long* pWidth, long* pHeight)
{
    return GetVideoSize(pWidth, pHeight);
}

STDMETHODIMP CEvrWindowFilter::GetRestorePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight)
{
    return GetWindowPosition(pLeft, pTop, pWidth, pHeight);
}

STDMETHODIMP CEvrWindowFilter::IsCursorHidden(long* CursorHidden)
{
    EVRW_OUT(CursorHidden, OAFALSE);
    return S_OK;
}

// ---- IBasicVideo ----

STDMETHODIMP CEvrWindowFilter::get_AvgTimePerFrame(REFTIME* pAvgTimePerFrame)
{
    EVRW_OUT(pAvgTimePerFrame, 0.0);
    return E_NOTIMPL;
}

STDMETHODIMP CEvrWindowFilter::get_BitRate(long* pBitRate)
{
    EVRW_OUT(pBitRate, 0);
    return E_NOTIMPL;
}

STDMETHODIMP CEvrWindowFilter::get_BitErrorRate(long* pBitErrorRate)
{
    EVRW_OUT(pBitErrorRate, 0);
    return E_NOTIMPL;
}

STDMETHODIMP CEvrWindowFilter::get_VideoWidth(long* pVideoWidth)
{
    long h;
    return GetVideoSize(pVideoWidth, &h);
}

STDMETHODIMP CEvrWindowFilter::get_VideoHeight(long* pVideoHeight)
{
    long w;
    return GetVideoSize(&w, pVideoHeight);
}

#define EVRW_SOURCE_EDGE(Name, field)                                      \
    STDMETHODIMP CEvrWindowFilter::put_Source##Name(long value)            \
    {                                                                      \
        long l, t, w, h;                                                   \
        GetSourcePosition(&l, &t, &w, &h);                                 \
        field = value;                                                     \
        return SetSourcePosition(l, t, w, h);                              \
    }                                                                      \
    STDMETHODIMP CEvrWindowFilter::get_Source##Name(long* pValue)          \
    {                                                                      \
        long l, t, w, h;                                                   \
        HRESULT hr = GetSourcePosition(&l, &t, &w, &h);                    \
        EVRW_OUT(pValue, field);                                           \
        return hr;                                                         \
    }
EVRW_SOURCE_EDGE(Left, l)
EVRW_SOURCE_EDGE(Top, t)
EVRW_SOURCE_EDGE(Width, w)
EVRW_SOURCE_EDGE(Height, h)

#define EVRW_DEST_EDGE(Name, field)                                        \
    STDMETHODIMP CEvrWindowFilter::put_Destination##Name(long value)       \
    {                                                                      \
        long l, t, w, h;                                                   \
        GetDestinationPosition(&l, &t, &w, &h);                            \
        field = value;                                                     \
        return SetDestinationPosition(l, t, w, h);                         \
    }                                                                      \
    STDMETHODIMP CEvrWindowFilter::get_Destination##Name(long* pValue)     \
    {                                                                      \
        long l, t, w, h;                                                   \
        HRESULT hr = GetDestinationPosition(&l, &t, &w, &h);               \
        EVRW_OUT(pValue, field);                                           \
        return hr;                                                         \
    }
EVRW_DEST_EDGE(Left, l)
EVRW_DEST_EDGE(Top, t)
EVRW_DEST_EDGE(Width, w)
EVRW_DEST_EDGE(Height, h)

STDMETHODIMP CEvrWindowFilter::SetSourcePosition(long Left, long Top, long Width, long Height)
{
    if (Left < 0 || Top < 0 || Width <= 0 || Height <= 0)
        return E_INVALIDARG;
    SIZE native = __NativeSize();
    if (native.cx > 0 && (Left + Width > native.cx || Top + Height > native.cy))
        return E_INVALIDARG;
    CAutoLock lock(&m_csState);
    m_source = Box{Left, Top, Width, Height, true};
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::GetSourcePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight)
{
    if (pLeft == NULL || pTop == NULL || pWidth == NULL || pHeight == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csState);
    if (m_source.set) {
        *pLeft = m_source.left;
        *pTop = m_source.top;
        *pWidth = m_source.width;
        *pHeight = m_source.height;
        return S_OK;
    }
    SIZE native = __NativeSize();
    *pLeft = 0;
    *pTop = 0;
    *pWidth = native.cx;
    *pHeight = native.cy;
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::SetDefaultSourcePosition()
{
    CAutoLock lock(&m_csState);
    m_source.set = false;
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::SetDestinationPosition(long Left, long Top, long Width, long Height)
{
    if (Width <= 0 || Height <= 0)
        return E_INVALIDARG;
    CAutoLock lock(&m_csState);
    m_dest = Box{Left, Top, Width, Height, true};
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::GetDestinationPosition(long* pLeft, long* pTop, long* pWidth, long* pHeight)
{
    if (pLeft == NULL || pTop == NULL || pWidth == NULL || pHeight == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csState);
    if (m_dest.set) {
        *pLeft = m_dest.left;
        *pTop = m_dest.top;
        *pWidth = m_dest.width;
        *pHeight = m_dest.height;
        return S_OK;
    }
    long l, t;
    *pLeft = 0;
    *pTop = 0;
    return GetWindowPosition(&l, &t, pWidth, pHeight);
}

STDMETHODIMP CEvrWindowFilter::SetDefaultDestinationPosition()
{
    CAutoLock lock(&m_csState);
    m_dest.set = false;
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::GetVideoSize(long* pWidth, long* pHeight)
{
    if (pWidth == NULL || pHeight == NULL)
        return E_POINTER;
    SIZE native = __NativeSize();
    *pWidth = native.cx;
    *pHeight = native.cy;
    return native.cx > 0 ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CEvrWindowFilter::IsUsingDefaultSource()
{
    CAutoLock lock(&m_csState);
    return m_source.set ? S_FALSE : S_OK;
}

STDMETHODIMP CEvrWindowFilter::IsUsingDefaultDestination()
{
    CAutoLock lock(&m_csState);
    return m_dest.set ? S_FALSE : S_OK;
}
