// Audio capture double: the filter that the audio input category's devices bind to (Wine 8's
// own has no pins). It records the device named by the moniker's "WaveInId" through waveIn, in
// real time, as 44.1 kHz 16-bit stereo PCM on its "Capture" pin, and is a live source.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <vector>

#include "Platform/DShow/Streams.h"

// {E30629D2-27E5-11CE-875D-00608CB78066}
extern const GUID CLSID_AudioRecordDouble;

class CAudioCapturePin;

class CAudioCaptureFilter : public CSource, public IPersistPropertyBag, public IAMAudioInputMixer
{
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // A live source: no data while paused.
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;

    // IPersist / IPersistPropertyBag
    STDMETHODIMP GetClassID(CLSID* pClsID) override { return CSource::GetClassID(pClsID); }
    STDMETHODIMP InitNew() override { return S_OK; }
    STDMETHODIMP Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
    STDMETHODIMP Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }

    // IAMAudioInputMixer: the mix level scales the samples; the rest is fixed.
    STDMETHODIMP put_Enable(BOOL fEnable) override;
    STDMETHODIMP get_Enable(BOOL* pfEnable) override;
    STDMETHODIMP put_Mono(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Mono(BOOL* pfMono) override;
    STDMETHODIMP put_Loudness(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP get_Loudness(BOOL* pfLoudness) override;
    STDMETHODIMP put_MixLevel(double Level) override;
    STDMETHODIMP get_MixLevel(double* pLevel) override;
    STDMETHODIMP put_Pan(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Pan(double* pPan) override;
    STDMETHODIMP put_Treble(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Treble(double*) override { return E_NOTIMPL; }
    STDMETHODIMP get_TrebleRange(double*) override { return E_NOTIMPL; }
    STDMETHODIMP put_Bass(double) override { return E_NOTIMPL; }
    STDMETHODIMP get_Bass(double*) override { return E_NOTIMPL; }
    STDMETHODIMP get_BassRange(double*) override { return E_NOTIMPL; }

    UINT WaveInId() const { return m_uWaveInId; }
    double MixLevel();
    BOOL Enabled();
    bool IsRunning() { return m_State == State_Running; }

private:
    CAudioCaptureFilter(LPUNKNOWN pUnk, HRESULT* phr);

    CAudioCapturePin* m_pPin;
    UINT m_uWaveInId;
    CCritSec m_csMixer;
    double m_dMixLevel;
    BOOL m_bEnabled;
};

class CAudioCapturePin : public CSourceStream
{
public:
    CAudioCapturePin(HRESULT* phr, CAudioCaptureFilter* pFilter);
    ~CAudioCapturePin() override;

    HRESULT GetMediaType(CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT FillBuffer(IMediaSample*) override { return E_UNEXPECTED; }

protected:
    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;
    HRESULT DoBufferProcessingLoop() override;

private:
    void __Close();
    HRESULT __DeliverBuffer(WAVEHDR* hdr);

    CAudioCaptureFilter* m_pOwner;
    HWAVEIN m_hWaveIn;
    HANDLE m_hDone;
    std::vector<WAVEHDR> m_headers;
    std::vector<std::vector<BYTE>> m_buffers;
    bool m_bStarted;
    size_t m_nNext;
    LONGLONG m_llSamples;
    REFERENCE_TIME m_rtBase;
};
