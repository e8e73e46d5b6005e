// Drives a property frame (OleCreatePropertyFrame) from a test: the frame runs modally on the
// calling thread while a script runs on a second thread against the page's dialog, as a user
// would: it reads the controls, picks entries and presses the frame's buttons.
//
//   HRESULT hr = TestSupport::RunPropertyFrame(filter, 1000, [&](HWND sheet, HWND page) {
//       names = TestSupport::ComboItems(page, 1000);
//       TestSupport::PickComboItem(page, 1000, 1);
//       TestSupport::PressFrameButton(sheet, PSBTN_OK);
//   });
#pragma once

#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport
{

// Shows the frame for object; once a dialog with the control probeId exists the script runs
// (sheet: the frame's window, page: the dialog that holds probeId). When the frame is still open
// timeoutMs after the start (the script did not close it, or the page never appeared), it is
// cancelled. *scriptRan tells whether the page appeared. The result is OleCreatePropertyFrame's.
HRESULT RunPropertyFrame(IUnknown* object, int probeId, const std::function<void(HWND sheet, HWND page)>& script,
                         bool* scriptRan = nullptr, DWORD timeoutMs = 30000);

// Texts of a combo box or list box control of a dialog.
std::vector<std::wstring> ComboItems(HWND dialog, int id);
// The selected entry's index (-1 for none) and text.
int ComboSelection(HWND dialog, int id);
std::wstring ComboSelectionText(HWND dialog, int id);
// Selects an entry and tells the dialog, as a user's choice does (CBN_SELCHANGE).
void PickComboItem(HWND dialog, int id, int index);
// Clicks a button or check box of the dialog (BN_CLICKED after the check state changes).
void ClickDialogButton(HWND dialog, int id);
// Types a text into an edit control (EN_CHANGE follows).
void SetDialogText(HWND dialog, int id, const std::wstring& text);
std::wstring DialogText(HWND dialog, int id);
// PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL of the frame (posted: the frame may close at once).
void PressFrameButton(HWND sheet, int button);
// A window of the thread whose descendants include a dialog with control id (the dialog), or NULL.
HWND FindDialogWithControl(DWORD threadId, int id);
// Waits up to timeoutMs for such a dialog.
HWND WaitForDialogWithControl(DWORD threadId, int id, DWORD timeoutMs);

} // namespace TestSupport
