/*
 * Implements the sending end of a connection, which owns the link to the peer's IMemInputPin and
 * the allocator agreed with it. CheckConnect fetches the transport interface, CompleteConnect then
 * settles the allocator, and BreakConnect gives both back. While the filter is active, samples are
 * taken with GetDeliveryBuffer and pushed with Deliver. End of stream, flushes and segments go to
 * the peer through IPin instead.
 */
#include "Platform/DShow/OutputPin.h"

#include <uuids.h>
#include <vfwmsgs.h>

// The caller's thread must have COM initialised, since the allocator is created as a registered
// in-process class.
STDAPI CreateMemoryAllocator(IMemAllocator** ppAllocator)
{
    if (ppAllocator == NULL)
        return E_POINTER;
    *ppAllocator = NULL;
    return CoCreateInstance(CLSID_MemoryAllocator, NULL, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(ppAllocator));
}

CBaseOutputPin::CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(NULL), m_pInputPin(NULL)
{
}

CBaseOutputPin::CBaseOutputPin(LPCSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                               LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_OUTPUT), m_pAllocator(NULL), m_pInputPin(NULL)
{
}

HRESULT CBaseOutputPin::CompleteConnect(IPin* pReceivePin)
{
    (void)pReceivePin;
    // Filled by CheckConnect, which therefore has to succeed first.
    if (m_pInputPin == NULL)
        return E_UNEXPECTED;
    return DecideAllocator(m_pInputPin, &m_pAllocator);
}

// Tries the peer's allocator and then one of our own, with the same steps: size the buffers, then
// tell the peer. An allocator counts as agreed only once NotifyAllocator succeeds. On success
// *ppAlloc carries a reference for the caller; on failure it is NULL and the second attempt's
// error is returned.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc)
{
    *ppAlloc = NULL;

    ALLOCATOR_PROPERTIES prop;
    ZeroMemory(&prop, sizeof(prop));
    // The input pin's requirements, when it has any.
    pPin->GetAllocatorRequirements(&prop);
    // The result of the call above is ignored: a peer that answers E_NOTIMPL, as CBaseInputPin
    // does, leaves the zeros in place. An alignment of 0 is not usable, so it becomes 1, meaning
    // no constraint.
    if (prop.cbAlign == 0)
        prop.cbAlign = 1;

    // The input pin's allocator first.
    HRESULT hr = pPin->GetAllocator(ppAlloc);
    if (SUCCEEDED(hr) && *ppAlloc != NULL) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return NOERROR;
        }
    }
    // The rejected allocator has to be released before InitAllocator overwrites the pointer, or
    // its reference would leak.
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = NULL;
    }

    // Then our own.
    hr = InitAllocator(ppAlloc);
    if (SUCCEEDED(hr)) {
        hr = DecideBufferSize(*ppAlloc, &prop);
        if (SUCCEEDED(hr)) {
            hr = pPin->NotifyAllocator(*ppAlloc, FALSE);
            if (SUCCEEDED(hr))
                return NOERROR;
        }
    }
    if (*ppAlloc) {
        (*ppAlloc)->Release();
        *ppAlloc = NULL;
    }
    return hr;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags)
{
    if (ppSample == NULL)
        return E_POINTER;
    if (m_pAllocator == NULL) {
        *ppSample = NULL;
        return VFW_E_NO_ALLOCATOR;
    }
    // May block until a sample is free, unless dwFlags says otherwise, and fails while the
    // allocator is decommitted, that is before Active or after Inactive.
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample)
{
    if (m_pInputPin == NULL)
        return VFW_E_NOT_CONNECTED;
    // The peer's answer goes back unchanged; S_FALSE is a success code but tells the sender to
    // stop, as during a flush.
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc)
{
    return CreateMemoryAllocator(ppAlloc);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin)
{
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
        return hr;
    // A connection attempt can be given up after this check and another pin tried, so an interface
    // from an earlier attempt is released first.
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = NULL;
    }
    hr = pPin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    if (FAILED(hr)) {
        m_pInputPin = NULL;
        // Without IMemInputPin there is no way to hand over samples, so the peer is refused here,
        // before any allocator work.
        return VFW_E_NO_TRANSPORT;
    }
    return NOERROR;
}

HRESULT CBaseOutputPin::BreakConnect()
{
    if (m_pAllocator) {
        HRESULT hr = m_pAllocator->Decommit();
        // Leaves early with both the allocator and the input pin still held, so the call can be
        // repeated.
        if (FAILED(hr))
            return hr;
        m_pAllocator->Release();
        m_pAllocator = NULL;
    }
    if (m_pInputPin) {
        m_pInputPin->Release();
        m_pInputPin = NULL;
    }
    return NOERROR;
}

HRESULT CBaseOutputPin::Active()
{
    if (m_pAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;
    // Commit allocates the buffers; GetDeliveryBuffer cannot supply samples before it.
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive()
{
    m_bRunTimeError = false;
    if (m_pAllocator == NULL)
        return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Decommit();
}

// End of stream and flushes travel downstream and arrive at input pins, so a call on an output pin
// is an error. The Deliver methods below send them on.
STDMETHODIMP CBaseOutputPin::EndOfStream()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}

STDMETHODIMP CBaseOutputPin::EndFlush()
{
    return E_UNEXPECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->EndOfStream();
}

// Goes straight to the connected pin, which then refuses samples until DeliverEndFlush, so the two
// calls must be paired.
HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate)
{
    IPin* pPin = m_Connected;
    if (pPin == NULL)
        return VFW_E_NOT_CONNECTED;
    return pPin->NewSegment(tStart, tStop, dRate);
}
