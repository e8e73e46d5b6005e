// COM module of the EVR window filter.
#include "Outside/EvrWindow/EvrWindowFilter.h"

namespace {
// The filter has no pins to connect, so it must be added to the graph explicitly.
const AMOVIESETUP_FILTER kFilter = {&CLSID_NorvaneEvrWindow, L"Norvane EVR Window", MERIT_DO_NOT_USE, 0, NULL};
}

// The base classes' factory and registration code read this table by name.
CFactoryTemplate g_Templates[] = {
    {L"Norvane EVR Window", &CLSID_NorvaneEvrWindow, CEvrWindowFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

// The base classes' entry point records the module handle that registration needs.
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
