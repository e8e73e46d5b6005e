// COM module of the frame-callback renderer.
#include "Outside/FrameRenderer/FrameRenderer.h"

namespace {
// The registered types match the two that GetMediaType offers. MJPG is left out because it depends
// on a callback set at run time.
const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}, {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32}};
const AMOVIESETUP_PIN kPins[] = {{L"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, kTypes}};
// With this merit, automatic graph building passes the filter over; a program has to create it by
// its class id.
const AMOVIESETUP_FILTER kFilter = {&CLSID_ZVFrameRenderer, L"Norvane Frame Renderer", MERIT_DO_NOT_USE, 1, kPins};
}

// The DirectShow base classes find this table and its count by these exact names.
CFactoryTemplate g_Templates[] = {
    {L"Norvane Frame Renderer", &CLSID_ZVFrameRenderer, CFrameRenderer::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    // Lets the base classes record the module handle, which registration needs to find the DLL's
    // path.
    return DllEntryPoint(hInstance, dwReason, pv);
}
