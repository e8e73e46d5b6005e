// List-view and header controls in the manner of the class library's
// CListCtrl and CHeaderCtrl: thin wrappers of the common-control messages.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "Platform/Afx/AfxWnd.h"

// Queries go straight to the control as messages. Owner drawing comes the other way: WM_DRAWITEM
// handed back by the parent reaches OnChildNotify, which calls the virtual DrawItem.
class CHeaderCtrl : public CWnd
{
public:
    int GetItemCount() const { return (int)::SendMessageW(m_hWnd, HDM_GETITEMCOUNT, 0, 0); }
    BOOL GetItem(int i, HDITEMW* item) const { return (BOOL)::SendMessageW(m_hWnd, HDM_GETITEMW, i, (LPARAM)item); }
    BOOL SetItem(int i, HDITEMW* item) { return (BOOL)::SendMessageW(m_hWnd, HDM_SETITEMW, i, (LPARAM)item); }
    BOOL GetItemRect(int i, RECT* rc) const { return (BOOL)::SendMessageW(m_hWnd, HDM_GETITEMRECT, i, (LPARAM)rc); }
    // Owner drawing of one item (WM_DRAWITEM handed back by the parent).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override
    {
        if (msg == WM_DRAWITEM)
        {
            DrawItem((LPDRAWITEMSTRUCT)lp);
            if (pResult)
                *pResult = TRUE;
            return TRUE;
        }
        return CWnd::OnChildNotify(msg, wp, lp, pResult);
    }
};

// Keeps no item data: the control holds it, so the calls have nothing to work on until the window
// exists.
class CListCtrl : public CWnd
{
public:
    // This overload would hide the base's Create with a class name, hence the using line after it.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(WC_LISTVIEWW, L"", style, rect, parent, id);
    }
    using CWnd::Create;

    int GetItemCount() const { return (int)::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0); }
    BOOL SetItemCount(int n) { return (BOOL)::SendMessageW(m_hWnd, LVM_SETITEMCOUNT, n, 0); }
    // Returns the index given to the new item, or -1 on failure. A sorted list may place it
    // elsewhere than asked, so later calls should use the returned index.
    int InsertItem(int item, LPCWSTR text)
    {
        LVITEMW it = {};
        it.mask = LVIF_TEXT;
        it.iItem = item;
        // The control only reads the text on insertion, so the cast away from const changes
        // nothing.
        it.pszText = (LPWSTR)text;
        return (int)::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, (LPARAM)&it);
    }
    BOOL DeleteAllItems() { return (BOOL)::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0); }
    int InsertColumn(int col, LPCWSTR heading, int format = LVCFMT_LEFT, int width = 100)
    {
        LVCOLUMNW c = {};
        c.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        c.pszText = (LPWSTR)heading;
        c.fmt = format;
        c.cx = width;
        return (int)::SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, col, (LPARAM)&c);
    }
    BOOL SetItemText(int item, int sub, LPCWSTR text)
    {
        // The item index travels in wParam; the structure needs only the sub-item and the text.
        LVITEMW it = {};
        it.iSubItem = sub;
        it.pszText = (LPWSTR)text;
        return (BOOL)::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, item, (LPARAM)&it);
    }
    CString GetItemText(int item, int sub) const
    {
        // Holds 511 characters and the terminator; longer text is cut, and a failed call leaves an
        // empty string.
        WCHAR buf[512] = {};
        LVITEMW it = {};
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = 512;
        ::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, item, (LPARAM)&it);
        return CString(buf);
    }
    BOOL GetItemRect(int item, RECT* rc, UINT code) const
    {
        if (!rc)
            return FALSE;
        // The message reads the wanted part, such as LVIR_BOUNDS, from left and then overwrites
        // the rectangle with the result.
        rc->left = (LONG)code;
        return (BOOL)::SendMessageW(m_hWnd, LVM_GETITEMRECT, item, (LPARAM)rc);
    }
    UINT GetItemState(int item, UINT mask) const
    {
        return (UINT)::SendMessageW(m_hWnd, LVM_GETITEMSTATE, item, mask);
    }
    // Only the bits set in mask change: state 0 with mask LVIS_SELECTED deselects the item. An
    // item of -1 applies the change to all items.
    BOOL SetItemState(int item, UINT state, UINT mask)
    {
        LVITEMW it = {};
        it.stateMask = mask;
        it.state = state;
        return (BOOL)::SendMessageW(m_hWnd, LVM_SETITEMSTATE, item, (LPARAM)&it);
    }
    // The search begins after start, so -1 takes in item 0, and -1 comes back when nothing
    // matches.
    int GetNextItem(int start, UINT flags) const { return (int)::SendMessageW(m_hWnd, LVM_GETNEXTITEM, start, flags); }
    int GetSelectedCount() const { return (int)::SendMessageW(m_hWnd, LVM_GETSELECTEDCOUNT, 0, 0); }
    // The point is in client coordinates; the result is -1 when no item lies there, and flags says
    // where the point fell.
    int HitTest(POINT pt, UINT* flags = NULL) const
    {
        LVHITTESTINFO hi = {};
        hi.pt = pt;
        int r = (int)::SendMessageW(m_hWnd, LVM_HITTEST, 0, (LPARAM)&hi);
        if (flags)
            *flags = hi.flags;
        return r;
    }
    BOOL Scroll(SIZE size) { return (BOOL)::SendMessageW(m_hWnd, LVM_SCROLL, size.cx, size.cy); }
    BOOL RedrawItemRange(int first, int last) { return (BOOL)::SendMessageW(m_hWnd, LVM_REDRAWITEMS, first, last); }
    HWND GetHeaderHwnd() const { return (HWND)::SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0); }
    HWND GetToolTipsHwnd() const { return (HWND)::SendMessageW(m_hWnd, LVM_GETTOOLTIPS, 0, 0); }
    HWND EditLabelHwnd(int item) { return (HWND)::SendMessageW(m_hWnd, LVM_EDITLABELW, item, 0); }
    DWORD GetExtendedStyle() const { return (DWORD)::SendMessageW(m_hWnd, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0); }
    // A zero wParam means no mask, so s replaces the whole extended style; to add one bit, combine
    // it with GetExtendedStyle. Returns the former style.
    DWORD SetExtendedStyle(DWORD s) { return (DWORD)::SendMessageW(m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, s); }
    BOOL SetIconSpacing(int cx, int cy) { return (BOOL)::SendMessageW(m_hWnd, LVM_SETICONSPACING, 0, MAKELPARAM(cx, cy)); }
    HIMAGELIST SetImageList(HIMAGELIST il, int kind) { return (HIMAGELIST)::SendMessageW(m_hWnd, LVM_SETIMAGELIST, kind, (LPARAM)il); }
    int GetTopIndex() const { return (int)::SendMessageW(m_hWnd, LVM_GETTOPINDEX, 0, 0); }
    BOOL EnsureVisible(int item, BOOL partial) { return (BOOL)::SendMessageW(m_hWnd, LVM_ENSUREVISIBLE, item, partial); }
    DWORD GetView() const { return GetStyle() & LVS_TYPEMASK; }
};
