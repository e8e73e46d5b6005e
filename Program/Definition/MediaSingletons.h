// Process-wide instances of the maker's media player and thumbnail helper.
// Each is created on the first call (NULL when it cannot be) and kept; the
// pointer stays owned here, so callers do not release it.
#pragma once

#include <unknwn.h>

// The player's IMediaPlayback interface, or NULL.
IUnknown* GetMediaPlayerSingleton();
// The thumbnail helper's interface, or NULL.
IUnknown* GetMediaHelperSingleton();
// Releases both; call before CoUninitialize. A later getter call does not
// create them again. Pointers not released by then are left to the process
// end (releasing them after COM is gone could crash).
void ReleaseMediaSingletons();

// The creation steps, for any class: create with createIid, query keepIid,
// release the first pointer. NULL on failure.
IUnknown* CreateKeptInterface(REFCLSID clsid, REFIID createIid, REFIID keepIid);
