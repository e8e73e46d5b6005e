// The live camera picture over the whole screen: a skinned dialog with a close
// button and a plain child window into which the engine renders the preview.
#pragma once

#include <windows.h>

#include "Program/Component/SkinDialog.h"

class CFullscreenPreviewDlg : public CSkinDialog
{
public:
    enum { kTemplateId = 1431, kCloseButtonId = 1432 };

    CFullscreenPreviewDlg(CWnd* owner, CTessary* parentLayout);
    ~CFullscreenPreviewDlg() override;

    // Makes the video window once, gives the close button its tooltip and fits the screen.
    void CreateVideoWindow();
    HWND GetVideoWindow() const { return m_hVideoWnd; }
    void FitToScreen();
    const RECT& GetWindowRectangle() const { return m_rcWindow; }

    // The window and close-button rectangles for a screen of w x h with the given frame,
    // caption and menu metrics.
    static void ComputeRects(int w, int h, int frameX, int frameY, int caption, int menu, RECT* window,
                             RECT* button);

    void OnOK() override;
    void OnCancel() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    LRESULT OnActivateApp(WPARAM active, LPARAM threadId);

    RECT m_rcWindow;
    CWnd* m_pOwner; // not owned
    HWND m_hVideoWnd;
};
