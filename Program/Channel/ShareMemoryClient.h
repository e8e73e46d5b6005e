// What the shared-memory communicator asks of its owner: the request queue and the message sink.
#pragma once

#include <windows.h>

class CWebCameraRequest;

class IShareMemoryClient
{
public:
    virtual ~IShareMemoryClient() {}
    virtual bool HasPendingRequest() = 0;
    // The request to go next (the caller deletes it), or NULL.
    virtual CWebCameraRequest* PopRequest() = 0;
    // Writes the pending synchronous request record at the start of the channel 1 view.
    virtual void WriteSyncRequest(BYTE* pView) = 0;
    // The message at the start of the channel 2 view: 0 consumed, 1 keep it, -1 consumed and stop.
    virtual int OnReceive(const BYTE* pView) = 0;
};
