// Quillon: the skinned-control library. The factory CQuillon creates the
// controls that a view's skin file names, as child windows reached by their
// dialog ids (from Resource.h); the control classes draw themselves from the
// skin's pictures. See README.md beside this file.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "Outside/Tessary/Tessary.h"
#include "Platform/Afx/AfxFont.h"
#include "Platform/Afx/AfxWnd.h"

#ifdef QUILLON_BUILD
#define QUILLON_API __declspec(dllexport)
#else
#define QUILLON_API __declspec(dllimport)
#endif

// Sent by a scroll bar to its owner when the user moved it: wParam the new
// position, lParam the scroll bar's window.
#define WM_SKINSCROLLBAR_CHANGED 0x979
// Sent by a static with the hand cursor to its parent when clicked: wParam its id, lParam its window.
#define WM_SKINSTATIC_CLICKED 0xB6D

// A background as every control over it shares it: 32-bit top-down pixels.
struct QuillonPixels
{
    std::vector<DWORD> pixels;
    int width = 0;
    int height = 0;
};

// Text colours of a control: normal, hover, pressed, disabled; then the same
// four for the checked state.
struct TEXT_COLOR
{
    COLORREF color[8];
};

class CQuillon;

struct QuillonCanvas;

// What every skinned control shares: its state pictures, the background
// under it, its font and text colours, hover tracking and a tool tip.
class QUILLON_API CQCtrl : public CWnd
{
public:
    CQCtrl();
    ~CQCtrl() override;

    // The state strip: nStates pictures side by side (the caller keeps bitmap).
    void SetPicture(HBITMAP bitmap, int nStates, const RECT* slice = NULL);
    // The part of the parent's background under the control (the caller keeps bitmap).
    void SetParentBackground(HBITMAP background, POINT offset);
    // The same from pixels that other controls over that background share.
    void SetParentBackground(const std::shared_ptr<const QuillonPixels>& background, POINT offset);
    virtual void SetTooltip(LPCWSTR text, int reserved = 0);
    virtual void SetTooltip(UINT stringId, int reserved = 0);
    void SetCtrlFont(HFONT font) { m_hFont = font; }
    HFONT GetCtrlFont() const { return m_hFont; }
    // Text of the skin's "text" attribute: "#123" is string 123 of the resource module.
    static CString SkinText(LPCWSTR value, HINSTANCE resources);
    // Draws the control into a 32-bit canvas of its client size; the base
    // draws the background under it.
    virtual void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy);

    int m_nSkinStates;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*);
    LRESULT OnNcPaint(WPARAM wp, LPARAM lp);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnMouseLeave();
    void OnEnable(BOOL enable);

    // Blends state index of the strip (stretched, nine-part borders kept) into dst.
    void DrawSkinState(DWORD* pixels, int cx, int cy, int state, const RECT& dst) const;
    void DrawPictureState(DWORD* pixels, int cx, int cy, const std::vector<DWORD>& pic, int pw, int ph, int states,
                          int state, const RECT& dst, const RECT* slice) const;
    void DrawTextIn(HDC dc, LPCWSTR text, RECT rc, UINT format, COLORREF color);
    static void LoadStrip(HBITMAP bitmap, std::vector<DWORD>& pixels, int& w, int& h);

    std::vector<DWORD> m_picture; // premultiplied
    int m_nPicWidth, m_nPicHeight;
    RECT m_rcSlice;
    std::shared_ptr<const QuillonPixels> m_pBackground; // the whole parent background
    POINT m_ptBkOffset;
    HFONT m_hFont;
    BOOL m_bHover;
    BOOL m_bTracking;
    HWND m_hTooltip;
    CString m_strTooltip;
    std::unique_ptr<QuillonCanvas> m_pCanvas; // kept from paint to paint while the size stays
};

class QUILLON_API CQButton : public CQCtrl
{
public:
    CQButton();
    ~CQButton() override;

    BOOL Create(LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id);
    void SetWindowTextW(LPCWSTR text) override;
    void SetTextColor(TEXT_COLOR colors);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetCheck(int check);
    int GetCheck() const;
    // A check button stays pressed while checked and toggles when clicked.
    void SetCheckable(BOOL checkable) { m_bCheckable = checkable; }
    BOOL ShowWindow(int cmd, int, int, int, int);
    BOOL ShowWindow(int cmd) { return CWnd::ShowWindow(cmd); }
    // New state strip: each state w x h; a point other than (0, 0) also moves the button there.
    void ChangeResolution(CPoint pt, HBITMAP bitmap, UINT w, UINT h);
    // An icon (state strip of nStates, or 1) drawn at pt within the button.
    void SetButtonIcon(CPoint pt, HBITMAP icon, int nStates);
    // 0 centred, 1 left (after the text offset), 2 right.
    void SetAlignment(DWORD align);
    void SetTextOffset(int offset);
    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;

    BOOL m_bCheckBox; // a check box glyph at the left and the text beside it

protected:
    DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnLButtonDblClk(UINT flags, CPoint pt);
    void OnKeyDown(UINT ch, UINT rep, UINT flags);
    void OnKeyUp(UINT ch, UINT rep, UINT flags);
    UINT OnGetDlgCode();
    void OnCaptureChanged(CWnd*);
    void OnSetFocus(CWnd*);
    void OnKillFocus(CWnd*);
    virtual void __Clicked();
    int __State() const;

    TEXT_COLOR m_colors;
    int m_nCheck;
    BOOL m_bCheckable;
    BOOL m_bPressed;
    DWORD m_dwAlign;
    int m_nTextOffset;
    std::vector<DWORD> m_icon;
    int m_nIconWidth, m_nIconHeight, m_nIconStates;
    POINT m_ptIcon;
    BOOL m_bFocused;
};

// A radio button: checking it clears the others of its group (same parent, same group name).
class QUILLON_API CQRadioButton : public CQButton
{
public:
    CQRadioButton();
    void SetGroup(LPCWSTR group) { m_strGroup = group; }
    const CString& GetGroup() const { return m_strGroup; }

protected:
    void __Clicked() override;
    CString m_strGroup;
};

class QUILLON_API CQStatic : public CQCtrl
{
public:
    CQStatic();
    ~CQStatic() override;

    BOOL Create(LPCWSTR text, DWORD style, const RECT& rc, CWnd* parent, UINT id);
    void SetWindowTextW(LPCWSTR text) override;
    void SetTextColor(COLORREF color);
    // The picture drawn under the text, stretched to the control (the caller keeps it).
    void SetBkImage(HBITMAP bitmap);
    // A background bitmap drawn as it is at the control's top-left corner (the caller keeps it).
    void SetBkHBitmap(HBITMAP bitmap);
    void SetFont(CFont* font, int redraw = TRUE);
    void EnableVCenter(int enable);
    // A translucent band of colour behind the text, alpha 0..255.
    void EnableMaskToEnhanceTextColor(int enable, BYTE alpha, COLORREF color);
    // Hand cursor; a click then sends WM_SKINSTATIC_CLICKED to the parent.
    void ShowHanderCursor(int show);
    void ChangeResolution(RECT rc, HBITMAP bitmap, UINT w, UINT h);
    // 0 left, 1 centre, 2 right.
    void SetTextAlign(int align) { m_nAlign = align; Invalidate(FALSE); }
    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;
    void OnPaint();

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnSetCursor(CWnd*, UINT hit, UINT msg);
    void OnLButtonUp(UINT flags, CPoint pt);
    LRESULT OnNcHitTest(CPoint pt);

    COLORREF m_crText;
    BOOL m_bVCenter;
    BOOL m_bMask;
    BYTE m_nMaskAlpha;
    COLORREF m_crMask;
    BOOL m_bHand;
    int m_nAlign;
    std::vector<DWORD> m_bkHBitmap;
    int m_nBkHWidth, m_nBkHHeight;
};

// A single-line edit: the system's edit with a skinned frame.
class QUILLON_API CQEdit : public CWnd
{
public:
    CQEdit();
    ~CQEdit() override;

    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    void SetWindowTextW(LPCWSTR text) override;
    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    // Only digits may be typed; on leaving, the value is held within [minimum, maximum].
    void EnableOnlyNumericalChar(BOOL enable, LONGLONG maximum, LONGLONG minimum);
    void SetFrame(HBITMAP frame, const RECT* slice);

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
    LRESULT OnNcCalcSize(WPARAM wp, LPARAM lp);
    LRESULT OnNcPaint(WPARAM wp, LPARAM lp);
    void OnChar(UINT ch, UINT rep, UINT flags);
    void OnKillFocus(CWnd* next);
    void __Clamp();

    COLORREF m_crText;
    COLORREF m_crBk;
    HBRUSH m_hBkBrush;
    BOOL m_bNumeric;
    LONGLONG m_llMax, m_llMin;
    std::vector<DWORD> m_frame;
    int m_nFrameWidth, m_nFrameHeight;
    RECT m_rcSlice;
};

// A drop-down list: the system's combo box, drawn by the skin.
class QUILLON_API CQComboBox : public CWnd
{
public:
    CQComboBox();
    ~CQComboBox() override;

    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    int AddString(LPCWSTR text);
    int InsertString(int index, LPCWSTR text);
    void ResetContent();
    int FindString(int start, LPCWSTR text) const;
    int GetLBText(int index, LPWSTR out) const;
    void GetLBText(int index, CString& out) const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetCount() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    void SetFont(CFont* font, BOOL redraw = TRUE);
    void SetTextColor(TEXT_COLOR colors);
    void SetDropDownTextColor(TEXT_COLOR colors);
    void SetDropDownBkColor(COLORREF color);
    void SetScrollbarThumbDrawingParam(UINT left, UINT top, UINT right, UINT bottom);
    // An icon drawn before the text of the item added next (the caller keeps it).
    void AddItemImage(HBITMAP image);
    void SetPicture(HBITMAP bitmap, int nStates, const RECT* slice);
    void SetParentBackground(HBITMAP background, POINT offset);
    void SetParentBackground(const std::shared_ptr<const QuillonPixels>& background, POINT offset);

protected:
    DECLARE_MESSAGE_MAP()
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnMouseLeave();

    TEXT_COLOR m_colors;
    TEXT_COLOR m_dropColors;
    COLORREF m_crDropBk;
    HBRUSH m_hDropBrush;
    std::vector<DWORD> m_picture;
    int m_nPicWidth, m_nPicHeight, m_nStates;
    RECT m_rcSlice;
    std::shared_ptr<const QuillonPixels> m_pBackground;
    POINT m_ptBkOffset;
    BOOL m_bHover;
    BOOL m_bTracking;
    HFONT m_hFont;
    std::vector<HBITMAP> m_images;
    HBITMAP m_hNextImage;
    UINT m_thumbParam[4];
};

// A horizontal slider with int positions; the parent gets WM_HSCROLL
// (TB_THUMBTRACK while dragging, TB_ENDTRACK on release) as from a track bar.
class QUILLON_API CQSlider : public CQCtrl
{
public:
    CQSlider();
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const { minimum = m_nMin; maximum = m_nMax; }
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    BOOL EnableWindow(BOOL enable = TRUE);
    void SetThumb(HBITMAP thumb, int nStates);
    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    void OnKeyDown(UINT ch, UINT rep, UINT flags);
    UINT OnGetDlgCode();
    RECT __ThumbRect(int cx, int cy) const;
    int __PosAt(int x, int cx) const;
    void __Notify(UINT code);

    int m_nMin, m_nMax, m_nPos;
    BOOL m_bDragging;
    std::vector<DWORD> m_thumb;
    int m_nThumbWidth, m_nThumbHeight, m_nThumbStates;
};

// A time-line slider over a 64-bit range: an index thumb, selections
// (mark-in and mark-out pairs) and a magnified thumb look.
class QUILLON_API CQSelectSlider : public CQCtrl
{
public:
    CQSelectSlider();
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    void SetRange(LONGLONG low, LONGLONG high, int redraw);
    void SetSelNum(int count);
    int GetSelNum() const { return (int)m_sel.size(); }
    void SetSelPos(int index, LONGLONG in, LONGLONG out);
    BOOL GetSelPos(int index, LONGLONG& in, LONGLONG& out) const;
    void SetIndexThumbPos(LONGLONG pos, int redraw);
    LONGLONG GetIndexThumbPos() const { return m_llIndex; }
    void EnableIndexThumb(BOOL enable);
    void EnableMagnifyThumb(BOOL enable);
    void EnableMarkInOutThumb(BOOL enable);
    void EnableMove(BOOL enable);
    void DrawMarkInOutLine(BOOL draw);
    void SetThumb(HBITMAP thumb, int nStates);
    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    int __X(LONGLONG v, int cx) const;
    LONGLONG __ValueAt(int x, int cx) const;

    LONGLONG m_llLow, m_llHigh, m_llIndex;
    struct Sel
    {
        LONGLONG in, out;
    };
    std::vector<Sel> m_sel;
    BOOL m_bIndexThumb, m_bMagnify, m_bMarkInOut, m_bMove, m_bMarkLine;
    int m_nDrag; // 0 none, 1 index thumb, 2 mark-in, 3 mark-out
    std::vector<DWORD> m_thumb;
    int m_nThumbWidth, m_nThumbHeight, m_nThumbStates;
};

// A skinned scroll bar; the owner gets WM_SKINSCROLLBAR_CHANGED when the user moves it.
class QUILLON_API CQScrollBar : public CQCtrl
{
public:
    CQScrollBar();
    BOOL Create(CWnd* parent, LPCWSTR text, DWORD style, int reserved, UINT id, BOOL horizontal);
    // Track and thumb pictures (the caller keeps them); thumb states 1 or 3 (normal, hover, pressed).
    void Customize(HBITMAP track, HBITMAP thumb, int thumbStates = 1);
    void SetParentBK(HBITMAP background);
    void SetThumbDrawingParam(UINT left, UINT top, UINT right, UINT bottom);
    void SetRange(int minimum, int maximum);
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }
    // Thumb length as the share page / range of the track.
    void SetThumbLength(float range, float page);
    void SetStepSize(int step) { m_nStep = step > 0 ? step : 1; }
    BOOL IsHorizontal() const { return m_bHorizontal; }
    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnLButtonUp(UINT flags, CPoint pt);
    void OnMouseMove(UINT flags, CPoint pt);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    RECT __ThumbRect(int cx, int cy) const;
    void __MoveTo(int pos, BOOL byUser);

    BOOL m_bHorizontal;
    int m_nMin, m_nMax, m_nPos, m_nStep;
    float m_fRange, m_fPage;
    std::vector<DWORD> m_thumb;
    int m_nThumbWidth, m_nThumbHeight, m_nThumbStates;
    RECT m_rcThumbSlice;
    BOOL m_bDragging;
    int m_nDragOffset;
};

// Hours, minutes and seconds with up and down arrows; the value is a
// count of 100 ns. The parent gets EN_CHANGE when it changes.
class QUILLON_API CQSpinTimeEdit : public CQCtrl
{
public:
    CQSpinTimeEdit();
    BOOL Create(DWORD style, const RECT& rc, CWnd* parent, UINT id);
    void SetCnsTime(LONGLONG t);
    LONGLONG GetCnsTime() const;
    // The least value: hours, minutes, seconds; the fourth is not used.
    void SetMinValue(int hours, int minutes, int seconds, int reserved);
    // 0 hours, 1 minutes, 2 seconds.
    void SetCurSelColume(int column);
    int GetCurSelColume() const { return m_nColumn; }
    void SetTextColor(COLORREF color) { m_crText = color; Invalidate(FALSE); }
    void DrawCtrl(HDC dc, DWORD* pixels, int cx, int cy) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, CPoint pt);
    void OnKeyDown(UINT ch, UINT rep, UINT flags);
    UINT OnGetDlgCode();
    void OnTimer(UINT_PTR id);
    void OnLButtonUp(UINT flags, CPoint pt);
    void __Step(int delta);
    void __Changed();

    int m_nSeconds; // total
    int m_nMinSeconds;
    int m_nColumn;
    COLORREF m_crText;
    int m_nRepeat; // +1 / -1 while an arrow is held
};

// The control factory of one view.
class QUILLON_API CQuillon
{
public:
    CQuillon(CWnd* parent, PWSTR folder, CTessary* layout, ViewTag* root);
    ~CQuillon();
    CQuillon(const CQuillon&) = delete;
    CQuillon& operator=(const CQuillon&) = delete;

    // Creates every control of the layout: font, the view background (the
    // caller keeps it), the module holding the texts, the path of Resource.h.
    long CreateCtrl(LOGFONTW* font, HBITMAP background, HINSTANCE resources, PWSTR resourceHeader);
    // Places every control for the view rectangle and view index.
    long MoveCtrl(CRect view, int nView, int reserved);
    long DestroyCtrl();

    int GetCtrlCount() const { return (int)m_ctrls.size(); }
    CWnd* GetCtrl(LPCWSTR name) const;
    CWnd* GetCtrlAt(int index) const;
    // The id of a name in the Resource.h read by CreateCtrl; 0 when absent.
    UINT GetCtrlId(LPCWSTR name) const;

private:
    struct Item;
    void __Refresh(const CRect& view, int nView, BOOL background);
    CWnd* m_pParent;
    CString m_strFolder;
    CTessary* m_pLayout;
    ViewTag* m_pRoot;
    std::vector<Item*> m_ctrls;
    HFONT m_hFont;
    std::shared_ptr<const QuillonPixels> m_pBackground; // shared by the controls
    std::vector<std::pair<CString, UINT>> m_ids;
};

// Reads "#define NAME number" lines (decimal or 0x hex) of a header; FALSE when it cannot be read.
QUILLON_API BOOL QuillonReadResourceHeader(LPCWSTR path, std::vector<std::pair<CString, UINT>>& out);
