// The system's open and save dialogs in the manner of the class library's
// CFileDialog: a filter in the "text|pattern|...||" form, the explorer style
// with a hook, and OnInitDialog run on the part the program adds (the hook's
// child dialog, from a template of the resource module when asked for).
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxString.h"

class CFileDialog : public CDialog
{
public:
    CFileDialog(BOOL bOpenFileDialog, LPCWSTR defExt = NULL, LPCWSTR fileName = NULL,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = NULL, CWnd* parent = NULL);
    ~CFileDialog() override;

    // IDOK when a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override { return TRUE; }
    CString GetPathName() const { return CString(m_szFile); }

    OPENFILENAMEW m_ofn;

protected:
    static UINT_PTR CALLBACK __HookProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp);

    BOOL m_bOpen;
    std::vector<WCHAR> m_filter;  // the filter with NULs in place of '|'
    WCHAR m_szFile[MAX_PATH];
    CString m_strDefExt;
};
