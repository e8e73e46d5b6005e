// The main frame as the layout builders and the director see it: its modes,
// engine wrapper, settings sheet, layouts, mode and switch flags, saved
// window rectangle, layout kind, caption drag band, the seven thumbnail
// lists and their rooms, and its controls by dialog id.
#pragma once

#include <windows.h>

#include <map>

#include "Outside/Quillon/Quillon.h"
#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxWnd.h"

class CIM_Mode;
class CStandalone_Mode;
class CFxRecWrapper;
class CSettingSheetDlg;
class IListViewOps;
class CListViewDecorator;

// The frame's seven lists, in the order of its list table.
enum MainFrameList
{
    MAIN_LIST_EMOTION = 0,
    MAIN_LIST_AVATAR,
    MAIN_LIST_FRAME,
    MAIN_LIST_EFFECT,
    MAIN_LIST_DISTORTION,
    MAIN_LIST_MEDIA,
    MAIN_LIST_FILESHARE,
    MAIN_LIST_COUNT
};

// Mode numbers: 0 to 3 the IM layouts, 4 and 5 the standalone ones, 6 none.
enum MainFrameMode
{
    MODE_IM_2ROW = 0,
    MODE_IM_3ROW = 1,
    MODE_IM_2ROW_SCROLL = 2,
    MODE_IM_3ROW_SCROLL = 3,
    MODE_STANDALONE_320x240 = 4,
    MODE_STANDALONE_640x480 = 5,
    MODE_NONE = 6
};

// TRUE for the IM modes 0 to 3.
inline BOOL IsIMMode(int mode)
{
    return mode >= MODE_IM_2ROW && mode <= MODE_IM_3ROW_SCROLL;
}

class CMainFrame : public CWnd
{
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL IsDuringInitialize() const { return m_bIsDuringInitialize; }
    // With TRUE the window takes the region cut from that layout's background picture (made once, kept).
    BOOL SetRegionIM2Row(BOOL apply);
    BOOL SetRegionIM3Row(BOOL apply);
    BOOL SetRegionIM2RowEx(BOOL apply);
    BOOL SetRegionIM3RowEx(BOOL apply);
    BOOL SetRegion320x240(BOOL apply);
    BOOL SetRegion640x480(BOOL apply);
    // Record shown and enabled, stop hidden and disabled, the capture buttons enabled.
    void ResetRecordButtons();
    // Enables snapshot 144, menu 1000, record 351, menu 1001, free-hand 1026,
    // load effect 357, settings 139 and, when present, 1430.
    void EnableCaptureButtons();

    // The control of a dialog id, null when the frame has none.
    CWnd* GetControl(UINT id) const;
    // The control as a skinned button, null when absent or not a button.
    CQButton* GetButton(UINT id) const;
    // The list's chain as its outermost decorator, null when the list is a bare view.
    CListViewDecorator* GetListDecorator(int list) const;

    int m_eCurMode;
    CIM_Mode* m_pIMModeInstance;                 // owned
    CStandalone_Mode* m_pStandAloneModeInstance; // owned
    CFxRecWrapper* m_pFxRecWrapper;
    CSettingSheetDlg* m_pSettingSheet;
    CTessary* m_pLayout;    // over "skin_MainFrame.xml"
    CTessary* m_pAppLayout; // the application's layout; not owned
    CQuillon* m_pQuillon;
    BOOL m_bSwitching;
    BOOL m_bSwitchAbort;
    BOOL m_bIsDuringInitialize;
    RECT m_rcWindow;     // the saved window rectangle
    int m_nLayoutKind;   // 0 to 6
    int m_nCaptionBand;  // the drag band below the top edge, 28 at construction
    BOOL m_bAvatarDisabled;
    BOOL m_bBurstMode;
    int m_nViewIndex;
    IListViewOps* m_pListViews[MAIN_LIST_COUNT]; // owned chains
    RECT m_rcEmotionRoom;
    RECT m_rcEffectRoom;
    RECT m_rcFileBrowserRoom;
    // The thumb picture each list's skinned scroll bar draws (the bar keeps the
    // handle); freed when a later bar replaces it and after the lists.
    HBITMAP m_hBarThumbs[MAIN_LIST_COUNT];

protected:
    std::map<UINT, CWnd*> m_controls; // cached by the frame's control set-up
    HRGN m_hRegions[6];               // per layout, made once
    BOOL __SetRegion(int layout, LPCWSTR backgroundTag, BOOL apply);
};
