// Common part of the test camera's two output pins: the capability list, IAMStreamConfig,
// the pin category (IKsPropertySet), type negotiation, allocator sizing and frame filling.
#pragma once

#include "Platform/DShow/Streams.h"
#include "TestSupport/Core/FrameMaker.h"
#include "TestSupport/Core/TestCameraDevice.h"

#include <vector>

namespace TestCamera
{

class CTestCameraFilter;

class AM_NOVTABLE CCameraPin : public CSourceStream, public IAMStreamConfig, public IKsPropertySet
{
public:
    CCameraPin(HRESULT* phr, CTestCameraFilter* filter, LPCWSTR name, const GUID& category,
               const std::vector<CaptureCap>& caps, DWORD capsSize);
    ~CCameraPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPin: a device whose "RefuseConnect" switch is set connects to nothing.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

    // IKsPropertySet: AMPROPSETID_Pin / AMPROPERTY_PIN_CATEGORY, read only.
    STDMETHODIMP Set(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
                     LPVOID pPropData, DWORD cbPropData) override;
    STDMETHODIMP Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
                     LPVOID pPropData, DWORD cbPropData, DWORD* pcbReturned) override;
    STDMETHODIMP QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) override;

    const GUID& Category() const { return m_category; }
    const std::vector<CaptureCap>& Caps() const { return m_caps; }

    // The frame interval of the connection (the type's AvgTimePerFrame, else the capability's).
    REFERENCE_TIME FrameInterval();

    // The media type of a capability.
    static HRESULT MakeMediaType(const CaptureCap& cap, REFERENCE_TIME interval, CMediaType* mt);
    static void MakeCaps(const CaptureCap& cap, VIDEO_STREAM_CONFIG_CAPS* caps);

protected:
    // CBasePin / CBaseOutputPin
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT FillBuffer(IMediaSample* pSample) override;

    // The capability a type matches (subtype, size, format type, frame interval in range);
    // -1 when none.
    int __MatchCap(const AM_MEDIA_TYPE* pmt);

    // Fills a sample with frame `frame` of the connection type, with times when a clock runs.
    HRESULT __FillFrame(IMediaSample* pSample, DWORD frame, const REFERENCE_TIME* start, const REFERENCE_TIME* stop,
                        LONGLONG mediaFrame);

    // The frame buffer capacity that the connection type needs.
    DWORD __FrameBytes();

    // Waits up to ms for a worker request; TRUE when one is waiting.
    BOOL __WaitRequest(DWORD ms);

    CTestCameraFilter* m_pCamera;
    const GUID m_category;
    const std::vector<CaptureCap> m_caps;
    const DWORD m_dwCapsSize;
    bool m_bFormatSet;       // SetFormat chose m_mtFormat
    CMediaType m_mtFormat;
    TestPattern::CFrameMaker m_maker;
    DWORD m_nFillFrame;      // FillBuffer's own counter
};

} // namespace TestCamera
