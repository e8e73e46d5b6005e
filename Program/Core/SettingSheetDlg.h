// The settings sheet: the only place where the capture, file-sharing and
// time-stamp settings are read and written. The frame and the modes reach it
// through these operations; until its pages exist the sheet answers from the
// stored preferences and opens no window.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Common/Preference.h"
#include "Program/Core/FxRecWrapper.h"

class CVideoEffect;
class CFxRecWrapper;
class CTessary;
class CWnd;

class CSettingSheetDlg
{
public:
    CSettingSheetDlg(CTessary* layout = NULL, CWnd* parent = NULL, int startPage = 0)
        : m_pLayout(layout), m_pParent(parent), m_nStartPage(startPage), m_bPagesDraggable(FALSE)
    {
    }
    virtual ~CSettingSheetDlg() {}
    CSettingSheetDlg(const CSettingSheetDlg&) = delete;
    CSettingSheetDlg& operator=(const CSettingSheetDlg&) = delete;

    // The sheet steers the virtual camera through videoEffect from now on.
    virtual void SetIMMode(CVideoEffect*, HWND, int) {}
    // Until the capture page exists the sheet answers from the wrapper's camera.
    virtual void SetStandaloneMode(CFxRecWrapper* wrapper, BOOL, BOOL) { m_pWrapper = wrapper; }
    // Every page can be dragged by any point.
    virtual void SetPagesFlag(BOOL draggable) { m_bPagesDraggable = draggable; }
    virtual BOOL HasCaptureDevice() const
    {
        int count = 0;
        return m_pWrapper && SUCCEEDED(m_pWrapper->GetDeviceCount(&count)) && count > 0;
    }
    virtual BOOL IsCaptureDeviceSelected() const { return m_pWrapper && m_pWrapper->GetCurrentDeviceIndex() != -1; }
    virtual CString GetCaptureDeviceName() const { return CString(); }
    // The chosen capture size; 320 x 240 until the capture page exists.
    virtual void GetResolution(SIZE* size) const
    {
        if (size)
        {
            size->cx = 320;
            size->cy = 240;
        }
    }
    virtual void SetResolution(SIZE) {}
    virtual BOOL IsResolutionChanged() const { return FALSE; }
    virtual BOOL IsStillPinResolution() const { return FALSE; }
    virtual BOOL IsBeyondRecordingBound() const { return FALSE; }
    virtual void ClearResolutionChanged() {}
    virtual void ClearPendingDeviceIndex() {}
    virtual void RefreshDevices() {}
    virtual void SetDeviceArrived(BOOL) {}
    virtual void EnableEnhancePage(BOOL) {}
    virtual void EnableAllPages() {}
    virtual void DisableAllPages() {}
    virtual void RestoreBackupProperties() {}
    // FALSE while the sheet has no capture-folder setting.
    virtual BOOL GetCaptureFolder(CString& out) const
    {
        out.Empty();
        return FALSE;
    }

    // The stored burst count ("1" when none).
    virtual int GetBurstCount() const
    {
        CString count;
        ::GetBurstCount(count);
        return count.IsEmpty() ? 1 : _wtoi(count);
    }
    // The largest size recorded through the video pin.
    virtual void GetRecordBound(UINT* cx, UINT* cy) const
    {
        if (cx)
            *cx = 640;
        if (cy)
            *cy = 480;
    }
    virtual BOOL IsDeviceChangePending() const { return GetPendingDeviceIndex() != -2; }
    // The camera chosen at the last OK (-2: none).
    virtual int GetPendingDeviceIndex() const { return -2; }
    // Runs the sheet modally; without pages there is nothing to change.
    virtual INT_PTR DoModal() { return IDCANCEL; }
    RECT m_rcAnchor = {0, 0, 0, 0}; // the sheet opens beside it (screen coordinates)

    CTessary* m_pLayout; // not owned
    CWnd* m_pParent;     // not owned
    int m_nStartPage;
    BOOL m_bPagesDraggable;
    CFxRecWrapper* m_pWrapper = NULL; // not owned
};
