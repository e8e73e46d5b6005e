// The Reelcore.dll module: class table, registration and entry point.
#include "Platform/Com/Module.h"
#include "Reelcore/Engine/DVRecorder.h"

// Hands the DirectShow base classes a one-entry table from which they create DVRecorder for
// CLSID_Reelcore and register it as "Reelcore"; the exported functions below only forward to those
// classes.
CFactoryTemplate g_Templates[] = {
    {L"Reelcore", &CLSID_Reelcore, DVRecorder::CreateInstance, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
