/*
 * Walks a filter's pins by index, using a pin count and pin version captured together. A changed
 * version makes Next, Skip and Clone fail until Reset captures both again and returns to the first
 * pin. The enumerator holds a reference on the filter throughout, so the filter outlives it.
 */
#include "Platform/DShow/EnumPins.h"

#include <new>
#include <vfwmsgs.h>

#include "Platform/DShow/BasePin.h"

CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnumPins) : m_pFilter(pFilter), m_cRef(1)
{
    m_pFilter->AddRef();
    // A clone takes over the source's snapshot instead of asking the filter, so position, count
    // and version still belong together.
    if (pEnumPins == NULL) {
        m_Position = 0;
        m_PinCount = m_pFilter->GetPinCount();
        m_Version = m_pFilter->GetPinVersion();
    } else {
        m_Position = pEnumPins->m_Position;
        m_PinCount = pEnumPins->m_PinCount;
        m_Version = pEnumPins->m_Version;
    }
}

CEnumPins::~CEnumPins()
{
    m_pFilter->Release();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IEnumPins) || IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return NOERROR;
    }
    *ppv = NULL;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumPins::Release()
{
    LONG lRef = InterlockedDecrement(&m_cRef);
    if (lRef == 0)
        delete this;
    return static_cast<ULONG>(lRef);
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched)
{
    if (ppPins == NULL)
        return E_POINTER;
    if (pcFetched != NULL)
        *pcFetched = 0;
    else if (cPins > 1)
        return E_INVALIDARG;
    if (__AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;

    ULONG cFetched = 0;
    while (cFetched < cPins && m_Position < m_PinCount) {
        CBasePin* pPin = m_pFilter->GetPin(m_Position);
        // A missing pin ends the walk early without moving the position; pins gathered so far are
        // still delivered.
        if (pPin == NULL)
            break;
        m_Position++;
        // This reference belongs to the caller, who must release it.
        pPin->AddRef();
        ppPins[cFetched++] = pPin;
    }
    if (pcFetched != NULL)
        *pcFetched = cFetched;
    // With three pins and position 1, Next(5) delivers two pins and returns S_FALSE.
    return cFetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins)
{
    if (__AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // Comparing with what is left avoids overflow in the sum. With three pins and position 1, two
    // are left: Skip(2) moves to the end, Skip(3) returns S_FALSE and moves nothing.
    ULONG left = static_cast<ULONG>(m_PinCount - m_Position);
    if (cPins > left)
        return S_FALSE;
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset()
{
    m_Version = m_pFilter->GetPinVersion();
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    *ppEnum = NULL;
    if (__AreWeOutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    CEnumPins* pClone = new (std::nothrow) CEnumPins(m_pFilter, this);
    if (pClone == NULL)
        return E_OUTOFMEMORY;
    *ppEnum = pClone;
    return S_OK;
}
