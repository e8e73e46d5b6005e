// COM module of the audio encoder.
#include "Outside/AudioEncoder/AudioEncoderFilter.h"

namespace {
const AMOVIESETUP_MEDIATYPE kInTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload}};
// The 1 near the end of each row is the length of its type array and must change with it.
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kInTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutTypes},
};
// MERIT_DO_NOT_USE keeps automatic graph building from choosing this filter; programs create it by
// its CLSID. The 2 is the length of kPins.
const AMOVIESETUP_FILTER kFilter = {&CLSID_NorvaneAudioEncoder, L"Norvane Audio Encoder", MERIT_DO_NOT_USE, 2, kPins};
}

// The DirectShow base classes link to g_Templates and g_cTemplates by these exact names.
CFactoryTemplate g_Templates[] = {
    {L"Norvane Audio Encoder", &CLSID_NorvaneAudioEncoder, CAudioEncoderFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    // The base classes record the module handle here, which registration needs later.
    return DllEntryPoint(hInstance, dwReason, pv);
}
