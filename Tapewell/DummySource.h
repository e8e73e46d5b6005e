// The dump filter's dummy sources: push sources of its inner graph that produce nothing by
// themselves. The dump filter's input pins deliver through the output pin, on the upstream
// streaming thread; the pin's worker thread only answers run, pause and stop.
#pragma once

#include "Platform/DShow/Streams.h"
#include "Tapewell/DummySourceIds.h"

struct IZVWMVDummySrc : public IUnknown
{
};

// Tells the output pin how large the samples arriving from upstream can be.
class IDummyFeeder
{
public:
    // Largest buffer of the upstream connection in bytes (0: unknown).
    virtual long UpstreamBufferSize() = 0;

protected:
    ~IDummyFeeder() {}
};

class DummySrcOutputPin : public CSourceStream, public IKsPropertySet
{
public:
    // nIndex 0: "Video", 1: "Audio".
    DummySrcOutputPin(HRESULT* phr, CSource* pFilter, int nIndex);
    ~DummySrcOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The type offered on connection: a copy of the given one (the input pin's).
    HRESULT SetDummyMediaType(const AM_MEDIA_TYPE* pmt);
    // A copy of the current type; E_FAIL when there is none.
    HRESULT GetCurrentMediaType(CMediaType* pmt);

    // Properties of the allocator negotiated with the downstream pin; E_FAIL when none.
    HRESULT GetNegotiatedProperties(ALLOCATOR_PROPERTIES* pProps);

    void SetFeeder(IDummyFeeder* pFeeder) { m_pFeeder = pFeeder; }
    int Index() const { return m_nIndex; }

    // IKsPropertySet: the pin category (capture), read only.
    STDMETHODIMP Set(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
                     DWORD cbPropData) override;
    STDMETHODIMP Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData, LPVOID pPropData,
                     DWORD cbPropData, DWORD* pcbReturned) override;
    STDMETHODIMP QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) override;

    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    // Position 0: a copy of the current type; later positions: VFW_S_NO_MORE_ITEMS.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;

protected:
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadCreate() override { return S_OK; }
    HRESULT OnThreadDestroy() override { return S_OK; }
    HRESULT OnThreadStartPlay() override { return S_OK; }
    HRESULT DoBufferProcessingLoop() override { return S_OK; }

private:
    // The buffer size a type needs; 0 when the format type is not known.
    long __BufferSizeFor(const CMediaType& mt);

    const int m_nIndex;
    CMediaType m_mtCurrent;   // Invalid (no major type) while none.
    IDummyFeeder* m_pFeeder;  // Not held; the owning input pin.
};

class CZVWMVDummySrc : public CSource, public IZVWMVDummySrc
{
public:
    // nIndex 0: the video source, 1: the audio source. Starts with no reference.
    CZVWMVDummySrc(HRESULT* phr, int nIndex);
    ~CZVWMVDummySrc() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    DummySrcOutputPin* OutputPin() { return m_pPin; }
    BOOL IsRunning() const { return m_bRunning; }

private:
    DummySrcOutputPin* m_pPin;
    BOOL m_bRunning;
};
