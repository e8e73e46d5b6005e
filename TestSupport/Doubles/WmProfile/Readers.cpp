// The runtime's readers, exported so that every module that imports them (Wine's WM ASF Reader
// filter) still loads once this double stands in for the runtime in the whole prefix. The
// synchronous reader is Wine's own (its media library makes it); the asynchronous one is not
// available here.
#include <windows.h>
#include <unknwn.h>

namespace {
typedef HRESULT(WINAPI* PFN_CREATE_SYNC_READER)(IUnknown* pOuter, void** ppv);
}

extern "C" HRESULT STDAPICALLTYPE WMCreateSyncReader(IUnknown* pReserved, DWORD dwRights, IUnknown** ppSyncReader)
{
    (void)pReserved;
    (void)dwRights;
    if (!ppSyncReader) return E_POINTER;
    *ppSyncReader = NULL;
    HMODULE hMedia = LoadLibraryW(L"winegstreamer.dll");
    if (!hMedia) return E_NOTIMPL;
    PFN_CREATE_SYNC_READER pfnCreate =
        reinterpret_cast<PFN_CREATE_SYNC_READER>(GetProcAddress(hMedia, "winegstreamer_create_wm_sync_reader"));
    // The reader keeps the library loaded for as long as it lives.
    HRESULT hr = pfnCreate ? pfnCreate(NULL, reinterpret_cast<void**>(ppSyncReader)) : E_NOTIMPL;
    if (FAILED(hr)) FreeLibrary(hMedia);
    return hr;
}

extern "C" HRESULT STDAPICALLTYPE WMCreateReader(IUnknown* pReserved, DWORD dwRights, IUnknown** ppReader)
{
    (void)pReserved;
    (void)dwRights;
    if (!ppReader) return E_POINTER;
    *ppReader = NULL;
    return E_NOTIMPL;
}
