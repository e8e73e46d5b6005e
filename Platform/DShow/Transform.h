// Filter with one input and one output pin that transforms each sample into a new one.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "Platform/DShow/BaseFilter.h"
#include "Platform/DShow/InputPin.h"
#include "Platform/DShow/OutputPin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin
{
    friend class CTransformFilter;

public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);
    CTransformInputPin(LPCSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);

    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(const CMediaType* mt) override;

    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;

    // S_OK while the output pin is connected too.
    HRESULT CheckStreaming() override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin
{
    friend class CTransformFilter;

public:
    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);
    CTransformOutputPin(LPCSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr, LPCWSTR pName);

    STDMETHODIMP QueryId(LPWSTR* Id) override;

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // Needs the input connected; then the filter's CheckTransform.
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The filter's GetMediaType; VFW_S_NO_MORE_ITEMS while the input is unconnected.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

    // Passes quality messages to the filter (AlterQuality), else upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};

class AM_NOVTABLE CTransformFilter : public CBaseFilter
{
public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    CTransformFilter(LPCSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    // Two pins, created on first use (GetPin creates both).
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // "In" and "Out".
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    // Stop: StopStreaming once both pins are connected; Pause: StartStreaming from stopped,
    // end of stream downstream when the input is unconnected.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // Transforms pIn into pOut (E_UNEXPECTED unless overridden).
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);

    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    // S_FALSE: quality messages are passed upstream.
    virtual HRESULT AlterQuality(Quality q);

    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin);
    virtual HRESULT BreakConnect(PIN_DIRECTION dir);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);

    // Gets an output buffer (InitializeOutputSample), Transform, Deliver. S_FALSE from
    // Transform skips the sample.
    virtual HRESULT Receive(IMediaSample* pSample);
    // An output buffer carrying the input sample's times and flags.
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);

    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    CCritSec* pStateLock() { return &m_csFilter; }

protected:
    BOOL m_bEOSDelivered;
    BOOL m_bSampleSkipped;
    BOOL m_bQualityChanged;

    CCritSec m_csFilter;    // The filter lock.
    CCritSec m_csReceive;   // Held over Receive and the streaming calls.

    friend class CTransformInputPin;
    friend class CTransformOutputPin;
    CTransformInputPin* m_pInput;
    CTransformOutputPin* m_pOutput;
};
