// COM module of the video regulator.
#include "Outside/VideoRegulator/VideoRegulator.h"

namespace {
const AMOVIESETUP_MEDIATYPE kTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
};
// The 3 is the number of entries in kTypes and must change with that table.
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 3, kTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 3, kTypes},
};
// MERIT_DO_NOT_USE keeps automatic graph building from inserting this filter; a client has to
// create it by its class id. The 2 counts kPins.
const AMOVIESETUP_FILTER kFilter = {&CLSID_NorvaneVideoRegulator, L"Norvane Video Regulator", MERIT_DO_NOT_USE, 2,
                                    kPins};
}

// The DirectShow base classes find the class factories and the registration data through
// g_Templates and g_cTemplates, so both names must stay.
CFactoryTemplate g_Templates[] = {
    {L"Norvane Video Regulator", &CLSID_NorvaneVideoRegulator, CVideoRegulator::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    // The base classes' entry point must run, since they set up their module data there.
    return DllEntryPoint(hInstance, dwReason, pv);
}
