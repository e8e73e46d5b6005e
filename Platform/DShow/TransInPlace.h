// Transform filter that modifies samples in place, sharing one allocator upstream and downstream.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/Transform.h"

class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CTransformInputPin
{
public:
    CTransInPlaceInputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr, LPCWSTR pName);

    // Hands out the downstream allocator when the output is connected.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;

    IMemAllocator* PeekAllocator() const { return m_pAllocator; }
    BOOL ReadOnly() const { return m_bReadOnly; }

protected:
    CTransInPlaceFilter* m_pTIPFilter;
    BOOL m_bReadOnly;
};

class CTransInPlaceOutputPin : public CTransformOutputPin
{
public:
    CTransInPlaceOutputPin(LPCTSTR pObjectName, CTransInPlaceFilter* pFilter, HRESULT* phr, LPCWSTR pName);

    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT CheckMediaType(const CMediaType* pmt) override;

    void SetAllocator(IMemAllocator* pAllocator);
    IMemInputPin* ConnectedIMemInputPin() { return m_pInputPin; }
    IMemAllocator* PeekAllocator() const { return m_pAllocator; }

protected:
    CTransInPlaceFilter* m_pTIPFilter;
};

class AM_NOVTABLE CTransInPlaceFilter : public CTransformFilter
{
public:
    // bModifiesData: the transform writes into the samples (a read-only upstream allocator then
    // forces a copy into a downstream buffer).
    CTransInPlaceFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr, bool bModifiesData = true);
    CTransInPlaceFilter(LPCSTR pName, LPUNKNOWN pUnk, REFCLSID clsid, HRESULT* phr, bool bModifiesData = true);

    CBasePin* GetPin(int n) override;

    // Media types come from the other pin's connection.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override
    {
        (void)iPosition;
        (void)pMediaType;
        return E_UNEXPECTED;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override
    {
        (void)mtIn;
        (void)mtOut;
        return S_OK;
    }

    // Reconnects the other pin with the new type when it is connected with another.
    HRESULT CompleteConnect(PIN_DIRECTION dir, IPin* pReceivePin) override;

    HRESULT Receive(IMediaSample* pSample) override;

    // The in-place work on one sample.
    virtual HRESULT Transform(IMediaSample* pSample) = 0;

    // Transform(in, out) is not used here.
    using CTransformFilter::Transform;

protected:
    // A downstream buffer holding a copy of pSource (data, times, flags); NULL on failure.
    IMediaSample* Copy(IMediaSample* pSource);

    CTransInPlaceInputPin* InputPin() const { return static_cast<CTransInPlaceInputPin*>(m_pInput); }
    CTransInPlaceOutputPin* OutputPin() const { return static_cast<CTransInPlaceOutputPin*>(m_pOutput); }

    BOOL TypesMatch() { return InputPin()->CurrentMediaType() == OutputPin()->CurrentMediaType(); }
    BOOL UsingDifferentAllocators() const
    {
        return InputPin()->PeekAllocator() != OutputPin()->PeekAllocator();
    }

    friend class CTransInPlaceInputPin;
    friend class CTransInPlaceOutputPin;

    bool m_bModifiesData;
};
