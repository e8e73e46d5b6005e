// Base of an output pin that delivers through IMemInputPin with a negotiated allocator.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BasePin.h"

class AM_NOVTABLE CBaseOutputPin : public CBasePin
{
public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    CBaseOutputPin(LPCSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);

    // Negotiates the allocator (DecideAllocator) with the connected input pin.
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    // The input pin's allocator, or our own (InitAllocator), sized by DecideBufferSize and
    // handed to NotifyAllocator. On success *pAlloc holds a reference.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    // Sets the buffer count and size on pAlloc (SetProperties). pProp carries the input pin's
    // requirements (zeroed when it has none).
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;

    // A sample from m_pAllocator (VFW_E_NO_ALLOCATOR without one).
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);

    // Passes the sample to the connected input pin's Receive (VFW_E_NOT_CONNECTED without one).
    // The caller keeps its reference.
    virtual HRESULT Deliver(IMediaSample* pSample);

    // Creates a memory allocator (CLSID_MemoryAllocator).
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    // Requires IMemInputPin on the other pin.
    HRESULT CheckConnect(IPin* pPin) override;
    // Releases the allocator (decommitted) and the IMemInputPin.
    HRESULT BreakConnect() override;

    // Commits / decommits the allocator. VFW_E_NO_ALLOCATOR without one.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Called on an output pin from downstream: E_UNEXPECTED.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Pass stream events to the connected pin (VFW_E_NOT_CONNECTED without one).
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

protected:
    IMemAllocator* m_pAllocator;   // Held while connected.
    IMemInputPin* m_pInputPin;     // Held while connected.
};

// A new CLSID_MemoryAllocator.
STDAPI CreateMemoryAllocator(IMemAllocator** ppAllocator);
