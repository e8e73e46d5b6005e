// The frame-callback renderer filter behind IFrameRendererControl.
#pragma once

#include <windows.h>
#include <vector>

#include "Outside/FrameRenderer/IFrameRendererControl.h"
#include "Outside/MediaKit/PixelFormats.h"
#include "Platform/DShow/Streams.h"

class CFrameRenderer;

// The pin holds no frame state of its own; it decides which formats connect and forwards samples
// to its owner, whose locks and callbacks it uses directly.
class CFrameRendererPin : public CBaseInputPin
{
public:
    CFrameRendererPin(CFrameRenderer* pOwner, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    // The connected media type, which __Render reads for every sample to get the pixel kind and
    // size.
    const CMediaType& Type() const { return m_mt; }

private:
    CFrameRenderer* m_pOwner;
};

class CFrameRenderer : public CSinkFilter, public IFrameRendererControl
{
    // Lets the pin reach the two locks, m_mjpg and __Render, which are private.
    friend class CFrameRendererPin;

public:
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CFrameRenderer() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : NULL; }
    // IFrameRendererControl
    STDMETHODIMP SetVideoSampleCallback(FrameRendererCallback fn, void* context) override;
    STDMETHODIMP SetSecondSampleCallback(FrameRendererCallback fn, void* context) override;
    STDMETHODIMP SetMode(DWORD mode) override;
    STDMETHODIMP GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2]) override;
    STDMETHODIMP GetFrameRate(float* fps) override;
    STDMETHODIMP SetHorizontalFlip(BYTE on) override;
    STDMETHODIMP GetHorizontalFlip(BYTE* on) override;
    STDMETHODIMP SetVerticalFlip(BYTE on) override;
    STDMETHODIMP GetVerticalFlip(BYTE* on) override;
    STDMETHODIMP SetMjpgSampleCallback(FrameRendererCallback fn, void* context) override;

private:
    CFrameRenderer(LPUNKNOWN pUnk, HRESULT* phr);
    // Restarts the frame rate.
    HRESULT PrepareToStream() override;
    HRESULT __Render(IMediaSample* pSample);

    // A callback and its context are stored and copied together, so a function is not paired with
    // another registration's context. A null fn means no call.
    struct Slot { FrameRendererCallback fn; void* context; };
    // Serialises samples and end of stream. Where both locks are needed, this one is taken before
    // m_csState; keep that order to avoid a deadlock.
    CCritSec m_csReceive;
    CCritSec m_csState;    // callbacks, flips, the last frame and the rate
    // Owned by the filter: created in the constructor, deleted in the destructor.
    CFrameRendererPin* m_pPin;
    Slot m_video, m_second, m_mjpg;
    DWORD m_dwMode;
    BYTE m_bHFlip, m_bVFlip;
    // The last frame (bottom-up RGB of m_lastKind), for GetCurrentFrame.
    std::vector<BYTE> m_last;
    // Size and kind belong to the bytes in m_last and change with them under m_csState.
    int m_lastWidth, m_lastHeight;
    PixelKind m_lastKind;
    CPictureConverter m_conv;
    // Arrival times (ms) of the recent frames.
    DWORD m_arrivals[64];
    // The number of valid times, at most 64, and the index of the next one to write.
    int m_nArrivals, m_iArrival;
    // Scratch row for the vertical flip, kept between frames to save allocations; used under
    // m_csReceive.
    std::vector<BYTE> m_row;
};
