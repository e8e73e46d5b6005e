// Unpacking an effect package: a cabinet file whose files (with relative
// folders) make one effect, with its Effect.ini at the top.
#pragma once

#include <windows.h>

#include <string>

// Extracts package into a new folder "<root>\<package name>\", where root is
// the downloaded frame effects folder for a frame effect and the downloaded
// emotion effects folder otherwise (an existing folder of that name is
// replaced). TRUE with the folder (trailing backslash) on success.
bool ExtractEffectPackage(const std::wstring& package, const std::wstring& emotionRoot, const std::wstring& frameRoot,
                          std::wstring* folder);

// TRUE for a relative name without "..", drive or leading separator.
bool IsSafeEntryName(const std::wstring& name);
