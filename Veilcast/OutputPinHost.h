// The filter as its two output pins see it: the calls they make on it, and nothing else.
#pragma once
#include <windows.h>
#include <gdiplus.h>

#include <functional>

#include "Platform/DShow/Streams.h"

class COutputFormat;

class IOutputPinHost
{
public:
    // The filter lock, which is also the pins' lock.
    virtual CCritSec* FilterLock() = 0;
    // What the main pin delivers.
    virtual COutputFormat& OutputFormat() = 0;

    // The device list, built on first need; the build's result (S_OK when it was built before).
    virtual HRESULT PrepareDeviceList() = 0;
    virtual BOOL IsDeviceListBuilt() = 0;
    // A camera is in use: its frames, not the pin's own, reach the main pin.
    virtual BOOL IsCameraInUse() = 0;
    virtual BOOL IsDeviceOpen() = 0;
    // Opens the selected camera in the inner graph unless one is open.
    virtual HRESULT OpenSelectedDevice() = 0;
    // The open camera's formats, as its output pin offers them.
    virtual HRESULT GetCameraType(int position, CMediaType* type) = 0;
    virtual HRESULT GetCameraCapabilityCount(int* count, int* size) = 0;
    virtual HRESULT GetCameraCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) = 0;
    // The camera's current format (the caller deletes it), NULL without one.
    virtual AM_MEDIA_TYPE* GetCameraFormat() = 0;
    // The camera's stream configuration (no reference added), NULL without one.
    virtual IAMStreamConfig* CameraStreamConfig() = 0;

    virtual BOOL IsIMMode() = 0;
    // IM mode with its fixed frame rate.
    virtual BOOL IsFixedFrameRate() = 0;
    virtual BOOL IsHighResolutionAllowed() = 0;

    // use(logo) under the logo's lock; the logo may be NULL.
    virtual void UseLogo(const std::function<void(Gdiplus::Bitmap* logo)>& use) = 0;
    // The main pin delivered a frame of its own.
    virtual void OnFrameDelivered(REFERENCE_TIME start) = 0;

    // The main pin's connection was made (the camera started, frame handlers and canvas made for
    // its size, the MJPG pin offered when it serves it) or broken (all of it undone).
    virtual HRESULT OnOutputConnected() = 0;
    virtual void OnOutputDisconnected() = 0;
    virtual BOOL IsOutputConnected() = 0;
};
