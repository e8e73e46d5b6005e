// The settings sheet's first page: camera, capture size and quality, microphone, capture
// folder, burst count and shutter interval, through the capture-device handler of the
// current mode. The values are stored when the sheet's OK runs.
#pragma once

#include "Program/Component/SkinDialog.h"
#include "Program/Setting/Pages/IMCaptureDeviceHandler.h"
#include "Program/Setting/Pages/StandaloneCaptureDeviceHandler.h"

class CQComboBox;
class CQButton;
class CQEdit;

// Events of the Capture page to its sheet: another camera than the current one is
// chosen in the device list (104), the current one again (105).
enum
{
    PAGE_EVENT_OTHER_DEVICE = 104,
    PAGE_EVENT_SAME_DEVICE = 105,
};

class CSettingPageCapture : public CSkinPropertyPage
{
public:
    CSettingPageCapture(IPageEventSink* sheet, CTessary* rootLayout);
    ~CSettingPageCapture() override;

    UINT GetDialogID() override { return 405; }
    BOOL OnInitDialog() override;
    BOOL OnApply();

    BOOL IsStandalone();
    void SelectStandaloneHandler(CFxRecWrapper* wrapper, BOOL stopFirst, BOOL reselect);
    void SelectIMHandler(CVideoEffect* effect, BOOL reselect);

    int GetCaptureQuality();
    int GetBurstCount();
    UINT GetShutterInterval();
    void GetCaptureFolder(CString& out, BOOL check);
    const CString& GetCaptureDeviceName();
    BOOL HasCaptureDevice();
    BOOL IsCaptureDeviceSelected();
    BOOL IsDeviceChangePending();
    int GetPendingDeviceIndex();
    void ClearPendingDeviceIndex();
    void GetResolution(UINT* cx, UINT* cy);
    void SetResolution(UINT cx, UINT cy);
    BOOL IsStillPinResolution();
    BOOL IsResolutionChanged();
    void ClearResolutionChanged();
    void RefreshDevices();
    void SetDeviceArrived(BOOL arrived);
    CCaptureDeviceHandler* GetHandler() const { return m_pHandler; }

    // The folder text as stored: "/" as "\", no doubled "\" (a leading "\\" of a network
    // path kept), no trailing "\".
    static CString NormaliseFolder(const CString& text);
    // The burst text without leading zeros; at least one digit is kept.
    static CString NormaliseBurst(const CString& text);
    // The folder chosen with the shell's dialog ("" when cancelled or refused).
    CString BrowseFolder();

    CCaptureDeviceHandler* m_pHandler;
    CStandaloneCaptureDeviceHandler* m_pStandaloneHandler;
    CIMCaptureDeviceHandler* m_pIMHandler;
    CQComboBox* m_pDeviceCombo;
    CQComboBox* m_pQualityCombo;
    CQComboBox* m_pResolutionCombo;
    CQButton* m_pBrowseButton;
    CQButton* m_pBurstDown;
    CQButton* m_pBurstUp;
    CQEdit* m_pBurstEdit;
    CQEdit* m_pFolderEdit;
    CQComboBox* m_pShutterCombo;
    CQButton* m_pWithAudio;
    CQButton* m_pLoadAfterLaunch;
    CQComboBox* m_pAudioCombo;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnDestroy();
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    void OnBrowseFolder();
    void OnCaptureWithAudio();
    void OnBurstDown();
    void OnBurstUp();
    void OnDeviceSelChange();
    void OnResolutionSelChange() { __EnableControls(); }
    static int CALLBACK BrowseCallbackProc(HWND window, UINT msg, LPARAM lParam, LPARAM data);

private:
    void __FillDeviceCombo(int selection);
    void __FillAudio();
    int __UpdateAudioCombo();
    void __EnableControls();
    BOOL __IsSizeAboveRecordBound();
    BOOL __IsSameRegisteredDevice(int registered, int selected);
    CString __GetFolderEditText();
    BOOL __ValidateWorkFolder(const CString& folder);
    void __LayoutEdit(CQEdit* edit);
    void __SendEvent(int event);
};
