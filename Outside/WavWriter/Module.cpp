// COM module of the WAV writer.
#include "Outside/WavWriter/WavWriter.h"

namespace {
// These tables describe the filter for registration: PCM audio in, a WAVE byte stream out.
const AMOVIESETUP_MEDIATYPE kInTypes[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM}};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_WAVE}};
const AMOVIESETUP_PIN kPins[] = {
    {L"In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kInTypes},
    {L"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutTypes},
};
// This merit keeps the filter out of automatic graph building, so a program must create it by
// CLSID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_AudioRecorderWaveDest, L"AudioRecorder Wave Dest", MERIT_DO_NOT_USE, 2,
                                    kPins};
}

// The base class library finds the factory table and its count by these exact global names, so
// neither can be renamed.
CFactoryTemplate g_Templates[] = {
    {L"AudioRecorder Wave Dest", &CLSID_AudioRecorderWaveDest, CWavWriter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
