// COM module of the MPEG video encoder.
#include "Outside/MpegVideoEncoder/MpegEncoderFilter.h"

namespace {
// These lists only describe the filter in the registry. The connection itself is decided by
// CheckInputType, which takes RGB32 as well, and the subtype offered follows the codec type.
const AMOVIESETUP_MEDIATYPE kInTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}, {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2}};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Payload}};
const AMOVIESETUP_PIN kPins[] = {
    {L"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 2, kInTypes},
    {L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutTypes},
};
// This merit keeps the graph builder from choosing the filter by itself; an application has to
// create it by its CLSID.
const AMOVIESETUP_FILTER kFilter = {&CLSID_NorvaneMpegVideoEncoder, L"Norvane MPEG Video Encoder", MERIT_DO_NOT_USE, 2,
                                    kPins};
}

CFactoryTemplate g_Templates[] = {
    {L"Norvane MPEG Video Encoder", &CLSID_NorvaneMpegVideoEncoder, CMpegEncoderFilter::CreateInstance, NULL, &kFilter},
};
// The DirectShow base classes look up the table and its count by exactly these two names.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
