/*
 * Looks up a dialog's skinned button and gives it caption, tool tip and colours; a missing control
 * or one of another class yields null and stays untouched.
 */
#include "Program/Dialogs/DialogButton.h"

CQButton* SetUpDialogButton(CWnd* dialog, UINT id, UINT textId, BOOL tooltip, const TEXT_COLOR* colours)
{
    CQButton* button =
        dynamic_cast<CQButton*>(CWnd::FromHandlePermanent(::GetDlgItem(dialog->GetSafeHwnd(), id)));
    if (!button)
        return NULL;
    CString text;
    text.LoadString(textId);
    button->SetWindowTextW(text);
    if (tooltip)
        button->SetTooltip(textId);
    if (colours)
        button->SetTextColor(*colours);
    return button;
}
