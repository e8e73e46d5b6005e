// The settings sheet's second page: mirror, brightness and contrast, which change the
// live picture at once; OK stores them and Cancel puts the camera back.
#pragma once

#include "Program/Component/SkinDialog.h"
#include "Program/Setting/Pages/IMEnhanceHandler.h"
#include "Program/Setting/Pages/StandaloneEnhanceHandler.h"

class CQSlider;
class CQStatic;
class CQButton;

// The page owns both handlers and works through the current one, while its controls belong to the
// window and are valid only between OnInitDialog and OnDestroy.
class CSettingPageEnhance : public CSkinPropertyPage
{
public:
    CSettingPageEnhance(IPageEventSink* sheet, CTessary* rootLayout);
    ~CSettingPageEnhance() override;

    UINT GetDialogID() override { return 406; }
    BOOL OnInitDialog() override;
    void SelectStandaloneHandler(CFxRecWrapper* wrapper);
    void SelectIMHandler(CVideoEffect* effect, HWND deviceInfoWindow);
    BOOL OnApply();
    void RestoreOnCancel();
    void RestoreBackupProperties();
    // Returns before the sliders have moved in IM mode, where the values arrive by message.
    void RefreshSliders();
    CEnhanceHandler* GetHandler() const { return m_pHandler; }

    // Equal to one of the two pointers below, or NULL until a Select method has run.
    CEnhanceHandler* m_pHandler;
    CStandaloneEnhanceHandler* m_pStandaloneHandler;
    CIMEnhanceHandler* m_pIMHandler;
    // NULL without a window or when the control is not found, so each use checks it first.
    CQStatic* m_pBrightnessLabel;
    CQStatic* m_pContrastLabel;
    CQSlider* m_pBrightnessSlider;
    CQSlider* m_pContrastSlider;
    CQButton* m_pMirror;

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    void OnPropertyButton();
    void OnMirrorClicked();
    void OnHScroll(UINT code, UINT pos, CWnd* bar);
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);

private:
    // Static because it reads only the preference, not the button.
    static BOOL __StoredMirror();
    void __ShowAvailable(CQSlider* slider, CQStatic* label, BOOL available);
};
