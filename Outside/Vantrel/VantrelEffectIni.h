// The effect script of the Vantrel stand-in: a folder with an Effect.ini
// (the face-tracking host's [Effect] section and a [Catalogue] section).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One effect as read from its Effect.ini.
struct VantrelEffect
{
    std::wstring path;          // the Effect.ini file
    std::wstring name;
    std::wstring thumbnailPath;
    std::wstring description;
    std::wstring classId;
    LONG duration = 0;
    LONG repeat = 0;
    LONG state = 0;
};

// Reads the effect of an Effect.ini; false when the file is missing.
bool ReadVantrelEffect(const std::wstring& iniPath, VantrelEffect* effect);
// The Effect.ini files of folder (itself first, then its subfolders in name order, four levels deep).
std::vector<std::wstring> ListVantrelEffects(const std::wstring& folder);
