// The floating drawing palette: pen, stamp and eraser tools, pen and eraser
// widths, colour and stamp lists, and (in IM mode) its own canvas that shows
// the virtual camera's output frames and takes the strokes. It draws nothing
// itself: every choice and stroke goes to its IFreeHandTarget.
#pragma once

#include <windows.h>

#include <vector>

#include "Program/Component/SkinDialog.h"
#include "Program/FreeHand/ButtonGroup.h"
#include "Program/FreeHand/FreeHandTarget.h"
#include "Program/FreeHand/StampItem.h"

class CListViewDecorator;

// Control ids of the dialog.
enum FreeHandDlgId
{
    IDD_FREEHAND_DRAW = 1051,
    IDC_FREEHAND_CANVAS = 934,
    IDC_FREEHAND_CLEAR_ALL = 1049,
    IDC_FREEHAND_CLOSE = 1053,
    IDC_FREEHAND_TOOL_PEN = 1054,
    IDC_FREEHAND_TOOL_STAMP = 1055,
    IDC_FREEHAND_TOOL_ERASER = 1056,
    IDC_FREEHAND_PEN_COLORS = 1057,
    IDC_FREEHAND_PEN_COLORS_BAR = 1058,
    IDC_FREEHAND_STAMPS = 1059,
    IDC_FREEHAND_STAMPS_BAR = 1060,
    IDC_FREEHAND_STAMP_COLORS = 1061,
    IDC_FREEHAND_STAMP_COLORS_BAR = 1062,
};

// Layout states: which layout is in force.
enum FreeHandLayoutState
{
    FREEHAND_LAYOUT_STANDALONE = 0,
    FREEHAND_LAYOUT_IM = 1,
    FREEHAND_LAYOUT_NONE = 2,
};

class CFreeHandDrawDlg : public CSkinDialog
{
public:
    static const int kCanvasWidth = 320;
    static const int kCanvasHeight = 240;

    // parent: the main frame; layout: the frame's layout manager.
    CFreeHandDrawDlg(CWnd* parent, CTessary* layout);
    ~CFreeHandDrawDlg() override;

    // Takes target over (deleting the one before); NULL only drops the current one.
    void SetDrawTarget(IFreeHandTarget* target);
    IFreeHandTarget* GetDrawTarget() const { return m_pTarget; }
    // Creates the window (modeless, empty template unless the resource module has 1051).
    BOOL CreateDialogWindow(CWnd* parent);

    // scale: widths and stamp size multiplier; canvas: the preview rectangle;
    // position: the top-left corner on the screen.
    void OpenStandalone(float scale, const RECT& canvas, POINT position);
    void OpenIM();
    void EnableTarget();
    // SW_SHOW: drawing on and shown; any other command: drawing off, choices saved.
    void ShowDialog(int cmd);
    void HideAndSave();
    // 320 x 240 32-bit pixels (top row first unless bottomUp) into the canvas.
    void UpdateCanvasFrame(const DWORD* pixels, BOOL bottomUp = FALSE);
    // Points in canvas pixels.
    void BeginStroke(const POINT* pt);
    void ContinueStroke(const POINT* pt);
    void EndStroke(const POINT* pt);

    int GetLayoutState() const { return m_nLayoutState; }
    float GetScale() const { return m_fScale; }
    UINT GetCanvasWidth() const { return m_uCanvasWidth; }
    UINT GetCanvasHeight() const { return m_uCanvasHeight; }
    const RECT& GetCanvasRect() const { return m_rcCanvas; }
    int GetCaptionHeight() const { return m_nCaptionHeight; }
    CWnd* GetCanvasWindow() const { return m_pCanvasWnd; }
    HBITMAP GetCanvasBitmap() const { return m_hCanvasBitmap; }
    CListViewDecorator* GetPenColorList() const { return m_pPenColorList; }
    CListViewDecorator* GetStampList() const { return m_pStampList; }
    CListViewDecorator* GetStampColorList() const { return m_pStampColorList; }
    UINT GetPenWidthIndex() const { return m_uPenWidthIndex; }
    UINT GetEraserWidthIndex() const { return m_uEraserWidthIndex; }
    UINT GetPenColorIndex() const { return m_uPenColorIndex; }
    UINT GetStampStyleIndex() const { return m_uStampStyleIndex; }
    CButtonGroup& GetToolGroup() { return m_toolGroup; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnToolPen();
    void OnToolStamp();
    void OnToolEraser();
    void OnPenWidth(UINT index);
    void OnEraserWidth(UINT index);

protected:
    DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnLButtonDown(UINT flags, CPoint pt);
    LRESULT OnNcHitTest(CPoint pt);
    void OnPaint();
    void OnDestroy();
    LRESULT OnSettingChangeMsg(WPARAM flags, LPARAM section);
    LRESULT OnListMouseLeave(WPARAM, LPARAM);
    void OnBtnNotify();
    void OnCloseButton();
    void OnToolPenCmd() { OnToolPen(); }
    void OnToolStampCmd() { OnToolStamp(); }
    void OnToolEraserCmd() { OnToolEraser(); }
    void OnPenWidthCmd(UINT id);
    void OnEraserWidthCmd(UINT id);
    void OnColorListMouse(NMHDR* nm, LRESULT* result);
    void OnStampListMouse(NMHDR* nm, LRESULT* result);
    void OnColorChanged(NMHDR* nm, LRESULT* result);
    void OnStampChanged(NMHDR* nm, LRESULT* result);
    void OnColorListWheel(NMHDR* nm, LRESULT* result);
    void OnStampListWheel(NMHDR* nm, LRESULT* result);

private:
    void __Setup(int im);
    void __LayoutRooms(int im);
    void __LayoutToolPanel(int im);
    void __ApplyPosition();
    BOOL __CreateLists();
    void __DestroyLists();
    void __ReadChoices();
    void __SaveChoices();
    void __ShowPenRow(BOOL show);
    void __ShowEraserRow(BOOL show);
    void __SelectItem(CListViewDecorator* list, UINT index);
    CListViewDecorator* __VisibleColorList() const;
    CQButton* __Button(UINT id);
    // The point as fractions of the canvas, handed to one of the target's stroke steps.
    void __Stroke(const POINT* pt, HRESULT (IFreeHandTarget::*step)(float, float));
    // The list's item picture, as the list itself renders it: 0 pen colours, 1 stamps, 2 stamp colours.
    CListViewDecorator* __ListAt(int list) const
    {
        return list == 0 ? m_pPenColorList : list == 1 ? m_pStampList : m_pStampColorList;
    }
    template <int N>
    static BOOL __ListImage(int item, HBITMAP* out, CWnd* context);

    UINT m_uCanvasWidth;
    UINT m_uCanvasHeight;
    RECT m_rcCanvas;   // "IDR_PREVIEW_WND", dialog client coordinates
    RECT m_rcWindow;   // screen rectangle after the last layout
    POINT m_ptPosition;
    int m_nLayoutState;
    IFreeHandTarget* m_pTarget; // owned
    CQStatic* m_pCanvasWnd;     // owned
    HBITMAP m_hCanvasBitmap;
    DWORD* m_pCanvasBits;
    CButtonGroup m_toolGroup;
    CButtonGroup m_penWidthGroup;
    CButtonGroup m_eraserWidthGroup;
    float m_fScale;
    UINT m_uPenWidthIndex;
    UINT m_uEraserWidthIndex;
    CQButton* m_pToolButtons[3];
    CQButton* m_pPenWidthButtons[7];
    CQButton* m_pEraserWidthButtons[18];
    std::vector<CStampItem> m_colorItems;
    CListViewDecorator* m_pPenColorList; // owned chains
    std::vector<CStampItem> m_stampItems;
    CListViewDecorator* m_pStampList;
    int m_nCaptionHeight;
    CListViewDecorator* m_pStampColorList;
    UINT m_uPenColorIndex;
    UINT m_uStampStyleIndex;
    HBITMAP m_hBarThumbs[3]; // the bars draw these; freed after the lists
};
