// The reminder shown before files are sent by e-mail. Its check box stands for
// "do not remind me again"; the caller reads m_bRemind after DoModal.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Program/Dialogs/SmallDialogIds.h"

class CWarningDlg : public CDialog
{
public:
    explicit CWarningDlg(CWnd* parent);
    BOOL OnInitDialog() override;

    BOOL m_bRemind;

protected:
    DECLARE_MESSAGE_MAP()
    void OnRemindClicked();
};
