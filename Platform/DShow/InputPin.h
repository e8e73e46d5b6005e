// Base of an input pin receiving samples through IMemInputPin.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BasePin.h"

class AM_NOVTABLE CBaseInputPin : public CBasePin, public IMemInputPin
{
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    CBaseInputPin(LPCSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN

    // IMemInputPin, then the base pin's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // The allocator given by NotifyAllocator, else a new memory allocator (kept).
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    // Base: CheckStreaming, reads the sample's properties into m_SampleProps and checks a
    // type change (CheckMediaType; on refusal EC_ERRORABORT and VFW_E_INVALIDMEDIATYPE).
    // Derived pins call this first and then process the sample.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Receive for each sample in turn; stops at the first result other than S_OK.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) override;
    // S_OK when any downstream input pin of this filter can block (or there is none), else S_FALSE.
    STDMETHODIMP ReceiveCanBlock() override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

    // Flushing state: BeginFlush sets it (Receive then answers S_FALSE), EndFlush clears it
    // and clears the runtime-error flag. Derived pins pass the flush downstream.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Notify from downstream: forwarded to the quality sink, else upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;
    HRESULT PassNotify(Quality& q);

    // Releases the allocator.
    HRESULT BreakConnect() override;
    // Leaves the flushing state and the runtime error; decommits the allocator.
    HRESULT Inactive() override;

    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }

    // S_OK while samples can be received: VFW_E_WRONG_STATE when stopped, S_FALSE while
    // flushing, VFW_E_RUNTIME_ERROR after a runtime error.
    virtual HRESULT CheckStreaming();

    // Properties of the sample being received (valid inside Receive).
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator;   // Held; the allocator of the connection.
    BYTE m_bReadOnly;
    BYTE m_bFlushing;
    AM_SAMPLE2_PROPERTIES m_SampleProps;

private:
    AM_MEDIA_TYPE* m_pOwnedType;   // A sample's type read without IMediaSample2, freed at the next sample.
};
