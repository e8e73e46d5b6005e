// Graph helpers: pins by id, direction and major type, and connections between named filters.
#include "Reelcore/GraphHelper/GraphHelper.h"

#include "Platform/Com/ComPtr.h"

namespace {

// The major type of the first media type the pin enumerates equals majorType.
BOOL __FirstTypeHasMajor(IPin* pPin, REFGUID majorType)
{
    // Only the first type offered is compared, so a pin that lists the wanted major type in second
    // place does not match. A pin that fails to enumerate, or offers nothing, counts as no match
    // as well.
    CComPtr<IEnumMediaTypes> pEnum;
    if (FAILED(pPin->EnumMediaTypes(&pEnum)) || pEnum == NULL)
        return FALSE;
    AM_MEDIA_TYPE* pmt = NULL;
    ULONG cFetched = 0;
    if (pEnum->Next(1, &pmt, &cFetched) != S_OK || pmt == NULL)
        return FALSE;
    const BOOL bMatch = IsEqualGUID(pmt->majortype, majorType);
    // A media type fetched from the enumerator belongs to the caller in three parts: the format
    // block, the pUnk reference and the structure itself. The structure goes last because the
    // other two are reached through it, and bMatch was taken before for the same reason.
    if (pmt->cbFormat != 0 && pmt->pbFormat != NULL)
        CoTaskMemFree(pmt->pbFormat);
    if (pmt->pUnk != NULL)
        pmt->pUnk->Release();
    CoTaskMemFree(pmt);
    return bMatch;
}

// ConnectedTo hands back a referenced peer, which is released at once since only its presence
// matters. Any failure of the call is read as "not connected".
BOOL __IsUnconnected(IPin* pPin)
{
    IPin* pPeer = NULL;
    if (SUCCEEDED(pPin->ConnectedTo(&pPeer)) && pPeer != NULL) {
        pPeer->Release();
        return FALSE;
    }
    return TRUE;
}

// A source or destination pin: by id when given, else the first pin of the direction.
HRESULT __PinByIdOrDirection(IGraphBuilder* pGraph, LPCWSTR pszFilter, LPCWSTR pszPinId, PIN_DIRECTION dir,
                             BOOL bUnconnectedOnly, IPin** ppPin)
{
    // An id outranks the other criteria: dir and bUnconnectedOnly are not looked at, so the pin
    // may be connected already or face the other way. It is then up to the connect call to refuse
    // it.
    if (pszPinId != NULL)
        return FindFilterPinByName(pGraph, pszFilter, pszPinId, ppPin);
    return FindFilterPin(pGraph, pszFilter, dir, GUID_NULL, ppPin, bUnconnectedOnly);
}

// ConnectDirect joins exactly these two pins and takes pmt as the wanted type (NULL leaves it to
// the pins). Connect may insert intermediate filters, and pmt is ignored on that path.
HRESULT __Connect(IGraphBuilder* pGraph, IPin* pOut, IPin* pIn, BOOL bDirect, const AM_MEDIA_TYPE* pmt)
{
    if (bDirect)
        return pGraph->ConnectDirect(pOut, pIn, pmt);
    return pGraph->Connect(pOut, pIn);
}

}  // namespace

// Resolves the filter first and then asks it for the pin. *ppPin is cleared before the lookup, so
// it is NULL when the filter is not found. The filter reference ends with this function; the pin
// reference passes to the caller.
HRESULT FindFilterPinByName(IGraphBuilder* pGraph, LPCWSTR pszFilterName, LPCWSTR pszPinId, IPin** ppPin)
{
    if (pGraph == NULL || pszFilterName == NULL)
        return E_FAIL;
    if (ppPin == NULL || pszPinId == NULL)
        return E_POINTER;
    *ppPin = NULL;
    CComPtr<IBaseFilter> pFilter;
    HRESULT hr = pGraph->FindFilterByName(pszFilterName, &pFilter);
    if (FAILED(hr))
        return hr;
    if (pFilter == NULL)
        return VFW_E_NOT_FOUND;
    return pFilter->FindPin(pszPinId, ppPin);
}

// Walks the pins in the filter's own order and returns the first that passes direction, major type
// and connection state, so the result depends on that order when several pins qualify.
HRESULT FindMatchingPin(IBaseFilter* pFilter, GUID majorType, PIN_DIRECTION dir, IPin** ppPin,
                        BOOL bUnconnectedOnly)
{
    if (pFilter == NULL || ppPin == NULL)
        return E_INVALIDARG;
    *ppPin = NULL;

    CComPtr<IEnumPins> pEnum;
    if (FAILED(pFilter->EnumPins(&pEnum)) || pEnum == NULL)
        return E_FAIL;
    if (FAILED(pEnum->Reset()))
        return E_FAIL;

    for (;;) {
        // Declared inside the loop so that each rejected pin is released by the continue. Detach
        // then moves the reference of the accepted pin to the caller without a further AddRef.
        CComPtr<IPin> pPin;
        ULONG cFetched = 0;
        // Any answer but S_OK ends the search, which includes an enumerator that has gone out of
        // sync because the filter changed its pins; the caller then gets E_FAIL.
        if (pEnum->Next(1, &pPin, &cFetched) != S_OK || pPin == NULL)
            break;
        PIN_DIRECTION pinDir;
        if (FAILED(pPin->QueryDirection(&pinDir)) || pinDir != dir)
            continue;
        // GUID_NULL is the wildcard here: the type test is skipped and the pin's media types are
        // not enumerated at all.
        if (!IsEqualGUID(majorType, GUID_NULL) && !__FirstTypeHasMajor(pPin, majorType))
            continue;
        if (bUnconnectedOnly && !__IsUnconnected(pPin))
            continue;
        *ppPin = pPin.Detach();
        return S_OK;
    }
    return E_FAIL;
}

// ppPin is checked and cleared only in FindMatchingPin, so a failed filter lookup returns with
// *ppPin as the caller left it.
HRESULT FindFilterPin(IGraphBuilder* pGraph, LPCWSTR pszFilterName, PIN_DIRECTION dir, GUID majorType,
                      IPin** ppPin, BOOL bUnconnectedOnly)
{
    if (pGraph == NULL || pszFilterName == NULL)
        return E_FAIL;
    CComPtr<IBaseFilter> pFilter;
    HRESULT hr = pGraph->FindFilterByName(pszFilterName, &pFilter);
    if (FAILED(hr))
        return hr;
    if (pFilter == NULL)
        return VFW_E_NOT_FOUND;
    return FindMatchingPin(pFilter, majorType, dir, ppPin, bUnconnectedOnly);
}

HRESULT ConnectFiltersByPinName(IGraphBuilder* pGraph, LPCWSTR pszSrcName, LPCWSTR pszSrcPinId,
                                LPCWSTR pszDstName, LPCWSTR pszDstPinId, BOOL bDirect,
                                const AM_MEDIA_TYPE* pmt, BOOL bUnconnectedOnly)
{
    if (pGraph == NULL || pszSrcName == NULL || pszDstName == NULL)
        return E_FAIL;
    CComPtr<IPin> pOut;
    // The reason of a failed lookup is not passed on: a missing filter, an unknown id and a lack
    // of free pins all become E_FAIL. Only the result of the connection itself reaches the caller
    // unchanged.
    if (FAILED(__PinByIdOrDirection(pGraph, pszSrcName, pszSrcPinId, PINDIR_OUTPUT, bUnconnectedOnly, &pOut))
        || pOut == NULL)
        return E_FAIL;
    CComPtr<IPin> pIn;
    if (FAILED(__PinByIdOrDirection(pGraph, pszDstName, pszDstPinId, PINDIR_INPUT, bUnconnectedOnly, &pIn))
        || pIn == NULL)
        return E_FAIL;
    return __Connect(pGraph, pOut, pIn, bDirect, pmt);
}

HRESULT ConnectFiltersByMediaType(IGraphBuilder* pGraph, LPCWSTR pszSrcName, GUID srcMajorType,
                                  LPCWSTR pszDstName, GUID dstMajorType, BOOL bDirect,
                                  const AM_MEDIA_TYPE* pmt)
{
    if (pGraph == NULL || pszSrcName == NULL || pszDstName == NULL)
        return E_FAIL;
    CComPtr<IPin> pOut;
    // FALSE lets connected pins match too. If the first pin of the type is already taken, the
    // search does not move on to a free one, and the connection attempt reports the error.
    if (FAILED(FindFilterPin(pGraph, pszSrcName, PINDIR_OUTPUT, srcMajorType, &pOut, FALSE)) || pOut == NULL)
        return E_FAIL;
    CComPtr<IPin> pIn;
    if (FAILED(FindFilterPin(pGraph, pszDstName, PINDIR_INPUT, dstMajorType, &pIn, FALSE)) || pIn == NULL)
        return E_FAIL;
    return __Connect(pGraph, pOut, pIn, bDirect, pmt);
}

HRESULT ConnectPinToFilterByMediaType(IGraphBuilder* pGraph, LPCWSTR pszSrcName, LPCWSTR pszSrcPinId,
                                      LPCWSTR pszDstName, GUID dstMajorType, BOOL bDirect,
                                      const AM_MEDIA_TYPE* pmt)
{
    if (pGraph == NULL || pszSrcName == NULL || pszDstName == NULL)
        return E_FAIL;
    CComPtr<IPin> pOut;
    // Without an id the first output is taken whatever its type, connected or not; dstMajorType
    // restricts the destination only.
    HRESULT hr = pszSrcPinId != NULL ? FindFilterPinByName(pGraph, pszSrcName, pszSrcPinId, &pOut)
                                     : FindFilterPin(pGraph, pszSrcName, PINDIR_OUTPUT, GUID_NULL, &pOut, FALSE);
    if (FAILED(hr) || pOut == NULL)
        return E_FAIL;
    CComPtr<IPin> pIn;
    if (FAILED(FindFilterPin(pGraph, pszDstName, PINDIR_INPUT, dstMajorType, &pIn, FALSE)) || pIn == NULL)
        return E_FAIL;
    return __Connect(pGraph, pOut, pIn, bDirect, pmt);
}
