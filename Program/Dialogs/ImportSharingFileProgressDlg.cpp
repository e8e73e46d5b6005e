/*
 * Counts imported files and shows the share done as text and bar. The caller sets m_nTotal before
 * the dialog opens, because OnInitDialog takes the bar's range from it, and then calls StepIt once
 * per file. Finishing and cancelling both end the dialog with 0, so only the message posted by
 * OnCancelBtn tells them apart.
 */
#include "Program/Dialogs/ImportSharingFileProgressDlg.h"

#include <commctrl.h>

BEGIN_MESSAGE_MAP(CImportSharingFileProgressDlg, CDialog)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_IMPORT_CANCEL, OnCancelBtn)
END_MESSAGE_MAP()

CImportSharingFileProgressDlg::CImportSharingFileProgressDlg(CWnd* parent)
    : CDialog(IDD_IMPORT_PROGRESS, parent), m_nTotal(0), m_nDone(0)
{
}

BOOL CImportSharingFileProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nDone = 0;
    CString text;
    text.LoadString(1356);
    SetWindowTextW(text);
    if (HWND cancel = ::GetDlgItem(m_hWnd, IDC_IMPORT_CANCEL))
    {
        text.LoadString(151);
        ::SetWindowTextW(cancel, text);
    }
    if (HWND bar = ::GetDlgItem(m_hWnd, IDC_IMPORT_PROGRESS))
    {
        ::SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, m_nTotal));
        ::SendMessageW(bar, PBM_SETSTEP, 1, 0);
    }
    __ShowPercent();
    return TRUE;
}

void CImportSharingFileProgressDlg::StepIt()
{
    // Count and text advance even without a window. The cast cuts fractions off: 2 of 3 files give
    // 66%, and 100% appears only when the count reaches the total.
    ++m_nDone;
    // A total of 0 has no share; the count alone goes on.
    int percent = m_nTotal > 0 ? (int)((double)m_nDone / (double)m_nTotal * 100.0) : 0;
    m_strPercent.Format(L"%d%%", percent);
    if (!IsWindow())
        return;
    __ShowPercent();
    if (HWND bar = ::GetDlgItem(m_hWnd, IDC_IMPORT_PROGRESS))
        ::SendMessageW(bar, PBM_STEPIT, 0, 0);
    if (m_nDone == m_nTotal)
    {
        ::UpdateWindow(m_hWnd);
        // Holds the completed bar on screen for a tenth of a second before the dialog goes.
        Sleep(100);
        EndDialog(0);
    }
}

void CImportSharingFileProgressDlg::__ShowPercent()
{
    if (HWND percent = ::GetDlgItem(m_hWnd, IDC_IMPORT_PERCENT))
        ::SetWindowTextW(percent, m_strPercent);
}

void CImportSharingFileProgressDlg::OnClose()
{
    Default();
}

void CImportSharingFileProgressDlg::OnCancelBtn()
{
    // The dialog does not stop the import itself; it notifies the parent and closes without
    // waiting for a reply.
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        ::PostMessageW(m_pParentWnd->GetSafeHwnd(), WM_SHARE_IMPORT_CANCEL, 0, 0);
    EndDialog(0);
}
