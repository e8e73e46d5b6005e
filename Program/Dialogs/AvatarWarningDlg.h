// The warning shown before an avatar effect is applied on a slow machine; the
// caller reads IDOK or IDCANCEL from DoModal.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Program/Dialogs/SmallDialogIds.h"

class CAvatarWarningDlg : public CDialog
{
public:
    explicit CAvatarWarningDlg(CWnd* parent) : CDialog(IDD_AVATAR_WARNING, parent) {}
};
