// An embedded web view used as a plain child control (the About box's
// banner and running text). Keyboard and menu messages stay with the
// dialog; a right click neither activates nor opens a menu.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxHtmlView.h"

#define HTMLCTRL_ID 0xE900

class CHtmlCtrl : public CHtmlView
{
public:
    CHtmlCtrl();
    // A hidden child (id 0xE900) in rect; plain: without frame styles.
    BOOL Create(const RECT* rect, CWnd* parent, BOOL plain);
    using CHtmlView::Create;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnMouseActivate(WPARAM wp, LPARAM lp);
};
