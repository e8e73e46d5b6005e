// COM module of the media thumbnail component.
#include <initguid.h>

#include "Outside/MediaHelper/MediaHelper.h"
#include "Outside/MediaHelper/MediaPlayer.h"
#include "Platform/Com/Module.h"

// Lists the COM classes this module can create and hands registration and DLL entry to the
// DirectShow base classes, which look up g_Templates and g_cTemplates by these names.
CFactoryTemplate g_Templates[] = {
    {L"Media thumbnail helper", &CLSID_ValdrexMediaHelper, CMediaHelper::CreateInstance, NULL, NULL},
    {L"Media player", &CLSID_ValdrexMediaPlayer, CMediaPlayer::CreateInstance, NULL, NULL},
};
// Derived from the array, so an added entry is counted automatically.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
