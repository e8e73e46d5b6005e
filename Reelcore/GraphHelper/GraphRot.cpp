// Graph helpers: registration of a graph in the running object table (for graph tools).
#include "Reelcore/GraphHelper/GraphHelper.h"

#include <stdio.h>

#include "Platform/Com/ComPtr.h"

HRESULT AddGraphToRot(IUnknown* pGraph, DWORD* pdwCookie)
{
    if (pGraph == NULL || pdwCookie == NULL)
        return E_POINTER;
    CComPtr<IRunningObjectTable> pRot;
    if (FAILED(GetRunningObjectTable(0, &pRot)) || pRot == NULL)
        return E_FAIL;

    WCHAR szName[64];
    // %08x prints 32 bits, so a 64-bit address is cut to its low half. The text has 12 + 8 + 5 + 8
    // = 33 characters and fits the buffer.
    _snwprintf(szName, 64, L"FilterGraph %08x pid %08x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(pGraph)),
               static_cast<unsigned>(GetCurrentProcessId()));
    szName[63] = 0;

    CComPtr<IMoniker> pMoniker;
    HRESULT hr = CreateItemMoniker(L"!", szName, &pMoniker);
    if (FAILED(hr))
        return hr;
    // The table holds a strong reference to the graph under this flag, so the graph lives on until
    // RemoveGraphFromRot is called with the cookie.
    return pRot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, pGraph, pMoniker, pdwCookie);
}

void RemoveGraphFromRot(DWORD dwCookie)
{
    CComPtr<IRunningObjectTable> pRot;
    if (SUCCEEDED(GetRunningObjectTable(0, &pRot)) && pRot != NULL)
        pRot->Revoke(dwCookie);
}
