// Server keys and filter data registration.
#include "Platform/Com/Module.h"

#include <uuids.h>
#include <wchar.h>

namespace {

const HRESULT HR_FILE_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Builds the registry path of a class below HKEY_CLASSES_ROOT. The GUID text has 38 characters, so
// with the 6 of the prefix and the terminator it takes 45 of the 64 that callers pass.
void __KeyName(WCHAR* psz, size_t cch, REFCLSID clsid)
{
    WCHAR szClsid[40] = L"";
    StringFromGUID2(clsid, szClsid, 40);
    _snwprintf(psz, cch, L"CLSID\\%ls", szClsid);
    // _snwprintf leaves the buffer unterminated when the text fills or exceeds it, so the last
    // cell is forced to 0; cch must be at least 1.
    psz[cch - 1] = 0;
}

LONG __SetString(HKEY hKey, LPCWSTR pszName, LPCWSTR pszValue)
{
    // RegSetValueExW takes a size in bytes and wants the terminator counted: "Both" gives (4 + 1)
    // * 2 = 10.
    return RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                          static_cast<DWORD>((lstrlenW(pszValue) + 1) * sizeof(WCHAR)));
}

// Deletes a key with all its subkeys.
LONG __DeleteTree(HKEY hParent, LPCWSTR pszKey)
{
    HKEY hKey = NULL;
    LONG lr = RegOpenKeyExW(hParent, pszKey, 0, KEY_READ | KEY_WRITE, &hKey);
    if (lr != ERROR_SUCCESS)
        return lr;
    for (;;) {
        WCHAR szSub[256];
        DWORD cch = 256;
        // Always the first subkey: the list shrinks as they go.
        if (RegEnumKeyExW(hKey, 0, szSub, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        // Depth first, because RegDeleteKeyW refuses a key that still has subkeys. A child that
        // cannot be deleted must end the loop, else index 0 would return the same name forever.
        lr = __DeleteTree(hKey, szSub);
        if (lr != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(hKey);
    return RegDeleteKeyW(hParent, pszKey);
}

}  // namespace

STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel, LPCWSTR szServerType)
{
    WCHAR szKey[64];
    __KeyName(szKey, 64, clsServer);

    HKEY hKey = NULL;
    LONG lr = RegCreateKeyExW(HKEY_CLASSES_ROOT, szKey, 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL);
    if (lr != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(lr);
    lr = __SetString(hKey, NULL, szDescription ? szDescription : L"");
    if (lr == ERROR_SUCCESS) {
        HKEY hServer = NULL;
        lr = RegCreateKeyExW(hKey, szServerType ? szServerType : L"InprocServer32", 0, NULL, 0, KEY_WRITE, NULL,
                             &hServer, NULL);
        if (lr == ERROR_SUCCESS) {
            lr = __SetString(hServer, NULL, szFileName);
            // NULL has a meaning of its own: without a ThreadingModel value COM places an
            // in-process server in the main single-threaded apartment.
            if (lr == ERROR_SUCCESS && szThreadingModel != NULL)
                lr = __SetString(hServer, L"ThreadingModel", szThreadingModel);
            RegCloseKey(hServer);
        }
    }
    RegCloseKey(hKey);
    return HRESULT_FROM_WIN32(lr);
}

STDAPI AMovieSetupUnregisterServer(CLSID clsServer)
{
    WCHAR szKey[64];
    __KeyName(szKey, 64, clsServer);
    LONG lr = __DeleteTree(HKEY_CLASSES_ROOT, szKey);
    // A key that was not there counts as removed, so unregistering twice succeeds.
    if (lr == ERROR_FILE_NOT_FOUND)
        return NOERROR;
    return HRESULT_FROM_WIN32(lr);
}

// Writes the "DevicePath" value beside the filter's friendly name: through the moniker's
// property bag when the mapper gave one, else straight into the category's instance key.
static HRESULT __WriteDevicePath(IMoniker* pMoniker, REFCLSID category, LPCWSTR pszInstance, REFCLSID clsid,
                                 LPCWSTR pszDevicePath)
{
    if (pMoniker != NULL) {
        IPropertyBag* pBag = NULL;
        HRESULT hr = pMoniker->BindToStorage(NULL, NULL, IID_IPropertyBag, reinterpret_cast<void**>(&pBag));
        if (SUCCEEDED(hr)) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            // The property bag takes automation types, so the path goes in as a BSTR; VariantClear
            // frees it whether or not Write succeeded.
            v.bstrVal = SysAllocString(pszDevicePath);
            hr = v.bstrVal ? pBag->Write(L"DevicePath", &v) : E_OUTOFMEMORY;
            VariantClear(&v);
            pBag->Release();
            // A failed write is not final: control drops to the registry route below, whose result
            // then replaces hr.
            if (SUCCEEDED(hr))
                return hr;
        }
    }
    WCHAR szCat[40] = L"";
    WCHAR szInst[40] = L"";
    StringFromGUID2(category, szCat, 40);
    if (pszInstance == NULL) {
        StringFromGUID2(clsid, szInst, 40);
        pszInstance = szInst;
    }
    WCHAR szKey[200];
    _snwprintf(szKey, 200, L"CLSID\\%ls\\Instance\\%ls", szCat, pszInstance);
    szKey[199] = 0;
    HKEY hKey = NULL;
    // The key is opened, not created: the mapper must have made it before, so this runs only after
    // RegisterFilter succeeded.
    LONG lr = RegOpenKeyExW(HKEY_CLASSES_ROOT, szKey, 0, KEY_WRITE, &hKey);
    if (lr != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(lr);
    lr = __SetString(hKey, L"DevicePath", pszDevicePath);
    RegCloseKey(hKey);
    return HRESULT_FROM_WIN32(lr);
}

STDAPI AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER* pSetupData, IFilterMapper2* pFm2, BOOL bRegister,
                                  const AMOVIESETUP_CATEGORY* pCategory)
{
    if (pSetupData == NULL)
        return NOERROR;
    if (pFm2 == NULL)
        return E_POINTER;

    const CLSID* pCat = (pCategory && pCategory->pCategory) ? pCategory->pCategory : &CLSID_LegacyAmFilterCategory;
    LPCWSTR pszInstance = pCategory ? pCategory->pszInstance : NULL;

    // An old entry goes first in both modes. When registering, RegisterFilter overwrites this
    // result, so a filter that was not there does no harm; when unregistering, it is the final
    // result.
    HRESULT hr = pFm2->UnregisterFilter(pCat, pszInstance, *pSetupData->clsID);
    if (bRegister) {
        REGFILTER2 rf2 = {};
        // Version 1 selects the cPins/rgPins arm of the REGFILTER2 union. The cast below relies on
        // AMOVIESETUP_PIN having the same layout as REGFILTERPINS, so neither may gain or move a
        // field.
        rf2.dwVersion = 1;
        rf2.dwMerit = pSetupData->dwMerit;
        rf2.cPins = pSetupData->nPins;
        rf2.rgPins = reinterpret_cast<const REGFILTERPINS*>(pSetupData->lpPin);
        // RegisterFilter reads this as well as writing it: it must start as NULL so that the
        // mapper makes the moniker itself. What comes back carries a reference that is released
        // below.
        IMoniker* pMoniker = NULL;
        const bool bPath = pCategory && pCategory->pszDevicePath;
        hr = pFm2->RegisterFilter(*pSetupData->clsID, pSetupData->strName, bPath ? &pMoniker : NULL, pCat,
                                  pszInstance, &rf2);
        if (SUCCEEDED(hr) && bPath)
            hr = __WriteDevicePath(pMoniker, *pCat, pszInstance, *pSetupData->clsID, pCategory->pszDevicePath);
        if (pMoniker)
            pMoniker->Release();
    }
    // A filter that was not registered is not an error.
    if (hr == HR_FILE_NOT_FOUND)
        return NOERROR;
    return hr;
}

STDAPI AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER* pSetupData, IFilterMapper* pFm, BOOL bRegister)
{
    if (pSetupData == NULL)
        return NOERROR;
    if (pFm == NULL)
        return E_POINTER;

    const CLSID clsid = *pSetupData->clsID;
    HRESULT hr = pFm->UnregisterFilter(clsid);
    if (bRegister) {
        hr = pFm->RegisterFilter(clsid, pSetupData->strName, pSetupData->dwMerit);
        // IFilterMapper takes the data in pieces: the filter, then each pin, then each of its type
        // pairs, tied together by clsid and pin name. SUCCEEDED(hr) in both loop conditions stops
        // at the first failure.
        for (UINT p = 0; SUCCEEDED(hr) && p < pSetupData->nPins; p++) {
            const AMOVIESETUP_PIN& pin = pSetupData->lpPin[p];
            hr = pFm->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                  pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL,
                                  pin.strConnectsToPin);
            for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; t++) {
                hr = pFm->RegisterPinType(clsid, pin.strName, *pin.lpMediaType[t].clsMajorType,
                                          *pin.lpMediaType[t].clsMinorType);
            }
        }
        // A half-registered filter is taken out again; hr keeps the original error because the
        // result of this call is dropped.
        if (FAILED(hr))
            pFm->UnregisterFilter(clsid);
    }
    if (hr == HR_FILE_NOT_FOUND)
        return NOERROR;
    return hr;
}
