/*
 * Stretches a skinned window over the primary screen and keeps a child window in it for the video.
 * CreateVideoWindow needs the dialog's own window to exist, makes the child once and ends in
 * FitToScreen, which also runs again whenever the application is activated or deactivated.
 * Cancelling only hides the dialog, so the video window survives until OnDestroy or the
 * destructor.
 */
#include "Program/Dialogs/FullscreenPreviewDlg.h"

#include "Outside/Quillon/Quillon.h"
#include "Program/Core/MainFrameMessages.h"

CFullscreenPreviewDlg::CFullscreenPreviewDlg(CWnd* owner, CTessary* parentLayout)
    : CSkinDialog(CWnd::FromHandle(::GetDesktopWindow()), 0, parentLayout, L"skin_FullscreenPreview.xml"),
      m_rcWindow{0, 0, 0, 0}, m_pOwner(owner), m_hVideoWnd(NULL)
{
}

CFullscreenPreviewDlg::~CFullscreenPreviewDlg()
{
    // The handle may already be dead, since Windows destroys child windows along with their
    // parent.
    if (m_hVideoWnd && ::IsWindow(m_hVideoWnd))
        ::DestroyWindow(m_hVideoWnd);
}

BEGIN_MESSAGE_MAP(CFullscreenPreviewDlg, CSkinDialog)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_ACTIVATEAPP, OnActivateApp)
    ON_COMMAND(kCloseButtonId, OnCloseButton)
END_MESSAGE_MAP()

void CFullscreenPreviewDlg::ComputeRects(int w, int h, int frameX, int frameY, int caption, int menu, RECT* window,
                                         RECT* button)
{
    // The frame is pushed outside the screen. For 1920 x 1080 with frame 4, caption 23 and menu
    // 20, the window spans -4 to 1924 across and -27 to 1104 down, and the button 1889 to 1910
    // across.
    window->left = -frameX;
    window->right = w + frameX;
    window->top = 20 - frameY - menu - caption;
    window->bottom = h + frameY + 20;
    button->left = window->right - 35;
    button->top = 8;
    button->right = window->right - 14;
    button->bottom = 27;
}

void CFullscreenPreviewDlg::CreateVideoWindow()
{
    if (!m_hVideoWnd)
        m_hVideoWnd = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", L"Fullscreen Video",
                                        WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, NULL, NULL, NULL);
    if (CQButton* close = (CQButton*)GetDlgItem(kCloseButtonId))
        close->SetTooltip(134u);
    FitToScreen();
}

void CFullscreenPreviewDlg::FitToScreen()
{
    if (!m_hWnd)
        return;
    HDC screen = ::GetDC(NULL);
    int w = ::GetDeviceCaps(screen, HORZRES), h = ::GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(NULL, screen);
    RECT button;
    // The metrics are read afresh on each call, so a changed screen resolution is picked up at the
    // next fit.
    ComputeRects(w, h, ::GetSystemMetrics(SM_CXFRAME), ::GetSystemMetrics(SM_CYFRAME),
                 ::GetSystemMetrics(SM_CYCAPTION), ::GetSystemMetrics(SM_CYMENU), &m_rcWindow, &button);
    MoveWindow(&m_rcWindow);
    int cx = m_rcWindow.right - m_rcWindow.left, cy = m_rcWindow.bottom - m_rcWindow.top;
    if (CTessary* layout = m_skinLayout.m_pLayout)
    {
        CRect rcButton(button);
        layout->UpdateCtrlPos(L"IDC_BUTTON_FULLSCREEN_CLOSE", &rcButton);
        CRect view(0, 0, cx, cy);
        float x = 0, y = 0, fw = (float)cx, fh = (float)cy;
        layout->RefreshLayout(&view, &x, &y, &fw, &fh, FALSE);
    }
    MoveCtrl(&m_rcWindow);
    // The child is created without WS_VISIBLE; this call is what first shows it, at the full size
    // of the window rectangle.
    if (m_hVideoWnd)
        ::SetWindowPos(m_hVideoWnd, NULL, 0, 0, cx, cy, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CFullscreenPreviewDlg::OnOK()
{
    OnCloseButton();
}

void CFullscreenPreviewDlg::OnCancel()
{
    // Posted, not sent, so the owner handles it from its message loop after this method has
    // returned.
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->PostMessageW(WM_BRING_TO_FRONT, 0, 0);
    ShowWindow(SW_HIDE);
}

LRESULT CFullscreenPreviewDlg::OnActivateApp(WPARAM, LPARAM)
{
    FitToScreen();
    return 0;
}

void CFullscreenPreviewDlg::OnDestroy()
{
    if (m_hVideoWnd && ::IsWindow(m_hVideoWnd))
        ::DestroyWindow(m_hVideoWnd);
    // Cleared so that the destructor does not try to destroy the window a second time.
    m_hVideoWnd = NULL;
    CSkinDialog::OnDestroy();
}
