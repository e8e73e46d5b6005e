// The standalone mode object: the preview window over the frame's preview
// area, into which the engine renders the camera, the snapshots, the record
// handlers and the device arrival and loss of the camera it owns.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/ModeBase.h"
#include "Program/Core/RecordHandler.h"

class CMainFrame;
class CFxRecWrapper;
class CSettingSheetDlg;
class CTessary;

class CStandalone_Mode : public CModeBase
{
public:
    CStandalone_Mode(CMainFrame* frame, CFxRecWrapper* wrapper, CTessary* frameLayout, CTessary* appLayout,
                     CSettingSheetDlg* settings, int mode);
    ~CStandalone_Mode() override;
    CStandalone_Mode(const CStandalone_Mode&) = delete;
    CStandalone_Mode& operator=(const CStandalone_Mode&) = delete;

    // Hides the preview window for modes 0 to 3; places it at "PREVIEW_WINDOW_320x240"
    // or "PREVIEW_WINDOW_640x480" for modes 4 and 5 and hands it to the engine.
    virtual int PlacePreviewWindow(int mode);
    // The engine renders into the preview window again.
    virtual void ShowPreview(int mode);
    // The logo (or black) over the preview area; 1.
    int PaintLogo();
    virtual HRESULT StartPreview();
    virtual HRESULT StopPreview();
    // 1: a still-pin picture comes later; 0: the file is written; E_FAIL.
    HRESULT Snapshot(LPCWSTR path);
    virtual BOOL HasSelectedDevice() const;
    // E_FAIL (and message box 742) when no camera exists.
    virtual HRESULT HasDevice();
    virtual void OnDeviceChange(LPCWSTR devicePath);
    virtual void OnDeviceArrival(WPARAM wParam, LPARAM index);
    virtual BOOL OnDeviceLost();
    virtual HRESULT SaveCurrentDevice();
    // The current record handler's start (the engine must preview) and end.
    virtual HRESULT StartRecord();
    virtual HRESULT StopRecord(std::vector<CString>& files);
    // One motion-triggered recording through the manual handler.
    virtual HRESULT StartMotionRecord();
    virtual void StopMotionRecord(std::vector<CString>& files);
    // 0 the manual handler, 1 the timer handler, any other value none.
    void SelectRecordHandler(int kind);
    void ApplyEffect(CString* path, int option, int kind) override;
    // Re-initialises the engine on the camera chosen in the settings sheet.
    virtual HRESULT OnSelectOtherCaptureDevice();
    // The full-screen preview window (kept where the preference keeps the command).
    virtual void ShowFullscreenPreview() {}
    virtual void RemoveEffect(int kind);
    // The standalone layout for a capture width: 4 (320 x 240) or 5 (640 x 480).
    static int GetPreviewLayoutMode(int width, int height);
    CRecordHandler* GetCurrentRecordHandler() const { return m_pCurrentHandler; }
    CTimerRecordHandler* GetTimerRecordHandler() { return &m_timerHandler; }
    CManualRecordHandler* GetManualRecordHandler() { return &m_manualHandler; }
    // TRUE when the timer handler is current and watches for motion.
    BOOL IsMotionDetectionRun() const
    {
        return m_pCurrentHandler == &m_timerHandler && m_timerHandler.IsMotionDetectionType();
    }
    HWND GetPreviewWindow() const { return m_hPreview; }

    CFxRecWrapper* m_pWrapper;
    CTessary* m_pAppLayout;
    CSettingSheetDlg* m_pSettings;
    int m_eMode;
    CManualRecordHandler m_manualHandler;
    CTimerRecordHandler m_timerHandler;
    CRecordHandler* m_pCurrentHandler; // the manual handler at first
    HWND m_hPreview;                   // the preview window
    WNDPROC m_pfnOldProc;
    RECT m_rcPreview;                  // last layout rectangle, frame client coordinates
    BOOL m_bFullscreen;
    HBITMAP m_hThumbLarge;
    void* m_pThumbLargeBits;
    HBITMAP m_hThumbSmall;
    void* m_pThumbSmallBits;

private:
    static LRESULT CALLBACK PreviewWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    BOOL __IsPopup() const;
    void __StopEngine();
};
