// What a frame handler asks of the filter for each frame, on the camera thread.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <atomic>

#include "Platform/Com/CritSec.h"
#include "Veilcast/OutputFormat.h"

class CFaceTracker;
class CFreeHandDrawer;
class CTimeStampMaker;

class IFrameHost
{
public:
    virtual OutputFrameSize OutputFormat() = 0;
    // The effect lock, and the parts a handler touches only while it holds it.
    virtual CCritSec& EffectLock() = 0;
    virtual CFaceTracker& Tracker() = 0;
    // The redraw byte (the canvas changed) and the time-stamp-changed byte, set by the drawing
    // and time-stamp calls on any thread; the handler that takes a change into the layer clears it.
    virtual std::atomic<BYTE>& CanvasRedraw() = 0;
    virtual std::atomic<BYTE>& TimeStampChanged() = 0;
    // The free-hand drawer and the time-stamp maker, each under its own lock.
    virtual CFreeHandDrawer& Drawer() = 0;
    virtual CTimeStampMaker& TimeStamp() = 0;
    // The snapshot flash over a finished frame; TRUE when the frame carries it.
    virtual BOOL ApplyFlash(BYTE* bits, int width, int height, int stride) = 0;
    // An empty output sample with its size and pixels; the caller releases it.
    virtual HRESULT GetOutputBuffer(IMediaSample** sample, int* size, BYTE** bits) = 0;
    // Times and delivery of an output sample on the output pin.
    virtual void DeliverFrame(IMediaSample* sample, REFERENCE_TIME start, REFERENCE_TIME stop) = 0;
    // The finished frame for a waiting frame consumer.
    virtual void HandOverFrame(const BYTE* bits, int size, BYTE stampFlag) = 0;

protected:
    ~IFrameHost() {}
};
