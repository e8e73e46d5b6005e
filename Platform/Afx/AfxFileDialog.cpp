/*
 * Shows the system's open or save dialog and ties the object to the hook's child window while that
 * window exists. The constructor prepares m_ofn, whose pointers lead into the object's own
 * buffers. DoModal runs the dialog, and messages then arrive in __HookProc, which finds the object
 * through lCustData at first and through DWLP_USER afterwards.
 */
#include "Platform/Afx/AfxFileDialog.h"

#include <string.h>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR defExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : CDialog(0, parent), m_bOpen(bOpenFileDialog)
{
    memset(&m_ofn, 0, sizeof(m_ofn));
    m_szFile[0] = 0;
    if (fileName)
        lstrcpynW(m_szFile, fileName, MAX_PATH);
    if (defExt)
        m_strDefExt = defExt;
    if (filter)
    {
        // "Text|*.txt||" becomes Text, NUL, *.txt, NUL, NUL; the two NULs added below end the list
        // even when the filter lacks its closing bars.
        for (LPCWSTR p = filter; *p; ++p)
            m_filter.push_back(*p == L'|' ? L'\0' : *p);
    }
    m_filter.push_back(0);
    m_filter.push_back(0);
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFile;
    m_ofn.nMaxFile = MAX_PATH;
    // The pointer is taken after the last push_back, since growth may move the buffer.
    m_ofn.lpstrFilter = filter ? m_filter.data() : NULL;
    m_ofn.lpstrDefExt = defExt ? m_strDefExt.GetString() : NULL;
    m_ofn.Flags = flags | OFN_ENABLEHOOK | OFN_EXPLORER;
    m_ofn.lpfnHook = __HookProc;
    m_ofn.lCustData = (LPARAM)this;
}

CFileDialog::~CFileDialog()
{
    if (m_hWnd)
        Detach();
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : NULL;
    if (m_ofn.Flags & OFN_ENABLETEMPLATE)
        m_ofn.hInstance = AfxGetResourceHandle();
    BOOL ok = m_bOpen ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
    if (m_hWnd)
        Detach();
    return ok ? IDOK : IDCANCEL;
}

// The hook runs the child dialog: the object is attached to it while it lives,
// and commands from its controls go through the object's message map.
UINT_PTR CALLBACK CFileDialog::__HookProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_INITDIALOG)
    {
        OPENFILENAMEW* ofn = (OPENFILENAMEW*)lp;
        CFileDialog* self = ofn ? (CFileDialog*)ofn->lCustData : NULL;
        if (!self)
            return FALSE;
        ::SetWindowLongPtrW(hWnd, DWLP_USER, (LONG_PTR)self);
        self->Attach(hWnd);
        self->OnInitDialog();
        return TRUE;
    }
    CFileDialog* self = (CFileDialog*)::GetWindowLongPtrW(hWnd, DWLP_USER);
    // Messages that come before WM_INITDIALOG find no object and are left to the default handling.
    if (!self || self->m_hWnd != hWnd)
        return FALSE;
    if (msg == WM_DESTROY)
    {
        self->Detach();
        return FALSE;
    }
    if (msg == WM_COMMAND || msg == WM_NOTIFY || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC))
    {
        LRESULT result = 0;
        if (self->OnWndMsg(msg, wp, lp, &result))
        {
            // The colour messages answer with a brush, so the handler's own result goes back
            // rather than TRUE.
            if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC)
                return (UINT_PTR)result;
            return TRUE;
        }
    }
    return FALSE;
}
