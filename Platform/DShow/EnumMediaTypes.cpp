/*
 * Walks a pin's media types by index, asking the pin for each type as it is needed instead of
 * keeping a list. The type version taken at construction guards the position: once the pin's
 * version differs, Next, Clone and any Skip of more than zero types refuse to work until Reset
 * takes the new version and starts again at 0.
 */
#include "Platform/DShow/EnumMediaTypes.h"

#include <new>
#include <vfwmsgs.h>

// The count starts at 1, which belongs to the creator. A clone copies position and version, so it
// continues where its source stands.
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnumMediaTypes) : m_pPin(pPin), m_cRef(1)
{
    m_pPin->AddRef();
    if (pEnumMediaTypes == NULL) {
        m_Position = 0;
        m_Version = m_pPin->GetMediaTypeVersion();
    } else {
        m_Position = pEnumMediaTypes->m_Position;
        m_Version = pEnumMediaTypes->m_Version;
    }
}

CEnumMediaTypes::~CEnumMediaTypes()
{
    m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumMediaTypes) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return NOERROR;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0)
        delete this;
    // Returns the local copy, as the members are gone after the delete.
    return static_cast<ULONG>(lRef);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched)
{
    if (ppMediaTypes == NULL)
        return E_POINTER;
    // Without pcFetched the caller couldn't learn of a partial result, so at most one type may be
    // asked for.
    if (pcFetched != NULL)
        *pcFetched = 0;
    else if (cMediaTypes > 1)
        return E_INVALIDARG;
    if (__AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;

    ULONG cFetched = 0;
    while (cFetched < cMediaTypes) {
        CMediaType cmt;
        // Compares with S_OK because the end of the list, VFW_S_NO_MORE_ITEMS, is itself a success
        // code.
        if (m_pPin->GetMediaType(m_Position, &cmt) != S_OK)
            break;
        AM_MEDIA_TYPE* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        if (pmt == NULL)
            break;
        // Hand the format block over to the caller's copy.
        *pmt = cmt;
        // Otherwise the destructor of cmt would free what the caller now owns.
        cmt.pbFormat = NULL;
        cmt.cbFormat = 0;
        cmt.pUnk = NULL;
        ppMediaTypes[cFetched++] = pmt;
        m_Position++;
    }
    if (pcFetched != NULL)
        *pcFetched = cFetched;
    // With three types and position 2, Next(2) delivers one type, moves to 3 and returns S_FALSE.
    return cFetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes)
{
    if (cMediaTypes == 0)
        return S_OK;
    if (__AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // Moves only when the last skipped type exists.
    CMediaType cmt;
    // From position 1, Skip(2) probes index 2; if that type exists, the position becomes 3.
    if (m_pPin->GetMediaType(m_Position + static_cast<int>(cMediaTypes) - 1, &cmt) != S_OK)
        return S_FALSE;
    m_Position += static_cast<int>(cMediaTypes);
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset()
{
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    *ppEnum = NULL;
    if (__AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    CEnumMediaTypes* pClone = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    if (pClone == NULL)
        return E_OUTOFMEMORY;
    *ppEnum = pClone;
    return S_OK;
}
