// The progress of the file-sharing import: a bar and a percentage that step
// once per imported file; the dialog ends itself after the last file.
#pragma once

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxString.h"
#include "Program/Dialogs/SmallDialogIds.h"

class CImportSharingFileProgressDlg : public CDialog
{
public:
    explicit CImportSharingFileProgressDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    // After each imported file.
    void StepIt();

    CString m_strPercent;
    int m_nTotal;  // the number of files, set before DoModal
    int m_nDone;

protected:
    DECLARE_MESSAGE_MAP()
    void OnClose();
    void OnCancelBtn();
    // The percentage text into its control (the progress bar is stepped apart).
    void __ShowPercent();
};
