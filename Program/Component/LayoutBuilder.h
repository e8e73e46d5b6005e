// The main window's layout builders: each applies one of the six layouts of
// "skin_MainFrame.xml" to the main frame (mode object, filter mode, window
// region, thumbnail lists, buttons, window place). The director runs them.
#pragma once

#include <windows.h>

#include "Outside/Quillon/Quillon.h"
#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxTypes.h"

class CMainFrame;
class IListViewOps;

// The dialog ids of the main frame's controls that the builders reach.
enum MainFrameControlId
{
    IDC_MF_TAB_AVATAR = 1020,
    IDC_MF_TAB_FRAME = 135,
    IDC_MF_TAB_EFFECT = 301,
    IDC_MF_TAB_DISTORTION = 302,
    IDC_MF_TAB_FILE_SHARE = 1010,
    IDC_MF_CLEAR_EFFECT = 303,
    IDC_MF_LOAD_EFFECT = 357,
    IDC_MF_SNAPSHOT = 144,
    IDC_MF_CAPTURE = 351,
    IDC_MF_STOP_CAPTURE = 355,
    IDC_MF_SNAPSHOT_MENU = 1000,
    IDC_MF_CAPTURE_MENU = 1001,
    IDC_MF_FREE_HAND_DRAW = 1026,
    IDC_MF_SET = 139,
    IDC_MF_YOUTUBE = 350,
    IDC_MF_MAIL = 352,
    IDC_MF_PRINT = 1025,
    IDC_MF_DELETE_FILE = 353,
    IDC_MF_CONVERT_FILE = 358,
    IDC_MF_ABOUT = 356,
    IDC_MF_TUTORIAL = 137,
    IDC_MF_FULLSCREEN = 1430,
    IDC_MF_MEDIA_FILTER = 314,
};

// Shows or hides the standalone controls (SW_SHOW or SW_HIDE).
void MainFrameShowStandaloneControls(CMainFrame* frame, int cmd);

class CLayoutBuilder
{
public:
    CLayoutBuilder(CMainFrame* frame, CTessary* layout) : m_pFrame(frame), m_pLayout(layout) {}
    // Frees nothing: the mode objects belong to the frame.
    virtual ~CLayoutBuilder() {}
    CLayoutBuilder(const CLayoutBuilder&) = delete;
    CLayoutBuilder& operator=(const CLayoutBuilder&) = delete;

    virtual BOOL InitMode(LPCWSTR infoPath) = 0;
    virtual void SetFilterMode() = 0;
    virtual void ApplyWindowRegion() = 0;
    virtual void SetupLists() = 0;
    virtual void PlaceControls() = 0;
    virtual void PlaceWindow(const RECT* rect) = 0;

    // What each layout fixes: its mode number, window size and layout kind.
    virtual int GetModeNumber() const = 0;
    virtual SIZE GetWindowSize() const = 0;
    virtual int GetLayoutKind() const = 0;

protected:
    // A rectangle of the layout; empty when the skin has no such tag.
    CRect __Rect(LPCWSTR tag) const;
    // A picture of the layout (the caller deletes it); NULL when missing.
    HBITMAP __Picture(LPCWSTR tag) const;
    // The room picture tiled over width x height (the caller deletes it).
    HBITMAP __Tiled(LPCWSTR tag, int width, int height) const;
    // The button gets the picture at the rectangle's size and the control takes the rectangle.
    void __PlaceButton(LPCWSTR rectTag, LPCWSTR pictureTag, LPCWSTR control, UINT id);
    // The button takes the picture at size (w, h) (the point: where it moves, (0, 0) for no move).
    void __ButtonPicture(UINT id, LPCWSTR pictureTag, CPoint pt, int w, int h);
    void __Move(LPCWSTR control, LPCWSTR rectTag);
    void __Move(LPCWSTR control, const CRect& rect);
    void __Show(UINT id, int cmd);
    void __Enable(UINT id, BOOL enable);
    void __SetText(UINT id, LPCWSTR text);
    void __SetTextId(UINT id, UINT stringId);
    void __SetTooltip(UINT id, UINT stringId);
    IListViewOps* __List(int list) const;
    // Setup of one list: category, room, column margin, the room picture over
    // (width, room height), spacing.
    void __Setup(int list, LPCWSTR category, const RECT& room, int columnMargin, LPCWSTR picture, int width,
                 int spacingX, int spacingY);
    void __AttachBar(int list, LPCWSTR track, LPCWSTR thumb, LPCWSTR barRect, int orientation, LPCWSTR room,
                     UINT id, BOOL passive);
    // The bars of the avatar, frame, effect and distortion lists: their track and thumb pictures
    // are named picturePrefix, the list's name and "_BK" or "_THUMB".
    void __AttachEffectBars(LPCWSTR picturePrefix, LPCWSTR barRect, int orientation, LPCWSTR room, BOOL passive);
    void __DropArea(int list, const RECT& area);
    // Sizes rect to the window size from its top-left corner inside the
    // screen, stores it, moves the frame there and stores the layout kind.
    void __SizeWindow(const RECT* rect);
    // With avatar effects barred: the avatar tab disabled, the later tabs moved one place to the left.
    // The tabs' places are the skin rectangles named tabTagPrefix followed by the tab's name.
    void __ShiftTabsForBarredAvatar(LPCWSTR tabTagPrefix, BOOL im);

    CMainFrame* m_pFrame;
    CTessary* m_pLayout;
};
