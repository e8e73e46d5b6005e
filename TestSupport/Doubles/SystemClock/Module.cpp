// COM module of the system clock double (test prefix only, system class id): Wine 8's own clock
// can lose the wake-up of its advise thread and hang the release of any graph that used it,
// the capture engine's and the virtual camera's inner graphs included. Registered in place of
// the system's class, the graph managers of every process in the prefix get the test clock.
#include "TestSupport/Lib/TestClock.h"

#include <windows.h>
#include <uuids.h>

namespace
{

HMODULE g_hModule = nullptr;
const wchar_t kClassKey[] = L"CLSID\\{E436EBB1-524F-11CE-9F53-0020AF0BA770}\\InprocServer32";
// What the prefix had before the double was registered, given back when it is unregistered.
const wchar_t kSystemServer[] = L"quartz.dll";

class CClockFactory final : public IClassFactory
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory))
        {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: the module stays loaded while the process runs.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        IReferenceClock* clock = TestSupport::CreateTestClock();
        if (clock == nullptr)
            return E_OUTOFMEMORY;
        HRESULT hr = clock->QueryInterface(riid, ppv);
        clock->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

CClockFactory g_factory;

HRESULT SetServer(const wchar_t* path)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(rc);
    const wchar_t kBoth[] = L"Both";
    rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                        (DWORD)((wcslen(path) + 1) * sizeof(wchar_t)));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(kBoth), sizeof(kBoth));
    RegCloseKey(key);
    return HRESULT_FROM_WIN32(rc);
}

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_SystemClock))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() { return S_FALSE; }

STDAPI DllRegisterServer()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_hModule, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return E_FAIL;
    return SetServer(path);
}

STDAPI DllUnregisterServer() { return SetServer(kSystemServer); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        g_hModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
