// What the two output pins share: their lock is the filter's, and they size the allocator's
// buffers by one rule.
#pragma once
#include <windows.h>

#include "Platform/DShow/Streams.h"

// Buffers asked of the allocator.
const long kOutputBufferCount = 16;
// Largest side accepted, so that image sizes never overflow.
const LONG kMaxOutputSide = 16384;

class CFrameOutputPin : public CBaseOutputPin
{
public:
    CFrameOutputPin(LPCWSTR objectName, CBaseFilter* filter, CCritSec* filterLock, HRESULT* phr, LPCWSTR name);

    // kOutputBufferCount buffers of the connection's image size, under the filter lock.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Quality messages are taken and ignored.
    STDMETHODIMP Notify(IBaseFilter* sender, Quality q) override;

    // The image size in bytes of a video type (computed when the header leaves it 0).
    static DWORD ImageSize(const CMediaType& type);
};
