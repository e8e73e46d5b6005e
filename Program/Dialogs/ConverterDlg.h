// Converts a captured AVI recording into a Windows Media file through the
// capture engine's converter graph, with progress, remaining time and cancel.
#pragma once

#include <windows.h>
#include <time.h>

#include <vector>

#include "Program/Component/SkinDialog.h"
#include "Program/Dialogs/DialogFrame.h"
#include "Tapewell/RecordProfile.h"

class CFxRecWrapper;
class CQButton;
class CQSelectSlider;
struct IMediaPlayback;

// The numbers behind the dialog's texts (sizes in MiB as "%.2f", bit rates in bit/s).
struct ConvertEstimate
{
    float fVideoBitrate;
    CString strSourceSize;
    CString strOutputSize;
};
ConvertEstimate EstimateConversion(int width, int height, float fps, LONGLONG bytes, LONGLONG duration);
// The remaining time after elapsed seconds at percent: "%H:%M:%S" from one hour on, else "%M:%S".
CString FormatRemainingTime(LONGLONG elapsed, int percent);
// The engine's source type of an AVI file: 11 for Motion JPEG video, 2 for other video.
int ConvertSourceType(LPCWSTR path);

class CConverterDlg : public CSkinDialog
{
public:
    enum
    {
        kTemplateId = 101,
        kStartId = 1481,
        kCancelId = 1482,
        kProgressId = 1483,
        kDeleteSourceId = 1484,
        kCloseWhenDoneId = 1485,
        kMessageFail = 1480,
        kMessageConfirmStop = 1479,
        kMessageDiskLow = 1486,
    };
    static const DWORD kAudioBitrate = 192240;

    CConverterDlg(LPCWSTR source, IConverterFrame* frame, CFxRecWrapper* wrapper, CTessary* parentLayout,
                  CWnd* parent, int reserved = 0);
    ~CConverterDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void UpdateProgress(int percent);
    void OnConvertDone();
    void OnConvertDiskLow();

    const RecordProfile& GetProfile() const { return m_profile; }
    const CString& GetTimeText() const { return m_strTime; }
    BOOL IsFinished() const { return m_bFinished; }

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnNcHitTest(CPoint pt);
    void OnStart();
    void OnCancelOrClose();
    void OnDeleteOriginalClicked();
    void OnCloseWhenDoneClicked();
    // A message box of the dialog; the answer (tests answer it themselves).
    virtual int __Ask(UINT textId, UINT flags);
    BOOL BuildOutputName();
    void __FormatTexts();
    void __SetProgress(int shown, int thumb);
    void __DeleteDestination();

    CFxRecWrapper* m_pWrapper;
    IConverterFrame* m_pFrame;
    CQButton* m_pStart;
    CQButton* m_pCancel;
    CQSelectSlider* m_pProgress;
    CQButton* m_pDeleteSource;
    CQButton* m_pCloseWhenDone;
    CString m_strSource;
    CString m_strSourceSize;
    CString m_strOutputSize;
    CString m_strTime;
    std::vector<CString> m_outputs;
    RecordProfile m_profile;
    __time64_t m_tStart;
    BOOL m_bFinished;
    BOOL m_bCancelled;
    BOOL m_bDiskLow;
    BOOL m_bHasAudio;
};
