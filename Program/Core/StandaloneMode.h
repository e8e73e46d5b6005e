// The standalone mode object as the layout builders see it: its preview
// window placement and the identity of its record handlers.
#pragma once

#include <windows.h>

class CMainFrame;
class CFxRecWrapper;
class CSettingSheetDlg;
class CTessary;

class CRecordHandler
{
public:
    virtual ~CRecordHandler() {}
};

class CStandalone_Mode
{
public:
    CStandalone_Mode(CMainFrame* frame, CFxRecWrapper* wrapper, CTessary* frameLayout, CTessary* appLayout,
                     CSettingSheetDlg* settings, int mode);
    virtual ~CStandalone_Mode();
    // Hides the preview window for modes 0 to 3; places it at "PREVIEW_WINDOW_320x240"
    // or "PREVIEW_WINDOW_640x480" for modes 4 and 5.
    virtual void PlacePreviewWindow(int mode);
    CRecordHandler* GetCurrentRecordHandler() const { return m_pCurrentHandler; }
    CRecordHandler* GetTimerRecordHandler() { return &m_timerHandler; }

    CMainFrame* m_pFrame;
    CFxRecWrapper* m_pWrapper;
    CTessary* m_pFrameLayout;
    CTessary* m_pAppLayout;
    CSettingSheetDlg* m_pSettings;
    int m_eMode;
    CRecordHandler m_manualHandler;
    CRecordHandler m_timerHandler;
    CRecordHandler* m_pCurrentHandler; // the manual handler at first
    HWND m_hPreview;                   // the preview window, when made
};
