// The EVR window filter: a pinless filter that sits beside the Enhanced Video Renderer in a
// graph and gives it the window interfaces a windowed renderer has (IVideoWindow, IBasicVideo),
// which the EVR itself lacks. The calls go to the EVR's IMFVideoDisplayControl: the owner window
// is the EVR's video window, the window rectangle and the destination rectangle inside it give
// the EVR's destination, the source rectangle its normalised source.
#pragma once

#include <windows.h>
#include <control.h>

#include "Platform/DShow/Streams.h"

// {CA3B8562-356C-4AA2-A053-F57222E6B201}
extern const GUID CLSID_NorvaneEvrWindow;

struct IMFVideoDisplayControl;

class CEvrWindowFilter : public CBaseFilter, public IVideoWindow, public IBasicVideo
{
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CEvrWindowFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return NULL; }

    // IDispatch (shared by both interfaces): no type information.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    // IVideoWindow
    STDMETHODIMP put_Caption(BSTR) override { return S_OK; }
    STDMETHODIMP get_Caption(BSTR* strCaption) override;
    STDMETHODIMP put_WindowStyle(long WindowStyle) override;
    STDMETHODIMP get_WindowStyle(long* WindowStyle) override;
    STDMETHODIMP put_WindowStyleEx(long WindowStyleEx) override;
    STDMETHODIMP get_WindowStyleEx(long* WindowStyleEx) override;
    STDMETHODIMP put_AutoShow(long AutoShow) override;
    STDMETHODIMP get_AutoShow(long* AutoShow) override;
    STDMETHODIMP put_WindowState(long WindowState) override;
    STDMETHODIMP get_WindowState(long* WindowState) override;
    STDMETHODIMP put_BackgroundPalette(long) override { return S_OK; }
    STDMETHODIMP get_BackgroundPalette(long* pBackgroundPalette) override;
    STDMETHODIMP put_Visible(long Visible) override;
    STDMETHODIMP get_Visible(long* pVisible) override;
    STDMETHODIMP put_Left(long Left) override;
    STDMETHODIMP get_Left(long* pLeft) override;
    STDMETHODIMP put_Width(long Width) override;
    STDMETHODIMP get_Width(long* pWidth) override;
    STDMETHODIMP put_Top(long Top) override;
    STDMETHODIMP get_Top(long* pTop) override;
    STDMETHODIMP put_Height(long Height) override;
    STDMETHODIMP get_Height(long* pHeight) override;
    STDMETHODIMP put_Owner(OAHWND Owner) override;
    STDMETHODIMP get_Owner(OAHWND* Owner) override;
    STDMETHODIMP put_MessageDrain(OAHWND Drain) override;
    STDMETHODIMP get_MessageDrain(OAHWND* Drain) override;
    STDMETHODIMP get_BorderColor(long* Color) override;
    STDMETHODIMP put_BorderColor(long Color) override;
    STDMETHODIMP get_FullScreenMode(long* FullScreenMode) override;
    STDMETHODIMP put_FullScreenMode(long FullScreenMode) override;
    STDMETHODIMP SetWindowForeground(long) override { return S_OK; }
    STDMETHODIMP NotifyOwnerMessage(OAHWND, long, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetWindowPosition(long Left, long Top, long Width, long Height) override;
    STDMETHODIMP GetWindowPosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override;
    STDMETHODIMP GetMinIdealImageSize(long* pWidth, long* pHeight) override;
    STDMETHODIMP GetMaxIdealImageSize(long* pWidth, long* pHeight) override;
    STDMETHODIMP GetRestorePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override;
    STDMETHODIMP HideCursor(long) override { return S_OK; }
    STDMETHODIMP IsCursorHidden(long* CursorHidden) override;

    // IBasicVideo
    STDMETHODIMP get_AvgTimePerFrame(REFTIME* pAvgTimePerFrame) override;
    STDMETHODIMP get_BitRate(long* pBitRate) override;
    STDMETHODIMP get_BitErrorRate(long* pBitErrorRate) override;
    STDMETHODIMP get_VideoWidth(long* pVideoWidth) override;
    STDMETHODIMP get_VideoHeight(long* pVideoHeight) override;
    STDMETHODIMP put_SourceLeft(long SourceLeft) override;
    STDMETHODIMP get_SourceLeft(long* pSourceLeft) override;
    STDMETHODIMP put_SourceWidth(long SourceWidth) override;
    STDMETHODIMP get_SourceWidth(long* pSourceWidth) override;
    STDMETHODIMP put_SourceTop(long SourceTop) override;
    STDMETHODIMP get_SourceTop(long* pSourceTop) override;
    STDMETHODIMP put_SourceHeight(long SourceHeight) override;
    STDMETHODIMP get_SourceHeight(long* pSourceHeight) override;
    STDMETHODIMP put_DestinationLeft(long DestinationLeft) override;
    STDMETHODIMP get_DestinationLeft(long* pDestinationLeft) override;
    STDMETHODIMP put_DestinationWidth(long DestinationWidth) override;
    STDMETHODIMP get_DestinationWidth(long* pDestinationWidth) override;
    STDMETHODIMP put_DestinationTop(long DestinationTop) override;
    STDMETHODIMP get_DestinationTop(long* pDestinationTop) override;
    STDMETHODIMP put_DestinationHeight(long DestinationHeight) override;
    STDMETHODIMP get_DestinationHeight(long* pDestinationHeight) override;
    STDMETHODIMP SetSourcePosition(long Left, long Top, long Width, long Height) override;
    STDMETHODIMP GetSourcePosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override;
    STDMETHODIMP SetDefaultSourcePosition() override;
    STDMETHODIMP SetDestinationPosition(long Left, long Top, long Width, long Height) override;
    STDMETHODIMP GetDestinationPosition(long* pLeft, long* pTop, long* pWidth, long* pHeight) override;
    STDMETHODIMP SetDefaultDestinationPosition() override;
    STDMETHODIMP GetVideoSize(long* pWidth, long* pHeight) override;
    STDMETHODIMP GetVideoPaletteEntries(long, long, long*, long*) override { return VFW_E_NO_PALETTE_AVAILABLE; }
    STDMETHODIMP GetCurrentImage(long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP IsUsingDefaultSource() override;
    STDMETHODIMP IsUsingDefaultDestination() override;

private:
    CEvrWindowFilter(LPUNKNOWN pUnk, HRESULT* phr);

    // The display control of the graph's EVR (a reference), or NULL.
    IMFVideoDisplayControl* __DisplayControl();
    // Hands window, source and destination to the EVR.
    HRESULT __Apply();
    SIZE __NativeSize();

    CCritSec m_csFilter;  // the filter lock
    CCritSec m_csState;   // the window state below (also held while calling the EVR)
    HWND m_hOwner;
    HWND m_hDrain;
    long m_lStyle, m_lStyleEx, m_lAutoShow, m_lVisible, m_lBorder;
    struct Box
    {
        long left, top, width, height;
        bool set;  // false: the default (the owner's client area, the whole picture, the window)
        void CopyTo(long* pLeft, long* pTop, long* pWidth, long* pHeight) const
        {
            *pLeft = left;
            *pTop = top;
            *pWidth = width;
            *pHeight = height;
        }
    };
    Box m_window;  // in the owner's client area
    Box m_source;  // in video pixels
    Box m_dest;    // in the window
};
