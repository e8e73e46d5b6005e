// Operating-system classification and system DLL versions.
#pragma once

#include <windows.h>

// 0 not classified, 1 Windows 95, 2 Windows 98, 3 Windows Me, 4 NT 3, 5 NT 4,
// 6 Windows 2000, 7 XP / Server 2003 (and NT major versions below 1 or above 6),
// 8 the Vista family (NT 6.x). Evaluated on every call.
int GetOSVersionCode();
// The code of a given version record.
int ClassifyOSVersion(DWORD platformId, DWORD majorVersion, DWORD minorVersion);

// The common-controls DLL's version as (major << 16) | minor.
BOOL GetComCtl32Version(DWORD* out);
