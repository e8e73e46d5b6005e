// The settings sheet: the only place where the capture, file-sharing and
// time-stamp settings are read and written. The frame and the modes reach it
// through these operations; its four pages (Capture, Enhance, Document, Time
// stamp) live as long as the sheet, their windows only while it is shown.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Component/QBasePropertySheet.h"
#include "Program/Core/FxRecWrapper.h"

class CVideoEffect;
class CFxRecWrapper;
class CTessary;
class CWnd;
class CQButton;
class CSettingPageCapture;
class CSettingPageEnhance;
class CSettingPageDocument;
class CSettingPageTimeInfo;

class CSettingSheetDlg : public CQBasePropertySheet
{
public:
    CSettingSheetDlg(CTessary* layout = NULL, CWnd* parent = NULL, int startPage = 0);
    ~CSettingSheetDlg() override;
    CSettingSheetDlg(const CSettingSheetDlg&) = delete;
    CSettingSheetDlg& operator=(const CSettingSheetDlg&) = delete;

    // The sheet steers the virtual camera through videoEffect from now on;
    // deviceInfoWindow receives the selected device's record.
    virtual void SetIMMode(CVideoEffect* videoEffect, HWND deviceInfoWindow, int reselect);
    virtual void SetStandaloneMode(CFxRecWrapper* wrapper, BOOL stopFirst, BOOL reselect);
    // Every page can be dragged by any point.
    virtual void SetPagesFlag(BOOL draggable);
    virtual BOOL HasCaptureDevice() const;
    virtual BOOL IsCaptureDeviceSelected() const;
    virtual CString GetCaptureDeviceName() const;
    // The chosen capture size; 320 x 240 until a camera is selected.
    virtual void GetResolution(SIZE* size) const;
    virtual void SetResolution(SIZE size);
    virtual BOOL IsResolutionChanged() const;
    virtual BOOL IsStillPinResolution() const;
    virtual BOOL IsBeyondRecordingBound() const;
    virtual void ClearResolutionChanged();
    virtual void ClearPendingDeviceIndex();
    virtual void RefreshDevices();
    virtual void SetDeviceArrived(BOOL arrived);
    virtual void EnableEnhancePage(BOOL on);
    virtual void EnableAllPages();
    virtual void DisableAllPages();
    virtual void RestoreBackupProperties();
    // The stored capture folder; FALSE when it is empty.
    virtual BOOL GetCaptureFolder(CString& out) const;

    // With check, the folder is tested for writing; an unusable folder is reported
    // and gives an empty string.
    virtual void GetCaptureFolder(CString& out, BOOL check) const;
    virtual int GetCaptureQuality() const;
    virtual int GetBurstCount() const;
    virtual UINT GetShutterInterval() const;
    BOOL IsDeviceChangePending() const;
    int GetPendingDeviceIndex() const;
    void GetResolution(UINT* cx, UINT* cy) const;
    void SetResolution(UINT cx, UINT cy);
    BOOL IsResolutionAtLeastQVGA() const;
    double GetResolutionScale() const;
    // The largest size recorded through the video pin.
    void GetRecordBound(UINT* cx, UINT* cy) const;

    int GetPPTDuration() const;
    int GetImageDuration() const;
    const CString* GetStampDateFormat() const;
    const CString* GetStampTimeFormat() const;
    const CString* GetStampFontName() const;
    const COLORREF* GetStampColor() const;
    UINT GetStampFontSize() const;
    // 0 left-top, 1 right-top, 2 left-bottom, 3 right-bottom.
    UINT GetStampPlacement() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPageEvent(LPARAM lParam, int event) override;
    // Beside the anchor rectangle (standalone mode only), kept on the screen.
    void PlaceNextToMainWindow();

    CSettingPageCapture* GetCapturePage() const { return m_pCapturePage; }
    CSettingPageEnhance* GetEnhancePage() const { return m_pEnhancePage; }
    CSettingPageDocument* GetDocumentPage() const { return m_pDocumentPage; }
    CSettingPageTimeInfo* GetTimeInfoPage() const { return m_pTimeInfoPage; }

    enum
    {
        PAGE_STATE_ENHANCE_DISABLED = 0,
        PAGE_STATE_ALL_DISABLED = 1,
        PAGE_STATE_ALL_ENABLED = 2,
    };

    CTessary* m_pLayout; // not owned
    CWnd* m_pParent;     // not owned
    int m_nStartPage;
    BOOL m_bPagesDraggable;
    CFxRecWrapper* m_pWrapper = NULL; // not owned

    CSettingPageCapture* m_pCapturePage;
    CSettingPageEnhance* m_pEnhancePage;
    CSettingPageDocument* m_pDocumentPage;
    CSettingPageTimeInfo* m_pTimeInfoPage;
    CQButton* m_pOKButton;
    CQButton* m_pCancelButton;
    CQButton* m_pTabButtons[4]; // Capture, Enhance, Document, Time stamp
    int m_nPageState;
    RECT m_rcAnchor; // screen coordinates; only left and right are read

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    void OnOKButton() { OnOK(); }
    void OnCancelButton() { OnCancel(); }
    void OnTabCapture() { SetActivePage(0); }
    void OnTabEnhance() { SetActivePage(1); }
    void OnTabDocument() { SetActivePage(2); }
    void OnTabTimeInfo() { SetActivePage(3); }

private:
    void __EnableEnhance(BOOL on);
    void __EnablePages(BOOL on);
};
