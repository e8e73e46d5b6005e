/*
 * Sets title, text and filter of an open-file dialog, and turns a template control into a
 * clickable link.
 */
#include "Program/Dialogs/BrowseEffectDlg.h"

#include "Program/Definition/StagehallSite.h"

CBrowseEffectDlg::CBrowseEffectDlg(UINT templateId, UINT titleId, UINT textId, LPCWSTR filter, DWORD flags)
    : CFileDialog(TRUE, NULL, NULL, flags, filter, NULL), m_nTextId(textId)
{
    m_strTitle.LoadString(titleId);
    // The structure stores only a pointer, so the title is a member that outlives the constructor
    // and must not change while the dialog is open.
    m_ofn.lpstrTitle = m_strTitle;
    if (flags & OFN_ENABLETEMPLATE)
        m_ofn.lpTemplateName = MAKEINTRESOURCEW(templateId);
}

BOOL CBrowseEffectDlg::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    if (HWND text = ::GetDlgItem(m_hWnd, IDC_BROWSE_EFFECT_TEXT))
    {
        CString s;
        s.LoadString(m_nTextId);
        ::SetWindowTextW(text, s);
    }
    if (::GetDlgItem(m_hWnd, IDC_BROWSE_EFFECT_LINK) && m_link.SubclassDlgItem(IDC_BROWSE_EFFECT_LINK, this))
    {
        m_link.SetURL(STAGEHALL_SITE_URL);
        m_link.SetWindowTextW(STAGEHALL_SITE_URL);
        m_link.SetLinkCursor(::LoadCursorW(NULL, IDC_HAND));
        m_link.SetUnderline(TRUE);
    }
    return TRUE;
}
