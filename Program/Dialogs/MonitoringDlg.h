// The set-up of an unattended recording: a timer recording, a time lapse with
// its frame interval, or motion detection over an area drawn on a small live
// preview; each runs from the confirmation until a chosen time.
#pragma once

#include <windows.h>
#include <time.h>

#include "Program/Component/SkinDialog.h"
#include "Program/Dialogs/PreviewRegion.h"

class CFxRecWrapper;
class CQSpinTimeEdit;

class CMonitoringDlg : public CSkinDialog
{
public:
    enum
    {
        kTemplateId = 900,
        kResultStart = 918,
        kResultCancel = 919,
        kCloseId = 920,
        kMessageTimePassed = 955,
    };
    enum { E_TIMER_RECORD = 0, E_TIME_LAPSE = 1, E_MOTION_DETECTION = 2 };
    static const LONGLONG kMaxDelayMs = 2592000000LL;

    CMonitoringDlg(CWnd* parent, CTessary* parentLayout, CFxRecWrapper* wrapper);
    ~CMonitoringDlg() override;

    BOOL OnInitDialog() override;
    // Milliseconds from now to the chosen time of the current type; 0 when it is not ahead.
    virtual LONGLONG GetStartDelay() const;
    // Shows a bottom-up frame of the given size under the region (the caller keeps it).
    void SetPreviewImage(HBITMAP frame, const SIZE* size);
    void LoadSettings(BOOL fillControls);
    // The region of the 80 x 60 preview as fractions of the picture.
    static void RegionToFractions(const RECT& region, float out[4]);

    int m_nRecordType;
    __time64_t m_tChosen[3];
    UINT m_nInterval;
    CPreviewRegion m_previewRegion;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnNcHitTest(CPoint pt);
    void OnPaint();
    void OnDestroy();
    void OnConfirm();
    void OnCancelBtn();
    void OnEditStartTime(UINT id);
    // Asks the date and time dialog for chosen time k; TRUE when it was changed.
    virtual BOOL __PickTime(__time64_t* out);
    virtual void __ShowMessage(UINT textId);
    void __ShowChosenTime(int k);

    CQRadioButton* m_pTimerRadio;
    CQStatic* m_pTimerTime;
    CQRadioButton* m_pLapseRadio;
    CQStatic* m_pLapseTime;
    CQSpinTimeEdit* m_pInterval;
    CQRadioButton* m_pMotionRadio;
    CQStatic* m_pMotionTime;
    HBITMAP m_hPreview;
    CFxRecWrapper* m_pWrapper;
};
