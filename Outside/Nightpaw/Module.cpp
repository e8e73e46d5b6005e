// Nightpaw.dll: hands out host objects. GDI+ (for effect pictures) runs while a host exists.
#include <windows.h>
#include <gdiplus.h>
#include <new>

#include "Outside/Nightpaw/NightpawHost.h"

namespace {

// Guards the host count and the GDI+ token together, so that one thread cannot shut GDI+ down
// while another creates a host.
CRITICAL_SECTION g_cs;
LONG g_nHosts = 0;
ULONG_PTR g_gdiplusToken = 0;

}  // namespace

extern "C" INightpawHost* WINAPI GetNightpawHost()
{
    EnterCriticalSection(&g_cs);
    if (g_nHosts == 0) {
        Gdiplus::GdiplusStartupInput input;
        // A failed start does not stop the host from being created; the token 0 records that there
        // is nothing to shut down.
        if (Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, NULL) != Gdiplus::Ok)
            g_gdiplusToken = 0;
    }
    CNightpawHost* host = new (std::nothrow) CNightpawHost();
    // Only a host that exists is counted. If the first one cannot be allocated, GDI+ is stopped
    // again at once, as no later release would do it.
    if (host != NULL)
        ++g_nHosts;
    else if (g_nHosts == 0 && g_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusToken = 0;
    }
    LeaveCriticalSection(&g_cs);
    return host;
}

extern "C" void WINAPI ReleaseNightpawHost(INightpawHost* host)
{
    if (host == NULL)
        return;
    EnterCriticalSection(&g_cs);
    // The cast is needed because the interface has no virtual destructor. The host goes first,
    // while GDI+ is still running.
    delete static_cast<CNightpawHost*>(host);
    if (--g_nHosts == 0 && g_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusToken = 0;
    }
    LeaveCriticalSection(&g_cs);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    // GDI+ is not started here, since GdiplusStartup must not be called from DllMain.
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&g_cs);
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&g_cs);
    }
    return TRUE;
}
