// Second output pin, present only for outputs above 640 x 480 with MJPEG support switched on:
// passes the camera's MJPG samples through unchanged.
#pragma once
#include <windows.h>

#include "Platform/DShow/Streams.h"

class CWebCamSourceFilter;

class CMjpgOutputPin : public CBaseOutputPin
{
public:
    CMjpgOutputPin(HRESULT* phr, CWebCamSourceFilter* filter, LPCWSTR name);
    ~CMjpgOutputPin() override;

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    STDMETHODIMP Notify(IBaseFilter* sender, Quality q) override;

private:
    CWebCamSourceFilter* m_pFilter;
};
