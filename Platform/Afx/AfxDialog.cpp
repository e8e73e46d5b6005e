/*
 * Runs modal and modeless dialogs as window objects, both on top of the system's modeless creation
 * call. A thread-local pointer and a CBT hook tie the C++ object to the dialog window before its
 * controls exist, so WM_INITDIALOG can already reach OnInitDialog. DoModal disables the parent,
 * pumps messages until EndDialog sets a flag, then destroys the window itself. IsDialogMessage
 * turns Enter and Esc into IDOK and IDCANCEL commands, which the message map routes to OnOK and
 * OnCancel.
 */
#include "Platform/Afx/AfxDialog.h"

#include <string.h>

namespace {

thread_local CWnd* t_pendingDialog = nullptr;

BOOL IsImeClass(HWND hWnd)
{
    // Zeroed so that a failed class lookup compares as an empty name and counts as no IME window.
    WCHAR name[64] = {0};
    ::GetClassNameW(hWnd, name, 64);
    return _wcsicmp(name, L"IME") == 0 || _wcsnicmp(name, L"MSCTFIME", 8) == 0;
}

// Attaches the dialog object to the dialog window itself (the first window
// made while its template is created) and subclasses it.
LRESULT CALLBACK DialogCbtHook(int code, WPARAM wp, LPARAM lp)
{
    // An input method window may be created on this thread ahead of the dialog; skipping it keeps
    // the pointer pending for the real one.
    if (code == HCBT_CREATEWND && t_pendingDialog && !IsImeClass((HWND)wp))
    {
        CWnd* pWnd = t_pendingDialog;
        // Cleared before subclassing, so the controls created next are not taken for the dialog.
        t_pendingDialog = nullptr;
        pWnd->SubclassWindow((HWND)wp);
    }
    return ::CallNextHookEx(NULL, code, wp, lp);
}

} // namespace

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = static_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // TRUE lets the system put the focus on the first control; an override that sets the focus
    // itself returns FALSE.
    return pDlg ? pDlg->OnInitDialog() : TRUE;
}

CDialog::CDialog() : CDialog(0, NULL) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd), m_dwEmptyStyle(WS_POPUP | WS_CLIPCHILDREN),
      m_dwEmptyExStyle(0), m_dwStyleAdd(0), m_dwStyleRemove(0), m_bModal(FALSE), m_bEndModal(FALSE),
      m_nModalResult(-1)
{
}

CDialog::~CDialog() {}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, __OnOKCommand)
    ON_COMMAND(IDCANCEL, __OnCancelCommand)
END_MESSAGE_MAP()

void CDialog::__PrepareTemplate(UINT nIDTemplate, std::vector<BYTE>& out) const
{
    out.clear();
    DWORD size = 0;
    if (nIDTemplate)
    {
        HINSTANCE res = AfxGetResourceHandle();
        HRSRC info = ::FindResourceW(res, MAKEINTRESOURCEW(nIDTemplate), (LPCWSTR)RT_DIALOG);
        if (info)
        {
            HGLOBAL g = ::LoadResource(res, info);
            size = ::SizeofResource(res, info);
            if (g && size >= sizeof(DLGTEMPLATE))
            {
                const BYTE* p = (const BYTE*)::LockResource(g);
                out.assign(p, p + size);
            }
        }
    }
    // Reached for id 0 as well as for a resource that is absent or too small. The result is 18 + 6
    // = 24 zeroed bytes before the styles go in, so the control count is 0.
    if (out.empty())
    {
        // The empty template: header, no menu, the default class, no title.
        out.resize(sizeof(DLGTEMPLATE) + 3 * sizeof(WORD), 0);
        DLGTEMPLATE* t = (DLGTEMPLATE*)out.data();
        t->style = m_dwEmptyStyle;
        t->dwExtendedStyle = m_dwEmptyExStyle;
    }
    // Bits are removed before others are added, so a bit named in both masks ends up set.
    DWORD* style;
    if (((WORD*)out.data())[0] == 1 && ((WORD*)out.data())[1] == 0xFFFF)
        style = (DWORD*)(out.data() + 12); // DLGTEMPLATEEX: version, signature, help id, ex style, style
    else
        style = (DWORD*)out.data();
    *style = (*style & ~m_dwStyleRemove) | m_dwStyleAdd;
}

BOOL CDialog::__CreateFromBytes(std::vector<BYTE>& bytes, HWND hParent)
{
    // Saved and restored so that creating one dialog during the creation of another leaves the
    // outer pointer as it was.
    CWnd* saved = t_pendingDialog;
    t_pendingDialog = this;
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, DialogCbtHook, NULL, ::GetCurrentThreadId());
    HWND h = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), (LPCDLGTEMPLATEW)bytes.data(), hParent, AfxDlgProc,
                                          0);
    if (hook)
        ::UnhookWindowsHookEx(hook);
    t_pendingDialog = saved;
    if (!h)
    {
        // The hook may have attached this object before creation failed, and it must not keep that
        // window's handle.
        if (m_hWnd)
            UnsubclassWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd)
        return FALSE;
    // Id 0 or a null parent keeps the value given earlier, for instance to the constructor.
    if (nIDTemplate)
        m_nIDTemplate = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    std::vector<BYTE> bytes;
    __PrepareTemplate(m_nIDTemplate, bytes);
    return __CreateFromBytes(bytes, m_pParentWnd ? m_pParentWnd->m_hWnd : NULL);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW lpTemplate, CWnd* pParentWnd)
{
    if (m_hWnd || !lpTemplate)
        return FALSE;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    m_bModal = FALSE;
    CWnd* saved = t_pendingDialog;
    t_pendingDialog = this;
    HHOOK hook = ::SetWindowsHookExW(WH_CBT, DialogCbtHook, NULL, ::GetCurrentThreadId());
    HWND h = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), lpTemplate,
                                          m_pParentWnd ? m_pParentWnd->m_hWnd : NULL, AfxDlgProc, 0);
    if (hook)
        ::UnhookWindowsHookEx(hook);
    t_pendingDialog = saved;
    if (!h && m_hWnd)
        UnsubclassWindow();
    return h != NULL;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1;
    std::vector<BYTE> bytes;
    __PrepareTemplate(m_nIDTemplate, bytes);
    HWND hParent = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    // Disabling a child would leave the rest of its frame usable, so the top-level ancestor
    // becomes the owner.
    if (hParent && (::GetWindowLongPtrW(hParent, GWL_STYLE) & WS_CHILD))
        hParent = ::GetAncestor(hParent, GA_ROOT);
    BOOL reenable = FALSE;
    m_bModal = TRUE;
    m_bEndModal = FALSE;
    m_nModalResult = -1;
    // A parent that was already disabled, say by an outer modal dialog, is left alone here and not
    // enabled on return.
    if (hParent && ::IsWindowEnabled(hParent))
    {
        ::EnableWindow(hParent, FALSE);
        reenable = TRUE;
    }
    if (__CreateFromBytes(bytes, hParent))
    {
        // OnInitDialog runs inside the creation call and may already have called EndDialog; the
        // loop is then skipped and the dialog is not shown here.
        if (!m_bEndModal && m_hWnd)
        {
            if (!::IsWindowVisible(m_hWnd))
                ::ShowWindow(m_hWnd, SW_SHOW);
            MSG msg;
            while (!m_bEndModal && m_hWnd && ::IsWindow(m_hWnd))
            {
                BOOL r = ::GetMessageW(&msg, NULL, 0, 0);
                if (r <= 0)
                {
                    // WM_QUIT is posted again so that the outer message loop sees it too.
                    if (r == 0)
                        ::PostQuitMessage((int)msg.wParam);
                    break;
                }
                if (!AfxPreTranslateMessage(&msg))
                {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageW(&msg);
                }
            }
        }
    }
    // The parent is enabled before the dialog is destroyed; otherwise Windows could find no
    // enabled owner to activate and bring another application forward.
    if (reenable)
        ::EnableWindow(hParent, TRUE);
    if (m_hWnd)
    {
        if (hParent && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(hParent);
        DestroyWindow();
    }
    m_bModal = FALSE;
    return m_nModalResult;
}

// Modal: the flag ends DoModal's loop, and WM_NULL wakes GetMessage so that the flag gets tested.
// Modeless: the window is just hidden, so Create still returns FALSE until it is destroyed.
void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_bModal)
    {
        m_bEndModal = TRUE;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
    else if (m_hWnd)
        ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnOK()
{
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    // Keys for windows outside this dialog are left to their own handling.
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}
