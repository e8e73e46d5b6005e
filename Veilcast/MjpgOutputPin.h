// Second output pin, present only for outputs above 640 x 480 with MJPEG support switched on:
// passes the camera's MJPG pictures on, copied into its own samples and delivered by a queue
// of its own, so that a renderer holding one (while its graph pauses) never holds the camera's
// thread, which also feeds the main pin.
#pragma once
#include <windows.h>

#include "Platform/DShow/OutputQueue.h"
#include "Platform/DShow/Streams.h"
#include "Veilcast/FrameOutputPin.h"
#include "Veilcast/OutputPinHost.h"

// The pin reaches the filter (CBasePin's m_pFilter) through host only. DecideBufferSize and
// Notify are CFrameOutputPin's.
class CMjpgOutputPin : public CFrameOutputPin
{
public:
    CMjpgOutputPin(HRESULT* phr, CBaseFilter* filter, IOutputPinHost* host, LPCWSTR name);
    ~CMjpgOutputPin() override;

    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;

    // The camera's MJPG picture in a sample of this pin with the given times (NULL: none),
    // queued for delivery. S_FALSE when it was dropped (no free sample, too large, inactive).
    HRESULT DeliverPicture(IMediaSample* camera, const REFERENCE_TIME* start, const REFERENCE_TIME* stop);

private:
    IOutputPinHost* m_pHost;
    CCritSec m_csQueue;             // the queue between activation and the camera's thread
    COutputQueue* m_pQueue;
};
