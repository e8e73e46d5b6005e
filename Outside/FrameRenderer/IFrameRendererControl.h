// The frame-callback renderer: a DirectShow renderer that hands every frame it receives to the
// callbacks registered through IFrameRendererControl. The slot order is a binary contract
// (IUnknown takes slots 0 to 2).
#pragma once

#include <stddef.h>
#include <windows.h>
#include <strmif.h>

// {DF4B6542-EB4E-4D13-B654-9A8C063D9D7F}
DEFINE_GUID(CLSID_ZVFrameRenderer, 0xdf4b6542, 0xeb4e, 0x4d13, 0xb6, 0x54, 0x9a, 0x8c, 0x06, 0x3d, 0x9d, 0x7f);
// {CCD01390-1817-4995-B585-150B98256546}
DEFINE_GUID(IID_IFrameRendererControl, 0xccd01390, 0x1817, 0x4995, 0xb5, 0x85, 0x15, 0x0b, 0x98, 0x25, 0x65, 0x46);

// What a callback receives: one frame, valid during the call.
struct ZVFrameRecord
{
    BYTE* bits;              // first byte of the frame (bottom-up rows for RGB; the JPEG for MJPG)
    int size;                // bytes of the frame
    int width;               // pixels
    int height;              // pixels (positive)
    REFERENCE_TIME start;    // 100 ns; ZVFR_NO_TIME when the frame has no time
    REFERENCE_TIME stop;
    IMediaSample* sample;    // the sample that carries the frame (no reference added)
};
#define ZVFR_NO_TIME ((REFERENCE_TIME)-1)

static_assert(offsetof(ZVFrameRecord, bits) == 0, "ZVFrameRecord layout");
static_assert(offsetof(ZVFrameRecord, size) == 4, "ZVFrameRecord layout");
static_assert(offsetof(ZVFrameRecord, width) == 8, "ZVFrameRecord layout");
static_assert(offsetof(ZVFrameRecord, height) == 12, "ZVFrameRecord layout");
static_assert(offsetof(ZVFrameRecord, start) == 16, "ZVFrameRecord layout");
static_assert(offsetof(ZVFrameRecord, stop) == 24, "ZVFrameRecord layout");
static_assert(offsetof(ZVFrameRecord, sample) == 32, "ZVFrameRecord layout");

// A frame callback: context as registered, frameRecord a ZVFrameRecord*. Called on the
// renderer's streaming thread; the result is passed back to nobody.
typedef DWORD (*FrameRendererCallback)(void* context, void* frameRecord);

// GetCurrentFrame's format: {width, height, stride in bytes, bits per pixel (24 or 32)} of the
// destination, a bottom-up DIB; the last frame is scaled to that size. out: {width, height} of
// the last frame. With a NULL destination only out is filled.
enum { ZVFR_FORMAT_WIDTH = 0, ZVFR_FORMAT_HEIGHT = 1, ZVFR_FORMAT_STRIDE = 2, ZVFR_FORMAT_BITS = 3 };

struct IFrameRendererControl : public IUnknown
{
    // Slot 3: RGB24 frames. The callback may change the frame in place.
    virtual HRESULT STDMETHODCALLTYPE SetVideoSampleCallback(FrameRendererCallback fn, void* context) = 0;
    // Slot 4: RGB32 frames.
    virtual HRESULT STDMETHODCALLTYPE SetSecondSampleCallback(FrameRendererCallback fn, void* context) = 0;
    // Slot 5: the caller's mode (1 in IM mode and for special devices, else 0), kept for it. In
    // every mode frames are handed over as they arrive, never held for their presentation time.
    virtual HRESULT STDMETHODCALLTYPE SetMode(DWORD mode) = 0;
    // Slot 6: a copy of the last frame after its callback returned (see the format above).
    virtual HRESULT STDMETHODCALLTYPE GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2]) = 0;
    // Slot 7: frames per second over the last two seconds; 0 before two frames arrived.
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(float* fps) = 0;
    // Slots 8 to 11: mirror left to right / turn upside down the RGB frames before the callbacks.
    virtual HRESULT STDMETHODCALLTYPE SetHorizontalFlip(BYTE on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHorizontalFlip(BYTE* on) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVerticalFlip(BYTE on) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVerticalFlip(BYTE* on) = 0;
    // Slot 12: MJPG samples; while it is set the input also accepts MJPG.
    virtual HRESULT STDMETHODCALLTYPE SetMjpgSampleCallback(FrameRendererCallback fn, void* context) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IFrameRendererControl, 0xccd01390, 0x1817, 0x4995, 0xb5, 0x85, 0x15, 0x0b, 0x98, 0x25, 0x65, 0x46)
#endif
