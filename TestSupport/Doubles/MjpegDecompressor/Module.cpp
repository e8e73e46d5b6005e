// COM module of the MJPEG Decompressor double (test prefix only, system class id).
#include "TestSupport/Doubles/MjpegDecompressor/MjpegDecompressor.h"

namespace {
// The first field is the FOURCC 'MJPG' with its first character in the lowest byte (4D 4A 50 47 in
// memory); the other fields are the common tail of FOURCC subtypes.
const GUID kMjpg = {0x47504A4D, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const AMOVIESETUP_MEDIATYPE kInTypes[] = {{&MEDIATYPE_Video, &kMjpg}};
const AMOVIESETUP_MEDIATYPE kOutTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
const AMOVIESETUP_PIN kPins[] = {
    {L"XForm In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kInTypes},
    {L"XForm Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutTypes},
};
// This merit keeps the filter graph manager from choosing the filter by itself, so a graph has to
// add it explicitly.
const AMOVIESETUP_FILTER kFilter = {&CLSID_MjpegDec, L"MJPEG Decompressor", MERIT_DO_NOT_USE, 2, kPins};
}

// The module code finds the classes through g_Templates and g_cTemplates, so both names must stay.
CFactoryTemplate g_Templates[] = {
    {L"MJPEG Decompressor", &CLSID_MjpegDec, CMjpegDecompressor::CreateInstance, NULL, &kFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
