// The settings sheet's third page: how long each shared presentation page and each
// shared picture stays in the outgoing video.
#pragma once

#include "Program/Component/SkinDialog.h"

class CQEdit;

class CSettingPageDocument : public CSkinPropertyPage
{
public:
    CSettingPageDocument(IPageEventSink* sheet, CTessary* rootLayout);

    UINT GetDialogID() override { return 851; }
    BOOL OnInitDialog() override;
    // Reads both durations; with fillEdits the edits show them.
    void LoadDurations(BOOL fillEdits);
    BOOL OnApply();

    int GetPPTDuration() const { return m_nPPTDuration; }
    int GetImageDuration() const { return m_nImageDuration; }

    enum { kMinDuration = 1, kMaxDuration = 60 };

    CQEdit* m_pPPTEdit;
    CQEdit* m_pImageEdit;
    int m_nPPTDuration;
    int m_nImageDuration;

protected:
    DECLARE_MESSAGE_MAP()
    void OnDestroy();
    void OnPPTDurationDown() { __Step(m_pPPTEdit, m_nPPTDuration, -1); }
    void OnPPTDurationUp() { __Step(m_pPPTEdit, m_nPPTDuration, +1); }
    void OnImageDurationDown() { __Step(m_pImageEdit, m_nImageDuration, -1); }
    void OnImageDurationUp() { __Step(m_pImageEdit, m_nImageDuration, +1); }

private:
    void __Step(CQEdit* edit, int& duration, int delta);
    void __SetupEdit(CQEdit* edit);
    BOOL __StoreEdit(CQEdit* edit, int& duration, LPCWSTR valueName);
    void __MoveControl(LPCWSTR layoutName, UINT placeOf);
};
