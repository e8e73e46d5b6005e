// The virtual camera's main output pin: uncompressed RGB24, with stream configuration, pin
// category and, while no camera is in use, frames of its own (the logo picture).
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include "Platform/DShow/Streams.h"
#include <dvdmedia.h>
#include "Veilcast/BitmapStride.h"
#include "Veilcast/ScaleConverter.h"

class CWebCamSourceFilter;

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
// Buffers asked of the allocator.
const long kOutputBufferCount = 16;


class CVideoOutputPin : public CAMThread, public CBaseOutputPin, public IAMStreamConfig, public IKsPropertySet
{
public:
    enum Command { CMD_INIT = 0, CMD_PAUSE = 1, CMD_RUN = 2, CMD_STOP = 3, CMD_EXIT = 4 };

    CVideoOutputPin(HRESULT* phr, CWebCamSourceFilter* filter, LPCWSTR name);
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
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Deliver(IMediaSample* sample) override;
    HRESULT DeliverEndOfStream() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality q) override;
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

    // The connection's image size in bytes (computed when the header leaves it 0).
    static DWORD ImageSize(const CMediaType& type);
    // The allocator's buffers for frames of type: kOutputBufferCount of its image size.
    static HRESULT DecideFrameBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, const CMediaType& type);

private:
    // The device-less production loop; returns when a stop arrives or a camera came into use.
    void __ProduceDevicelessFrames();
    // Fills one bottom-up RGB24 frame of the output size from the logo picture.
    void __FillLogoFrame(BYTE* bits, long size);
    // The logo as delivered in IM mode: with the no-device text along its bottom (made once).
    Gdiplus::Bitmap* __GetIMModeLogo();
    HRESULT __SetFormatLocked(const CMediaType& type);
    // The connection again with the pin's current type (after SetFormat on a connected pin).
    HRESULT __ReconnectWithCurrentType(IPin* peer);
    // The types a camera-less pin offers (the fixed table) or the camera's, at position.
    HRESULT __GetOfferedType(int position, CMediaType* type);

    CWebCamSourceFilter* m_pFilter;
    CCritSec m_csPin;
    REFERENCE_TIME m_rtNext;
    COutputQueue* m_pOutputQueue;
    CScaleConverter m_scaler;            // the logo to other output sizes
    Gdiplus::Bitmap* m_pIMModeLogo;      // logo with the no-device text, made on first need
    CMediaType m_mtRequested;            // the last format taken by SetFormat
    BOOL m_bFormatRequested;
};
