// COM module of the audio capture double (test prefix only, the system's audio capture class id).
#include "TestSupport/Doubles/AudioCapture/AudioCapture.h"

CFactoryTemplate g_Templates[] = {
    {L"Audio Capture Filter", &CLSID_AudioRecordDouble, CAudioCaptureFilter::CreateInstance, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
