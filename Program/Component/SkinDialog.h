// A dialog laid out from its skin file, and the page of a skinned sheet.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxDialog.h"
#include "Program/Component/SkinLayout.h"

class CSkinDialog : public CDialog
{
public:
    CSkinDialog(CWnd* parent, UINT nIDTemplate, CTessary* rootLayout, LPCWSTR skinFile, const RECT* view = NULL);
    ~CSkinDialog() override;

    BOOL OnInitDialog() override;
    // Places the controls for rect (the factory's MoveCtrl with the view index).
    virtual void MoveCtrl(const RECT* rect);
    // Between loading the layout and creating the controls.
    virtual void BeforeCreateControls() {}

    // Moves the dialog so that its centre lies on other's centre, kept on the screen.
    void CenterOnParent(CWnd* other);
    HRESULT PaintBackground(CDC* dc);
    // The rectangle the layout works in: the copy given at construction, else
    // the view owner's client rectangle.
    CRect GetViewRectangle() const;
    // The command handler of a close or cancel button: the dialog's OnCancel.
    void OnCloseButton() { OnCancel(); }

    CSkinLayout m_skinLayout;
    CWnd* m_pViewOwner;
    RECT* m_pViewRect;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnDestroy();
};

// Implemented by a sheet: the events of its pages.
class IPageEventSink
{
public:
    virtual ~IPageEventSink() {}
    virtual void OnPageEvent(LPARAM lParam, int event) = 0;
};

class IPageEventSource
{
public:
    explicit IPageEventSource(IPageEventSink* sink = NULL) : m_pSink(sink) {}
    virtual ~IPageEventSource() {}
    IPageEventSink* m_pSink;
};

enum
{
    PAGE_EVENT_OK = 0,
    PAGE_EVENT_CANCEL = 1,
    PAGE_EVENT_BACK = 2,
    PAGE_EVENT_DRAG = 3,
};

class CSkinPropertyPage : public CSkinDialog, public IPageEventSource
{
public:
    CSkinPropertyPage(UINT nIDTemplate, CTessary* rootLayout, LPCWSTR skinFile, IPageEventSink* sheet,
                      const RECT* view = NULL);
    ~CSkinPropertyPage() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The parent becomes the view owner; the page is made as a modeless child.
    BOOL Create(UINT nIDTemplate, CWnd* parent) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    virtual UINT GetDialogID() = 0;
    virtual BOOL OnNext() { return TRUE; }
    virtual BOOL OnBack() { return TRUE; }

    int m_bAllowOK;
    int m_bAllowCancel;
    int m_bAllowNext;
    int m_bAllowBack;
    int m_nDragStartX;
    int m_nDragStartY;
    int m_bDragging;
    int m_bDragEnabled;

protected:
    DECLARE_MESSAGE_MAP()
    void OnKeyDown(UINT ch, UINT rep, UINT flags);
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void __SendEvent(LPARAM lParam, int event);
};
