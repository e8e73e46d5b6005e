// Style changes over all child windows of a window.
#pragma once

#include <windows.h>

// Adds style to every child window of parent (first child, then each next sibling).
void ModifyChildrenStyle(HWND parent, DWORD style);
