// Names of the Windows Media codecs, by audio format tag and by video FourCC. The table is
// filled once per process, at the first lookup, from the codec information of the given
// profile manager; the built-in names stay where the installed codecs report none.
#pragma once

#include <windows.h>
#include <wmsdkidl.h>

// NULL for an audio tag the table does not know.
LPCWSTR GetAudioCodecName(IWMProfileManager* pManager, WORD wFormatTag);
// "Windows Media Technology" for a FourCC the table does not know.
LPCWSTR GetVideoCodecName(IWMProfileManager* pManager, DWORD dwFourCC);
