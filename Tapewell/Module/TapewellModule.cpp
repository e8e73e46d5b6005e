// The Tapewell.ax module: class table, registration and entry point.
#include "Platform/Com/Module.h"
#include "Platform/DShow/Streams.h"
#include "Tapewell/Tapewell.h"
#include "Tapewell/TapewellPropertyPage.h"

namespace {

const AMOVIESETUP_MEDIATYPE g_VideoInputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
};

// The counts 2 and 0 must match the type tables beside them. The audio pin registers no types.
const AMOVIESETUP_PIN g_Pins[] = {
    {L"Video Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, g_VideoInputTypes},
    {L"Audio Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 0, NULL},
};

// MERIT_DO_NOT_USE keeps the filter out of automatic graph building, so it has to be created by
// its CLSID.
const AMOVIESETUP_FILTER g_FilterSetup = {&CLSID_Tapewell, L"Norvane WMV Dumper", MERIT_DO_NOT_USE, 2, g_Pins};

}  // namespace

// The DirectShow base classes find the table by this name and its length in g_cTemplates. The
// property page has no filter setup data, so it is registered as a plain COM class.
CFactoryTemplate g_Templates[] = {
    {L"Norvane WMV Dumper", &CLSID_Tapewell, CTapewell::CreateInstance, NULL, &g_FilterSetup},
    {L"Norvane WMV Dumper Property Page", &CLSID_TapewellPropertyPage, CTapewellPropertyPage::CreateInstance, NULL, NULL},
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
