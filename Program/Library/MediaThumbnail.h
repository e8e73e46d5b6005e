// Thumbnails of captured files: the maker's thumbnail component when it is
// installed (its cache by path), pictures decoded through GDI+, and the skin's
// picture for a file that cannot be shown.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "Outside/MediaHelper/IMediaThumbnailHelper.h"

// A new cx x cy 32-bit bitmap for the file, or NULL.
HBITMAP MakeMediaThumbnail(LPCWSTR path, int type, int cx, int cy);
// The skin picture "MainFrame\UnsupportVideo.PNG" of the resolution folder; empty when missing.
BOOL GetUnsupportedThumbnailPath(LPWSTR out);
