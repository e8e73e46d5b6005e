/*
 * Builds the DirectShow chain from the capture device to the frame renderer, with one connector
 * class per pixel format and, for some, a video renderer beside it. Create picks the class;
 * Connect or ConnectWithVideoRenderer then adds filters and joins pins through the CDeviceGraph in
 * m_pGraph. The RGB connectors go straight to the renderer or through a tee, YUY2 puts a regulator
 * in front, and MJPEG splits the stream and decodes one branch. Chains are joined from the source
 * onwards, and a failure without a fallback is returned at once.
 */
#include "Veilcast/GraphConnector.h"

#include <new>
#include <control.h>
#include <uuids.h>

#include "Platform/Com/ComPtr.h"
#include "Veilcast/DeviceGraph.h"
#include "Veilcast/GraphUtilities.h"
#include "Veilcast/ZVFrameRegulator.h"

namespace {

// What ConnectThroughTee does when the tee will not join the video renderer directly: give up,
// insert a colour converter, or let the graph builder find a way.
enum TeeFallback { kNoFallback, kColourConverter, kIntelligent };

}  // namespace

// NULL means either an unknown kind or no memory.
CGraphConnector* CGraphConnector::Create(int kind, CDeviceGraph* graph)
{
    switch (kind) {
    case kKindRgb24:
        return new (std::nothrow) CRgb24Connector(graph);
    case kKindRgb32:
        return new (std::nothrow) CRgb32Connector(graph);
    case kKindYuy2:
        return new (std::nothrow) CYuy2Connector(graph);
    case kKindMjpg:
        return new (std::nothrow) CMjpgConnector(graph);
    default:
        return NULL;
    }
}

HRESULT CGraphConnector::ConnectThroughTee(IBaseFilter* from, int fallback, bool throughTrack)
{
    CDeviceGraph* g = m_pGraph;
    IGraphBuilder* graph = g->Graph();
    CComPtr<IBaseFilter> tee;
    HRESULT hr = CreateAndAddFilter(graph, CLSID_InfTee, L"Infinite Pin Tee Filter", &tee);
    if (FAILED(hr))
        return hr;
    hr = throughTrack ? g->ConnectCameraTo(from, tee) : g->ConnectFilters(from, tee);
    if (FAILED(hr))
        return hr;
    hr = g->ConnectPinToFilter(FindPinByDirection(tee, PINDIR_OUTPUT), g->FrameRenderer());
    if (FAILED(hr))
        return hr;
    CComPtr<IBaseFilter> video;
    hr = CreateAndAddFilter(graph, CLSID_VideoRenderer, NULL, &video);
    if (FAILED(hr))
        return hr;
    CComPtr<IVideoWindow> window;
    if (SUCCEEDED(video->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))))
        window->put_AutoShow(0);   // OAFALSE: no window opens by itself
    // Looked up only after the frame renderer is joined: the infinite tee grows a new output pin
    // once its free one is connected, and that new pin is the one wanted here.
    IPin* last = FindLastOutputPin(tee);
    hr = g->ConnectPinToFilter(last, video);
    if (SUCCEEDED(hr) || fallback == kNoFallback)
        return hr;
    // IGraphBuilder::Connect may add intermediate filters by itself, so no converter has to be
    // named.
    if (fallback == kIntelligent)
        return graph->Connect(last, FindPinByDirection(video, PINDIR_INPUT));
    CComPtr<IBaseFilter> converter;
    hr = CreateAndAddFilter(graph, CLSID_Colour, L"Color Space Converter", &converter);
    if (FAILED(hr))
        return hr;
    hr = g->ConnectPinToFilter(last, converter);
    if (FAILED(hr))
        return hr;
    return g->ConnectFilters(converter, video);
}

// On success the caller holds a reference to the regulator, whose output is still unconnected;
// each YUY2 method joins it to a different target.
HRESULT CGraphConnector::ConnectThroughRegulator(IBaseFilter** regulator)
{
    HRESULT hr = CreateAndAddFilter(m_pGraph->Graph(), CLSID_ZVVideoRegulator, NULL, regulator);
    if (FAILED(hr))
        return hr;
    return m_pGraph->ConnectCameraTo(m_pGraph->Device(), *regulator);
}

HRESULT CRgb24Connector::Connect()
{
    return m_pGraph->ConnectCameraTo(m_pGraph->Device(), m_pGraph->FrameRenderer());
}

HRESULT CRgb24Connector::ConnectWithVideoRenderer()
{
    return ConnectThroughTee(m_pGraph->Device(), kColourConverter, true);
}

HRESULT CRgb32Connector::Connect()
{
    return m_pGraph->ConnectCameraTo(m_pGraph->Device(), m_pGraph->FrameRenderer());
}

HRESULT CRgb32Connector::ConnectWithVideoRenderer()
{
    return ConnectThroughTee(m_pGraph->Device(), kNoFallback, true);
}

HRESULT CYuy2Connector::Connect()
{
    CComPtr<IBaseFilter> regulator;
    HRESULT hr = ConnectThroughRegulator(&regulator);
    if (FAILED(hr))
        return hr;
    return m_pGraph->ConnectFilters(regulator, m_pGraph->FrameRenderer());
}

HRESULT CYuy2Connector::ConnectWithVideoRenderer()
{
    CComPtr<IBaseFilter> regulator;
    HRESULT hr = ConnectThroughRegulator(&regulator);
    if (FAILED(hr))
        return hr;
    // The Track Filter (when on) already sits before the regulator, which feeds the tee directly.
    return ConnectThroughTee(regulator, kIntelligent, false);
}

HRESULT CMjpgConnector::Connect()
{
    CDeviceGraph* g = m_pGraph;
    IGraphBuilder* graph = g->Graph();
    g->SetTrackFilter(NULL);
    // Checked before any filter is created, since one branch of the tee has to end in this
    // renderer.
    IBaseFilter* mjpgRenderer = g->GetMjpgRenderer();
    if (mjpgRenderer == NULL)
        return E_FAIL;
    CComPtr<IBaseFilter> tee;
    HRESULT hr = CreateAndAddFilter(graph, CLSID_SmartTee, L"Smart Tee ", &tee);
    if (FAILED(hr))
        return hr;
    hr = g->ConnectFilters(g->Device(), tee);
    if (FAILED(hr))
        return hr;
    CComPtr<IBaseFilter> decoder;
    hr = CreateAndAddFilter(graph, CLSID_MjpegDec, L"MJPEG Decompressor", &decoder);
    if (FAILED(hr))
        return hr;
    // The compressed stream leaves the tee twice: one pin feeds the decoder, whose pictures go on
    // to the frame renderer, and the other feeds the MJPG renderer undecoded.
    hr = graph->Connect(FindLastOutputPin(tee), FindPinByDirection(decoder, PINDIR_INPUT));
    if (FAILED(hr))
        return hr;
    hr = graph->Connect(FindPinByDirection(tee, PINDIR_OUTPUT), FindPinByDirection(mjpgRenderer, PINDIR_INPUT));
    if (FAILED(hr))
        return hr;
    return g->ConnectCameraTo(decoder, g->FrameRenderer());
}

HRESULT CMjpgConnector::ConnectWithVideoRenderer()
{
    // No video renderer is added for this format; both calls build the same graph.
    return Connect();
}
