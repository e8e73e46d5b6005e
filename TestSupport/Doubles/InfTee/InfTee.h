// Test double of the system Infinite Pin Tee: one input, any number of outputs (there is always
// one unconnected output), each sample copied to every connected output.
#pragma once

#include <windows.h>
#include <vector>

#include "Platform/DShow/Streams.h"

class CInfTee;

class CInfTeeInput : public CBaseInputPin
{
public:
    CInfTeeInput(CInfTee* pTee, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    const CMediaType& CurrentMediaType() const { return m_mt; }

private:
    CInfTee* m_pTee;
};

class CInfTeeOutput : public CBaseOutputPin
{
public:
    CInfTeeOutput(CInfTee* pTee, HRESULT* phr, LPCWSTR pName);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // Copies the sample into a buffer of this pin and delivers it.
    HRESULT DeliverCopy(IMediaSample* pSample);

private:
    CInfTee* m_pTee;
};

class CInfTee : public CBaseFilter
{
    friend class CInfTeeInput;
    friend class CInfTeeOutput;

public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CInfTee() override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

private:
    CInfTee(LPUNKNOWN pUnk, HRESULT* phr);
    void __EnsureSpareOutput();

    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CInfTeeInput* m_pInput;
    std::vector<CInfTeeOutput*> m_outputs;
};
