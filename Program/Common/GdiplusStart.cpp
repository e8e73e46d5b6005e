/*
 * Starts GDI+ and leaves its shutdown to atexit; a failed start keeps the flag false, so the next
 * call tries again.
 */
#include "Program/Common/GdiplusStart.h"

#include <windows.h>
#include <gdiplus.h>
#include <stdlib.h>

namespace {

ULONG_PTR g_gdiplusToken = 0;
bool g_gdiplusStarted = false;

void ShutdownGdiplus()
{
    if (g_gdiplusStarted)
    {
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusStarted = false;
    }
}

} // namespace

void StartGdiplus()
{
    if (g_gdiplusStarted)
        return;
    Gdiplus::GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = NULL;
    input.SuppressBackgroundThread = FALSE;
    input.SuppressExternalCodecs = FALSE;
    if (Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, NULL) == Gdiplus::Ok)
    {
        g_gdiplusStarted = true;
        // Registered only after a successful start, so the handler is added once and has a valid
        // token.
        atexit(ShutdownGdiplus);
    }
}
