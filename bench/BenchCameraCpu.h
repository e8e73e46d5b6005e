// CPU per frame of a running test graph (source -> Sample Grabber -> Null Renderer, the grabber
// only counting frames), and of a test camera alone in such a graph: the share of the camera
// that the benchmarks of a pipeline on that camera take off.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include "Platform/Com/ComPtr.h"
#include "TestSupport/Lib/DeviceEnum.h"
#include "TestSupport/Lib/GrabberGraph.h"
#include "bench/BenchTiming.h"
#include "bench/BenchVeilcast.h"

namespace bench
{
// CPU milliseconds of this process per frame that reached the grabber of a running graph, over
// runMs after a short settling; the graph keeps running. The frames counted go to *frames.
inline bool GraphCpuPerFrame(TestSupport::CGrabberGraph& g, DWORD runMs, double* msPerFrame, size_t* frames = nullptr)
{
    CFrameCounter counter;
    CComPtr<ISampleGrabber> grabber;
    if (FAILED(g.Grabber()->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber)))
        || FAILED(grabber->SetCallback(&counter, 0)))
        return false;
    Sleep(300);
    LONG before = counter.Count();
    double cpu = ProcessCpuMs();
    Sleep(runMs);
    double used = ProcessCpuMs() - cpu;
    LONG count = counter.Count() - before;
    grabber->SetCallback(NULL, 0);
    if (count <= 0)
        return false;
    *msPerFrame = used / (double)count;
    if (frames)
        *frames = static_cast<size_t>(count);
    return true;
}

// The same for a built graph that is run for it and stopped again.
inline bool RunGraphCpuPerFrame(TestSupport::CGrabberGraph& g, DWORD runMs, double* msPerFrame,
                                size_t* frames = nullptr)
{
    const bool ok = SUCCEEDED(g.Run()) && g.WaitForFrames(10, 10000) && GraphCpuPerFrame(g, runMs, msPerFrame, frames);
    g.Stop();
    return ok;
}

// The camera of that friendly name alone, its capture pin in the given format, for runMs.
inline bool CameraAloneCpuPerFrame(const wchar_t* camera, AM_MEDIA_TYPE* type, DWORD runMs, double* msPerFrame,
                                   size_t* frames = nullptr)
{
    CComPtr<IBaseFilter> source;
    TestSupport::CGrabberGraph g;
    return SUCCEEDED(TestSupport::CreateDeviceFilter(CLSID_VideoInputDeviceCategory, camera, &source))
           && SUCCEEDED(SetPinFormat(source, type)) && SUCCEEDED(g.Build(source, type, &PIN_CATEGORY_CAPTURE, false))
           && RunGraphCpuPerFrame(g, runMs, msPerFrame, frames);
}
}  // namespace bench
