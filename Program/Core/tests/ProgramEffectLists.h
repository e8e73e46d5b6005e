// The shipped program's effect lists seen from another process: an item's
// place read through the program's memory, a click on it as the mouse gives
// it, and how much of a thumbnail or of the preview shows the built-in
// "Gold Frame".
#pragma once

#include <windows.h>

// The item's rectangle in the list's client coordinates.
bool ProgramListItemRect(HANDLE process, HWND list, int item, RECT* out);
// A click on the item (posted: two clicks never make a double click).
bool ClickProgramListItem(HANDLE process, HWND list, int item);
// The share of the item's thumbnail in the "Gold Frame" colour, as the list shows it.
double GoldItemShare(HANDLE process, HWND list, int item);
// The share of the preview's outer band (the frame effect's border) in the "Gold Frame" colours.
double GoldBorderShare(HWND preview);
// The Frame list's item whose thumbnail shows the gold frame best; -1 when none shows it.
int FindGoldFrameItem(HANDLE process, HWND frames);
