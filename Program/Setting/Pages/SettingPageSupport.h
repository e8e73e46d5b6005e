// What the settings pages share: the button text colours, texts of the resource module,
// the look of their combos and edits, and typed control look-up.
#pragma once

#include <windows.h>

#include "Outside/Quillon/Quillon.h"
#include "Platform/Afx/AfxString.h"

// The skin's eight button text colours, grey in the two disabled states.
TEXT_COLOR SettingButtonTextColors();
// Text id of the resource module, printf-formatted with the arguments.
CString FormatResText(UINT id, ...);
CString LoadResText(UINT id);
// Message box (OK button) over owner with the program's title.
void ShowSettingMessage(CWnd* owner, const CString& text);
// Button text colours as text and drop-down colours, drop-down background, thumb drawing.
void SetupSettingCombo(CQComboBox* combo);
// White text, the edit's text rectangle centred vertically for the text height of string 130.
void LayoutSettingEdit(CQEdit* edit);
// The static's text colour (nothing for a missing or foreign control).
void SetSettingStaticColor(CWnd* page, UINT id, COLORREF color);
// The number an edit shows (0 when it shows none).
int GetEditNumber(CWnd* edit);
void SetEditNumber(CWnd* edit, int value);

// The control of that id as the class the control factory made, or NULL.
template <class T>
T* SettingItem(CWnd* page, UINT id)
{
    if (!page || !page->GetSafeHwnd())
        return NULL;
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(::GetDlgItem(page->GetSafeHwnd(), id)));
}
