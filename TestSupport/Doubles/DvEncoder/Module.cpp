// COM module of the DV Video Encoder double (test prefix only, system class id).
#include "TestSupport/Doubles/DvEncoder/DvEncoderFilter.h"

namespace {
const GUID kDvsd = {0x64737664, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// Registration data only: the graph builder searches by it, while CheckInputType decides at
// connection time and takes RGB32 and YUY2 as well.
const AMOVIESETUP_MEDIATYPE kInTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {{&MEDIATYPE_Video, &kDvsd}};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kInTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutTypes},
};
// MERIT_DO_NOT_USE keeps automatic graph building from choosing this filter; it has to be created
// by class id.
const AMOVIESETUP_FILTER kFilter = {&CLSID_DVVideoEnc, L"DV Video Encoder", MERIT_DO_NOT_USE, 2, kPins};
}

// The base classes find g_Templates and g_cTemplates by name, so both must keep external linkage.
CFactoryTemplate g_Templates[] = {
    {L"DV Video Encoder", &CLSID_DVVideoEnc, CDvEncoderFilter::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
