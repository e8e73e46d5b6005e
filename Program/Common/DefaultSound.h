// The swap of the user's default beep for the program's silent sound while it runs.
#pragma once

#include <windows.h>

// The default beep: HKCU "AppEvents\Schemes\Apps\.Default\.Default\.Current".
LPCWSTR GetDefaultSoundKeyPath();
// Where the user's beep is kept while the swap lasts: product key + "\DefaultBeep".
LPCWSTR GetDefaultSoundBackupKeyPath();

// restore FALSE: saves the user's default beep and writes SILENT.WAV there;
// restore TRUE: puts back exactly what was saved (value, type, absence), and
// does nothing when nothing was saved. A swap left by a run that ended
// without restoring is mended by the next swap.
void MuteDefaultSound(BOOL restore);
