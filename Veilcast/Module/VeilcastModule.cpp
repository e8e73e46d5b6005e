// The Veilcast.ax module: its five COM classes, their registration and the entry point.
#include <windows.h>

#include "Platform/DShow/Streams.h"
#include "Veilcast/AvatarEffectsEnumerator.h"
#include "Veilcast/WebCamSourceFilter.h"
#include "Veilcast/WebCameraPropertyPage.h"

namespace {

const AMOVIESETUP_MEDIATYPE kOutputPinTypes[] = {
    { &MEDIATYPE_Video, &MEDIASUBTYPE_RGB24 },
};

const AMOVIESETUP_PIN kFilterPins[] = {
    { L"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kOutputPinTypes },
};

// MERIT_DO_NOT_USE keeps the filter out of automatic graph building, so a program has to pick it
// explicitly.
const AMOVIESETUP_FILTER kFilterSetup = {
    &CLSID_ZVWebCamSource, kFilterName, MERIT_DO_NOT_USE, 1, kFilterPins,
};

// Where each template's filter data goes, in template order.
const AMOVIESETUP_CATEGORY kCategories[] = {
    { &CLSID_VideoInputDeviceCategory, NULL, NULL },
    { NULL, NULL, NULL },
    { NULL, NULL, NULL },
    { NULL, NULL, NULL },
    { NULL, NULL, NULL },
};

}  // namespace

// The DirectShow base classes look up a class id here to find its creation function. No row has a
// load-time routine, and only the first carries filter setup data. A new row needs an entry at the
// same position in kCategories.
CFactoryTemplate g_Templates[] = {
    { kFilterName, &CLSID_ZVWebCamSource, &CWebCamSourceFilter::CreateInstance, NULL, &kFilterSetup },
    { L"Norvane Web Camera Property", &CLSID_ZVWebCameraPropertyPage, &CWebCameraPropertyPage::CreateInstance, NULL, NULL },
    { L"Norvane Time Stamp Maker", &CLSID_ZVTimeStampMaker, &CTimeStampMaker::CreateInstance, NULL, NULL },
    { L"Norvane Free Hand Drawer", &CLSID_ZVFreeHandDrawer, &CFreeHandDrawer::CreateInstance, NULL, NULL },
    { L"Norvane Avatar Effects Enumerator", &CLSID_ZVAvatarEffectsEnumerator, &CAvatarEffectsEnumerator::CreateInstance, NULL, NULL },
};
// Computed from the array, so it follows when rows are added or removed.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// This catches a difference in length but not in order: swapping two rows in one table alone still
// compiles.
static_assert(sizeof(kCategories) / sizeof(kCategories[0]) == sizeof(g_Templates) / sizeof(g_Templates[0]),
              "one category entry per template");

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE, kCategories);
}

STDAPI DllUnregisterServer()
{
    // FALSE selects removal; the table is the one used to register, so both calls address the same
    // categories.
    return AMovieDllRegisterServer2(FALSE, kCategories);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return DllEntryPoint(instance, reason, reserved);
}
