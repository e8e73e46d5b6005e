// The shipped program's preview as the screen shows it: the test camera's frame in the
// frame's preview window, read off its frame-number bar.
#pragma once

#include <windows.h>

#include "Program/Core/tests/FacettaProcess.h"
#include "TestSupport/Lib/PatternCheck.h"

namespace bench
{
// True once the frame's shown preview window holds a frame of the test camera's pattern (its
// frame-number bar is readable on the screen); its number to *number, the screen's picture of
// the preview window to *picture when given.
inline bool ShownPreviewFrame(HWND frame, DWORD* number, TestSupport::Picture* picture = nullptr)
{
    HWND preview = FindPreviewWindow(frame);
    RECT rc;
    if (!preview || !::GetWindowRect(preview, &rc))
        return false;
    TestSupport::Picture shot;
    if (!CaptureScreenPicture(rc, &shot) || !TestSupport::ReadPatternFrame(shot, number))
        return false;
    if (picture)
        *picture = shot;
    return true;
}
}  // namespace bench
