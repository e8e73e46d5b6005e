// Registration round trip and class factory of the test module PlatformTestModule.ax.
#include <gtest/gtest.h>

#include <string>

#include "Platform/DShow/Streams.h"

#include <initguid.h>

#include "Platform/tests/TestModule/ModuleIds.h"

namespace {

// Fits the exports without arguments that return an HRESULT; DllCanUnloadNow is called through it
// as well.
typedef HRESULT(STDAPICALLTYPE* PFN_REGISTER)();
typedef HRESULT(STDAPICALLTYPE* PFN_GETCLASSOBJECT)(REFCLSID, REFIID, void**);
typedef LONG(WINAPI* PFN_OBJECTS)();

// Loads the test module and looks up its exports for as long as the object lives. The pointers are
// valid only until the destructor frees the library, so interfaces obtained through them must be
// released before that.
class CModule
{
public:
    CModule()
    {
        m_h = LoadLibraryW(L"PlatformTestModule.ax");
        // If the load fails, the pointers stay null and path stays empty; Loaded reports it.
        if (m_h) {
            pRegister = reinterpret_cast<PFN_REGISTER>(GetProcAddress(m_h, "DllRegisterServer"));
            pUnregister = reinterpret_cast<PFN_REGISTER>(GetProcAddress(m_h, "DllUnregisterServer"));
            pCanUnload = reinterpret_cast<PFN_REGISTER>(GetProcAddress(m_h, "DllCanUnloadNow"));
            pGetClassObject = reinterpret_cast<PFN_GETCLASSOBJECT>(GetProcAddress(m_h, "DllGetClassObject"));
            pObjects = reinterpret_cast<PFN_OBJECTS>(GetProcAddress(m_h, "PlatformModuleObjects"));
            WCHAR sz[MAX_PATH];
            // The full path as the loader sees it, to compare with what registration writes.
            GetModuleFileNameW(m_h, sz, MAX_PATH);
            path = sz;
        }
    }
    ~CModule()
    {
        if (m_h)
            FreeLibrary(m_h);
    }
    // True only if the library and all five exports were found. Check it before calling through
    // any pointer.
    bool Loaded() const
    {
        return m_h && pRegister && pUnregister && pCanUnload && pGetClassObject && pObjects;
    }

    HMODULE m_h = NULL;
    PFN_REGISTER pRegister = nullptr;
    PFN_REGISTER pUnregister = nullptr;
    PFN_REGISTER pCanUnload = nullptr;
    PFN_GETCLASSOBJECT pGetClassObject = nullptr;
    PFN_OBJECTS pObjects = nullptr;
    std::wstring path;
};

std::wstring GuidText(REFGUID g)
{
    // The text is 38 characters with braces and hyphens, 39 with the terminator, so 40 is enough.
    WCHAR sz[40];
    StringFromGUID2(g, sz, 40);
    return sz;
}

// The string value of HKCR\key\name ("" when missing; *pFound tells).
std::wstring ReadString(const std::wstring& key, LPCWSTR name, bool* pFound = nullptr)
{
    HKEY h = NULL;
    if (pFound)
        *pFound = false;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return L"";
    WCHAR buf[512] = L"";
    // One character less than the buffer. Registry strings may lack a terminator, and the zeroed
    // last element then ends the text.
    DWORD cb = sizeof(buf) - sizeof(WCHAR);
    DWORD type = 0;
    LONG lr = RegQueryValueExW(h, name, NULL, &type, reinterpret_cast<BYTE*>(buf), &cb);
    RegCloseKey(h);
    // A value too long for the buffer or of another type counts as missing, just like one that is
    // not there.
    if (lr != ERROR_SUCCESS || type != REG_SZ)
        return L"";
    if (pFound)
        *pFound = true;
    return buf;
}

bool KeyExists(const std::wstring& key)
{
    HKEY h = NULL;
    // Any failure to open counts as absent, including a key that exists but may not be read.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// The friendly name and device path of the moniker of clsid in a category ("" when none).
bool FindInCategory(REFCLSID category, REFCLSID clsid, std::wstring* pName, std::wstring* pPath)
{
    CComPtr<ICreateDevEnum> spDevEnum;
    if (FAILED(spDevEnum.CoCreateInstance(CLSID_SystemDeviceEnum, NULL, CLSCTX_INPROC_SERVER)))
        return false;
    CComPtr<IEnumMoniker> spEnum;
    // An empty category gives S_FALSE and no enumerator, which a FAILED test would let through to
    // a null pointer.
    if (spDevEnum->CreateClassEnumerator(category, &spEnum, 0) != S_OK)
        return false;
    CComPtr<IMoniker> spMoniker;
    while (spEnum->Next(1, &spMoniker, NULL) == S_OK) {
        CComPtr<IPropertyBag> spBag;
        if (SUCCEEDED(spMoniker->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&spBag)))) {
            // Fresh variants for each device, so that no value is carried over from the one
            // before.
            CComVariant vClsid, vName, vPath;
            spBag->Read(L"CLSID", &vClsid, NULL);
            // The property is text, so the class id is compared in the form StringFromGUID2
            // writes, case included.
            if (vClsid.vt == VT_BSTR && GuidText(clsid) == vClsid.bstrVal) {
                // A missing name or path leaves the caller's string unchanged and the result is
                // still true. Callers pass empty strings to notice.
                if (SUCCEEDED(spBag->Read(L"FriendlyName", &vName, NULL)) && vName.vt == VT_BSTR)
                    *pName = vName.bstrVal;
                if (SUCCEEDED(spBag->Read(L"DevicePath", &vPath, NULL)) && vPath.vt == VT_BSTR)
                    *pPath = vPath.bstrVal;
                return true;
            }
        }
        // The pointer must be empty before its address goes to Next again, or the old moniker
        // would leak.
        spMoniker.Release();
    }
    return false;
}

}  // namespace

// Changes the registry of the machine it runs on, and needs COM initialised on this thread. The
// steps depend on each other: register, inspect the keys, create through COM, unregister, then
// check that nothing remains.
TEST(Registration, RegisterCreateAndUnregisterRoundTrip)
{
    CModule module;
    ASSERT_TRUE(module.Loaded());
    const std::wstring srcKey = L"CLSID\\" + GuidText(CLSID_PlatformModuleSource);
    const std::wstring objKey = L"CLSID\\" + GuidText(CLSID_PlatformModuleObject);
    // Where a category lists its members: one subkey per filter under Instance.
    const std::wstring instKey = L"CLSID\\" + GuidText(CLSID_PlatformModuleCategory) + L"\\Instance\\"
        + GuidText(CLSID_PlatformModuleSource);

    ASSERT_EQ(module.pRegister(), S_OK);

    // Every template is an in-process server of this module.
    EXPECT_EQ(ReadString(srcKey, NULL), PLATFORM_MODULE_SOURCE_NAME);
    EXPECT_EQ(ReadString(objKey, NULL), PLATFORM_MODULE_OBJECT_NAME);
    for (const std::wstring& key : {srcKey, objKey}) {
        // Paths are compared without regard to case, since the same file may be spelled
        // differently.
        EXPECT_EQ(lstrcmpiW(ReadString(key + L"\\InprocServer32", NULL).c_str(), module.path.c_str()), 0);
        EXPECT_EQ(ReadString(key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    }
    // The filter data went to the template's category, with its device path.
    EXPECT_EQ(ReadString(instKey, L"FriendlyName"), PLATFORM_MODULE_SOURCE_NAME);
    std::wstring name, path;
    // Looks the filter up through the system device enumerator as well, the way a client finds it,
    // not just by its key.
    EXPECT_TRUE(FindInCategory(CLSID_PlatformModuleCategory, CLSID_PlatformModuleSource, &name, &path));
    EXPECT_EQ(name, PLATFORM_MODULE_SOURCE_NAME);
    EXPECT_EQ(path, PLATFORM_MODULE_DEVICE_PATH);
    // Not in the legacy category.
    EXPECT_FALSE(KeyExists(L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\"
                           + GuidText(CLSID_PlatformModuleSource)));
    // Registering again replaces the registration.
    EXPECT_EQ(module.pRegister(), S_OK);

    // COM creates the classes through the registered module.
    {
        // The inner block releases its interfaces at the closing brace, so that the count can be
        // checked at zero both before and after.
        EXPECT_EQ(module.pObjects(), 0);
        CComPtr<IBaseFilter> spFilter;
        ASSERT_EQ(spFilter.CoCreateInstance(CLSID_PlatformModuleSource, NULL, CLSCTX_INPROC_SERVER), S_OK);
        CComPtr<IEnumPins> spPins;
        ASSERT_EQ(spFilter->EnumPins(&spPins), S_OK);
        CComPtr<IPin> spPin;
        EXPECT_EQ(spPins->Next(1, &spPin, NULL), S_OK);
        EXPECT_GT(module.pObjects(), 0);
        // Live objects must keep the module from being unloaded.
        EXPECT_EQ(module.pCanUnload(), S_FALSE);
        CComPtr<IUnknown> spObject;
        ASSERT_EQ(spObject.CoCreateInstance(CLSID_PlatformModuleObject, NULL, CLSCTX_INPROC_SERVER), S_OK);
    }
    EXPECT_EQ(module.pObjects(), 0);
    EXPECT_EQ(module.pCanUnload(), S_OK);

    ASSERT_EQ(module.pUnregister(), S_OK);
    EXPECT_FALSE(KeyExists(srcKey));
    EXPECT_FALSE(KeyExists(objKey));
    EXPECT_FALSE(KeyExists(instKey));
    EXPECT_FALSE(FindInCategory(CLSID_PlatformModuleCategory, CLSID_PlatformModuleSource, &name, &path));
    // Unregistering what is not registered is not an error.
    EXPECT_EQ(module.pUnregister(), S_OK);

    CComPtr<IUnknown> spNone;
    // With the keys gone, COM no longer finds the class, although the module is still loaded here.
    EXPECT_EQ(spNone.CoCreateInstance(CLSID_PlatformModuleObject, NULL, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
}

TEST(ClassFactory, CreatesQueriesAndRefuses)
{
    CModule module;
    ASSERT_TRUE(module.Loaded());

    // Starts non-null, so the check below proves that the failed call cleared it.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.pGetClassObject(CLSID_NULL, IID_IClassFactory, &pv), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(module.pGetClassObject(CLSID_PlatformModuleObject, IID_IPin, &pv), E_NOINTERFACE);

    CComPtr<IClassFactory> spFactory;
    // Goes to the module's export directly, so this test does not depend on registration.
    ASSERT_EQ(module.pGetClassObject(CLSID_PlatformModuleObject, IID_IClassFactory,
                                     reinterpret_cast<void**>(&spFactory)),
              S_OK);
    // The factory itself keeps the module loaded.
    EXPECT_EQ(module.pCanUnload(), S_FALSE);

    CComPtr<IPlatformModuleObject> spObject;
    ASSERT_EQ(spFactory->CreateInstance(NULL, IID_IPlatformModuleObject, reinterpret_cast<void**>(&spObject)), S_OK);
    EXPECT_EQ(spObject->GetValue(), 42);
    // Exact references: the creator's only.
    EXPECT_EQ(spObject->AddRef(), 2u);
    // The count is back to the one reference CreateInstance gave. A higher number would mean the
    // factory kept one.
    EXPECT_EQ(spObject->Release(), 1u);
    spObject.Release();
    EXPECT_EQ(module.pObjects(), 1);   // The factory.

    // An interface the object lacks: nothing is handed out and nothing leaks.
    EXPECT_EQ(spFactory->CreateInstance(NULL, IID_IPin, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(module.pObjects(), 1);

    // Aggregation hands out only the inner IUnknown.
    IUnknown* pOuter = spFactory;   // Any unknown serves as a stand-in owner here.
    EXPECT_EQ(spFactory->CreateInstance(pOuter, IID_IPlatformModuleObject, &pv), CLASS_E_NOAGGREGATION);

    // A construction failure is returned and the object deleted.
    CComPtr<IClassFactory> spFailing;
    ASSERT_EQ(module.pGetClassObject(CLSID_PlatformModuleFailing, IID_IClassFactory,
                                     reinterpret_cast<void**>(&spFailing)),
              S_OK);
    // The class object itself is obtained without trouble; the error arises only when an instance
    // is built, and the factory must pass it on.
    EXPECT_EQ(spFailing->CreateInstance(NULL, IID_IUnknown, &pv), E_ACCESSDENIED);
    EXPECT_EQ(pv, nullptr);

    // A lock keeps the module loaded without any object: below, the count is 0 and unloading is
    // still refused.
    EXPECT_EQ(spFactory->LockServer(TRUE), S_OK);
    spFactory.Release();
    spFailing.Release();
    EXPECT_EQ(module.pObjects(), 0);
    EXPECT_EQ(module.pCanUnload(), S_FALSE);   // Locked.
    CComPtr<IClassFactory> spAgain;
    module.pGetClassObject(CLSID_PlatformModuleObject, IID_IClassFactory, reinterpret_cast<void**>(&spAgain));
    // The lock belongs to the module, not to the factory that set it, so a new factory can undo
    // it.
    spAgain->LockServer(FALSE);
    spAgain.Release();
    EXPECT_EQ(module.pCanUnload(), S_OK);
}

// Registers and removes a filter through the older IFilterMapper interface. Its setup data is a
// chain of pointers from filter to pins to media types, so all the parts are static.
TEST(Registration, OlderFilterMapperRoundTrip)
{
    // {9E3B5C21-7A44-4D0B-8F5E-1C2A3B4D5E06}
    static const CLSID clsid = {0x9e3b5c21, 0x7a44, 0x4d0b, {0x8f, 0x5e, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x06}};
    static const AMOVIESETUP_MEDIATYPE types[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24}};
    // One output pin that is not rendered, neither optional nor multiple, with a single media
    // type.
    static const AMOVIESETUP_PIN pins[] = {{L"Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, NULL, 1, types}};
    // This merit keeps automatic graph building from choosing the test filter while it is
    // registered.
    static const AMOVIESETUP_FILTER setup = {&clsid, L"Platform Mapper Test", MERIT_DO_NOT_USE, 1, pins};

    CComPtr<IFilterMapper> spMapper;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                               reinterpret_cast<void**>(&spMapper)),
              S_OK);
    const std::wstring filterKey = L"Filter\\" + GuidText(clsid);
    const std::wstring clsidKey = L"CLSID\\" + GuidText(clsid);
    ASSERT_EQ(AMovieSetupRegisterFilter(&setup, spMapper, TRUE), S_OK);
    EXPECT_TRUE(KeyExists(filterKey));
    // Registration leaves traces in two places: the Filter key and the Pins key under the class.
    EXPECT_TRUE(KeyExists(clsidKey + L"\\Pins\\Out"));
    // FALSE selects removal with the same setup data.
    EXPECT_EQ(AMovieSetupRegisterFilter(&setup, spMapper, FALSE), S_OK);
    EXPECT_FALSE(KeyExists(filterKey));
    EXPECT_FALSE(KeyExists(clsidKey + L"\\Pins"));
    // Nothing registered: still success.
    EXPECT_EQ(AMovieSetupRegisterFilter(&setup, spMapper, FALSE), S_OK);
    EXPECT_EQ(AMovieSetupUnregisterServer(clsid), S_OK);
    // Removing the server deletes the class key itself, beyond the Pins key that went before.
    EXPECT_FALSE(KeyExists(clsidKey));
    // No setup data: nothing to do.
    EXPECT_EQ(AMovieSetupRegisterFilter(NULL, spMapper, TRUE), S_OK);
}
