// Graph helpers: filters by name, and emptying a graph.
#include "Reelcore/GraphHelper/GraphHelper.h"

#include "Platform/Com/ComPtr.h"

namespace {

// Adds, finds and removes filters of a DirectShow graph by name, and empties a stopped graph.
// Lookups by name go through __FindFilter, which hands back a counted reference that its caller
// must release or pass on. Clearing first collects the filters and then removes them, optionally
// sparing one name. This constant sizes the collecting array and so limits how many filters one
// call handles.
const ULONG MAX_FILTERS_PER_CLEAR = 100;

// The graph's filter by name (with a reference), or the error of FindFilterByName.
HRESULT __FindFilter(IGraphBuilder* pGraph, LPCWSTR pszName, IBaseFilter** ppFilter)
{
    *ppFilter = NULL;
    HRESULT hr = pGraph->FindFilterByName(pszName, ppFilter);
    // Turns a success without a filter into an error, so callers can use the pointer after testing
    // the result alone.
    if (SUCCEEDED(hr) && *ppFilter == NULL)
        hr = VFW_E_NOT_FOUND;
    return hr;
}

// TRUE when the graph answers State_Stopped within 100 ms.
BOOL __IsStopped(IGraphBuilder* pGraph)
{
    CComPtr<IMediaControl> pControl;
    if (FAILED(pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&pControl))))
        return FALSE;
    // Starts as running, so an unwritten state is not taken for stopped.
    OAFilterState state = State_Running;
    HRESULT hr = pControl->GetState(100, &state);
    return SUCCEEDED(hr) && state == State_Stopped;
}

// The graph name of a filter equals pszName (exact). Releases the graph reference of the info.
BOOL __HasName(IBaseFilter* pFilter, LPCWSTR pszName)
{
    FILTER_INFO info = {};
    if (FAILED(pFilter->QueryFilterInfo(&info)))
        return FALSE;
    // QueryFilterInfo adds a reference to the graph, which would leak without this. The name is an
    // array inside info and stays readable.
    if (info.pGraph)
        info.pGraph->Release();
    return lstrcmpW(info.achName, pszName) == 0;
}

HRESULT __ClearGraph(IGraphBuilder* pGraph, LPCWSTR pszKeepName)
{
    if (pGraph == NULL)
        return E_POINTER;
    // Filters are removed only from a stopped graph; the caller has to stop it first, as this
    // function doesn't.
    if (!__IsStopped(pGraph))
        return E_FAIL;

    CComPtr<IEnumFilters> pEnum;
    HRESULT hr = pGraph->EnumFilters(&pEnum);
    if (FAILED(hr))
        return hr;
    pEnum->Reset();

    // Collect first: removing while enumerating invalidates the enumerator.
    IBaseFilter* apFilters[MAX_FILTERS_PER_CLEAR];
    ULONG cFilters = 0;
    while (cFilters < MAX_FILTERS_PER_CLEAR) {
        IBaseFilter* pFilter = NULL;
        ULONG cFetched = 0;
        if (pEnum->Next(1, &pFilter, &cFetched) != S_OK || pFilter == NULL)
            break;
        // The reference from Next is kept in the array and keeps the filter alive until the loop
        // below releases it.
        apFilters[cFilters++] = pFilter;
    }
    for (ULONG i = 0; i < cFilters; i++) {
        // The name is compared before removal because it belongs to the filter's membership in the
        // graph.
        if (pszKeepName == NULL || !__HasName(apFilters[i], pszKeepName))
            pGraph->RemoveFilter(apFilters[i]);
        apFilters[i]->Release();
    }
    return S_OK;
}

}  // namespace

HRESULT ClearGraph(IGraphBuilder* pGraph)
{
    return __ClearGraph(pGraph, NULL);
}

#if defined(GRAPHHELPER_DUMP_FILTER)
HRESULT ClearGraph2(IGraphBuilder* pGraph, LPCWSTR pszKeepName)
{
    return __ClearGraph(pGraph, pszKeepName);
}
#endif

HRESULT AddFilterByCLSID(IGraphBuilder* pGraph, REFCLSID clsid, LPCWSTR pszName)
{
    if (pGraph == NULL || pszName == NULL)
        return E_FAIL;
    CComPtr<IBaseFilter> pFilter;
    // COM must be initialised on the calling thread. Any creation error is reported as E_FAIL,
    // while the result of AddFilter is returned unchanged.
    HRESULT hr = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&pFilter));
    if (FAILED(hr) || pFilter == NULL)
        return E_FAIL;
    return pGraph->AddFilter(pFilter, pszName);
}

HRESULT RemoveFilterByName(IGraphBuilder* pGraph, LPCWSTR pszName)
{
    if (pGraph == NULL || pszName == NULL)
        return E_FAIL;
    CComPtr<IBaseFilter> pFilter;
    if (FAILED(__FindFilter(pGraph, pszName, &pFilter)))
        return E_FAIL;
    // pFilter still holds its own reference here, so the filter outlives its removal until this
    // function returns.
    return pGraph->RemoveFilter(pFilter);
}

HRESULT FindFilterInterface(IGraphBuilder* pGraph, LPCWSTR pszName, REFIID riid, void** ppv)
{
    // The error for a null argument depends on the build, so callers should test with FAILED. *ppv
    // is not touched in this case.
    if (pGraph == NULL || pszName == NULL || ppv == NULL) {
#if defined(GRAPHHELPER_DUMP_FILTER)
        return E_FAIL;
#else
        return E_INVALIDARG;
#endif
    }
    *ppv = NULL;
    // A raw pointer, since one path below gives its reference to the caller and the other releases
    // it.
    IBaseFilter* pFilter = NULL;
    HRESULT hr = __FindFilter(pGraph, pszName, &pFilter);
    if (FAILED(hr))
        return hr;
    if (IsEqualIID(riid, IID_IBaseFilter)) {
        *ppv = pFilter;   // The caller takes the reference.
        return S_OK;
    }
    hr = pFilter->QueryInterface(riid, ppv);
    // Drops the lookup's reference; on success the interface in *ppv carries its own, which the
    // caller must release.
    pFilter->Release();
    return hr;
}
