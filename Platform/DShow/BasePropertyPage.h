// A property page (IPropertyPage) over a dialog resource of the module that holds the page's code.
//
// A frame (OleCreatePropertyFrame) calls, in this order: SetPageSite, GetPageInfo, SetObjects (the
// object whose properties are shown: OnConnect), Activate (the dialog is created as a child of the
// frame's page window: OnActivate), Show and Move, IsPageDirty and Apply (OnApplyChanges while the
// page is dirty), Deactivate (OnDeactivate, the dialog destroyed), SetObjects (0) (OnDisconnect)
// and SetPageSite (NULL).
//
// The dialog's messages go to OnReceiveMessage; a page marks itself changed with SetDirty, which
// tells the frame through its page site.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include "Platform/Com/Unknown.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown
{
public:
    // dialogId: the page's dialog template (a child dialog); titleId: the string resource of the
    // page's tab title.
    CBasePropertyPage(LPCTSTR name, LPUNKNOWN owner, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(LPPROPERTYPAGESITE site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO info) override;
    STDMETHODIMP SetObjects(ULONG count, LPUNKNOWN* objects) override;
    STDMETHODIMP Show(UINT cmdShow) override;
    STDMETHODIMP Move(LPCRECT rect) override;
    STDMETHODIMP IsPageDirty() override;
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR helpDir) override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg) override;

    // The module whose resources the page's dialog and title come from.
    static HINSTANCE ResourceModule();

protected:
    // The page's side of the calls above.
    virtual HRESULT OnConnect(IUnknown* object) { (void)object; return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // A message of the page's dialog; the answer is the dialog procedure's result. The base
    // answers TRUE to WM_INITDIALOG (the default focus) and FALSE to everything else.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    // Marks the page changed (or not) and tells the frame.
    void SetDirty(BOOL dirty = TRUE);

    HWND m_hwnd;                     // the page's dialog while it is active
    HWND m_Dlg;                      // the same handle (the name pages use for their dialog)
    LPPROPERTYPAGESITE m_pPageSite;  // the frame's site, one reference
    BOOL m_bDirty;
    BOOL m_bObjectSet;               // SetObjects gave the page an object

private:
    static INT_PTR CALLBACK __DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK __FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void __WatchFrame(HWND frame);
    void __UnwatchFrame();
    // The dialog's size in pixels, measured from a hidden instance of it.
    SIZE __DialogSize() const;

    HWND m_hFrame;                   // the frame's window of the page, watched for PSN_APPLY
    const int m_nDialogId;
    const int m_nTitleId;
};
