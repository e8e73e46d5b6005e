// The AVI multiplexer double's module (test prefix only).
#include "Platform/Com/Module.h"
#include "Tapewell/tests/AviMuxDouble/AviMuxDouble.h"

namespace {

// The null subtype stands for any subtype; the input pin's CheckMediaType makes the real choice.
const AMOVIESETUP_MEDIATYPE g_InputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL},
};
const AMOVIESETUP_MEDIATYPE g_OutputTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_Avi}};
// The input is marked as possibly having many instances, matching the pins added on connection.
const AMOVIESETUP_PIN g_Pins[] = {
    {L"Input 01", FALSE, FALSE, FALSE, TRUE, &CLSID_NULL, NULL, 2, g_InputTypes},
    {L"AVI Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, g_OutputTypes},
};
// This merit keeps the filter out of automatic graph building, so it must be created by class ID.
const AMOVIESETUP_FILTER g_Setup = {&CLSID_AviDest, L"AVI Mux", MERIT_DO_NOT_USE, 2, g_Pins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"AVI Mux", &CLSID_AviDest, CAviMuxDouble::CreateInstance, NULL, &g_Setup},
};
// Must equal the number of entries in g_Templates.
int g_cTemplates = 1;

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
