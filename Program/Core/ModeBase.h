// What the two modes of the main frame share: the frame and its layout, one
// mode timer (the snapshot time-out), the shutter sound, and the operations
// the frame calls without knowing the mode.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

class CMainFrame;
class CTessary;

class CModeBase
{
public:
    CModeBase(CMainFrame* frame, CTessary* layout);
    virtual ~CModeBase() {}
    CModeBase(const CModeBase&) = delete;
    CModeBase& operator=(const CModeBase&) = delete;

    // The frame's timers 1 (shutter sound) and 3 (snapshot time-out).
    virtual void OnTimer(UINT id);
    // An empty path removes that kind of effect.
    virtual void ApplyEffect(CString* path, int option, int kind) = 0;

    // Plays "snapshot.wav" of the program folder from its start; 0 when it cannot.
    BOOL PlaySnapshotSound();

    CMainFrame* m_pFrame;
    CTessary* m_pLayout;
    UINT_PTR m_nModeTimer; // 0: none

protected:
    HWND __FrameWindow() const;
    // Arms the frame's snapshot time-out (timer 3, 1000 ms) as the mode timer.
    void __StartSnapshotTimeout();
};
