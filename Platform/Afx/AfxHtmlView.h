// A window that hosts the system's web browser control (in-place active
// OLE object), in the manner of the class library's CHtmlView. When the
// browser cannot be made or activated (no HTML engine), the window stays
// and paints its fallback: a plain fill with an optional line of text.
#pragma once

#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>

#include "Platform/Afx/AfxWnd.h"

class CHtmlSite;

class CHtmlView : public CWnd
{
public:
    CHtmlView();
    ~CHtmlView() override;

    // Creates the host window and, inside it, the browser (id: the window's id).
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    BOOL DestroyWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // S_OK when the browser accepted the address; a failure in fallback.
    HRESULT Navigate(LPCWSTR url);
    // READYSTATE_UNINITIALIZED (0) in fallback.
    READYSTATE GetReadyState() const;
    // The browser, not added to (null in fallback).
    IWebBrowser2* GetBrowser() const { return m_pBrowser; }
    BOOL IsFallback() const { return m_pBrowser == NULL; }
    // The HRESULT of the last step that failed while making the browser (S_OK when it runs).
    HRESULT GetCreateResult() const { return m_hrCreate; }
    void SetFallbackText(LPCWSTR text);
    void SetFallbackColour(COLORREF colour);
    // The browser's rectangle inside the view, relative to its client area: the
    // client rectangle grown by the border on each side.
    void SetBrowserBorder(int pixels);

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();

    void __PlaceBrowser();
    void __ReleaseBrowser();
    HRESULT __MakeBrowser();

    friend class CHtmlSite;
    CHtmlSite* m_pSite;
    IOleObject* m_pOleObject;
    IWebBrowser2* m_pBrowser;
    HRESULT m_hrCreate;
    CString m_strFallbackText;
    COLORREF m_crFallback;
    int m_nBorder;
};
