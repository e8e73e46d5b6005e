// The full-screen, light grey, semi-transparent layer that dims the desktop
// behind the program in standalone mode; it always sits directly below the
// main frame.
#pragma once

#include <windows.h>

#include "Outside/Quillon/Quillon.h"

class CMaskWindow : public CQStatic
{
public:
    explicit CMaskWindow(CWnd* owner) : m_pOwner(owner) {}
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    CWnd* m_pOwner; // the main frame; not owned

protected:
    DECLARE_MESSAGE_MAP()
    LRESULT OnWindowPosChanging(WPARAM, LPARAM lp);
};
