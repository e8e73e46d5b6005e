// The EVR window filter; see EvrWindowFilter.h.
#include "Outside/EvrWindow/EvrWindowFilter.h"

#include <evr.h>
#include <mfidl.h>

// Keeps the owner, visibility and three rectangles that callers set through two COM interfaces,
// and turns them into one video window, target rectangle and normalised source for the graph's
// EVR. A rectangle setter checks its arguments, stores the value under m_csState and calls
// __Apply, which looks the EVR up afresh and sends the combined state. The rectangle getters
// answer from the stored state, or from the owner's client area or the native picture size where
// nothing was set. Without an EVR in the graph the stored values wait for the next __Apply that
// finds one.
const GUID CLSID_NorvaneEvrWindow = {0xCA3B8562, 0x356C, 0x4AA2, {0xA0, 0x53, 0xF5, 0x72, 0x22, 0xE6, 0xB2, 0x01}};

namespace
{
const GUID kClsidEvr = {0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};
const GUID kMrVideoRenderService = {0x1092A86C, 0xAB1A, 0x459A, {0xA3, 0x36, 0x83, 0x1F, 0xBC, 0x4D, 0x11, 0xFF}};
const GUID kIidGetService = {0xFA993888, 0x4383, 0x415A, {0xA9, 0x30, 0xDD, 0x47, 0x2A, 0x8C, 0xF6, 0xF7}};
const GUID kIidDisplayControl = {0xA490B1E4, 0xAB84, 0x4D31, {0xA1, 0xB2, 0x18, 0x1E, 0x03, 0xB1, 0x07, 0x7A}};

// Returns from the calling method, so a CAutoLock held there is released by its destructor. The
// value is evaluated only after the null check, so get_Caption allocates no string for a null
// pointer. The do/while makes the macro a single statement.
#define EVRW_OUT(p, v)        \
    do {                      \
        if ((p) == NULL)      \
            return E_POINTER; \
        *(p) = (v);           \
    } while (0)
}

// Called by the class factory. The nothrow new yields NULL instead of throwing, so no C++
// exception crosses the COM boundary and the failure goes out through phr.
CUnknown* WINAPI CEvrWindowFilter::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr)
{
    CEvrWindowFilter* f = new (std::nothrow) CEvrWindowFilter(pUnk, phr);
    if (f == NULL && phr != NULL)
        *phr = E_OUTOFMEMORY;
    return f;
}

// The base class is constructed before m_csFilter and gets only its address. All three boxes start
// unset, so the first __Apply shows the whole picture over the owner's client area.
CEvrWindowFilter::CEvrWindowFilter(LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseFilter(TEXT("Norvane EVR Window"), pUnk, &m_csFilter, CLSID_NorvaneEvrWindow, phr), m_hOwner(NULL),
      m_hDrain(NULL), m_lStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), m_lStyleEx(0), m_lAutoShow(OATRUE),
      m_lVisible(OATRUE), m_lBorder(0), m_window{0, 0, 0, 0, false}, m_source{0, 0, 0, 0, false},
      m_dest{0, 0, 0, 0, false}
{
}

CEvrWindowFilter::~CEvrWindowFilter() {}

// Each cast picks the vtable of the interface asked for, which matters because both derive from
// IDispatch. GetInterface adds the caller's reference.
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

// Walks the graph's filters for one with the EVR's class id and asks its render service for the
// display control. Nothing is cached, so an EVR that joins or leaves the graph later is noticed at
// the next call. The caller must release the result.
IMFVideoDisplayControl* CEvrWindowFilter::__DisplayControl()
{
    // The base class sets m_pGraph when the filter joins a graph and clears it when it leaves.
    if (m_pGraph == NULL)
        return NULL;
    IEnumFilters* pEnum = NULL;
    if (FAILED(m_pGraph->EnumFilters(&pEnum)))
        return NULL;
    IMFVideoDisplayControl* pControl = NULL;
    IBaseFilter* pFilter = NULL;
    // Any result but S_OK ends the walk, an error as well as the end of the list. An EVR that
    // hands out no control does not stop it.
    while (pControl == NULL && pEnum->Next(1, &pFilter, NULL) == S_OK) {
        CLSID clsid = GUID_NULL;
        if (SUCCEEDED(pFilter->GetClassID(&clsid)) && clsid == kClsidEvr) {
            IMFGetService* pService = NULL;
            if (SUCCEEDED(pFilter->QueryInterface(kIidGetService, reinterpret_cast<void**>(&pService)))) {
                pService->GetService(kMrVideoRenderService, kIidDisplayControl, reinterpret_cast<void**>(&pControl));
                pService->Release();
            }
        }
        // Next gave a reference for each filter, so it is dropped on a match too; pControl holds
        // its own.
        pFilter->Release();
    }
    pEnum->Release();
    return pControl;
}

// Gives 0 x 0 when no EVR is found. GetVideoSize reports a width of 0 as VFW_E_NOT_CONNECTED, and
// __Apply then falls back to the whole picture.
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

// Callers hold m_csState, since every stored field used here may change under another thread. They
// drop the result, so a setter succeeds even when there is no EVR to tell.
HRESULT CEvrWindowFilter::__Apply()
{
    IMFVideoDisplayControl* pControl = __DisplayControl();
    if (pControl == NULL)
        return VFW_E_NOT_CONNECTED;
    HRESULT hr = S_OK;
    // The owner is sent each time, not just from put_Owner, so an EVR that joined the graph
    // afterwards learns it with the next change of any rectangle.
    if (m_hOwner != NULL)
        hr = pControl->SetVideoWindow(m_hOwner);
    RECT client = {0, 0, 0, 0};
    if (m_hOwner != NULL)
        GetClientRect(m_hOwner, &client);
    // A client rectangle starts at 0,0, so its right and bottom serve as width and height. With
    // neither a window box nor an owner the target is empty.
    const long wl = m_window.set ? m_window.left : 0;
    const long wt = m_window.set ? m_window.top : 0;
    const long ww = m_window.set ? m_window.width : client.right;
    const long wh = m_window.set ? m_window.height : client.bottom;
    RECT dest;
    // Hiding sends an empty target and leaves the boxes alone, so showing again brings back the
    // same position.
    if (m_lVisible == OAFALSE) {
        SetRectEmpty(&dest);
    } else if (m_dest.set) {
        // The destination is relative to the window: window left 10, top 20 with destination 5, 5,
        // 100, 100 gives 15, 25, 115, 125. It is not clipped to the window.
        SetRect(&dest, wl + m_dest.left, wt + m_dest.top, wl + m_dest.left + m_dest.width,
                wt + m_dest.top + m_dest.height);
    } else {
        SetRect(&dest, wl, wt, wl + ww, wt + wh);
    }
    // The EVR takes the source as fractions of the picture, where 0 to 1 is all of it. This
    // default also stands while the native size is unknown, which avoids a division by zero.
    MFVideoNormalizedRect source = {0.0f, 0.0f, 1.0f, 1.0f};
    if (m_source.set) {
        SIZE native = __NativeSize();
        if (native.cx > 0 && native.cy > 0) {
            // The cast comes before the division, as integers would truncate: a right edge of 160
            // in a picture 320 wide must give 0.5, not 0.
            source.left = static_cast<float>(m_source.left) / native.cx;
            source.top = static_cast<float>(m_source.top) / native.cy;
            source.right = static_cast<float>(m_source.left + m_source.width) / native.cx;
            source.bottom = static_cast<float>(m_source.top + m_source.height) / native.cy;
        }
    }
    HRESULT hrPos = pControl->SetVideoPosition(&source, &dest);
    pControl->Release();
    // The position is sent even if setting the window failed, but the window's error is the one
    // reported.
    return FAILED(hr) ? hr : hrPos;
}

// ---- IVideoWindow ----

STDMETHODIMP CEvrWindowFilter::get_Caption(BSTR* strCaption)
{
    // Each call allocates a new BSTR that the caller must free. put_Caption stores nothing, so a
    // caption set earlier does not come back.
    EVRW_OUT(strCaption, SysAllocString(L""));
    return S_OK;
}

// A long the filter keeps for the graph and hands back.
#define EVRW_LONG_PROPERTY(Name, member)                                   \
    STDMETHODIMP CEvrWindowFilter::put_##Name(long value)                  \
    {                                                                      \
        CAutoLock lock(&m_csState);                                        \
        member = value;                                                    \
        return S_OK;                                                       \
    }                                                                      \
    STDMETHODIMP CEvrWindowFilter::get_##Name(long* pValue)                \
    {                                                                      \
        CAutoLock lock(&m_csState);                                        \
        EVRW_OUT(pValue, member);                                          \
        return S_OK;                                                       \
    }
// These three values are only stored and read back. None is sent to the EVR, and AutoShow does not
// change the visibility.
EVRW_LONG_PROPERTY(WindowStyle, m_lStyle)
EVRW_LONG_PROPERTY(WindowStyleEx, m_lStyleEx)
EVRW_LONG_PROPERTY(AutoShow, m_lAutoShow)

STDMETHODIMP CEvrWindowFilter::put_WindowState(long WindowState)
{
    // Only hidden or shown is kept, so setting SW_MINIMIZE shows the video and reads back as
    // SW_SHOW.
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
    // Any nonzero value becomes OATRUE, so setting 1 reads back as -1.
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

// One edge of a rectangle the filter keeps: its put reads the whole rectangle, changes that edge and
// sets it again; its get reads the rectangle.
#define EVRW_EDGE(Prefix, Name, Get, Set, field)                           \
    STDMETHODIMP CEvrWindowFilter::put_##Prefix##Name(long value)          \
    {                                                                      \
        long l, t, w, h;                                                   \
        Get(&l, &t, &w, &h);                                               \
        field = value;                                                     \
        return Set(l, t, w, h);                                            \
    }                                                                      \
    STDMETHODIMP CEvrWindowFilter::get_##Prefix##Name(long* pValue)        \
    {                                                                      \
        long l, t, w, h;                                                   \
        HRESULT hr = Get(&l, &t, &w, &h);                                  \
        EVRW_OUT(pValue, field);                                           \
        return hr;                                                         \
    }
// Setting one edge fixes the whole rectangle. With no window set and a client area of 640 x 480,
// put_Left(7) stores 7, 0, 640, 480, and the window no longer follows the owner's size.
EVRW_EDGE(, Left, GetWindowPosition, SetWindowPosition, l)
EVRW_EDGE(, Top, GetWindowPosition, SetWindowPosition, t)
EVRW_EDGE(, Width, GetWindowPosition, SetWindowPosition, w)
EVRW_EDGE(, Height, GetWindowPosition, SetWindowPosition, h)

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
    // The handle is only stored and handed back; this filter sends no messages to it.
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
    // The colour goes straight to the EVR, not through __Apply, and is kept for get_BorderColor
    // even when there is none.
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
    // Turning full screen off succeeds because the mode is always off, as get_FullScreenMode
    // reports.
    return FullScreenMode == OAFALSE ? S_OK : E_NOTIMPL;
}

STDMETHODIMP CEvrWindowFilter::SetWindowPosition(long Left, long Top, long Width, long Height)
{
    // A width or height of zero is allowed here, unlike for the source and destination. Left and
    // Top may be negative.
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
        m_window.CopyTo(pLeft, pTop, pWidth, pHeight);
    } else {
        // The same fallback as in __Apply, so callers read the rectangle the video really uses.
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
    // Minimum and maximum are both the native size, so this fails with VFW_E_NOT_CONNECTED while
    // that is unknown.
    return GetVideoSize(pWidth, pHeight);
}

STDMETHODIMP CEvrWindowFilter::GetMaxIdealImageSize(long* pWidth, long* pHeight)
{
    return GetVideoSize(pWidth, pHeight);
}

STDMETHODIMP CEvrWindowFilter::GetRestorePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight)
{
    // No minimised or maximised state is kept, so the restore position is the current one.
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
    // The output is zeroed although the call fails, so a caller that ignores the result does not
    // read garbage. The same holds for the two rates below.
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
    // Receives the half of the size not asked for. GetVideoSize rejects a null pVideoWidth.
    long h;
    return GetVideoSize(pVideoWidth, &h);
}

STDMETHODIMP CEvrWindowFilter::get_VideoHeight(long* pVideoHeight)
{
    long w;
    return GetVideoSize(&w, pVideoHeight);
}

// Each edge passes the checks of the full setter, so order counts. With the default source of a
// 320 x 240 picture, put_SourceLeft(7) asks for 7 + 320 = 327 and is refused; the width has to
// shrink first.
EVRW_EDGE(Source, Left, GetSourcePosition, SetSourcePosition, l)
EVRW_EDGE(Source, Top, GetSourcePosition, SetSourcePosition, t)
EVRW_EDGE(Source, Width, GetSourcePosition, SetSourcePosition, w)
EVRW_EDGE(Source, Height, GetSourcePosition, SetSourcePosition, h)
EVRW_EDGE(Destination, Left, GetDestinationPosition, SetDestinationPosition, l)
EVRW_EDGE(Destination, Top, GetDestinationPosition, SetDestinationPosition, t)
EVRW_EDGE(Destination, Width, GetDestinationPosition, SetDestinationPosition, w)
EVRW_EDGE(Destination, Height, GetDestinationPosition, SetDestinationPosition, h)

STDMETHODIMP CEvrWindowFilter::SetSourcePosition(long Left, long Top, long Width, long Height)
{
    if (Left < 0 || Top < 0 || Width <= 0 || Height <= 0)
        return E_INVALIDARG;
    SIZE native = __NativeSize();
    // The source must lie inside the picture: in one 320 wide, left 200 with width 160 reaches 360
    // and is refused. While the native size is unknown only the sign checks above apply.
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
        m_source.CopyTo(pLeft, pTop, pWidth, pHeight);
        return S_OK;
    }
    // Unset means the whole picture. Without an EVR this reports 0 x 0 and still succeeds, unlike
    // GetVideoSize.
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
    // Clearing the flag is enough, since every reader tests it before using the numbers.
    m_source.set = false;
    __Apply();
    return S_OK;
}

STDMETHODIMP CEvrWindowFilter::SetDestinationPosition(long Left, long Top, long Width, long Height)
{
    // Only the size is checked; a negative Left or Top may place the video partly outside the
    // window.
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
        m_dest.CopyTo(pLeft, pTop, pWidth, pHeight);
        return S_OK;
    }
    long l, t;
    *pLeft = 0;
    *pTop = 0;
    // Unset means the whole window, and as the destination is relative to it, the origin is 0,0
    // and the window's own is dropped. GetWindowPosition takes m_csState again, which works
    // because a critical section can be re-entered by its thread.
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
    // Both answers are success codes, so callers must compare with S_OK and not use SUCCEEDED.
    return m_source.set ? S_FALSE : S_OK;
}

STDMETHODIMP CEvrWindowFilter::IsUsingDefaultDestination()
{
    CAutoLock lock(&m_csState);
    return m_dest.set ? S_FALSE : S_OK;
}
