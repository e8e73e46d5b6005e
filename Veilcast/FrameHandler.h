// What happens to a camera frame between the frame renderer's callback and the output pin: one
// handler per frame format (RGB24 in the renderer's own sample, RGB32 packed into a new sample)
// and output size (up to 640 x 480 with effects, larger without).
#pragma once
#include <windows.h>
#include <strmif.h>
#include <gdiplus.h>

#include "Veilcast/IFrameHost.h"
#include "Veilcast/ScaleConverter.h"

class CHostImage;
struct ZVFrameRecord;

class CFrameHandler
{
public:
    explicit CFrameHandler(IFrameHost* host)
        : m_pHost(host), freeHand(0), overlay(0), effectsMode(0), m_out(), m_pComposition(NULL), m_nCompositionSize(0)
    {
    }
    virtual ~CFrameHandler() { delete[] m_pComposition; }
    CFrameHandler(const CFrameHandler&) = delete;
    CFrameHandler& operator=(const CFrameHandler&) = delete;
    // 1 when the frame was handled, 0 when no output sample could be had.
    virtual int Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop) = 0;

protected:
    // The output format for the frame at hand, read when its processing starts.
    void BeginFrame() { m_out = m_pHost->OutputFormat(); }
    // Copies the effect state for this frame; TRUE when the host composes it.
    BOOL NeedsEffects(BOOL inPlace, REFERENCE_TIME start);
    // Draws the time stamp into a bottom-up frame when it is on; its enabled state.
    BYTE DrawStamp(BYTE* bits, int width, int height, Gdiplus::PixelFormat format);
    // Colour factor and delivery of an RGB24 output sample.
    void Finish(IMediaSample* sample, BYTE* bits, REFERENCE_TIME start, REFERENCE_TIME stop);
    // A frame whose size is not the output size, scaled into a new output sample (RGB24 or
    // RGB32 source, bottom-up); 0 when no sample could be had.
    int DeliverScaled(const ZVFrameRecord* record, int bytesPerPixel, REFERENCE_TIME start, REFERENCE_TIME stop,
                      BOOL stamp);
    // A new output sample filled by fill (BYTE* bits of the output format) and finished, when
    // it holds the output frame and the record holds its rows of srcStride bytes; 0 when no
    // sample could be had.
    template <typename Fill>
    int DeliverInNewSample(const ZVFrameRecord* record, int srcStride, REFERENCE_TIME start, REFERENCE_TIME stop,
                           Fill fill);
    // The record has the output size.
    BOOL IsOutputSize(const ZVFrameRecord* record) const;
    // A bottom-up RGB32 frame of the output size packed into the output's RGB24.
    void PackToOutput(const BYTE* frame, BYTE* bits) const;
    // Brings the drawing layer (free-hand canvas and time stamp) up to date and, when draw is set,
    // has the host draw it over the frame. Under the effect lock. The stamp flag of the frame.
    BYTE UpdateLayer(BOOL draw);
    // Blends the layer (or, without one, the canvas and the stamp) and the overlay onto a
    // bottom-up RGB32 frame of the output size. Under the effect lock. The stamp flag.
    BYTE BlendLayers(BYTE* frame, int width, int height);
    // The host's composition of a bottom-up frame (RGB24 when bytesPerPixel is 3, RGB32 when 4,
    // which is then turned top-down) into the bottom-up RGB24 output; takes the effect lock.
    // The stamp flag.
    BYTE Compose(BYTE* frame, int bytesPerPixel, int width, int height, BYTE* out, REFERENCE_TIME start);

    IFrameHost* m_pHost;
    BYTE freeHand;
    BYTE overlay;
    int effectsMode;
    OutputFrameSize m_out;
    CScaleConverter m_scaler;
    BYTE* m_pComposition;          // RGB32 at the output size, made on first use
    int m_nCompositionSize;

private:
    void __CopyCanvas();
    BYTE* __Composition(int bytes);
    // Camera frame into the tracker's camera image (in place) or the frame itself turned
    // top-down and lent to the host (copy); the pixels now holding the camera picture.
    BYTE* __ConvertCamera(BYTE* frame, int bytesPerPixel, int width, int height, CHostImage** lent);
};


class CInPlaceFrameHandler : public CFrameHandler
{
public:
    using CFrameHandler::CFrameHandler;
    int Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop) override;
};

class CInPlaceLargeFrameHandler : public CFrameHandler
{
public:
    using CFrameHandler::CFrameHandler;
    int Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop) override;
};

class CCopyFrameHandler : public CFrameHandler
{
public:
    using CFrameHandler::CFrameHandler;
    int Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop) override;
};

class CCopyLargeFrameHandler : public CFrameHandler
{
public:
    using CFrameHandler::CFrameHandler;
    int Process(ZVFrameRecord* record, REFERENCE_TIME start, REFERENCE_TIME stop) override;
};

// The handler of each renderer callback for the host's output size; NULL without memory.
CFrameHandler* CreateInPlaceFrameHandler(IFrameHost* host);
CFrameHandler* CreateCopyFrameHandler(IFrameHost* host);
