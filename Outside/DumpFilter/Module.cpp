// COM module of the file dump filter.
#include "Outside/DumpFilter/DumpFilter.h"

namespace {
// The null type and subtype register the pin as taking any media type.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_NULL, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {{L"Input", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kTypes}};
// MERIT_DO_NOT_USE keeps the filter out of automatic graph building; a graph has to add it by
// class id.
const AMOVIESETUP_FILTER kFilter = {&CLSID_NorvaneDumpFilter, L"Norvane Dump Filter", MERIT_DO_NOT_USE, 1, kPins};
}

// The DirectShow base classes' class factory finds the filter through g_Templates and
// g_cTemplates, so both names must stay.
CFactoryTemplate g_Templates[] = {
    {L"Norvane Dump Filter", &CLSID_NorvaneDumpFilter, CDumpFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
