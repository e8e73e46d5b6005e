// The ASF writer double's IMediaSeeking; see AsfWriterSeeking.h.
#include "TestSupport/Doubles/AsfWriter/AsfWriterSeeking.h"

#include "TestSupport/Doubles/AsfWriter/AsfWriterFilter.h"

// Reports the ASF writer's progress and length to a graph without letting it seek. Duration and
// stop position come from the upstream peer found by __Upstream, while the current position is
// read from the owning filter's WrittenPosition, so it depends on what has been written. Media
// time is the sole accepted format and 1.0 the sole accepted rate. The object is a member of the
// filter and forwards its IUnknown calls there, so a reference taken here keeps the whole filter
// alive.
STDMETHODIMP CAsfWriterSeeking::QueryInterface(REFIID riid, void** ppv) { return m_pOwner->QueryInterface(riid, ppv); }
STDMETHODIMP_(ULONG) CAsfWriterSeeking::AddRef() { return m_pOwner->AddRef(); }
STDMETHODIMP_(ULONG) CAsfWriterSeeking::Release() { return m_pOwner->Release(); }

// Tries the pins in order and passes over a connected peer that lacks IMediaSeeking, so the answer
// may come from a later pin. On S_OK the caller owns one reference and must release it;
// GetConnected adds none, so the peer itself is not released.
HRESULT CAsfWriterSeeking::__Upstream(IMediaSeeking** ppSeeking)
{
    *ppSeeking = NULL;
    for (int i = 0; i < m_pOwner->GetPinCount(); ++i) {
        CBasePin* pin = m_pOwner->GetPin(i);
        IPin* peer = pin != NULL ? pin->GetConnected() : NULL;
        if (peer != NULL && SUCCEEDED(peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(ppSeeking))))
            return S_OK;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CAsfWriterSeeking::GetCapabilities(DWORD* pCapabilities)
{
    if (pCapabilities == NULL)
        return E_POINTER;
    *pCapabilities = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::CheckCapabilities(DWORD* pCapabilities)
{
    if (pCapabilities == NULL)
        return E_POINTER;
    const DWORD mine = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    // The request is kept for comparison before it is masked. Asking for the current position plus
    // absolute seeking leaves the position bit and gives S_FALSE; absolute seeking alone leaves
    // zero and gives E_FAIL.
    const DWORD asked = *pCapabilities;
    *pCapabilities &= mine;
    return *pCapabilities == asked ? S_OK : (*pCapabilities != 0 ? S_FALSE : E_FAIL);
}

STDMETHODIMP CAsfWriterSeeking::IsFormatSupported(const GUID* pFormat)
{
    return pFormat != NULL && *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CAsfWriterSeeking::QueryPreferredFormat(GUID* pFormat)
{
    if (pFormat == NULL)
        return E_POINTER;
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::GetTimeFormat(GUID* pFormat) { return QueryPreferredFormat(pFormat); }

STDMETHODIMP CAsfWriterSeeking::IsUsingTimeFormat(const GUID* pFormat) { return IsFormatSupported(pFormat); }

STDMETHODIMP CAsfWriterSeeking::SetTimeFormat(const GUID* pFormat)
{
    return pFormat != NULL && *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CAsfWriterSeeking::GetDuration(LONGLONG* pDuration)
{
    if (pDuration == NULL)
        return E_POINTER;
    IMediaSeeking* up = NULL;
    HRESULT hr = __Upstream(&up);
    if (FAILED(hr))
        return hr;
    hr = up->GetDuration(pDuration);
    up->Release();
    return hr;
}

// No stop can be set here, so the stop is the duration, with the same failures.
STDMETHODIMP CAsfWriterSeeking::GetStopPosition(LONGLONG* pStop) { return GetDuration(pStop); }

STDMETHODIMP CAsfWriterSeeking::GetCurrentPosition(LONGLONG* pCurrent)
{
    if (pCurrent == NULL)
        return E_POINTER;
    *pCurrent = m_pOwner->WrittenPosition();
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                                  const GUID* pSourceFormat)
{
    if (pTarget == NULL)
        return E_POINTER;
    // A null format stands for the current one, which can only be media time, so the value passes
    // through unchanged.
    if ((pTargetFormat != NULL && *pTargetFormat != TIME_FORMAT_MEDIA_TIME) ||
        (pSourceFormat != NULL && *pSourceFormat != TIME_FORMAT_MEDIA_TIME))
        return E_INVALIDARG;
    *pTarget = Source;
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) { return E_NOTIMPL; }

STDMETHODIMP CAsfWriterSeeking::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop)
{
    if (pCurrent != NULL)
        GetCurrentPosition(pCurrent);
    // Without an upstream duration the stop is reported as zero and the call still succeeds.
    if (pStop != NULL && FAILED(GetDuration(pStop)))
        *pStop = 0;
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest)
{
    if (pEarliest != NULL)
        *pEarliest = 0;
    if (pLatest != NULL)
        GetCurrentPosition(pLatest);
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::SetRate(double dRate) { return dRate == 1.0 ? S_OK : E_NOTIMPL; }

STDMETHODIMP CAsfWriterSeeking::GetRate(double* pdRate)
{
    if (pdRate == NULL)
        return E_POINTER;
    *pdRate = 1.0;
    return S_OK;
}

STDMETHODIMP CAsfWriterSeeking::GetPreroll(LONGLONG* pllPreroll)
{
    if (pllPreroll == NULL)
        return E_POINTER;
    *pllPreroll = 0;
    return S_OK;
}
