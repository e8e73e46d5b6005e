// The standalone mode object: the preview window over the frame's preview
// area and the record handlers. Until the engine road is built the mode
// previews nothing; its preview window shows where the picture goes.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"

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
    CStandalone_Mode(const CStandalone_Mode&) = delete;
    CStandalone_Mode& operator=(const CStandalone_Mode&) = delete;

    // Hides the preview window for modes 0 to 3; places it at "PREVIEW_WINDOW_320x240"
    // or "PREVIEW_WINDOW_640x480" for modes 4 and 5.
    virtual void PlacePreviewWindow(int mode);
    // Shows the preview window for the mode (the frame's area stays clear for it).
    virtual void ShowPreview(int mode);
    virtual HRESULT StartPreview();
    virtual HRESULT StopPreview();
    virtual BOOL HasSelectedDevice() const { return FALSE; }
    // FALSE when no camera exists.
    virtual BOOL HasDevice() const { return FALSE; }
    virtual void OnDeviceChange(LPCWSTR) {}
    virtual void OnDeviceArrival(WPARAM, LPARAM) {}
    virtual BOOL OnDeviceLost() { return FALSE; }
    virtual void SaveCurrentDevice() {}
    virtual HRESULT StopRecord(std::vector<CString>&) { return S_FALSE; }
    virtual void StartMotionRecord() {}
    virtual void StopMotionRecord(std::vector<CString>&) {}
    virtual void RemoveEffect(int) {}
    virtual void OnTimer(UINT_PTR) {}
    // 4 for a capture width below 640, else 5.
    static int GetPreviewLayoutMode(int width, int height);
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
