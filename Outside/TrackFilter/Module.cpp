// COM module of the motion Track Filter.
#include "Outside/TrackFilter/TrackFilter.h"

namespace {
// The null subtype leaves the format open, so both pins register for video of whatever subtype.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kTypes},
};
// This merit keeps automatic graph building from choosing the filter; a graph has to add it
// explicitly.
const AMOVIESETUP_FILTER kFilter = {&CLSID_ZVTrackFilter, L"Norvane Track Filter", MERIT_DO_NOT_USE, 2, kPins};
}

// The DirectShow base classes find this table and g_cTemplates by exactly these names.
CFactoryTemplate g_Templates[] = {
    {L"Norvane Track Filter", &CLSID_ZVTrackFilter, CTrackFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
