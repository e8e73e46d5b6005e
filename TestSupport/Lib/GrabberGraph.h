// A real Wine graph around a source for tests: source -> [converters] -> Sample Grabber -> Null
// Renderer, which collects the frames that arrive, with their times, and the graph's events.
//
//   CGrabberGraph g;
//   ASSERT_HRESULT_SUCCEEDED(g.Build(source, &rgb24Type));   // partial type for the grabber
//   ASSERT_HRESULT_SUCCEEDED(g.Run());
//   ASSERT_TRUE(g.WaitForFrames(10, 5000));
//   for (const GrabbedFrame& f : g.Frames()) { Picture p; g.Decode(f, &p); ... }
#pragma once

#include "Platform/Com/ComPtr.h"
#include "Platform/Com/CritSec.h"
#include "Platform/DShow/MediaType.h"
#include "TestSupport/Lib/Picture.h"

#include <windows.h>
#include <strmif.h>
#include <control.h>
#include <qedit.h>
#include <vector>

namespace TestSupport
{

struct GrabbedFrame
{
    std::vector<BYTE> data;
    bool hasTime = false;
    REFERENCE_TIME start = 0, stop = 0;
    bool hasMediaTime = false;
    LONGLONG mediaStart = 0, mediaStop = 0;
    bool discontinuity = false;
    bool syncPoint = false;
    bool hasArrival = false;
    REFERENCE_TIME arrival = 0; // stream time of the grabber when the frame arrived
    DWORD tick = 0;             // GetTickCount when the frame arrived
};

struct GraphEvent
{
    long code;
    LONG_PTR param1, param2;
};

class CGrabberGraph
{
public:
    CGrabberGraph();
    ~CGrabberGraph();

    CGrabberGraph(const CGrabberGraph&) = delete;
    CGrabberGraph& operator=(const CGrabberGraph&) = delete;

    // Adds source as "Source", a Sample Grabber (with grabberType, may be NULL or partial) and a
    // Null Renderer, and connects the source's pin of pinCategory (NULL: its first output pin)
    // to the grabber, through IGraphBuilder::Connect when intelligent (converters may come in
    // between), else ConnectDirect; then the grabber to the renderer.
    HRESULT Build(IBaseFilter* source, const AM_MEDIA_TYPE* grabberType = nullptr,
                  const GUID* pinCategory = &PIN_CATEGORY_CAPTURE, bool intelligent = true);

    // A graph without a reference clock (call before Run).
    HRESULT RemoveClock();

    // Stops the graph, takes its filters out and lets go of it and of every filter and pin it
    // kept, so that the test's own reference to the source is the last (the destructor does
    // the same).
    void Close();

    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();

    // Waits until count frames have arrived since the last ClearFrames (false on time-out).
    bool WaitForFrames(size_t count, DWORD timeoutMs);
    size_t FrameCount();
    // The kept frames (the most recent `limit`, see SetKeepLimit), oldest first.
    // total, when given, is the count of all frames so far, read with the same frames.
    std::vector<GrabbedFrame> Frames(size_t* total = nullptr);
    void ClearFrames();
    void SetKeepLimit(size_t limit);

    // The type the grabber's input is connected with.
    HRESULT ConnectedType(CMediaType* mt);
    // The frame as a picture, with the connected type.
    bool Decode(const GrabbedFrame& frame, Picture* picture);

    // Waits for an event of the graph's IMediaEvent with this code; every event read is kept.
    bool WaitForEvent(long code, DWORD timeoutMs, LONG_PTR* param1 = nullptr, LONG_PTR* param2 = nullptr);
    // Events read so far (by WaitForEvent or DrainEvents).
    std::vector<GraphEvent> Events();
    void DrainEvents();

    IGraphBuilder* Graph() const { return m_pGraph; }
    IMediaControl* Control() const { return m_pControl; }
    IBaseFilter* Source() const { return m_pSource; }
    IBaseFilter* Grabber() const { return m_pGrabberFilter; }
    IBaseFilter* Renderer() const { return m_pRenderer; }
    IPin* SourcePin() const { return m_pSourcePin; }

private:
    class CCollector;

    CComPtr<IGraphBuilder> m_pGraph;
    CComPtr<IMediaControl> m_pControl;
    CComPtr<IMediaEvent> m_pEvents;
    CComPtr<IBaseFilter> m_pSource;
    CComPtr<IBaseFilter> m_pGrabberFilter;
    CComPtr<ISampleGrabber> m_pGrabber;
    CComPtr<IBaseFilter> m_pRenderer;
    CComPtr<IPin> m_pSourcePin;
    CCollector* m_pCollector;
    CCritSec m_csEvents;
    std::vector<GraphEvent> m_events;
};

} // namespace TestSupport
