/*
 * Obtains profile managers through a function pointer: the replacement factory if one is set,
 * otherwise the entry point looked up in the runtime. A call with a factory set does not load the
 * runtime.
 */
#include "Tapewell/Profile/WMRuntime.h"

namespace {

PFN_WMCreateProfileManager g_pfnFactory = NULL;

// A failed load or lookup is remembered as NULL too, and is not tried again.
PFN_WMCreateProfileManager __RuntimeEntry()
{
    // Loaded once; the module stays loaded until the process ends.
    static PFN_WMCreateProfileManager s_pfn = []() -> PFN_WMCreateProfileManager {
        HMODULE hModule = LoadLibraryW(WMVCORE_DLL_NAME);
        if (hModule == NULL)
            return NULL;
        return reinterpret_cast<PFN_WMCreateProfileManager>(GetProcAddress(hModule, WMCREATEPROFILEMANAGER_NAME));
    }();
    return s_pfn;
}

}  // namespace

void SetWMProfileManagerFactory(PFN_WMCreateProfileManager pfnFactory)
{
    g_pfnFactory = pfnFactory;
}

HRESULT CreateWMProfileManager(IWMProfileManager** ppManager)
{
    if (ppManager == NULL)
        return E_POINTER;
    *ppManager = NULL;
    PFN_WMCreateProfileManager pfn = g_pfnFactory ? g_pfnFactory : __RuntimeEntry();
    if (pfn == NULL)
        return E_NOTIMPL;
    HRESULT hr = pfn(ppManager);
    if (SUCCEEDED(hr) && *ppManager == NULL)
        hr = E_UNEXPECTED;
    return hr;
}
