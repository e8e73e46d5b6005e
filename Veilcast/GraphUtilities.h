// Free functions over DirectShow with which the virtual camera builds its private capture graph,
// finds pins and binds or probes capture devices.
#pragma once
#include <windows.h>
#include <strmif.h>

#include <memory>

#include "Platform/Com/ComPtr.h"
#include "Platform/Com/CritSec.h"

HRESULT CreateCaptureGraph(ICaptureGraphBuilder2** builder, IGraphBuilder** graph);
// Creates clsid in-process and adds it to graph under name (NULL: the graph names it).
HRESULT CreateAndAddFilter(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter);
// Disconnects and removes every filter below filter, depth first; filter itself stays.
void RemoveDownstream(IGraphBuilder* graph, IBaseFilter* filter);
// Removes up to 100 filters from a stopped graph.
HRESULT ClearGraph(IGraphBuilder* graph);
// The first pin of that direction (no reference added; the filter keeps it alive).
IPin* FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction);
// The last output pin (no reference added).
IPin* FindLastOutputPin(IBaseFilter* filter);
// The four characters after "pid_" in the lower-cased path; E_FAIL and pid unchanged without one.
HRESULT ExtractProductId(LPCWSTR devicePath, WCHAR pid[4]);
// The moniker's display name into name (room for 260 characters).
HRESULT GetMonikerDisplayName(IMoniker* moniker, WCHAR* name);
// Binds a device moniker given by its display name, in-process. Succeeds with *filter NULL when
// more than 256 characters of the name were parsed.
HRESULT BindFilterByDisplayName(LPCWSTR displayName, IBaseFilter** filter);
// Whether a capture device is an analog source with a crossbar: the device is added to a scratch
// graph as "Capture Source", asked for IAMCrossbar on its video capture pin and removed again.
// One scratch graph serves every probe of the process while a filter holds it: a graph made per
// probe costs its creation each time, and Wine's filter graph leaves an event handle behind
// when it goes. A probe may run inside another one's device check (the virtual camera's own
// enumeration of a nested instance); its lock lets the same thread in again.
class CCrossbarProbe
{
public:
    CCrossbarProbe() = default;
    CCrossbarProbe(const CCrossbarProbe&) = delete;
    CCrossbarProbe& operator=(const CCrossbarProbe&) = delete;

    HRESULT HasCrossbar(IBaseFilter* device, BOOL* hasCrossbar);

private:
    CCritSec m_cs;
    CComPtr<IGraphBuilder> m_pGraph;
    CComPtr<ICaptureGraphBuilder2> m_pBuilder;
};

// The process's probe, made when no filter holds one.
std::shared_ptr<CCrossbarProbe> SharedCrossbarProbe();
