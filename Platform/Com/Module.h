// Module-level helpers of an in-process COM server built on CFactoryTemplate.
//
// Each module defines its own template table:
//     CFactoryTemplate g_Templates[] = { ... };
//     int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
// writes DllRegisterServer / DllUnregisterServer calling AMovieDllRegisterServer2 (with its
// category table), and a DllMain calling DllEntryPoint. DllGetClassObject and DllCanUnloadNow
// are defined here, beside DllEntryPoint: list them in the .def file and do not define them
// in the module.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "Platform/Com/Factory.h"

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

extern HINSTANCE g_hInst;       // The module's instance handle, set by DllEntryPoint.
extern DWORD g_amPlatform;      // The system's platform id (VER_PLATFORM_WIN32_NT ...).
extern OSVERSIONINFO g_osInfo;  // The system's version, read at process attach.

// Where a template's filter data is registered. One entry per template, in template order.
struct AMOVIESETUP_CATEGORY
{
    const CLSID* pCategory;     // NULL: CLSID_LegacyAmFilterCategory.
    const WCHAR* pszInstance;   // Instance key name in the category; NULL: the filter's CLSID text.
    const WCHAR* pszDevicePath; // Written as "DevicePath" beside the friendly name; NULL: none.
};

// Records the module handle and the platform at process attach; turns thread notifications off.
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);

// The class-object and unload checks over g_Templates (DllGetClassObject and DllCanUnloadNow
// of this layer call these).
STDAPI AMovieDllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv);
STDAPI AMovieDllCanUnloadNow();

// Registers (bRegister TRUE) or unregisters every template of g_Templates:
// register: each template as an in-process server ("CLSID\{...}", "InprocServer32" = module
// path, "ThreadingModel" = "Both"), then each template's filter data through IFilterMapper2
// (IFilterMapper when IFilterMapper2 cannot be created) in its category from pCategories
// (g_cTemplates entries; NULL: every template in the legacy filter category), after first
// unregistering it there. Templates without filter data are skipped. The first error stops
// and is returned. Unregister: the filter data first, then the server keys.
STDAPI AMovieDllRegisterServer2(BOOL bRegister, const AMOVIESETUP_CATEGORY* pCategories = NULL);

// Registration of one server key / one filter's data; used by the above.
STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel = L"Both", LPCWSTR szServerType = L"InprocServer32");
STDAPI AMovieSetupUnregisterServer(CLSID clsServer);
STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pSetupData, IFilterMapper2* pFm2, BOOL bRegister,
                                  const AMOVIESETUP_CATEGORY* pCategory = NULL);
STDAPI AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* pSetupData, IFilterMapper* pFm, BOOL bRegister);
