// Dialogs in the manner of the class library's CDialog: modal and modeless,
// from a template of the resource module, from a template in memory, or
// without any template (an empty template of a given style, for windows whose
// controls are made in code).
#pragma once

#include <vector>

#include "Platform/Afx/AfxWnd.h"

class CDialog : public CWnd
{
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    ~CDialog() override;

    const AFX_MSGMAP* GetMessageMap() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Modal: runs its own message loop until EndDialog; the result of EndDialog, -1 on failure.
    virtual INT_PTR DoModal();
    // Modeless from template nIDTemplate (the empty template when the resource
    // module has none).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
    BOOL CreateIndirect(LPCDLGTEMPLATEW lpTemplate, CWnd* pParentWnd = NULL);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    UINT GetTemplateID() const { return m_nIDTemplate; }
    // Style of the empty template used when no template resource exists.
    void SetEmptyTemplateStyle(DWORD style, DWORD exStyle = 0)
    {
        m_dwEmptyStyle = style;
        m_dwEmptyExStyle = exStyle;
    }
    // Style bits forced on and off in whatever template the window is made from.
    void SetTemplateStyleChange(DWORD add, DWORD remove)
    {
        m_dwStyleAdd = add;
        m_dwStyleRemove = remove;
    }
    BOOL IsModal() const { return m_bModal; }
    int GetModalResult() const { return m_nModalResult; }

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    void __OnOKCommand() { OnOK(); }
    void __OnCancelCommand() { OnCancel(); }

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    friend INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
    // The template bytes to create the window from (a copy, with the style changes applied).
    void __PrepareTemplate(UINT nIDTemplate, std::vector<BYTE>& out) const;
    BOOL __CreateFromBytes(std::vector<BYTE>& bytes, HWND hParent);

    DWORD m_dwEmptyStyle;
    DWORD m_dwEmptyExStyle;
    DWORD m_dwStyleAdd;
    DWORD m_dwStyleRemove;
    BOOL m_bModal;
    volatile BOOL m_bEndModal;
    int m_nModalResult;
};

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp);
