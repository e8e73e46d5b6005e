// COM module of the MPEG multiplexer.
#include "Outside/MpegMuxer/MpegMuxer.h"

namespace {
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload}};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload}};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1System}};
// The inputs are marked as optional because either one alone is enough to start the filter.
const AMOVIESETUP_PIN kPins[] = {
    {MPGMUX_VIDEO_PIN_ID, FALSE, FALSE, TRUE, FALSE, &CLSID_NULL, NULL, 1, kVideoTypes},
    {MPGMUX_AUDIO_PIN_ID, FALSE, FALSE, TRUE, FALSE, &CLSID_NULL, NULL, 1, kAudioTypes},
    {L"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutTypes},
};
// This merit keeps automatic graph building from choosing the filter, so an application has to add
// it itself. The 3 must match the number of entries in kPins.
const AMOVIESETUP_FILTER kFilter = {&CLSID_NorvaneMpegMuxer, L"Norvane MPEG Muxer", MERIT_DO_NOT_USE, 3, kPins};
}

// The DirectShow base classes look up g_Templates and g_cTemplates by these names, so neither can
// be renamed or made static.
CFactoryTemplate g_Templates[] = {
    {L"Norvane MPEG Muxer", &CLSID_NorvaneMpegMuxer, CMpegMuxer::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
