// A COM module with three classes for the registration and class-factory tests.
#include "Platform/DShow/Streams.h"
#include "Platform/tests/Support/TestFilters.h"

#include <initguid.h>

#include "Platform/tests/TestModule/ModuleIds.h"

namespace {

class CModuleObject : public CUnknown, public IPlatformModuleObject
{
public:
    // pUnk is the outer object when this one is aggregated; CUnknown keeps the delegation, so only
    // the interface lookup is written here.
    CModuleObject(LPUNKNOWN pUnk) : CUnknown(NAME("Module object"), pUnk) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IPlatformModuleObject))
            return GetInterface(static_cast<IPlatformModuleObject*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    LONG STDMETHODCALLTYPE GetValue() override { return 42; }
};

CUnknown* CALLBACK CreateSource(LPUNKNOWN pUnk, HRESULT* phr)
{
    (void)pUnk;
    // phr travels on to the constructors of the source's pins, so a failure there reaches the
    // factory.
    return new testfilters::CTestSource(phr);
}

CUnknown* CALLBACK CreateObject(LPUNKNOWN pUnk, HRESULT* phr)
{
    (void)phr;
    return new CModuleObject(pUnk);
}

// Construction reports a failure: the factory must not hand the object out.
CUnknown* CALLBACK CreateFailing(LPUNKNOWN pUnk, HRESULT* phr)
{
    *phr = E_ACCESSDENIED;
    return new CModuleObject(pUnk);
}

const AMOVIESETUP_MEDIATYPE kTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
// One output pin that is neither optional nor multiple; its type list names the type that
// CTestStream offers.
const AMOVIESETUP_PIN kPins[] = {{L"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, kTypes}};
// MERIT_DO_NOT_USE keeps the graph manager from picking this filter when it builds graphs by
// itself.
const AMOVIESETUP_FILTER kSourceSetup = {&CLSID_PlatformModuleSource, PLATFORM_MODULE_SOURCE_NAME,
                                         MERIT_DO_NOT_USE, 1, kPins};

// The entries line up with those of g_Templates: the source has a category and a device path, the
// two plain objects have neither. The array is passed on without a length.
const AMOVIESETUP_CATEGORY kCategories[] = {
    {&CLSID_PlatformModuleCategory, NULL, PLATFORM_MODULE_DEVICE_PATH},
    {NULL, NULL, NULL},
    {NULL, NULL, NULL},
};

}  // namespace

// The base library's class factory code finds this table and g_cTemplates by name, so both stay
// outside the unnamed namespace.
CFactoryTemplate g_Templates[] = {
    {PLATFORM_MODULE_SOURCE_NAME, &CLSID_PlatformModuleSource, CreateSource, NULL, &kSourceSetup},
    {PLATFORM_MODULE_OBJECT_NAME, &CLSID_PlatformModuleObject, CreateObject, NULL, NULL},
    {L"Platform Failing Object", &CLSID_PlatformModuleFailing, CreateFailing, NULL, NULL},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer()
{
    return AMovieDllRegisterServer2(TRUE, kCategories);
}

STDAPI DllUnregisterServer()
{
    return AMovieDllRegisterServer2(FALSE, kCategories);
}

// The number of live objects of the module (for the tests).
extern "C" LONG WINAPI PlatformModuleObjects()
{
    return CBaseObject::ObjectsActive();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pv)
{
    return DllEntryPoint(hInstance, dwReason, pv);
}
