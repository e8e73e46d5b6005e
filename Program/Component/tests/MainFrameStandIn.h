// A main frame for the layout tests: the real frame, whose window this
// fixture builds from the shipped "skin_MainFrame.xml" itself, with seven
// thumbnail lists of a few items each, and an engine facade and settings
// sheet that record what reaches them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Program/Component/BaseListView.h"
#include "Program/Core/FxRecWrapper.h"
#include "Program/Library/LibItem.h"
#include "Program/Core/IMMode.h"
#include "Program/Core/MainFrame.h"
#include "Program/Core/SettingSheetDlg.h"
#include "Program/Core/StandaloneMode.h"

class CRecordingCameraFacade : public ICameraPropertyFacade
{
public:
    HRESULT SetIMMode(BOOL imMode) override
    {
        m_calls.push_back(imMode);
        return S_OK;
    }
    std::vector<BOOL> m_calls;
};

class CRecordingSettingSheet : public CSettingSheetDlg
{
public:
    void SetIMMode(CVideoEffect* videoEffect, HWND window, int reserved) override
    {
        m_pEffect = videoEffect;
        m_hWindow = window;
        m_nReserved = reserved;
        ++m_nCalls;
    }
    CVideoEffect* m_pEffect = nullptr;
    HWND m_hWindow = NULL;
    int m_nReserved = -1;
    int m_nCalls = 0;
};

// A thumbnail of a solid colour with its number.
class CTestThumbView : public CLibListView
{
public:
    explicit CTestThumbView(int viewId, COLORREF colour) : CLibListView(viewId), m_crBase(colour) {}
    void DrawItemContent(LPARAM itemData, HDC* composeDC, HDC* workDC, const SIZE* itemSize, int item) override;
    COLORREF m_crBase;
};

class CTestMainFrame : public CMainFrame
{
public:
    explicit CTestMainFrame(CTessary* appLayout);
    ~CTestMainFrame() override;

    // The window (hidden until a layout places it), its layout, controls and lists.
    BOOL CreateFrame(BOOL withUpload = TRUE, BOOL withFullscreen = FALSE);
    // The mode the next build is for: the current mode and its view index.
    void SelectMode(int mode);
    // Rooms a list lies in (its window rectangle in the frame's client coordinates).
    RECT ListRect(int list) const;
    // What the frame does after a switch: the controls follow the layout's new places.
    void Relayout();

    CRecordingCameraFacade m_facade;
    CRecordingSettingSheet m_sheet;
    CFxRecWrapper m_wrapper;
    std::vector<CLibItem*> m_items;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    // The fixture makes the frame's layout, controls and lists itself.
    int OnCreate(LPCREATESTRUCT) { return 0; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnNcHitTest(CPoint pt);
    template <int N>
    static BOOL ListImage(int item, HBITMAP* out, CWnd* context);
};
