// Shell shortcuts.
#pragma once

#include <windows.h>

// Makes the link file linkPath to target; empty arguments, description and
// icon path are not set, nor an icon that does not exist.
HRESULT CreateShellLink(LPCWSTR target, LPCWSTR workingDir, LPCWSTR linkPath, LPCWSTR arguments,
                        LPCWSTR iconPath, LPCWSTR description);
