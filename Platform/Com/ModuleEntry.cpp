// Module entry points over the template table: class objects, the unload check, DllEntryPoint
// and registration. One object file, so that a module using any of them gets the exports too.
#include "Platform/Com/Module.h"

#include <new>
#include <uuids.h>


// Wraps the first template with a matching class id in a new factory. The interface is checked
// before the table is searched, so an unsupported riid gives E_NOINTERFACE even for an unknown
// class.
STDAPI AMovieDllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv)
{
    if (pv == NULL)
        return E_POINTER;
    *pv = NULL;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (!pT->IsClassID(rClsID))
            continue;
        CClassFactory* pFactory = new (std::nothrow) CClassFactory(pT);
        if (pFactory == NULL)
            return E_OUTOFMEMORY;
        // The factory starts with a count of zero. This reference carries it through the query;
        // the Release then leaves the caller's reference, or deletes the factory if the query
        // failed.
        pFactory->AddRef();
        HRESULT hr = pFactory->QueryInterface(riid, pv);
        pFactory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI AMovieDllCanUnloadNow()
{
    if (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0)
        return S_FALSE;
    return S_OK;
}

// Calls the optional init routines in table order, at attach and again at detach. They run under
// the loader lock when DllMain calls DllEntryPoint, so they must not load libraries or wait for
// other threads.
static void __InitClasses(BOOL bLoading)
{
    for (int i = 0; i < g_cTemplates; i++) {
        const CFactoryTemplate* pT = &g_Templates[i];
        if (pT->m_lpfnInit != NULL)
            pT->m_lpfnInit(bLoading, pT->m_ClsID);
    }
}

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv)
{
    (void)pv;
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(hInstance);
        g_hInst = hInstance;
        // GetVersionEx needs the size field set beforehand. If it fails, g_amPlatform keeps its
        // initial value.
        g_osInfo.dwOSVersionInfoSize = sizeof(g_osInfo);
        if (GetVersionEx(&g_osInfo))
            g_amPlatform = g_osInfo.dwPlatformId;
        // Comes after the globals are set, so that the init routines can read them.
        __InitClasses(TRUE);
        break;
    case DLL_PROCESS_DETACH:
        __InitClasses(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}


STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv)
{
    return AMovieDllGetClassObject(rClsID, riid, pv);
}

STDAPI DllCanUnloadNow()
{
    return AMovieDllCanUnloadNow();
}

// If g_hInst is not set yet, the module is found through the address of this very function. The
// lookup leaves the reference count unchanged, so the handle must not be passed to FreeLibrary.
static HMODULE __ThisModule()
{
    if (g_hInst != NULL)
        return g_hInst;
    HMODULE hModule = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&__ThisModule), &hModule);
    return hModule;
}

static HRESULT __RegisterFilters(BOOL bRegister, const AMOVIESETUP_CATEGORY* pCategories)
{
    // This fails with RPC_E_CHANGED_MODE if the thread already uses another apartment model. COM
    // is usable then, so the work goes on, and CoUninitialize below matches only a successful
    // call, S_FALSE included.
    HRESULT hrInit = CoInitialize(NULL);

    IFilterMapper2* pFm2 = NULL;
    IFilterMapper* pFm = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&pFm2));
    if (FAILED(hr))
        hr = CoCreateInstance(CLSID_FilterMapper, NULL, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                              reinterpret_cast<void**>(&pFm));

    if (SUCCEEDED(hr)) {
        for (int i = 0; i < g_cTemplates; i++) {
            const CFactoryTemplate* pT = &g_Templates[i];
            if (pT->m_pAMovieSetup_Filter == NULL)
                continue;
            // Categories are indexed by template, counting the skipped ones: with filter data on
            // templates 0 and 2, entries 0 and 2 are used. The fallback mapper is given no
            // category.
            if (pFm2 != NULL)
                hr = AMovieSetupRegisterFilter2(pT->m_pAMovieSetup_Filter, pFm2, bRegister,
                                                pCategories ? &pCategories[i] : NULL);
            else
                hr = AMovieSetupRegisterFilter(pT->m_pAMovieSetup_Filter, pFm, bRegister);
            if (FAILED(hr))
                break;
        }
    }
    // The mappers must be released before CoUninitialize, which may unload the code behind them.
    if (pFm2)
        pFm2->Release();
    if (pFm)
        pFm->Release();
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    return hr;
}

STDAPI AMovieDllRegisterServer2(BOOL bRegister, const AMOVIESETUP_CATEGORY* pCategories)
{
    WCHAR szPath[MAX_PATH] = L"";
    DWORD cch = GetModuleFileNameW(__ThisModule(), szPath, MAX_PATH);
    // A path that does not fit is cut off and returns the buffer size, 260, so that value counts
    // as failure; 259 characters still fit with their null.
    if (cch == 0 || cch >= MAX_PATH)
        return HRESULT_FROM_WIN32(cch == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);

    HRESULT hr = NOERROR;
    if (bRegister) {
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++) {
            const CFactoryTemplate* pT = &g_Templates[i];
            hr = AMovieSetupRegisterServer(*pT->m_ClsID, pT->m_Name, szPath, L"Both", L"InprocServer32");
        }
        if (SUCCEEDED(hr))
            hr = __RegisterFilters(TRUE, pCategories);
    } else {
        // Filter data goes before the server keys, so if this step fails the keys are left in
        // place and the call can be repeated.
        hr = __RegisterFilters(FALSE, pCategories);
        for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); i++)
            hr = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
    }
    return hr;
}
