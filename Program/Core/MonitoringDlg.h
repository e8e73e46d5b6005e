// The monitoring dialog in which the user sets up a timer, time-lapse or
// motion recording. Until the dialog itself exists this stand-in answers as a
// dialog the user cancelled, with the stored record type and interval.
#pragma once

#include <windows.h>

#include "Program/Common/Preference.h"

class CWnd;
class CTessary;
class CFxRecWrapper;

class CMonitoringDlg
{
public:
    enum { kResultOK = 918, kResultCancel = 919 };

    CMonitoringDlg(CWnd* parent, CTessary* layout, CFxRecWrapper* wrapper)
        : m_pParent(parent), m_pLayout(layout), m_pWrapper(wrapper), m_hWnd(NULL), m_nRecordType(0), m_uInterval(3)
    {
        DWORD v = 0;
        GetPrefDword(&v, L"TimerRecordType", 0);
        m_nRecordType = (int)v;
        GetPrefDword(&v, L"TimeLapsedIntervalTime", 3);
        m_uInterval = v;
    }
    virtual ~CMonitoringDlg() {}
    CMonitoringDlg(const CMonitoringDlg&) = delete;
    CMonitoringDlg& operator=(const CMonitoringDlg&) = delete;

    // 918 when the user confirmed a time in the future, else 919.
    virtual INT_PTR DoModal() { return kResultCancel; }
    // Milliseconds until the chosen time of the record type, at most 30 days.
    virtual ULONGLONG GetStartDelay() const { return 0; }
    virtual void SetPreviewImage(HBITMAP, const SIZE*) {}
    virtual void EndDialog(INT_PTR) {}
    HWND GetSafeHwnd() const { return m_hWnd; }

    CWnd* m_pParent;
    CTessary* m_pLayout;
    CFxRecWrapper* m_pWrapper;
    HWND m_hWnd;
    int m_nRecordType;  // 0 timer, 1 time lapse, 2 motion detection
    UINT m_uInterval;   // time-lapse interval, seconds
};
