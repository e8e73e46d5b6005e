// The virtual camera's main output pin: uncompressed RGB24, with stream configuration, pin
// category and, while no camera is in use, frames of its own (the logo picture).
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include "Platform/DShow/Streams.h"
#include <dvdmedia.h>
#include "Veilcast/BitmapStride.h"
#include "Veilcast/FrameOutputPin.h"
#include "Veilcast/OutputFormat.h"
#include "Veilcast/OutputPinHost.h"
#include "Veilcast/ScaleConverter.h"

// The formats offered while no camera is in use.
struct FixedVideoFormat
{
    int width;
    int height;
    REFERENCE_TIME frameDuration;
};
const int kFixedFormatCount = 7;
extern const FixedVideoFormat kFixedFormats[kFixedFormatCount];

// Time between two frames of the device-less stream, in 100 ns.
const REFERENCE_TIME kDevicelessFrameTime = 333667;

// The pin reaches the filter (CBasePin's m_pFilter) through host only. DecideBufferSize and
// Notify are CFrameOutputPin's.
class CVideoOutputPin : public CAMThread, public CFrameOutputPin, public IAMStreamConfig, public IKsPropertySet
{
public:
    enum Command { CMD_INIT = 0, CMD_PAUSE = 1, CMD_RUN = 2, CMD_STOP = 3, CMD_EXIT = 4 };

    CVideoOutputPin(HRESULT* phr, CBaseFilter* filter, IOutputPinHost* host, LPCWSTR name);
    ~CVideoOutputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // CBasePin / CBaseOutputPin
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT Deliver(IMediaSample* sample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    // A format set through IAMStreamConfig is tried first whenever the pin is connected again.
    STDMETHODIMP Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;

    // CAMThread
    DWORD ThreadProc() override;

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

    // IKsPropertySet
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                     DWORD dataSize) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data, DWORD dataSize,
                     DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

private:
    // The device-less production loop; returns when a stop arrives or a camera came into use.
    void __ProduceDevicelessFrames();
    // Fills one bottom-up RGB24 frame of the output size from the logo picture.
    void __FillLogoFrame(BYTE* bits, long size, const OutputFrameSize& frame);
    // The logo as delivered in IM mode: with the no-device text along its bottom (made once,
    // under the logo's lock).
    Gdiplus::Bitmap* __GetIMModeLogo(Gdiplus::Bitmap* logo);
    // picture (top-down) into the frame, scaled to its size.
    void __DrawPicture(Gdiplus::Bitmap* picture, BYTE* bits, const OutputFrameSize& frame);
    HRESULT __SetFormatLocked(const CMediaType& type);
    // The connection again with the pin's current type (after SetFormat on a connected pin).
    HRESULT __ReconnectWithCurrentType(IPin* peer);
    // The types a camera-less pin offers (the fixed table) or the camera's, at position.
    HRESULT __GetOfferedType(int position, CMediaType* type);

    IOutputPinHost* m_pHost;
    CCritSec m_csPin;
    REFERENCE_TIME m_rtNext;
    COutputQueue* m_pOutputQueue;
    CScaleConverter m_scaler;            // the logo to other output sizes
    Gdiplus::Bitmap* m_pIMModeLogo;      // logo with the no-device text, made on first need
    CMediaType m_mtRequested;            // the last format taken by SetFormat
    BOOL m_bFormatRequested;
};
