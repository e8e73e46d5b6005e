/*
 * Keeps m_bRemind and the check box as opposites: OnInitDialog reads the preference and ticks the
 * box when reminders are off, and each click puts the inverted box state into the member, leaving
 * the preference itself unwritten.
 */
#include "Program/Dialogs/WarningDlg.h"

#include "Program/Common/Preference.h"

BEGIN_MESSAGE_MAP(CWarningDlg, CDialog)
    ON_BN_CLICKED(IDC_MAIL_WARNING_REMIND, OnRemindClicked)
END_MESSAGE_MAP()

CWarningDlg::CWarningDlg(CWnd* parent) : CDialog(IDD_MAIL_WARNING, parent), m_bRemind(FALSE) {}

BOOL CWarningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND box = ::GetDlgItem(m_hWnd, IDC_MAIL_WARNING_REMIND);
    if (box)
    {
        GetPrefFlag(&m_bRemind, L"IsRemainMeMailWarningMsg", TRUE);
        ::SendMessageW(box, BM_SETCHECK, m_bRemind ? BST_UNCHECKED : BST_CHECKED, 0);
    }
    return TRUE;
}

void CWarningDlg::OnRemindClicked()
{
    HWND box = ::GetDlgItem(m_hWnd, IDC_MAIL_WARNING_REMIND);
    if (box)
        m_bRemind = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? FALSE : TRUE;
}
