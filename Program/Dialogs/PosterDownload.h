// The posters of the add-on offers: one GET each, saved under the name the
// address ends in, in a folder of the program's own.
#pragma once

#include <windows.h>

#include "Platform/Afx/AfxString.h"

// Limits of one poster download.
enum
{
    POSTER_MAX_BYTES = 4 * 1024 * 1024,
    POSTER_TIMEOUT_MS = 5000,
};

// The folder posters are saved in (the work folder's "Posters"), made when missing.
CString GetPosterFolder();
// The file name an address ends in when it is fit to be one: no path or device
// characters, no "..", not a device name; FALSE otherwise.
BOOL GetPosterFileName(LPCWSTR url, CString& name);
// A path in folder for name that no file takes yet: "name.ext", then "name_0.ext", "name_1.ext"...
CString MakeUniquePosterPath(LPCWSTR folder, LPCWSTR name);
// GETs an http or https address into a new file of folder; the file's path, or
// "" when nothing was saved (other schemes, bad names, a status other than 200,
// a body over the limit, a failed or stalled transfer).
CString DownloadPosterToFile(LPCWSTR url, LPCWSTR folder);
