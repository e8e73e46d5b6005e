// Set-up of the graph's "WM Asf Writer" from a recording profile.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Tapewell/Profile/ProfileLog.h"
#include "Tapewell/RecordProfile.h"

#define WM_ASF_WRITER_NAME L"WM Asf Writer"

// The largest profile file read.
const DWORD WM_MAX_PROFILE_FILE_BYTES = 1024 * 1024;

// Configures the writer: the profile file named in the profile when it loads, else a profile
// built from the profile's numbers (audio unless dwRecFlags has 2; one video stream unless
// audio is kept and dwRecFlags has 8), the writer's deinterlace setting, and the output path.
// Key frames every nMaxKeyFrameSpacing seconds when it is at least 1, else every 10.
HRESULT ConfigWMVEncorder(IGraphBuilder* pGraph, const RecordProfile* pProfile, DWORD dwRecFlags,
                          int nMaxKeyFrameSpacing, PFN_PROFILE_LOG pfnLog);

// Loads the profile's .prx file into the writer (path, overwrite mode, profile).
// E_UNEXPECTED when the file does not exist; a file that cannot be read whole (or is larger
// than WM_MAX_PROFILE_FILE_BYTES) fails with the read error.
HRESULT LoadCustomProfile(IGraphBuilder* pGraph, const RecordProfile* pProfile);
