// The standalone mode object: the preview window over the frame's preview
// area, into which the engine renders the camera, the snapshots, the record
// handlers and the device arrival and loss of the camera it owns.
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
    // Ends the recording; the files written go to files.
    virtual HRESULT End(std::vector<CString>&) { return S_FALSE; }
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
    // Re-initialises the engine on the camera chosen in the settings sheet.
    virtual HRESULT OnSelectOtherCaptureDevice();
    // The full-screen preview window (kept where the preference keeps the command).
    virtual void ShowFullscreenPreview() {}
    virtual HRESULT StopRecord(std::vector<CString>&) { return S_FALSE; }
    virtual void StartMotionRecord() {}
    virtual void StopMotionRecord(std::vector<CString>&) {}
    virtual void ApplyEffect(CString* path, int option, int kind);
    virtual void RemoveEffect(int kind);
    virtual void OnTimer(UINT_PTR) {}
    // The standalone layout for a capture width: 4 (320 x 240) or 5 (640 x 480).
    static int GetPreviewLayoutMode(int width, int height);
    CRecordHandler* GetCurrentRecordHandler() const { return m_pCurrentHandler; }
    CRecordHandler* GetTimerRecordHandler() { return &m_timerHandler; }
    HWND GetPreviewWindow() const { return m_hPreview; }

    CMainFrame* m_pFrame;
    CFxRecWrapper* m_pWrapper;
    CTessary* m_pFrameLayout;
    CTessary* m_pAppLayout;
    CSettingSheetDlg* m_pSettings;
    int m_eMode;
    CRecordHandler m_manualHandler;
    CRecordHandler m_timerHandler;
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
