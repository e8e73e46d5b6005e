// The open-file dialog of the effect-package import; with its own template it
// shows a text and a link to the effects-sharing site below the system's part.
#pragma once

#include "Platform/Afx/AfxFileDialog.h"
#include "Program/Component/HyperLink.h"
#include "Program/Dialogs/SmallDialogIds.h"

class CBrowseEffectDlg : public CFileDialog
{
public:
    CBrowseEffectDlg(UINT templateId, UINT titleId, UINT textId, LPCWSTR filter, DWORD flags);
    BOOL OnInitDialog() override;

    CString m_strTitle;
    UINT m_nTextId;
    CHyperLink m_link;
};
