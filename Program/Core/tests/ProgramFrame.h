// The real main frame in the test process as the program makes it: the shipped resource DLL as
// the program's resources, and the frame's window over the shipped skin with the application
// layout, settings sheet and engine wrapper that a test gives it.
#pragma once

#include <windows.h>

class CMainFrame;
class CTessary;
class CSettingSheetDlg;
class CFxRecWrapper;

// The shipped resource DLL is the program's resource module while the object lives.
class CShippedResources
{
public:
    CShippedResources();
    ~CShippedResources();
    CShippedResources(const CShippedResources&) = delete;
    CShippedResources& operator=(const CShippedResources&) = delete;
    HMODULE Module() const { return m_hModule; }

private:
    HMODULE m_hModule;
    HINSTANCE m_hPrevious;
};

// The frame's window at 800 x 545 as the program creates it; NULL when it cannot be created.
CMainFrame* CreateProgramFrame(CTessary* appLayout, CSettingSheetDlg* sheet, CFxRecWrapper* wrapper);
// Destroys the frame's window and the frame, drops what its window left queued; frame := NULL.
void DestroyProgramFrame(CMainFrame*& frame);
// The size of a window's rectangle.
SIZE WindowSizeOf(HWND window);
