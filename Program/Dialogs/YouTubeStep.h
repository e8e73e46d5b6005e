// What the pages of the upload wizard share: the sheet, the site's links, and
// Backspace kept inside the edits.
#pragma once

#include "Program/Component/SkinDialog.h"

class CYouTubeSheetDlg;

class CYouTubeStep : public CSkinPropertyPage
{
public:
    CYouTubeStep(UINT id, LPCWSTR skin, CYouTubeSheetDlg* sheet, CTessary* rootLayout);
    UINT GetDialogID() override { return m_nDialogId; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnLinkClicked(WPARAM wp, LPARAM lp);
    virtual void OnLink(UINT) {}
    void ColourStatics(const UINT* ids, int count);
    void BoldStatic(UINT id);
    BOOL IsEditWithFocus() const;
    // A skinned control of the page by id (null when it is not one).
    template <class T> T* Ctrl(UINT id) const
    {
        return dynamic_cast<T*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id)));
    }
    CString ItemText(UINT id) const;
    void Message(UINT textId, UINT captionId = 0);

    CYouTubeSheetDlg* m_pSheet;
    UINT m_nDialogId;
    const UINT* m_pEdits;
    int m_nEdits;
};
