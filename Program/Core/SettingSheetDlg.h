// The settings sheet: the only place where the capture, file-sharing and
// time-stamp settings are read and written. The frame and the modes reach it
// through these operations; until its pages exist the sheet answers from the
// stored preferences and opens no window.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"
#include "Program/Core/FxRecWrapper.h"
#include "Platform/Afx/AfxWnd.h"
#include "Program/Common/OSVersion.h"
#include "Program/Common/PathAux.h"
#include "Program/Common/Preference.h"
#include "Program/Definition/DefFunction.h"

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

    // The stored capture folder (default: the save folder). With check TRUE a
    // folder that cannot be written is reported to the user and answered empty.
    virtual void GetCaptureFolder(CString& out, BOOL check) const
    {
        GetVideoWorkFolder(out);
        if (!check || IsFolderWritable(out))
            return;
        CString first, second, third, text;
        first.LoadString(265);
        third.LoadString(152);
        second.LoadString(259);
        CString a, b;
        a.Format(first, out.GetString());
        b.Format(second, third.GetString());
        text = a + L"\n" + b;
        ::MessageBoxW(m_pParent ? m_pParent->GetSafeHwnd() : NULL, text, GetAppTitle(), MB_OK);
        out.Empty();
    }
    virtual int GetCaptureQuality() const
    {
        DWORD v = 0;
        GetPrefDword(&v, L"CaptureQuality", 0);
        return (int)v;
    }
    virtual int GetBurstCount() const
    {
        CString count;
        ::GetBurstCount(count);
        return _wtoi(count);
    }
    virtual UINT GetShutterInterval() const
    {
        DWORD speed = 0;
        GetShutterSpeed(&speed);
        return speed == 1 ? 1000 : speed == 2 ? 2000 : 500;
    }
    virtual double GetResolutionScale() const
    {
        SIZE size = {320, 240};
        GetResolution(&size);
        return size.cx * 0.003125;
    }
    virtual void GetRecordBound(UINT* cx, UINT* cy) const
    {
        if (cx)
            *cx = 640;
        if (cy)
            *cy = 480;
    }
    // The time stamp as the stored time-stamp choices give it.
    virtual const CString& GetStampDateFormat() const
    {
        static const LPCWSTR dates[] = {L"yyyy'/'MM'/'dd", L"MM'/'dd'/'yyyy", L"dd'/'MM'/'yyyy"};
        const DWORD f = __StampValue(L"TimeStampFormat", 0);
        m_strStampDate = f < 9 ? dates[f / 3] : L"";
        return m_strStampDate;
    }
    virtual const CString& GetStampTimeFormat() const
    {
        static const LPCWSTR times[] = {L"", L"hh':'mm", L"hh':'mm':'ss"};
        const DWORD f = __StampValue(L"TimeStampFormat", 0);
        m_strStampTime = f < 9 ? times[f % 3] : f == 9 ? times[1] : f == 10 ? times[2] : L"";
        return m_strStampTime;
    }
    virtual const CString& GetStampFontName() const
    {
        m_strStampFont.LoadString(GetOSVersionCode() == 8 ? 155 : 158);
        return m_strStampFont;
    }
    virtual const COLORREF& GetStampColor() const
    {
        static const COLORREF colours[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
        const DWORD c = __StampValue(L"TimeStampFontColor", 0);
        m_crStamp = colours[c < 5 ? c : 0];
        return m_crStamp;
    }
    virtual UINT GetStampFontSize() const
    {
        static const UINT sizes[] = {12, 14, 16};
        const DWORD s = __StampValue(L"TimeStampFontSize", 0);
        return sizes[s < 3 ? s : 0];
    }
    virtual UINT GetStampPlacement() const { return __StampValue(L"TimeStampPlacement", 0); }

    CTessary* m_pLayout; // not owned
    CWnd* m_pParent;     // not owned
    int m_nStartPage;
    BOOL m_bPagesDraggable;
    CFxRecWrapper* m_pWrapper = NULL; // not owned

private:
    static DWORD __StampValue(LPCWSTR name, DWORD def)
    {
        DWORD v = def;
        GetPrefDword(&v, name, def);
        return v;
    }
    mutable CString m_strStampDate;
    mutable CString m_strStampTime;
    mutable CString m_strStampFont;
    mutable COLORREF m_crStamp = 0;
};
