// The skinned button of a dialog set up from the resource texts.
#pragma once

#include "Outside/Quillon/Quillon.h"

// The button with that id (null when there is none) with the caption of string textId, the
// same tool tip when asked, and the colours when given.
CQButton* SetUpDialogButton(CWnd* dialog, UINT id, UINT textId, BOOL tooltip, const TEXT_COLOR* colours);
