// Vantrel.ax: hands out decoder objects through "VantrelCreateInstance".
#include <initguid.h>

#include <windows.h>
#include <gdiplus.h>

#include <new>

#include "Outside/Vantrel/VantrelDecoder.h"

namespace {

CRITICAL_SECTION g_cs;
LONG g_nObjects = 0;
ULONG_PTR g_gdiplusToken = 0;

} // namespace

// Counts living decoders and starts GDI+ for the first. The lock is held through the startup, so a
// second decoder can't be built before it has finished.
void VantrelObjectCreated()
{
    EnterCriticalSection(&g_cs);
    if (g_nObjects++ == 0)
    {
        Gdiplus::GdiplusStartupInput input;
        // A token of 0 marks a failed start, and VantrelObjectDestroyed then skips the shutdown.
        if (Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, NULL) != Gdiplus::Ok)
            g_gdiplusToken = 0;
    }
    LeaveCriticalSection(&g_cs);
}

void VantrelObjectDestroyed()
{
    EnterCriticalSection(&g_cs);
    if (--g_nObjects == 0 && g_gdiplusToken)
    {
        Gdiplus::GdiplusShutdown(g_gdiplusToken);
        g_gdiplusToken = 0;
    }
    LeaveCriticalSection(&g_cs);
}

extern "C" HRESULT STDAPICALLTYPE VantrelCreateInstance(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = NULL;
    CVantrelDecoder* decoder = new (std::nothrow) CVantrelDecoder();
    if (!decoder)
        return E_OUTOFMEMORY;
    HRESULT hr = decoder->QueryInterface(riid, out);
    // The new object already holds one reference and QueryInterface adds the caller's. This drops
    // the first, which deletes the decoder if riid was refused.
    decoder->Release();
    return hr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        DisableThreadLibraryCalls(instance);
        // The lock must exist before any decoder does. GDI+ itself can't be started from DllMain.
        InitializeCriticalSection(&g_cs);
    }
    else if (reason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&g_cs);
    return TRUE;
}
