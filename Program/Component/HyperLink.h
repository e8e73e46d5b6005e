// A static control that looks and acts like a web link: coloured and underlined, a hover colour
// while the mouse is over it, a visited colour once opened, the link cursor, and a click opens
// its URL. A link's target is outside input (skins, downloaded offers): only web and mail
// addresses are opened.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxFont.h"
#include "Platform/Afx/AfxStatic.h"
#include "Platform/Afx/AfxString.h"

class CHyperLink : public CStatic
{
public:
    // Opens a target; the result is ShellExecuteW's (above 32 for success).
    typedef INT_PTR (*PFN_OPEN_URL)(LPCWSTR url);

    CHyperLink();
    ~CHyperLink() override;

    // A link made in code (a dialog's static is subclassed instead); set up as a subclassed one.
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xffff);

    void SetURL(LPCWSTR url);
    CString GetURL() const { return m_strURL; }
    void SetLinkCursor(HCURSOR cursor);
    void SetUnderline(BOOL underline);
    // Opens the URL when it is an http, https or mailto address; the visited flag follows the
    // outcome. FALSE when refused or when the open failed.
    BOOL OpenURL();

    // TRUE for an absolute "http://host...", "https://host..." or "mailto:..." address (scheme in
    // any case) without blanks or control characters.
    static BOOL IsOpenableURL(LPCWSTR url);
    // The opener used by every link (NULL: ShellExecuteW "open"); a seam for tests.
    static void SetOpener(PFN_OPEN_URL opener);

    COLORREF m_crLinkColour;
    COLORREF m_crVisitedColour;
    COLORREF m_crHoverColour;
    BOOL m_bOverControl;
    BOOL m_bVisited;
    BOOL m_bUnderline;
    BOOL m_bAdjustToFit;
    CString m_strURL;
    CFont m_UnderlineFont;
    HCURSOR m_hLinkCursor;

protected:
    DECLARE_MESSAGE_MAP()
    void PreSubclassWindow() override;
    BOOL OnChildNotify(UINT msg, WPARAM wp, LPARAM lp, LRESULT* pResult) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnMouseMove(UINT flags, CPoint point);

private:
    void __Setup();
    void __PositionWindow();
    void __BuildFont(HFONT from);
    void __SetDefaultCursor();
    HCURSOR m_hOwnCursor;   // a copy made by the default cursor look-up, destroyed with the link
};
