// The record handlers of the standalone mode: the manual handler for the
// record button and for each motion-triggered recording, and the timer
// handler for the timer, time-lapse and motion-detection runs set up in the
// monitoring dialog. A handler prepares the output file and the profile,
// starts and stops the engine's recording, keeps the files it wrote and
// blocks system shutdown while it records.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"

class CProfileCatalog;
class CFxRecWrapper;
class CSettingSheetDlg;
class CMainFrame;
class CMonitoringDlg;
class CTessary;

// Record flags handed to the engine.
enum
{
    RECORD_FLAGS_WITH_AUDIO = 1,
    RECORD_FLAGS_NO_AUDIO = 3,
};

class CRecordHandler
{
public:
    CRecordHandler(CFxRecWrapper* wrapper, CMainFrame* frame, CSettingSheetDlg* settings);
    virtual ~CRecordHandler();
    CRecordHandler(const CRecordHandler&) = delete;
    CRecordHandler& operator=(const CRecordHandler&) = delete;

    // Ends the recording: files receives every path written since the last
    // End (S_FALSE and nothing stopped when there is none).
    virtual HRESULT End(std::vector<CString>& files);
    // The output file and profile handed to the engine; FALSE when they cannot be.
    virtual BOOL PrepareRecord();
    virtual HRESULT Start(DWORD recFlags) = 0;
    virtual HRESULT Stop();

    // Starts a recording while the engine previews; a failure when nothing started.
    HRESULT Begin();
    void AddRecordedFile(LPCWSTR path);
    const std::vector<CString>& GetRecordedFiles() const { return m_files; }

    CProfileCatalog* m_pCatalog; // owned
    CFxRecWrapper* m_pWrapper;
    CSettingSheetDlg* m_pSettings;
    CMainFrame* m_pFrame;

protected:
    // The path prepared last is dropped again when its recording did not start.
    void __DropLastPrepared();
    void __BlockShutdown();
    void __UnblockShutdown();
    // The virtual Stop under the wait cursor; the shutdown block goes.
    HRESULT __StopAndUnblock();
    HWND __FrameWindow() const;

    std::vector<CString> m_files;
};

class CManualRecordHandler : public CRecordHandler
{
public:
    CManualRecordHandler(CFxRecWrapper* wrapper, CMainFrame* frame, CSettingSheetDlg* settings)
        : CRecordHandler(wrapper, frame, settings)
    {
    }
    HRESULT Start(DWORD recFlags) override;
};

class CTimerRecordHandler : public CRecordHandler
{
public:
    CTimerRecordHandler(CFxRecWrapper* wrapper, CMainFrame* frame, CSettingSheetDlg* settings, CTessary* appLayout);
    ~CTimerRecordHandler() override;

    HRESULT End(std::vector<CString>& files) override;
    BOOL PrepareRecord() override;
    HRESULT Start(DWORD recFlags) override;
    HRESULT Stop() override;

    BOOL IsMotionDetectionType() const;
    int GetRecordType() const;
    void CloseMonitoringDlg();
    // The frame's timer 7 fired: TRUE when the chosen time has come; before
    // that (a wait beyond the longest system timer) the timer is armed again.
    BOOL OnStopTimer();

    UINT_PTR m_nTimerId;
    CMonitoringDlg* m_pMonitoringDlg; // owned

private:
    void __ArmStopTimer();

    ULONGLONG m_ullStopDelayLeft; // milliseconds not yet covered by an armed timer
};
