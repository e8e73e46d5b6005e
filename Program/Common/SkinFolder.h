// Where the skins and the control-name table lie: beside the program, else
// in the source tree's layout two folders above the program's folder.
// Each fills a caller's buffer of MAX_PATH characters.
#pragma once

#include <windows.h>

// "Skin\" in the program's folder, else two folders above it; E_FAIL when the
// cached folder does not exist (tested on every call).
HRESULT GetSkinFolder(LPWSTR out);
// GetSkinFolder + "1024x768\"; E_FAIL when that folder does not exist.
HRESULT GetSkinResolutionFolder(LPWSTR out);
// "Resource.h" in the program's folder, else "Program\Resource.h" two folders above.
HRESULT GetResourceHeaderPath(LPWSTR out);

// The look-up behind the three: works out cache (MAX_PATH characters) from
// programPath while it is empty: programFolder\primary when it exists, else
// (programFolder minus two folders)\fallback; then S_OK with out filled only
// when the cached path exists.
HRESULT LookUpBesideProgram(LPCWSTR programPath, LPCWSTR primary, LPCWSTR fallback, LPWSTR cache, LPWSTR out);
