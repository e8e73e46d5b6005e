/*
 * Runs the drawing tool window: it shows pen, stamp and eraser controls in one of two skin layouts
 * and passes the user's choices and strokes to an IFreeHandTarget it owns. OpenStandalone and
 * OpenIM read the stored choices, then __Setup places everything and ends by selecting the pen,
 * which sends those choices to the target. Buttons and lists later change the index members, which
 * the target, the checked buttons and the preferences follow. Strokes reach the target as
 * fractions of the canvas size. The window and the skin layout must exist before an Open call can
 * lay anything out.
 */
#include "Program/FreeHand/FreeHandDrawDlg.h"

#include <string.h>

#include "Program/Common/BitmapAux.h"
#include "Program/Common/ChildWindowStyle.h"
#include "Program/Common/ImageRegion.h"
#include "Program/Common/Preference.h"
#include "Program/Component/SmoothScrollDecorator.h"
#include "Program/Definition/DefFunction.h"
#include "Program/Definition/SkinTextColors.h"
#include "Program/FreeHand/FreeHandResources.h"
#include "Program/FreeHand/StampListView.h"
#include "Program/Library/ListNotify.h"

namespace
{
// Posted to the parent by OnBtnNotify when the clear-all button is pressed.
const UINT WM_FREEHAND_DLG_NOTIFY_MSG = 0xC4B;
const DWORD kListStyle = 0x50000114; // WS_CHILD | WS_VISIBLE | LVS_AUTOARRANGE | LVS_SORTASCENDING | LVS_SINGLESEL

// The position in these arrays is the width index that the members and preferences hold: 1124 is
// pen width index 3.
const UINT kPenWidthIds[kPenWidthCount] = {1121, 1122, 1123, 1124, 1125, 1126, 1127};
// The IDs come in two runs, 1128 to 1137 and 1164 to 1171, so the message map needs two ranges for
// them.
const UINT kEraserWidthIds[kEraserWidthCount] = {1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136,
                                                 1137, 1164, 1165, 1166, 1167, 1168, 1169, 1170, 1171};

// Strings and window regions kept for the run.
CString& CloseTooltip()
{
    // Loaded on first use; if loading fails the string stays empty and the next call tries again.
    static CString s;
    if (s.IsEmpty())
        s.LoadString(134);
    return s;
}

CString& ClearAllText()
{
    static CString s;
    if (s.IsEmpty())
        s.LoadString(1049);
    return s;
}

CString& CaptionText()
{
    static CString s;
    if (s.IsEmpty())
        s.LoadString(1052);
    return s;
}

// Slot 0 holds the standalone window shape and slot 1 the IM one. The reference lets __Setup fill
// a slot, and OnPaint reads it; both slots are shared by all dialogs of the process.
CLayoutRegion*& Region(int im)
{
    static CLayoutRegion* regions[2] = {NULL, NULL};
    return regions[im ? 1 : 0];
}

// The slots are plain pointers without a destructor, so this global frees them when the program
// ends. A slot that was never filled is NULL, which delete accepts.
struct CRegionsAtExit
{
    ~CRegionsAtExit()
    {
        delete Region(0);
        delete Region(1);
    }
} g_regionsAtExit;

// One stored index: its preference name, its default, and the count it must stay below.
struct Choice
{
    LPCWSTR name;
    DWORD def;
    UINT count;
};
// The counts bound what ReadChoice accepts: a stored pen colour of 23 is kept, while 24 becomes 0.
const Choice kPenWidthChoice = {L"PenWidthIndex", 3, kPenWidthCount};
const Choice kEraserWidthChoice = {L"EraserWidthIndex", 3, kEraserWidthCount};
const Choice kPenColorChoice = {L"PenColorIndex", 0, 24};
const Choice kStampStyleChoice = {L"StampStyleIndex", 0, 21};

// The stored value (an absent one is written back with its default); a value
// beyond the table is taken as the default.
UINT ReadChoice(const Choice& c)
{
    DWORD v = c.def;
    if (GetPrefDword(&v, c.name, c.def))
        SetPrefDword(c.def, c.name);
    // A stored pen width of 9 is not below 7, so 3 is returned. The preference itself is left as
    // it is here and changes with the next save.
    return v < c.count ? (UINT)v : (UINT)c.def;
}

// The canvas: a static that lets the mouse through to the dialog.
class CFreeHandCanvas : public CQStatic
{
protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnNcHitTest(CPoint) { return HTTRANSPARENT; }
};

BEGIN_MESSAGE_MAP(CFreeHandCanvas, CQStatic)
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

struct RoomSpec
{
    // The first index of each array is the layout, 0 for standalone and 1 for IM. In gaps and bar
    // the second index picks the value: bar[v][0] is the track and bar[v][1] the thumb.
    LPCWSTR room[2];
    LPCWSTR image[2];
    int gaps[2][2];
    LPCWSTR bar[2][2];
    LPCWSTR barRect[2];
    UINT barId;
};

// The order must match the lists array in __LayoutRooms: pen colours, stamps, stamp colours.
const RoomSpec kRooms[3] = {
    {{L"IDR_COLOR_ROOM", L"IDR_IM_COLOR_ROOM"},
     {L"IDP_ROOM_COLOR_BK", L"IDP_IM_ROOM_COLOR_BK"},
     {{16, 6}, {18, 12}},
     {{L"IDP_ROOMSCROLLBAR_COLOR_BK", L"IDP_ROOMSCROLLBAR_COLOR_THUMB"},
      {L"IDP_IM_ROOMSCROLLBAR_COLOR_BK", L"IDP_IM_ROOMSCROLLBAR_COLOR_THUMB"}},
     {L"IDR_ROOMSCROLLBAR_COLOR", L"IDR_IM_ROOMSCROLLBAR_COLOR"},
     IDC_FREEHAND_PEN_COLORS_BAR},
    {{L"IDR_STAMP_ROOM", L"IDR_IM_STAMP_ROOM"},
     {L"IDP_ROOM_STAMP_BK", L"IDP_IM_ROOM_STAMP_BK"},
     {{16, 5}, {18, 14}},
     {{L"IDP_ROOMSCROLLBAR_STAMP_BK", L"IDP_ROOMSCROLLBAR_STAMP_THUMB"},
      {L"IDP_IM_ROOMSCROLLBAR_STAMP_BK", L"IDP_IM_ROOMSCROLLBAR_STAMP_THUMB"}},
     {L"IDR_ROOMSCROLLBAR_STAMP", L"IDR_IM_ROOMSCROLLBAR_STAMP"},
     IDC_FREEHAND_STAMPS_BAR},
    {{L"IDR_STAMPCOLOR_ROOM", L"IDR_IM_STAMPCOLOR_ROOM"},
     {L"IDP_ROOM_STAMPCOLOR_BK", L"IDP_IM_ROOM_STAMPCOLOR_BK"},
     {{16, 8}, {18, 14}},
     {{L"IDP_ROOMSCROLLBAR_STAMPCOLOR_BK", L"IDP_ROOMSCROLLBAR_STAMPCOLOR_THUMB"},
      {L"IDP_IM_ROOMSCROLLBAR_STAMPCOLOR_BK", L"IDP_IM_ROOMSCROLLBAR_STAMPCOLOR_THUMB"}},
     {L"IDR_ROOMSCROLLBAR_STAMPCOLOR", L"IDR_IM_ROOMSCROLLBAR_STAMPCOLOR"},
     IDC_FREEHAND_STAMP_COLORS_BAR},
};
} // namespace

// The two colour lists share their handlers, which tell them apart by the sender's ID or by which
// one is visible.
BEGIN_MESSAGE_MAP(CFreeHandDrawDlg, CSkinDialog)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDOWN()
    ON_WM_NCHITTEST()
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChangeMsg)
    ON_COMMAND(IDC_FREEHAND_CLEAR_ALL, OnBtnNotify)
    ON_COMMAND(IDC_FREEHAND_CLOSE, OnCloseButton)
    ON_COMMAND(IDC_FREEHAND_TOOL_PEN, OnToolPenCmd)
    ON_COMMAND(IDC_FREEHAND_TOOL_STAMP, OnToolStampCmd)
    ON_COMMAND(IDC_FREEHAND_TOOL_ERASER, OnToolEraserCmd)
    ON_COMMAND_RANGE(1121, 1127, OnPenWidthCmd)
    ON_COMMAND_RANGE(1128, 1137, OnEraserWidthCmd)
    ON_COMMAND_RANGE(1164, 1171, OnEraserWidthCmd)
    ON_NOTIFY(LLN_MOUSE, IDC_FREEHAND_PEN_COLORS, OnColorListMouse)
    ON_NOTIFY(LLN_MOUSE, IDC_FREEHAND_STAMP_COLORS, OnColorListMouse)
    ON_NOTIFY(LLN_MOUSE, IDC_FREEHAND_STAMPS, OnStampListMouse)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FREEHAND_PEN_COLORS, OnColorChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FREEHAND_STAMP_COLORS, OnColorChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_FREEHAND_STAMPS, OnStampChanged)
    ON_NOTIFY(LLN_MOUSEWHEEL, IDC_FREEHAND_PEN_COLORS, OnColorListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, IDC_FREEHAND_STAMP_COLORS, OnColorListWheel)
    ON_NOTIFY(LLN_MOUSEWHEEL, IDC_FREEHAND_STAMPS, OnStampListWheel)
    ON_MESSAGE(WM_LIBLIST_MOUSE_LEAVE, OnListMouseLeave)
END_MESSAGE_MAP()

CFreeHandDrawDlg::CFreeHandDrawDlg(CWnd* parent, CTessary* layout)
    : CSkinDialog(parent, 0, layout, L"skin_FreeHandDrawDlg.xml"), m_uCanvasWidth(0), m_uCanvasHeight(0),
      m_rcCanvas(), m_rcWindow(), m_ptPosition(), m_nLayoutState(FREEHAND_LAYOUT_NONE), m_pTarget(NULL),
      m_pCanvasWnd(NULL), m_hCanvasBitmap(NULL), m_pCanvasBits(NULL), m_fScale(1.0f), m_uPenWidthIndex(1),
      m_uEraserWidthIndex(1), m_pToolButtons(), m_pPenWidthButtons(), m_pEraserWidthButtons(),
      m_pPenColorList(NULL), m_pStampList(NULL), m_nCaptionHeight(0), m_pStampColorList(NULL),
      m_uPenColorIndex(0), m_uStampStyleIndex(0), m_hBarThumbs()
{
    // The layout works in the dialog's own rectangle, not the frame's.
    m_pViewOwner = this;
    // Kept for centring the window and as the receiver of the clear-all message.
    m_pParentWnd = parent;
    SetEmptyTemplateStyle(WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW);
}

// Order matters here: windows go before the bitmaps and items they show.
CFreeHandDrawDlg::~CFreeHandDrawDlg()
{
    // The canvas window is destroyed before its background bitmap is deleted, so no window is left
    // that could still draw it.
    if (m_pCanvasWnd)
    {
        if (m_pCanvasWnd->GetSafeHwnd())
            m_pCanvasWnd->DestroyWindow();
        delete m_pCanvasWnd;
        m_pCanvasWnd = NULL;
    }
    if (m_hCanvasBitmap)
        ::DeleteObject(m_hCanvasBitmap);
    m_hCanvasBitmap = NULL;
    // The pixels belong to the bitmap deleted above, so the pointer must not outlive it.
    m_pCanvasBits = NULL;
    delete m_pTarget;
    m_pTarget = NULL;
    // The rows hold addresses of elements in the item vectors, so the lists must go before the
    // vectors are cleared. After OnDestroy has run, this finds NULL pointers and does nothing.
    __DestroyLists();
    m_colorItems.clear();
    m_stampItems.clear();
    m_toolGroup.Clear();
    m_penWidthGroup.Clear();
    m_eraserWidthGroup.Clear();
}

BOOL CFreeHandDrawDlg::CreateDialogWindow(CWnd* parent)
{
    // A second call keeps the existing window and reports success.
    if (GetSafeHwnd())
        return TRUE;
    return Create(IDD_FREEHAND_DRAW, parent);
}

// Takes ownership: the previous target is deleted here and the last one in the destructor. The new
// target is told nothing about the current tool; the tool, width and colour handlers pass that on
// when they run.
void CFreeHandDrawDlg::SetDrawTarget(IFreeHandTarget* target)
{
    // Setting the same target again must not delete the object that is about to be kept.
    if (target == m_pTarget)
        return;
    delete m_pTarget;
    m_pTarget = target;
}

// ---------------------------------------------------------------- set-up

BOOL CFreeHandDrawDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    __CreateLists();
    // Without the system caption the window is dragged by the strip that OnNcHitTest reports as
    // caption.
    ModifyStyle(WS_CAPTION, WS_CLIPCHILDREN);
    if (CQButton* close = __Button(IDC_FREEHAND_CLOSE))
        close->SetTooltip(CloseTooltip());
    if (CQButton* clear = __Button(IDC_FREEHAND_CLEAR_ALL))
    {
        TEXT_COLOR colors = {{*GetBtnTextColor0(), *GetBtnTextColor1(), *GetBtnTextColor2(), CSkinTextColors::kGray,
                              *GetBtnTextColor4(), *GetBtnTextColor5(), *GetBtnTextColor6(), CSkinTextColors::kGray}};
        clear->SetTextColor(colors);
        clear->SetWindowTextW(ClearAllText());
    }
    const UINT tools[3] = {IDC_FREEHAND_TOOL_PEN, IDC_FREEHAND_TOOL_STAMP, IDC_FREEHAND_TOOL_ERASER};
    // A button the skin lacks leaves NULL in its array slot, while the group skips it. The array
    // positions therefore still equal the tool or width index, and the group may be shorter.
    for (int i = 0; i < 3; ++i)
    {
        m_pToolButtons[i] = __Button(tools[i]);
        m_toolGroup.Add(m_pToolButtons[i]);
    }
    for (int i = 0; i < kPenWidthCount; ++i)
    {
        m_pPenWidthButtons[i] = __Button(kPenWidthIds[i]);
        m_penWidthGroup.Add(m_pPenWidthButtons[i]);
    }
    for (int i = 0; i < kEraserWidthCount; ++i)
    {
        m_pEraserWidthButtons[i] = __Button(kEraserWidthIds[i]);
        m_eraserWidthGroup.Add(m_pEraserWidthButtons[i]);
    }
    return TRUE;
}

CQButton* CFreeHandDrawDlg::__Button(UINT id)
{
    // Gives NULL both for an unknown ID and for a control whose window object is not a CQButton,
    // so callers have to test the result.
    return dynamic_cast<CQButton*>(GetDlgItem(id));
}

// The list asks for item pictures through a plain function that receives the item and a window but
// no list number. Each instance therefore carries its number N, which must agree with the images
// array in __CreateLists.
template <int N>
BOOL CFreeHandDrawDlg::__ListImage(int item, HBITMAP* out, CWnd* context)
{
    // The context must be this dialog; any other window makes the callback report that there is no
    // picture.
    CFreeHandDrawDlg* self = dynamic_cast<CFreeHandDrawDlg*>(context);
    CListViewDecorator* list = self ? self->__ListAt(N) : NULL;
    if (!list || !out)
        return FALSE;
    *out = list->DrawItem(item);
    return *out != NULL;
}

// Registers the two icon categories, creates the three lists, builds the items and then fills the
// rows. It needs the dialog window, so OnInitDialog calls it after the base has run.
BOOL CFreeHandDrawDlg::__CreateLists()
{
    // The frame registers these with its item frames; without it the dialog's skin gives them
    // (kept for the run, as the frame's are).
    const struct
    {
        LPCWSTR name;
        int cx, cy, margin;
        LPCWSTR prefix;
    } categories[2] = {{L"FreeHandDraw_Color_Icon", 24, 24, 8, L"IDP_ROOM_FHD_COLORBITMAP_"},
                       {L"IMFreeHandDraw_Color_Icon", 25, 22, 6, L"IDP_ROOM_IMFHD_COLORBITMAP_"}};
    // The order is that of the last four arguments of RegisterListCategory. Appended to the
    // prefix, the first gives "IDP_ROOM_FHD_COLORBITMAP_SELECT".
    const LPCWSTR states[4] = {L"SELECT", L"NORMAL", L"HIGHLIGHT", L"SELECT_AND_SHINE"};
    for (const auto& c : categories)
    {
        // A category found under this name is left alone, so a second dialog does not load the
        // strips again.
        if (FindListCategory(c.name))
            continue;
        // A strip stays NULL when there is no layout or its image does not load.
        HBITMAP strips[4] = {};
        for (int i = 0; i < 4 && m_skinLayout.m_pLayout; ++i)
            m_skinLayout.m_pLayout->LoadImageTag(CString(c.prefix) + states[i], strips[i]);
        RegisterListCategory(c.name, c.cx, c.cy, c.margin, strips[0], strips[1], strips[2], strips[3]);
    }
    // Addresses of the members, so that the loop can store each new list in its own member. The
    // three arrays below run in the same order.
    CListViewDecorator** lists[3] = {&m_pPenColorList, &m_pStampList, &m_pStampColorList};
    const UINT ids[3] = {IDC_FREEHAND_PEN_COLORS, IDC_FREEHAND_STAMPS, IDC_FREEHAND_STAMP_COLORS};
    const LIBLIST_IMAGE_CALLBACK images[3] = {&__ListImage<0>, &__ListImage<1>, &__ListImage<2>};
    for (int i = 0; i < 3; ++i)
    {
        if (*lists[i])
            continue;
        CStampListView* view = new CStampListView(this);
        // The smooth-scrolling decorator wraps the view, and the dialog keeps just this outer
        // object, so later calls pass through it.
        CListViewDecorator* chain = new CListSmoothScrollDecorator(view, view);
        if (!chain->Create(kListStyle, this, 1, ids[i], FALSE))
        {
            delete chain;
            return FALSE;
        }
        *lists[i] = chain;
        chain->Init(0, images[i], TRUE, FALSE);
        // Items show the room's background around their pictures.
        chain->EnableFrameBlending();
        chain->SetNoCaptureOnEmpty(TRUE);
    }
    // Every item is in its vector before any row refers to it.
    m_colorItems.clear();
    m_stampItems.clear();
    // push_back may move the elements already stored, while a row keeps the address of its item.
    // Adding items after the rows exist would leave those addresses dangling.
    for (int i = 0; i < GetPenColorCount(); ++i)
        m_colorItems.push_back(CStampItem(GetPenColor(i).hSwatch, i, STAMP_ITEM_COLOR));
    for (int i = 0; i < GetStampShapeCount(); ++i)
        m_stampItems.push_back(CStampItem(LoadStampImage(GetStampShape(i)), i, STAMP_ITEM_STAMP));
    // Both colour lists point at the same items, so a row in either one yields the same colour
    // index.
    for (CStampItem& item : m_colorItems)
    {
        m_pPenColorList->InsertItem((LPARAM)&item, -1, TRUE);
        m_pStampColorList->InsertItem((LPARAM)&item, -1, TRUE);
    }
    for (CStampItem& item : m_stampItems)
        m_pStampList->InsertItem((LPARAM)&item, -1, TRUE);
    return TRUE;
}

// Runs from OnDestroy and again from the destructor; clearing each pointer makes the second run
// harmless.
void CFreeHandDrawDlg::__DestroyLists()
{
    CListViewDecorator** lists[3] = {&m_pPenColorList, &m_pStampList, &m_pStampColorList};
    for (CListViewDecorator** l : lists)
    {
        if (*l)
        {
            (*l)->DestroyWindow();
            delete *l;
            *l = NULL;
        }
    }
    // The scroll bars draw with these bitmaps, so they are deleted after the lists that own the
    // bars.
    for (HBITMAP& b : m_hBarThumbs)
        if (b)
        {
            ::DeleteObject(b);
            b = NULL;
        }
}

// ---------------------------------------------------------------- opening

void CFreeHandDrawDlg::__ReadChoices()
{
    // Has to run before __Setup, whose closing OnToolPen uses these indices to select rows and set
    // up the target.
    m_uPenWidthIndex = ReadChoice(kPenWidthChoice);
    m_uEraserWidthIndex = ReadChoice(kEraserWidthChoice);
    m_uPenColorIndex = ReadChoice(kPenColorChoice);
    m_uStampStyleIndex = ReadChoice(kStampStyleChoice);
}

// Colour and stamp choices are written here alone, when the dialog is hidden. The two widths are
// also saved at once by OnPenWidth and OnEraserWidth.
void CFreeHandDrawDlg::__SaveChoices()
{
    SetPrefDword(m_uPenWidthIndex, kPenWidthChoice.name);
    SetPrefDword(m_uEraserWidthIndex, kEraserWidthChoice.name);
    SetPrefDword(m_uPenColorIndex, kPenColorChoice.name);
    SetPrefDword(m_uStampStyleIndex, kStampStyleChoice.name);
}

// The scale multiplies the pen and eraser widths. If the standalone layout is already in place,
// __Setup just moves the window.
void CFreeHandDrawDlg::OpenStandalone(float scale, const RECT& canvas, POINT position)
{
    m_ptPosition = position;
    m_fScale = scale;
    // Just the size of the rectangle counts: left 100 and right 740 give a width of 640, by which
    // __Stroke divides.
    m_uCanvasWidth = (UINT)(canvas.right - canvas.left);
    m_uCanvasHeight = (UINT)(canvas.bottom - canvas.top);
    __ReadChoices();
    __Setup(FREEHAND_LAYOUT_STANDALONE);
}

void CFreeHandDrawDlg::OpenIM()
{
    m_fScale = 1.0f;
    m_uCanvasWidth = kCanvasWidth;
    m_uCanvasHeight = kCanvasHeight;
    __ReadChoices();
    __Setup(FREEHAND_LAYOUT_IM);
    // The canvas window may be drawn larger by a scaled skin: strokes follow the pointer on it.
    int w = m_rcCanvas.right - m_rcCanvas.left, h = m_rcCanvas.bottom - m_rcCanvas.top;
    // The rectangle is empty until __Setup has made the canvas; in that case the fixed size set
    // above stays in force.
    if (w > 0 && h > 0)
    {
        m_uCanvasWidth = (UINT)w;
        m_uCanvasHeight = (UINT)h;
    }
}

// Opening the dialog does not enable the target; this call does, and OnDestroy disables it again.
void CFreeHandDrawDlg::EnableTarget()
{
    if (m_pTarget)
        m_pTarget->Enable(TRUE);
}

// SW_SHOW alone turns drawing on. Any other command, even one that displays the window, turns
// drawing off and saves the choices first.
void CFreeHandDrawDlg::ShowDialog(int cmd)
{
    if (cmd == SW_SHOW)
    {
        if (m_pTarget)
            m_pTarget->SetDrawing(TRUE);
        ShowWindow(SW_SHOW);
        return;
    }
    if (m_pTarget)
        m_pTarget->SetDrawing(FALSE);
    __SaveChoices();
    ShowWindow(cmd);
}

// Works without a window too: drawing is turned off and the choices are saved, and just the hiding
// is skipped.
void CFreeHandDrawDlg::HideAndSave()
{
    if (m_pTarget)
        m_pTarget->SetDrawing(FALSE);
    __SaveChoices();
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

// Enter and Esc merely hide the dialog. The window, its lists and its canvas stay for the next
// opening.
void CFreeHandDrawDlg::OnOK() { HideAndSave(); }

void CFreeHandDrawDlg::OnCancel() { HideAndSave(); }

// ---------------------------------------------------------------- layout

void CFreeHandDrawDlg::__Setup(int im)
{
    // The layout work is done when the state changes; a repeated standalone opening merely applies
    // the new position.
    if (!im && m_nLayoutState == FREEHAND_LAYOUT_STANDALONE)
    {
        __ApplyPosition();
        return;
    }
    // The IM layout takes no position: zero makes __ApplyPosition centre the window. If that
    // layout is already in place, the window stays where it is.
    if (im)
    {
        m_ptPosition.x = m_ptPosition.y = 0;
        if (m_nLayoutState == FREEHAND_LAYOUT_IM)
            return;
    }
    CTessary* layout = m_skinLayout.m_pLayout;
    // Returning before m_nLayoutState changes lets a later opening do the full set-up.
    if (!GetSafeHwnd() || !layout)
        return;
    ::LockWindowUpdate(m_hWnd);
    // Drawing in the window is locked until the layout is finished, so half-placed controls do not
    // show. A return between the two LockWindowUpdate calls would leave it locked.
    GetWindowRect(&m_rcWindow);
    if (im)
    {
        // The shape is built once per layout and kept; OnPaint applies copies of it.
        if (!Region(1))
            Region(1) = new CLayoutRegion(layout, L"IDP_BACKGROUND_IM");
        // The canvas is created at the first IM opening and afterwards just shown or hidden.
        if (!m_pCanvasWnd)
        {
            CRect canvas;
            // A skin without this rectangle gets a canvas of the fixed size at the top left
            // corner.
            if (layout->GetRectTag(L"IDR_PREVIEW_WND", canvas) < 0)
                canvas.SetRect(0, 0, kCanvasWidth, kCanvasHeight);
            m_rcCanvas = canvas;
            void* bits = NULL;
            // The negative height asks for a top-down bitmap, so row 0 of m_pCanvasBits is the top
            // row, as UpdateCanvasFrame expects. The bitmap keeps the fixed size even if the skin
            // makes the window larger.
            if (CreateDIB32(kCanvasWidth, -kCanvasHeight, &m_hCanvasBitmap, &bits))
                m_pCanvasBits = (DWORD*)bits;
            m_pCanvasWnd = new CFreeHandCanvas();
            m_pCanvasWnd->Create(L"", WS_CHILD | WS_VISIBLE, m_rcCanvas, this, IDC_FREEHAND_CANVAS);
            if (m_hCanvasBitmap)
                m_pCanvasWnd->SetBkImage(m_hCanvasBitmap);
        }
        m_pCanvasWnd->ShowWindow(SW_SHOW);
    }
    else
    {
        if (!Region(0))
            Region(0) = new CLayoutRegion(layout, L"IDP_BACKGROUND_STANDALONE");
        if (m_pCanvasWnd && m_pCanvasWnd->GetSafeHwnd())
            m_pCanvasWnd->ShowWindow(SW_HIDE);
    }
    __LayoutRooms(im);
    CRect size;
    layout->GetRectTag(im ? L"IDR_FREE_HAND_DRAW_IM_BACKGROUND" : L"IDR_FREE_HAND_DRAW_STANDALONE_BACKGROUND", size);
    ClampRectToScreen(&m_rcWindow, size.Width(), size.Height());
    // Runs before RefreshLayout and MoveCtrl below, because it changes which rectangles the
    // controls use.
    __LayoutToolPanel(im);
    MoveWindow(&m_rcWindow, TRUE);
    // OnPaint uses this index both for the view to paint and for the window shape.
    m_skinLayout.m_nViewIndex = im ? 1 : 0;
    m_nLayoutState = im ? FREEHAND_LAYOUT_IM : FREEHAND_LAYOUT_STANDALONE;
    m_nCaptionHeight = im ? 36 : 39;
    // The client area is the window size moved to the origin: 100,80 to 500,380 becomes 0,0 to
    // 400,300. The caption style was removed in OnInitDialog.
    CRect client(0, 0, m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top);
    float x = 0, y = 0, w = (float)client.Width(), h = (float)client.Height();
    layout->RefreshLayout(&client, &x, &y, &w, &h, TRUE);
    MoveCtrl(&client);
    ::LockWindowUpdate(NULL);
    ModifyChildrenStyle(m_hWnd, WS_CLIPSIBLINGS);
    __ApplyPosition();
    // A new layout starts with the pen, whatever tool was in use before. This also decides which
    // lists and width buttons are visible.
    OnToolPen();
}

// The point (0, 0) stands for "no position given" and centres the window on the parent; (0, 5) is
// already a real position.
void CFreeHandDrawDlg::__ApplyPosition()
{
    if (m_ptPosition.x != 0 || m_ptPosition.y != 0)
        SetWindowPos(NULL, m_ptPosition.x, m_ptPosition.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    else
        CenterOnParent(m_pParentWnd);
    // The window has just moved, so the stored rectangle is read again.
    GetWindowRect(&m_rcWindow);
}

void CFreeHandDrawDlg::__LayoutRooms(int im)
{
    CTessary* layout = m_skinLayout.m_pLayout;
    CListViewDecorator* lists[3] = {m_pPenColorList, m_pStampList, m_pStampColorList};
    int v = im ? 1 : 0;
    for (int i = 0; i < 3; ++i)
    {
        CListViewDecorator* list = lists[i];
        const RoomSpec& r = kRooms[i];
        if (!list)
            continue;
        CRect room;
        // A room the skin does not define leaves its list as it was.
        if (layout->GetRectTag(r.room[v], room) < 0)
            continue;
        // The inset must come before the background is tiled, as it narrows the room. With left 10
        // and right 210, the IM layout gets left 17 and a width of 193.
        room.left += im ? 7 : 6;
        HBITMAP bk = TileLayoutImage(room.Width(), room.Height(), layout, r.image[v]);
        list->Setup(im ? L"IMFreeHandDraw_Color_Icon" : L"FreeHandDraw_Color_Icon", &room, 25, bk, r.gaps[v][0],
                    r.gaps[v][1]);
        // Starting from NULL lets the deletions below skip images that did not load.
        HBITMAP track = NULL, thumb = NULL, background = NULL;
        layout->LoadImageTag(r.bar[v][0], track);
        layout->LoadImageTag(r.bar[v][1], thumb);
        layout->LoadImageTag(r.image[v], background);
        CRect bar;
        layout->GetRectTag(r.barRect[v], bar);
        POINT pos = {bar.left, bar.top};
        list->AttachScrollBar(track, thumb, &pos, 1, background, r.barId, im ? FALSE : TRUE);
        // The bar drew its track at once and keeps drawing the thumb.
        if (track)
            ::DeleteObject(track);
        if (background)
            ::DeleteObject(background);
        // The thumb of the previous layout is deleted after the new bar is attached, since the old
        // bar was still drawing it.
        if (m_hBarThumbs[i])
            ::DeleteObject(m_hBarThumbs[i]);
        m_hBarThumbs[i] = thumb;
    }
    // The selection code uses an item's index as its row number, so the rows have to stand in
    // index order.
    for (CListViewDecorator* list : lists)
        if (list)
            list->Sort();
}

void CFreeHandDrawDlg::__LayoutToolPanel(int im)
{
    CTessary* layout = m_skinLayout.m_pLayout;
    // The prefix selects the layout within the tag names: "IDR_IM_BUTTON_PEN" for IM,
    // "IDR_BUTTON_PEN" for standalone.
    CString p = im ? L"IM_" : L"";
    // The control ID finds the button object, name forms the image and rectangle tags, and control
    // is the button's name in the layout.
    struct Big
    {
        UINT id;
        LPCWSTR name;
        LPCWSTR control;
    } big[4] = {{IDC_FREEHAND_CLEAR_ALL, L"CLEAR_ALL", L"IDC_BUTTON_CLEAR_ALL"},
                {IDC_FREEHAND_TOOL_PEN, L"PEN", L"IDC_BUTTON_PEN"},
                {IDC_FREEHAND_TOOL_STAMP, L"STAMP", L"IDC_BUTTON_STAMP"},
                {IDC_FREEHAND_TOOL_ERASER, L"ERASER", L"IDC_BUTTON_ERASER"}};
    // Fits a skin image to the size of the button's rectangle. If the button or the image is
    // missing, the button keeps its previous picture.
    auto picture = [&](CQButton* b, const CString& image, const CRect& rc) {
        HBITMAP bmp = NULL;
        if (b && layout->LoadImageTag(image, bmp) >= 0 && bmp)
        {
            b->ChangeResolution(CPoint(0, 0), bmp, (UINT)rc.Width(), (UINT)rc.Height());
            ::DeleteObject(bmp);
        }
    };
    for (const Big& b : big)
    {
        CRect rc;
        layout->GetRectTag(L"IDR_" + p + L"BUTTON_" + b.name, rc);
        picture(__Button(b.id), L"IDP_" + p + L"BUTTON_" + b.name, rc);
    }
    // Gives a width button the shared background and its own icon. Kind "PEN" with n = 3 in the IM
    // layout makes the tag "IM_FREE_HAND_DRAW_PEN3", used with IDR_ for the rectangle and IDP_ for
    // the icon.
    auto width = [&](CQButton* b, LPCWSTR kind, int n) {
        CString tag;
        tag.Format(L"%sFREE_HAND_DRAW_%s%d", p.GetString(), kind, n);
        CRect rc;
        layout->GetRectTag(L"IDR_" + tag, rc);
        picture(b, L"IDP_" + p + L"COMMONBTN_BK", rc);
        HBITMAP icon = NULL;
        if (b && layout->LoadImageTag(L"IDP_" + tag, icon) >= 0 && icon)
        {
            b->SetButtonIcon(CPoint(0, 0), icon, TRUE);
            ::DeleteObject(icon);
        }
    };
    // The skin numbers its width buttons from 1, the arrays from 0.
    for (int n = 1; n <= kPenWidthCount; ++n)
        width(m_pPenWidthButtons[n - 1], L"PEN", n);
    for (int n = 1; n <= kEraserWidthCount; ++n)
        width(m_pEraserWidthButtons[n - 1], L"ERASER", n);
    for (const Big& b : big)
        layout->UpdateCtrlPos(b.control, L"IDR_" + p + L"BUTTON_" + b.name);
    // A control has the same name in both layouts and just its rectangle tag differs: for n = 2 in
    // IM, "IDC_BUTTON_PEN_2" takes "IDR_IM_FREE_HAND_DRAW_PEN2".
    for (int n = 1; n <= kPenWidthCount; ++n)
    {
        CString control, tag;
        control.Format(L"IDC_BUTTON_PEN_%d", n);
        tag.Format(L"IDR_%sFREE_HAND_DRAW_PEN%d", p.GetString(), n);
        layout->UpdateCtrlPos(control, tag);
    }
    for (int n = 1; n <= kEraserWidthCount; ++n)
    {
        CString control, tag;
        control.Format(L"IDC_BUTTON_ERASER_%d", n);
        tag.Format(L"IDR_%sFREE_HAND_DRAW_ERASER%d", p.GetString(), n);
        layout->UpdateCtrlPos(control, tag);
    }
    // The close button's tags do not follow the prefix pattern, since the standalone one has a
    // prefix of its own, so both are written out.
    layout->UpdateCtrlPos(L"IDC_BUTTON_CLOSE_FREE_HAND_DRAW", im ? L"IDR_IM_BUTTON_CLOSE" : L"IDR_STANDALONE_BUTTON_CLOSE");
}

// ---------------------------------------------------------------- tools

void CFreeHandDrawDlg::__ShowPenRow(BOOL show)
{
    // The first pen width button stays hidden even when the row is shown. Index 0 is still a valid
    // width for OnPenWidth.
    for (int i = 0; i < kPenWidthCount; ++i)
        if (m_pPenWidthButtons[i])
            m_pPenWidthButtons[i]->ShowWindow(show && i > 0 ? SW_SHOW : SW_HIDE);
}

void CFreeHandDrawDlg::__ShowEraserRow(BOOL show)
{
    for (CQButton* b : m_pEraserWidthButtons)
        if (b)
            b->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CFreeHandDrawDlg::__SelectItem(CListViewDecorator* list, UINT index)
{
    if (!list)
        return;
    // The index is used directly as the row number.
    list->SetItemState((int)index, LVIS_SELECTED, LVIS_SELECTED);
    list->EnsureVisible((int)index, FALSE);
}

void CFreeHandDrawDlg::OnToolPen()
{
    if (m_pTarget)
        m_pTarget->SetTool(FREEHAND_TOOL_PEN);
    m_toolGroup.Check(m_pToolButtons[0]);
    // Choosing the current index again is deliberate: it sends the width to the target and checks
    // the matching button.
    OnPenWidth(m_uPenWidthIndex);
    __ShowPenRow(TRUE);
    __ShowEraserRow(FALSE);
    if (m_pPenColorList)
        m_pPenColorList->ShowWindow(SW_SHOW);
    if (m_pStampList)
        m_pStampList->ShowWindow(SW_HIDE);
    if (m_pStampColorList)
        m_pStampColorList->ShowWindow(SW_HIDE);
    // Selecting the row can bring a change notification back to OnColorChanged, which ignores it
    // because the index is already current. The colour is therefore sent to the target explicitly
    // below.
    __SelectItem(m_pPenColorList, m_uPenColorIndex);
    if (m_pTarget)
        m_pTarget->SetPenColor(&GetPenColor((int)m_uPenColorIndex).crColor);
}

void CFreeHandDrawDlg::OnToolStamp()
{
    if (m_pTarget)
    {
        m_pTarget->SetTool(FREEHAND_TOOL_STAMP);
        // Stamps have no width buttons; their size is the scale alone.
        m_pTarget->SetStampSize(m_fScale);
    }
    m_toolGroup.Check(m_pToolButtons[1]);
    __ShowPenRow(FALSE);
    __ShowEraserRow(FALSE);
    if (m_pPenColorList)
        m_pPenColorList->ShowWindow(SW_HIDE);
    if (m_pStampList)
        m_pStampList->ShowWindow(SW_SHOW);
    if (m_pStampColorList)
        m_pStampColorList->ShowWindow(SW_SHOW);
    __SelectItem(m_pStampList, m_uStampStyleIndex);
    if (m_pTarget)
    {
        CString path;
        GetStampImagePath(GetStampShape((int)m_uStampStyleIndex), path);
        m_pTarget->SetStampImage(path);
    }
    // Pen and stamps share one colour index, so a colour picked with one tool is also used by the
    // other.
    __SelectItem(m_pStampColorList, m_uPenColorIndex);
    if (m_pTarget)
        m_pTarget->SetPenColor(&GetPenColor((int)m_uPenColorIndex).crColor);
}

void CFreeHandDrawDlg::OnToolEraser()
{
    if (m_pTarget)
        m_pTarget->SetTool(FREEHAND_TOOL_ERASER);
    m_toolGroup.Check(m_pToolButtons[2]);
    OnEraserWidth(m_uEraserWidthIndex);
    __ShowPenRow(FALSE);
    __ShowEraserRow(TRUE);
    CListViewDecorator* lists[3] = {m_pPenColorList, m_pStampList, m_pStampColorList};
    for (CListViewDecorator* l : lists)
        if (l)
            l->ShowWindow(SW_HIDE);
}

// An index beyond the table changes nothing, neither the member, the target nor the preference.
void CFreeHandDrawDlg::OnPenWidth(UINT index)
{
    if (index >= (UINT)kPenWidthCount)
        return;
    m_uPenWidthIndex = index;
    // A table width of 4 at scale 1.5 goes to the target as 6. The stored index does not depend on
    // the scale.
    if (m_pTarget)
        m_pTarget->SetPenWidth(PEN_WIDTH_TABLE[index].fWidth * m_fScale);
    m_penWidthGroup.Check(m_pPenWidthButtons[index]);
    SetPrefDword(m_uPenWidthIndex, kPenWidthChoice.name);
}

void CFreeHandDrawDlg::OnEraserWidth(UINT index)
{
    if (index >= (UINT)kEraserWidthCount)
        return;
    m_uEraserWidthIndex = index;
    if (m_pTarget)
        m_pTarget->SetEraserWidth(ERASER_WIDTH_TABLE[index].fWidth * m_fScale);
    m_eraserWidthGroup.Check(m_pEraserWidthButtons[index]);
    SetPrefDword(m_uEraserWidthIndex, kEraserWidthChoice.name);
}

void CFreeHandDrawDlg::OnPenWidthCmd(UINT id)
{
    // The position found in the table also selects the button, so PEN_WIDTH_TABLE must run in the
    // order of kPenWidthIds. An ID that is not in the table does nothing.
    for (int i = 0; i < kPenWidthCount; ++i)
        if (PEN_WIDTH_TABLE[i].nCommand == id)
            OnPenWidth((UINT)i);
}

void CFreeHandDrawDlg::OnEraserWidthCmd(UINT id)
{
    // Subtracting the first ID would not work here: 1164 follows 1137 and is index 10 in
    // kEraserWidthIds, while 1164 - 1128 is 36.
    for (int i = 0; i < kEraserWidthCount; ++i)
        if (ERASER_WIDTH_TABLE[i].nCommand == id)
            OnEraserWidth((UINT)i);
}

// ---------------------------------------------------------------- lists

CListViewDecorator* CFreeHandDrawDlg::__VisibleColorList() const
{
    // The tool handlers show at most one colour list at a time. The result is NULL with the
    // eraser, and also while the dialog itself is hidden, because IsWindowVisible takes the parent
    // into account.
    if (m_pPenColorList && m_pPenColorList->IsWindowVisible())
        return m_pPenColorList;
    if (m_pStampColorList && m_pStampColorList->IsWindowVisible())
        return m_pStampColorList;
    return NULL;
}

void CFreeHandDrawDlg::OnColorChanged(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLISTVIEW* lv = (NMLISTVIEW*)nm;
    // An item number of -1 means the change applies to all items, so there is no single row to
    // read.
    if (lv->iItem == -1 || !m_pPenColorList || !m_pStampColorList)
        return;
    LPARAM data = 0;
    CListViewDecorator* from = nm->idFrom == IDC_FREEHAND_PEN_COLORS ? m_pPenColorList : m_pStampColorList;
    if (!from->GetItemParam(lv->iItem, &data) || !data)
        return;
    // The notification also arrives for the row that loses its selection; such a row must not
    // become the current colour.
    BOOL selected = (m_pPenColorList->GetItemState(lv->iItem, LVIS_SELECTED) & LVIS_SELECTED) ||
                    (m_pStampColorList->GetItemState(lv->iItem, LVIS_SELECTED) & LVIS_SELECTED);
    UINT index = (UINT)((CStampItem*)data)->m_nIndex;
    // An unchanged index is dropped, which also ends the echo of selections made by the dialog
    // itself.
    if (!selected || index == m_uPenColorIndex || index >= (UINT)GetPenColorCount())
        return;
    // The other colour list is not touched here; it takes over the index when its tool is next
    // chosen.
    m_uPenColorIndex = index;
    if (m_pTarget)
        m_pTarget->SetPenColor(&GetPenColor((int)index).crColor);
}

void CFreeHandDrawDlg::OnStampChanged(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLISTVIEW* lv = (NMLISTVIEW*)nm;
    if (lv->iItem == -1 || !m_pStampList)
        return;
    LPARAM data = 0;
    if (!m_pStampList->GetItemParam(lv->iItem, &data) || !data)
        return;
    UINT index = (UINT)((CStampItem*)data)->m_nIndex;
    // As with colours, rows losing the selection and repeats of the current stamp are ignored, so
    // the stamp image is sent just once per change.
    if (!(m_pStampList->GetItemState(lv->iItem, LVIS_SELECTED) & LVIS_SELECTED) || index == m_uStampStyleIndex ||
        index >= (UINT)GetStampShapeCount())
        return;
    m_uStampStyleIndex = index;
    if (m_pTarget)
    {
        CString path;
        GetStampImagePath(GetStampShape((int)index), path);
        m_pTarget->SetStampImage(path);
    }
}

void CFreeHandDrawDlg::OnColorListMouse(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLIBLISTMOUSE* m = (NMLIBLISTMOUSE*)nm;
    // The list is chosen by visibility and not by the sender, as both colour lists report here.
    CListViewDecorator* list = __VisibleColorList();
    if (!list)
        return;
    // The current colour stays marked while the mouse pans over other items.
    if (m->nMessage == WM_MOUSEMOVE)
        list->SetItemState((int)m_uPenColorIndex, LVIS_SELECTED, LVIS_SELECTED);
    POINT pt = {m->x, m->y};
    list->HandleMouse(m->nFlags, &pt, m->nMessage);
}

void CFreeHandDrawDlg::OnStampListMouse(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLIBLISTMOUSE* m = (NMLIBLISTMOUSE*)nm;
    if (!m_pStampList)
        return;
    // Marks the current stamp again before the list handles the move, as OnColorListMouse does for
    // the colour.
    if (m->nMessage == WM_MOUSEMOVE)
        m_pStampList->SetItemState((int)m_uStampStyleIndex, LVIS_SELECTED, LVIS_SELECTED);
    POINT pt = {m->x, m->y};
    m_pStampList->HandleMouse(m->nFlags, &pt, m->nMessage);
}

void CFreeHandDrawDlg::OnColorListWheel(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLIBLISTWHEEL* w = (NMLIBLISTWHEEL*)nm;
    // The cast to short keeps the direction of the wheel: 0xFF88 becomes -120.
    if (CListViewDecorator* list = __VisibleColorList())
        list->ForwardMouseWheel(w->nFlags, (short)w->nDelta, POINT{w->x, w->y});
}

void CFreeHandDrawDlg::OnStampListWheel(NMHDR* nm, LRESULT* result)
{
    *result = 0;
    NMLIBLISTWHEEL* w = (NMLIBLISTWHEEL*)nm;
    if (m_pStampList)
        m_pStampList->ForwardMouseWheel(w->nFlags, (short)w->nDelta, POINT{w->x, w->y});
}

LRESULT CFreeHandDrawDlg::OnListMouseLeave(WPARAM, LPARAM)
{
    CListViewDecorator* lists[3] = {m_pPenColorList, m_pStampList, m_pStampColorList};
    for (CListViewDecorator* l : lists)
        if (l && l->IsWindowVisible())
            l->Invalidate(TRUE);
    return 0;
}

// ---------------------------------------------------------------- canvas and strokes

void CFreeHandDrawDlg::UpdateCanvasFrame(const DWORD* pixels, BOOL bottomUp)
{
    // The pixels exist after the first IM set-up; frames that arrive earlier are dropped.
    if (!pixels || !m_pCanvasBits)
        return;
    for (int y = 0; y < kCanvasHeight; ++y)
    {
        // A bottom-up source is read from its last row: with a height of 480, y = 0 takes row 479.
        // The source must hold kCanvasWidth * kCanvasHeight pixels with no gap between rows.
        const DWORD* src = pixels + (size_t)(bottomUp ? kCanvasHeight - 1 - y : y) * kCanvasWidth;
        DWORD* dst = m_pCanvasBits + (size_t)y * kCanvasWidth;
        // The frame's alpha carries nothing: the canvas is opaque.
        for (int x = 0; x < kCanvasWidth; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
    if (m_pCanvasWnd && m_pCanvasWnd->GetSafeHwnd())
    {
        // The bitmap handle is the same as before but its pixels are new, so it is set again.
        // UpdateWindow then paints at once instead of waiting for the message queue.
        m_pCanvasWnd->SetBkImage(m_hCanvasBitmap);
        m_pCanvasWnd->Invalidate(TRUE);
        m_pCanvasWnd->UpdateWindow();
    }
}

// Shared by the three stroke calls, which differ just in the target method passed as step.
void CFreeHandDrawDlg::__Stroke(const POINT* pt, HRESULT (IFreeHandTarget::*step)(float, float))
{
    if (!pt || !m_pTarget)
        return;
    // With a width of 640, x = 160 becomes 0.25. Points outside the canvas are not clamped, so x =
    // -32 gives -0.05; a zero size gives 0 instead of a division by zero.
    float x = m_uCanvasWidth ? (float)pt->x / (float)m_uCanvasWidth : 0.0f;
    float y = m_uCanvasHeight ? (float)pt->y / (float)m_uCanvasHeight : 0.0f;
    (m_pTarget->*step)(x, y);
}

void CFreeHandDrawDlg::BeginStroke(const POINT* pt) { __Stroke(pt, &IFreeHandTarget::OnDown); }

void CFreeHandDrawDlg::ContinueStroke(const POINT* pt) { __Stroke(pt, &IFreeHandTarget::OnMove); }

void CFreeHandDrawDlg::EndStroke(const POINT* pt) { __Stroke(pt, &IFreeHandTarget::OnUp); }

void CFreeHandDrawDlg::OnLButtonDown(UINT, CPoint pt)
{
    // The canvas is hidden in the standalone layout, so the dialog's own mouse messages draw
    // nothing there.
    if (m_nLayoutState != FREEHAND_LAYOUT_IM)
        return;
    ::SetCapture(m_hWnd);
    // The point is relative to the dialog, the stroke to the canvas: with the canvas at (20, 60),
    // a click at (50, 100) becomes (30, 40).
    POINT p = {pt.x - m_rcCanvas.left, pt.y - m_rcCanvas.top};
    BeginStroke(&p);
}

void CFreeHandDrawDlg::OnMouseMove(UINT, CPoint pt)
{
    // Holding the capture marks a stroke in progress, so moves without a press on the dialog are
    // ignored. The capture also brings in moves from outside the window.
    if (m_nLayoutState != FREEHAND_LAYOUT_IM || ::GetCapture() != m_hWnd)
        return;
    POINT p = {pt.x - m_rcCanvas.left, pt.y - m_rcCanvas.top};
    ContinueStroke(&p);
}

void CFreeHandDrawDlg::OnLButtonUp(UINT, CPoint pt)
{
    if (m_nLayoutState != FREEHAND_LAYOUT_IM || ::GetCapture() != m_hWnd)
        return;
    POINT p = {pt.x - m_rcCanvas.left, pt.y - m_rcCanvas.top};
    // The stroke ends while the capture is still held; releasing it then stops further moves from
    // counting.
    EndStroke(&p);
    ::ReleaseCapture();
}

LRESULT CFreeHandDrawDlg::OnNcHitTest(CPoint pt)
{
    // The window where it stands now (it may have been dragged since the layout).
    RECT rc;
    GetWindowRect(&rc);
    // Reporting the top strip as caption lets Windows drag the window. With the top at 100 and a
    // height of 36, y from 101 to 135 counts. Before the first layout the height is 0 and nothing
    // can be dragged.
    if (pt.x > rc.left && pt.x < rc.right && pt.y > rc.top && pt.y < rc.top + m_nCaptionHeight)
        return HTCAPTION;
    return HTCLIENT;
}

// ---------------------------------------------------------------- painting and the rest

void CFreeHandDrawDlg::OnPaint()
{
    // Created before the first return, because its constructor validates the area to paint;
    // otherwise Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    CTessary* layout = m_skinLayout.m_pLayout;
    if (!layout)
        return;
    CRect view;
    GetClientRect(&view);
    int moved = 0;
    layout->SDPaintView(&dc, &view, m_skinLayout.m_nViewIndex, NULL, &moved, 0);
    // When the painted layout has moved, the controls and the window shape are fitted to it and
    // the window is painted again.
    if (moved)
    {
        MoveCtrl(&view);
        ::SetWindowRgn(m_hWnd, NULL, FALSE);
        CLayoutRegion* region = Region(m_skinLayout.m_nViewIndex);
        // Windows takes over the region handed to SetWindowRgn, so it gets a copy and the kept one
        // can be used again.
        HRGN copy = region ? region->Copy() : NULL;
        // Without a region the window stays rectangular, as the old shape was removed just before.
        if (copy)
            ::SetWindowRgn(m_hWnd, copy, TRUE);
        Invalidate(TRUE);
        UpdateWindow();
    }
    CRect caption;
    if (layout->GetRectTag(m_nLayoutState == FREEHAND_LAYOUT_STANDALONE ? L"IDR_STANDALONE_FREE_HAND_DRAW_CAPTION"
                                                                         : L"IDR_IM_FREE_HAND_DRAW_CAPTION",
                           caption) < 0)
        return;
    HDC hdc = dc.GetSafeHdc();
    CFont* font = GetNormalFont();
    HGDIOBJ old = font ? ::SelectObject(hdc, font->GetSafeHandle()) : NULL;
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, 0xFFFFFF);
    RECT rc = caption;
    ::DrawTextW(hdc, CaptionText(), -1, &rc, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    // The former font goes back into the device context before dc ends the painting.
    if (old)
        ::SelectObject(hdc, old);
}

void CFreeHandDrawDlg::OnDestroy()
{
    if (m_pCanvasWnd && m_pCanvasWnd->GetSafeHwnd())
        m_pCanvasWnd->ShowWindow(SW_HIDE);
    // The target is disabled here but stays owned by the dialog until the destructor or
    // SetDrawTarget deletes it.
    if (m_pTarget)
        m_pTarget->Enable(FALSE);
    // The lists are taken down by their own objects while the dialog window still exists, before
    // Windows destroys its children.
    __DestroyLists();
    CSkinDialog::OnDestroy();
}

LRESULT CFreeHandDrawDlg::OnSettingChangeMsg(WPARAM flags, LPARAM section)
{
    // Just a message with both parameters zero is swallowed; the others get the default handling.
    if (flags || section)
        return Default();
    return 0;
}

// Nothing is cleared here: the parent is told and acts on it. Posting returns at once, so the
// button does not wait for the parent.
void CFreeHandDrawDlg::OnBtnNotify()
{
    if (m_pParentWnd && m_pParentWnd->GetSafeHwnd())
        ::PostMessageW(m_pParentWnd->GetSafeHwnd(), WM_FREEHAND_DLG_NOTIFY_MSG, 0, 0);
}

// The close button does the same as Esc.
void CFreeHandDrawDlg::OnCloseButton() { OnCancel(); }
