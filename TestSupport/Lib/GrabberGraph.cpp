/*
 * Builds a graph of source, sample grabber and null renderer, and collects the samples and events
 * it produces. The collector copies samples on the streaming thread into a bounded queue under its
 * own lock, while the test waits for them and reads copies. Run hands the collector the graph's
 * clock for arrival times; Stop and Close take it away. Graph events are pulled from the graph
 * only by WaitForEvent and DrainEvents, which log them for Events. Build comes first, and Close
 * before another Build.
 */
#include "TestSupport/Lib/GrabberGraph.h"

#include "TestSupport/Lib/TestClock.h"

#include "Platform/DShow/Guids.h"
#include "TestSupport/Lib/PinHelpers.h"

#include <deque>
#include <dshow.h>

namespace TestSupport
{

// Copies every sample the grabber sees (on the streaming thread).
class CGrabberGraph::CCollector final : public ISampleGrabberCB
{
public:
    // The count starts at 1 for the creator: CGrabberGraph gives that reference back in its
    // destructor.
    CCollector() : m_cRef(1), m_hArrived(CreateEventW(nullptr, FALSE, FALSE, nullptr)), m_total(0), m_limit(64) {}
    ~CCollector()
    {
        if (m_hArrived)
            CloseHandle(m_hArrived);
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB))
        {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_cRef); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&m_cRef);
        if (n == 0)
            delete this;
        return n;
    }

    STDMETHODIMP SampleCB(double, IMediaSample* sample) override
    {
        if (!sample)
            return E_POINTER;
        GrabbedFrame f;
        // Taken before the copy, so the time spent copying does not count.
        f.tick = GetTickCount();
        BYTE* p = nullptr;
        long n = sample->GetActualDataLength();
        // A sample without data is still recorded, with empty data.
        if (SUCCEEDED(sample->GetPointer(&p)) && p && n > 0)
            f.data.assign(p, p + n);
        // GetTime has a success code for a sample with a start but no stop time, so only S_OK
        // counts as having both.
        f.hasTime = sample->GetTime(&f.start, &f.stop) == S_OK;
        f.hasMediaTime = sample->GetMediaTime(&f.mediaStart, &f.mediaStop) == S_OK;
        // The answer "no" is S_FALSE, itself a success code, hence the comparison with S_OK.
        f.discontinuity = sample->IsDiscontinuity() == S_OK;
        f.syncPoint = sample->IsSyncPoint() == S_OK;
        CComPtr<IReferenceClock> clock;
        REFERENCE_TIME start = 0;
        {
            // The local reference keeps the clock alive if SetClock drops it meanwhile, and the
            // clock is called outside the lock.
            CAutoLock lock(&m_cs);
            clock = m_pClock;
            start = m_tStart;
        }
        if (clock)
        {
            REFERENCE_TIME now = 0;
            if (SUCCEEDED(clock->GetTime(&now)))
            {
                // In units of 100 ns: now 50400000 less start 50000000 is 400000, or 40 ms.
                f.arrival = now - start;
                f.hasArrival = true;
            }
        }
        {
            CAutoLock lock(&m_cs);
            m_frames.push_back(std::move(f));
            // The oldest frames go first while m_total keeps counting: after 100 samples with a
            // limit of 64, the queue holds the last 64 and the total is 100.
            while (m_frames.size() > m_limit)
                m_frames.pop_front();
            ++m_total;
        }
        SetEvent(m_hArrived);
        return S_OK;
    }
    // Not used, as Build registers the callback for SampleCB.
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

    bool WaitFor(size_t count, DWORD timeoutMs)
    {
        DWORD begin = GetTickCount();
        for (;;)
        {
            {
                CAutoLock lock(&m_cs);
                // Compares the total since the last Clear, not the queue's size, so a count above
                // the keep limit can be reached. It is tested before the time, so a time-out of 0
                // still gives a true answer.
                if (m_total >= count)
                    return true;
            }
            DWORD spent = GetTickCount() - begin;
            if (spent >= timeoutMs)
                return false;
            WaitForSingleObject(m_hArrived, timeoutMs - spent);
        }
    }
    size_t Total()
    {
        CAutoLock lock(&m_cs);
        return m_total;
    }
    std::vector<GrabbedFrame> Frames(size_t* total = nullptr)
    {
        // Total and frames are read under one lock, so they match: the total less the number of
        // frames returned is how many were dropped since Clear.
        CAutoLock lock(&m_cs);
        if (total)
            *total = m_total;
        return std::vector<GrabbedFrame>(m_frames.begin(), m_frames.end());
    }
    void Clear()
    {
        CAutoLock lock(&m_cs);
        m_frames.clear();
        m_total = 0;
    }
    void SetLimit(size_t limit)
    {
        CAutoLock lock(&m_cs);
        // At least one frame is kept, so a limit of 0 acts as 1.
        m_limit = limit ? limit : 1;
        while (m_frames.size() > m_limit)
            m_frames.pop_front();
    }
    // The clock and start time used for arrival times (set before Run, cleared after Stop).
    void SetClock(IReferenceClock* clock, REFERENCE_TIME start)
    {
        CAutoLock lock(&m_cs);
        m_pClock = clock;
        m_tStart = start;
    }

private:
    volatile LONG m_cRef;
    HANDLE m_hArrived;
    CCritSec m_cs;
    std::deque<GrabbedFrame> m_frames;
    size_t m_total;
    size_t m_limit;
    CComPtr<IReferenceClock> m_pClock;
    REFERENCE_TIME m_tStart = 0;
};

CGrabberGraph::CGrabberGraph() : m_pCollector(new CCollector())
{
}

CGrabberGraph::~CGrabberGraph()
{
    // Takes the callback off the grabber before the creator's reference to the collector is given
    // up.
    Close();
    m_pCollector->Release();
}

void CGrabberGraph::Close()
{
    // Streaming ends before the callback and the filters are taken away.
    if (m_pControl)
        m_pControl->Stop();
    if (m_pGrabber)
        m_pGrabber->SetCallback(nullptr, 0);
    m_pCollector->SetClock(nullptr, 0);
    // Filters leave the graph before the graph goes, so nothing keeps a cycle alive.
    EmptyGraph(m_pGraph);
    m_pSourcePin.Release();
    m_pRenderer.Release();
    m_pGrabber.Release();
    m_pGrabberFilter.Release();
    m_pSource.Release();
    m_pEvents.Release();
    m_pControl.Release();
    m_pGraph.Release();
}

HRESULT CGrabberGraph::Build(IBaseFilter* source, const AM_MEDIA_TYPE* grabberType, const GUID* pinCategory,
                             bool intelligent)
{
    if (!source)
        return E_POINTER;
    // A Build that failed halfway leaves its graph behind, so Close is needed before the next try.
    if (m_pGraph)
        return E_UNEXPECTED;
    HRESULT hr = m_pGraph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    m_pGraph.QueryInterface(&m_pControl);
    m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pEvents));
    // A clock of our own instead of Wine's system clock, whose release can hang (TestClock.h).
    UseTestClock(m_pGraph);
    m_pSource = source;
    hr = m_pGraph->AddFilter(source, L"Source");
    if (FAILED(hr))
        return hr;

    hr = m_pGrabberFilter.CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    hr = m_pGrabberFilter.QueryInterface(&m_pGrabber);
    if (FAILED(hr))
        return hr;
    // The type must be set before the pins connect, since it limits what the grabber accepts;
    // without one the grabber does not restrict it.
    if (grabberType)
    {
        hr = m_pGrabber->SetMediaType(const_cast<AM_MEDIA_TYPE*>(grabberType));
        if (FAILED(hr))
            return hr;
    }
    // Samples go to the callback without being buffered in the grabber, and the graph does not
    // stop after the first.
    m_pGrabber->SetBufferSamples(FALSE);
    m_pGrabber->SetOneShot(FALSE);
    // Method 0 selects SampleCB, which gets the sample itself with its times and flags; BufferCB
    // would get only bytes.
    hr = m_pGrabber->SetCallback(m_pCollector, 0);
    if (FAILED(hr))
        return hr;
    hr = m_pGraph->AddFilter(m_pGrabberFilter, L"Sample Grabber");
    if (FAILED(hr))
        return hr;

    hr = m_pRenderer.CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    hr = m_pGraph->AddFilter(m_pRenderer, L"Null Renderer");
    if (FAILED(hr))
        return hr;

    // The category picks between several output pins of one source, such as capture and preview.
    if (pinCategory)
        hr = FindPinByCategory(source, *pinCategory, &m_pSourcePin);
    else
        hr = FindPinByDirection(source, PINDIR_OUTPUT, &m_pSourcePin);
    if (FAILED(hr))
        return hr;
    CComPtr<IPin> grabberIn, grabberOut, rendererIn;
    FindPinByDirection(m_pGrabberFilter, PINDIR_INPUT, &grabberIn);
    FindPinByDirection(m_pGrabberFilter, PINDIR_OUTPUT, &grabberOut);
    FindPinByDirection(m_pRenderer, PINDIR_INPUT, &rendererIn);
    if (!grabberIn || !grabberOut || !rendererIn)
        return E_UNEXPECTED;
    // Connect may put converters between the two pins; ConnectDirect fails unless they agree on a
    // type themselves.
    hr = intelligent ? m_pGraph->Connect(m_pSourcePin, grabberIn) : m_pGraph->ConnectDirect(m_pSourcePin, grabberIn, nullptr);
    if (FAILED(hr))
        return hr;
    return m_pGraph->ConnectDirect(grabberOut, rendererIn, nullptr);
}

HRESULT CGrabberGraph::RemoveClock()
{
    if (!m_pGraph)
        return E_UNEXPECTED;
    CComQIPtr<IMediaFilter> mf(m_pGraph);
    if (!mf)
        return E_NOINTERFACE;
    // Without a clock the renderer does not wait for sample times. Run then finds no clock either,
    // so frames carry no arrival time.
    return mf->SetSyncSource(nullptr);
}

namespace
{
// Wine hands the graph's clock only to the filters that are in the graph when it is set: set
// again before a start from stopped, it reaches the filters added since (converters that
// intelligent connection brought in, branches a test added).
void ShareClock(IMediaFilter* mf, IReferenceClock* clock)
{
    FILTER_STATE state = State_Running;
    // The zero time-out means the state is read without waiting for a change to finish.
    if (mf && clock && SUCCEEDED(mf->GetState(0, &state)) && state == State_Stopped)
        mf->SetSyncSource(clock);
}
}

HRESULT CGrabberGraph::Run()
{
    if (!m_pControl)
        return E_UNEXPECTED;
    // The grabber's clock, for arrival times: the graph's, with the start time the graph gives.
    CComQIPtr<IMediaFilter> mf(m_pGraph);
    CComPtr<IReferenceClock> clock;
    if (mf)
        mf->GetSyncSource(&clock);
    // Must come before the start, as ShareClock does nothing unless the graph is stopped.
    ShareClock(mf, clock);
    HRESULT hr = m_pControl->Run();
    if (SUCCEEDED(hr) && clock)
    {
        // The graph starts its filters a little after "now"; arrival times are measured from
        // the moment Run returned, which is close enough for a test's purposes.
        REFERENCE_TIME now = 0;
        clock->GetTime(&now);
        // Samples that arrive before this call have hasArrival false, so the first frames of a run
        // may lack an arrival time.
        m_pCollector->SetClock(clock, now);
    }
    return hr;
}

HRESULT CGrabberGraph::Pause()
{
    if (!m_pControl)
        return E_UNEXPECTED;
    CComQIPtr<IMediaFilter> mf(m_pGraph);
    CComPtr<IReferenceClock> clock;
    if (mf)
        mf->GetSyncSource(&clock);
    // Pausing a stopped graph starts its filters too, so they need the clock here as well. The
    // collector gets none until Run.
    ShareClock(mf, clock);
    return m_pControl->Pause();
}

HRESULT CGrabberGraph::Stop()
{
    if (!m_pControl)
        return E_UNEXPECTED;
    HRESULT hr = m_pControl->Stop();
    // Given up after the graph has stopped, so samples still coming in during the stop keep their
    // arrival times.
    m_pCollector->SetClock(nullptr, 0);
    return hr;
}

bool CGrabberGraph::WaitForFrames(size_t count, DWORD timeoutMs)
{
    return m_pCollector->WaitFor(count, timeoutMs);
}

size_t CGrabberGraph::FrameCount()
{
    return m_pCollector->Total();
}

std::vector<GrabbedFrame> CGrabberGraph::Frames(size_t* total)
{
    return m_pCollector->Frames(total);
}

void CGrabberGraph::ClearFrames()
{
    m_pCollector->Clear();
}

void CGrabberGraph::SetKeepLimit(size_t limit)
{
    m_pCollector->SetLimit(limit);
}

HRESULT CGrabberGraph::ConnectedType(CMediaType* mt)
{
    if (!mt)
        return E_POINTER;
    if (!m_pGrabber)
        return E_UNEXPECTED;
    AM_MEDIA_TYPE t = {};
    HRESULT hr = m_pGrabber->GetConnectedMediaType(&t);
    if (FAILED(hr))
        return hr;
    // Set makes its own copy of the format block, so the one the grabber allocated is freed in
    // either case.
    hr = mt->Set(t);
    FreeMediaType(t);
    return hr;
}

bool CGrabberGraph::Decode(const GrabbedFrame& frame, Picture* picture)
{
    // Uses the type connected now, so the frame must have been grabbed under that same type.
    CMediaType mt;
    if (FAILED(ConnectedType(&mt)))
        return false;
    return DecodeFrame(mt, frame.data.data(), (DWORD)frame.data.size(), picture);
}

bool CGrabberGraph::WaitForEvent(long code, DWORD timeoutMs, LONG_PTR* param1, LONG_PTR* param2)
{
    if (!m_pEvents)
        return false;
    // Events fetched on the way to the wanted one are consumed and logged. One that an earlier
    // wait or DrainEvents already took is not seen here again; look for it in Events.
    DWORD begin = GetTickCount();
    for (;;)
    {
        DWORD spent = GetTickCount() - begin;
        long c = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // Once the time is up the wait is 0, so an event already queued is still found, even with
        // a time-out of 0.
        HRESULT hr = m_pEvents->GetEvent(&c, &p1, &p2, spent >= timeoutMs ? 0 : timeoutMs - spent);
        if (hr != S_OK)
        {
            // Wine's GetEvent may give up before its time-out; keep to ours.
            if (GetTickCount() - begin >= timeoutMs)
                return false;
            // Keeps the loop from spinning when GetEvent returns early.
            Sleep(10);
            continue;
        }
        {
            CAutoLock lock(&m_csEvents);
            m_events.push_back(GraphEvent{c, p1, p2});
        }
        // Frees strings or interfaces the parameters may refer to, so the logged and returned
        // values are good as plain numbers, not as pointers to use.
        m_pEvents->FreeEventParams(c, p1, p2);
        if (c == code)
        {
            if (param1)
                *param1 = p1;
            if (param2)
                *param2 = p2;
            return true;
        }
    }
}

std::vector<GraphEvent> CGrabberGraph::Events()
{
    CAutoLock lock(&m_csEvents);
    return m_events;
}

void CGrabberGraph::DrainEvents()
{
    if (!m_pEvents)
        return;
    long c = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Takes what is queued now and does not wait for more.
    while (m_pEvents->GetEvent(&c, &p1, &p2, 0) == S_OK)
    {
        {
            CAutoLock lock(&m_csEvents);
            m_events.push_back(GraphEvent{c, p1, p2});
        }
        m_pEvents->FreeEventParams(c, p1, p2);
    }
}

} // namespace TestSupport
