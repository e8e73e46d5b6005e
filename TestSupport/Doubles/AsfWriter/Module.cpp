// COM module of the WM ASF Writer double (test prefix only, system class id).
#include "TestSupport/Doubles/AsfWriter/AsfWriterFilter.h"

namespace {
// Exposes the ASF writer filter as an in-process COM server, with the setup data that registration
// writes for it; MERIT_DO_NOT_USE keeps automatic graph building from picking it.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_NULL}};
const AMOVIESETUP_PIN kPins[] = {{L"Input", TRUE, FALSE, FALSE, TRUE, &CLSID_NULL, NULL, 2, kTypes}};
const AMOVIESETUP_FILTER kFilter = {&CLSID_WMAsfWriter, L"WM ASF Writer", MERIT_DO_NOT_USE, 1, kPins};
}

// The DirectShow base classes look up g_Templates and g_cTemplates by these exact names, for both
// registration and object creation.
CFactoryTemplate g_Templates[] = {
    {L"WM ASF Writer", &CLSID_WMAsfWriter, CAsfWriterFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
