/*
 * Builds, walks and empties DirectShow graphs, and finds pins and devices for them. Creating
 * functions hand COM references to the caller through out-pointers, while the pin finders return
 * borrowed pointers. The crossbar probe ties several helpers together: under its lock it makes a
 * graph and builder once, empties the graph, adds the device, asks the builder for the interface
 * and takes the device out again. The process shares one probe through a weak pointer, so the
 * scratch graph lives only as long as somebody holds it.
 */
#include "Veilcast/GraphUtilities.h"

#include <control.h>
#include <uuids.h>
#include <strsafe.h>
#include <wchar.h>

#include "Platform/Com/ComPtr.h"

// Both out-pointers must point to NULL on entry, otherwise nothing is created. If a later step
// fails, *builder and perhaps *graph are already set and belong to the caller, which has to
// release them, as HasCrossbar does.
HRESULT CreateCaptureGraph(ICaptureGraphBuilder2** builder, IGraphBuilder** graph)
{
    if (builder == NULL || graph == NULL || *builder != NULL || *graph != NULL)
        return E_POINTER;
    HRESULT hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, NULL, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                  reinterpret_cast<void**>(builder));
    if (FAILED(hr))
        return hr;
    hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          reinterpret_cast<void**>(graph));
    if (FAILED(hr))
        return hr;
    // Ties the builder to this graph; without it the builder would work on a graph of its own and
    // not see filters added here.
    return (*builder)->SetFiltergraph(*graph);
}

// The reference from creation passes to the caller, while the graph takes its own in AddFilter.
// *filter is set only once the filter is in the graph, so on failure it stays NULL.
HRESULT CreateAndAddFilter(IGraphBuilder* graph, REFCLSID clsid, LPCWSTR name, IBaseFilter** filter)
{
    if (graph == NULL || filter == NULL)
        return E_POINTER;
    *filter = NULL;
    IBaseFilter* created = NULL;
    HRESULT hr = CoCreateInstance(clsid, NULL, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(&created));
    if (FAILED(hr))
        return hr;
    hr = graph->AddFilter(created, name);
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    *filter = created;
    // This may be a success code other than S_OK, for example when the graph altered a duplicate
    // name, so test it with SUCCEEDED.
    return hr;
}

// Follows each connected output pin to the filter behind it and recurses before removing that
// filter, while its own connections can still be walked. For source -> A -> B, B goes first, then
// A.
void RemoveDownstream(IGraphBuilder* graph, IBaseFilter* filter)
{
    if (graph == NULL || filter == NULL)
        return;
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)) || pins == NULL)
        return;
    pins->Reset();
    IPin* pin = NULL;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        IPin* peer = NULL;
        bool stop = false;
        if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer != NULL) {
            PIN_INFO info = {};
            if (SUCCEEDED(peer->QueryPinInfo(&info))) {
                // The peer of one of the filter's input pins is an output pin, so this test keeps
                // the walk from going upstream.
                if (info.dir == PINDIR_INPUT && info.pFilter != NULL) {
                    RemoveDownstream(graph, info.pFilter);
                    // IGraphBuilder::Disconnect breaks only the end it is given, so both pins need
                    // a call.
                    graph->Disconnect(peer);
                    graph->Disconnect(pin);
                    graph->RemoveFilter(info.pFilter);
                }
                // QueryPinInfo added a reference to the owning filter, which has to be given back
                // whichever way the pin faces.
                if (info.pFilter != NULL)
                    info.pFilter->Release();
            } else {
                stop = true;
            }
            peer->Release();
        }
        pin->Release();
        pin = NULL;
        if (stop)
            break;
    }
}

// Refuses with E_FAIL unless the graph reports itself stopped within 100 ms; a paused graph is
// refused too.
HRESULT ClearGraph(IGraphBuilder* graph)
{
    if (graph == NULL)
        return E_POINTER;
    CComPtr<IMediaControl> control;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))))
        return E_FAIL;
    OAFilterState state = State_Running;
    if (FAILED(control->GetState(100, &state)) || state != State_Stopped)
        return E_FAIL;
    CComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(&filters)) || filters == NULL)
        return E_FAIL;
    filters->Reset();
    // Filters are gathered first and removed afterwards, because removing one changes the graph
    // and puts the enumerator out of step. Each entry keeps the reference from Next until its
    // Release below.
    IBaseFilter* collected[100];
    int count = 0;
    IBaseFilter* filter = NULL;
    ULONG fetched = 0;
    while (count < 100 && filters->Next(1, &filter, &fetched) == S_OK && fetched == 1)
        collected[count++] = filter;
    for (int i = 0; i < count; ++i) {
        graph->RemoveFilter(collected[i]);
        collected[i]->Release();
    }
    return S_OK;
}

IPin* FindPinByDirection(IBaseFilter* filter, PIN_DIRECTION direction)
{
    if (filter == NULL)
        return NULL;
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)) || pins == NULL)
        return NULL;
    IPin* pin = NULL;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION d;
        bool match = SUCCEEDED(pin->QueryDirection(&d)) && d == direction;
        // The filter holds its pins for as long as it lives.
        pin->Release();
        if (match)
            return pin;
    }
    return NULL;
}

// Runs through all pins without an early exit, since a later output replaces an earlier one. With
// pins in, out, out it returns the third; with no output pin it returns NULL.
IPin* FindLastOutputPin(IBaseFilter* filter)
{
    if (filter == NULL)
        return NULL;
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins)) || pins == NULL)
        return NULL;
    IPin* last = NULL;
    IPin* pin = NULL;
    while (pins->Next(1, &pin, NULL) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == PINDIR_OUTPUT)
            last = pin;
        pin->Release();
    }
    return last;
}

// The first match wins, and pid gets no terminator: "...&PID_12AB&..." gives the four characters
// 12ab.
HRESULT ExtractProductId(LPCWSTR devicePath, WCHAR pid[4])
{
    if (devicePath == NULL || pid == NULL)
        return E_POINTER;
    size_t length = wcslen(devicePath);
    // Adding 4 to i, rather than subtracting it from length, avoids unsigned wrap-around for paths
    // shorter than four characters and keeps devicePath[i + 3] inside the string.
    for (size_t i = 0; i + 4 <= length; ++i) {
        if (towlower(devicePath[i]) == L'p' && towlower(devicePath[i + 1]) == L'i' && towlower(devicePath[i + 2]) == L'd'
            && devicePath[i + 3] == L'_') {
            // A path that ends early yields fewer characters; the rest of pid stays as it was.
            for (size_t k = 0; k < 4 && i + 4 + k < length; ++k)
                pid[k] = towlower(devicePath[i + 4 + k]);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT GetMonikerDisplayName(IMoniker* moniker, WCHAR* name)
{
    if (moniker == NULL || name == NULL)
        return E_POINTER;
    CComPtr<IBindCtx> context;
    HRESULT hr = CreateBindCtx(0, &context);
    if (FAILED(hr))
        return hr;
    LPOLESTR text = NULL;
    hr = moniker->GetDisplayName(context, moniker, &text);
    // The copy's own result is not reported: a name of 260 characters or more is cut to 259 plus
    // the terminator and hr stays S_OK.
    if (hr == S_OK && text != NULL)
        StringCchCopyW(name, 260, text);
    // GetDisplayName allocates the string with the COM task allocator and leaves freeing it to the
    // caller.
    if (text != NULL) {
        CComPtr<IMalloc> malloc;
        if (SUCCEEDED(CoGetMalloc(1, &malloc)))
            malloc->Free(text);
    }
    return hr;
}

HRESULT BindFilterByDisplayName(LPCWSTR displayName, IBaseFilter** filter)
{
    if (displayName == NULL || filter == NULL)
        return E_POINTER;
    *filter = NULL;
    CComPtr<IBindCtx> context;
    HRESULT hr = CreateBindCtx(0, &context);
    if (FAILED(hr))
        return hr;
    // The device moniker's own parser, in-process (the system's display-name parser may start an
    // out-of-process helper).
    CComPtr<IParseDisplayName> parser;
    hr = CoCreateInstance(CLSID_CDeviceMoniker, NULL, CLSCTX_INPROC_SERVER, IID_IParseDisplayName,
                          reinterpret_cast<void**>(&parser));
    if (FAILED(hr))
        return hr;
    ULONG eaten = 0;
    CComPtr<IMoniker> moniker;
    hr = parser->ParseDisplayName(context, const_cast<LPOLESTR>(displayName), &eaten, &moniker);
    // A success code other than S_OK, or a missing moniker, becomes MK_E_SYNTAX, so callers
    // testing SUCCEEDED do not mistake it for a bound filter.
    if (hr != S_OK || moniker == NULL)
        return FAILED(hr) ? hr : MK_E_SYNTAX;
    // hr is S_OK here, so callers must check *filter as well as the result. 256 parsed characters
    // still bind, 257 do not.
    if (eaten > 256)
        return hr;
    return moniker->BindToObject(context, NULL, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

// Read the answer from *hasCrossbar, not from the result: when the search finds no crossbar, its
// failure code is returned and the flag stays FALSE. The lock is held throughout because all
// probes use the same graph.
HRESULT CCrossbarProbe::HasCrossbar(IBaseFilter* device, BOOL* hasCrossbar)
{
    if (hasCrossbar == NULL || device == NULL)
        return E_POINTER;
    *hasCrossbar = FALSE;
    CAutoLock lock(&m_cs);
    if (m_pGraph == NULL || m_pBuilder == NULL) {
        // CreateCaptureGraph rejects out-pointers that are not NULL, so a half-made pair has to go
        // first. The same release after a failure lets the next probe start afresh.
        m_pGraph.Release();
        m_pBuilder.Release();
        HRESULT hr = CreateCaptureGraph(&m_pBuilder, &m_pGraph);
        if (FAILED(hr)) {
            m_pGraph.Release();
            m_pBuilder.Release();
            return hr;
        }
    }
    // Clears what an earlier probe left; the builder may add upstream filters while it searches
    // for a crossbar, and the removal at the end takes out only the device.
    ClearGraph(m_pGraph);
    HRESULT hr = m_pGraph->AddFilter(device, L"Capture Source");
    if (FAILED(hr))
        return hr;
    CComPtr<IUnknown> crossbar;
    hr = m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, device, IID_IAMCrossbar,
                                   reinterpret_cast<void**>(&crossbar));
    if (SUCCEEDED(hr) && crossbar != NULL)
        *hasCrossbar = TRUE;
    m_pGraph->RemoveFilter(device);
    return hr;
}

// The lock covers both the look-up and the creation; otherwise two threads finding the weak
// pointer empty would each make a probe.
std::shared_ptr<CCrossbarProbe> SharedCrossbarProbe()
{
    static CCritSec s_cs;
    // A weak pointer, so this static does not itself keep the graph alive. Once the last holder
    // lets go, the next call makes a new probe.
    static std::weak_ptr<CCrossbarProbe> s_probe;
    CAutoLock lock(&s_cs);
    std::shared_ptr<CCrossbarProbe> probe = s_probe.lock();
    if (!probe) {
        probe = std::make_shared<CCrossbarProbe>();
        s_probe = probe;
    }
    return probe;
}
