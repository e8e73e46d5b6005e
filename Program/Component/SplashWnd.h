// The splash window shown while the program starts: the splash picture in a layered window that
// fades in over about a second, with a small "wait" animation on it.
//
// The animation runs on a thread of its own. Everything it touches (pictures, stop flag, window
// handle) lives in a shared state, so the UI thread waits for it while still answering the
// messages the thread's layered-window calls send to the window, and never frees what it uses.
#pragma once

#include <windows.h>

#include <memory>

#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxDialog.h"
#include "Platform/Afx/AfxGdi.h"

class CSplashWnd : public CDialog
{
public:
    enum { IDD = 850 };
    // layout: the application's root layout, where the pictures are looked up.
    CSplashWnd(CWnd* parent, CTessary* layout);
    ~CSplashWnd() override;

    BOOL OnInitDialog() override;
    // Timer 1 (set by the owner when it wants the splash to close itself) ends here.
    void OnOK() override;
    void OnCancel() override;

    // What the animation has shown so far (for whoever watches the start-up).
    int GetOpacity() const;        // percent, 0 to 100
    int GetWaitFrame() const;      // frame counter of the wait animation
    BOOL IsAnimating() const;      // the thread runs
    BOOL HasWaitAnimation() const { return m_hWait != NULL; }

    // The splash picture, owned through the bitmap object.
    HBITMAP m_hSplash;
    CBitmap m_bitmap;
    int m_nWidth;
    int m_nHeight;
    struct State;

protected:
    DECLARE_MESSAGE_MAP()
    void OnTimer(UINT_PTR id);
    void OnPaint();
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* dc);

private:
    static DWORD WINAPI __AnimationThread(LPVOID param);
    void __StopThread();

    CTessary* m_pLayout;
    std::shared_ptr<State> m_pState;
    HANDLE m_hThread;
    HBITMAP m_hWait;
    int m_nFrameWidth;
    int m_nFrameHeight;
    int m_nFrameCount;
};
