// The date and time picker of the monitoring dialog: a month calendar and a
// time picker; the choice is read back as local time.
#pragma once

#include <windows.h>
#include <time.h>

#include "Platform/Afx/AfxDialog.h"

// The local time of t formatted into at most 128 characters; empty when the format is
// null, the time has no local form or the text does not fit.
void FormatTime(__time64_t t, CString& out, LPCWSTR format);

class CDateTimeDlg : public CDialog
{
public:
    enum { kCalendarId = 902, kTimeId = 903 };

    CDateTimeDlg(UINT nIDTemplate, CWnd* parent);
    // The chosen local date and time (daylight saving detected); -1 when it has no such time.
    void GetTime(__time64_t* out) const;
    // Sets the choice directly (what OnOK reads from the two controls).
    void SetChoice(const SYSTEMTIME& st) { m_time = st; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    SYSTEMTIME m_time;
};
