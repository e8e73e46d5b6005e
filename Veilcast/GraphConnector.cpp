#include "Veilcast/GraphConnector.h"

#include <new>
#include <control.h>
#include <uuids.h>

#include "Platform/Com/ComPtr.h"
#include "Veilcast/DeviceGraph.h"
#include "Veilcast/GraphUtilities.h"
#include "Veilcast/ZVFrameRegulator.h"

namespace {

enum TeeFallback { kNoFallback, kColourConverter, kIntelligent };

}  // namespace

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

HRESULT CGraphConnector::ConnectThroughTee(IBaseFilter* from, int fallback)
{
    CDeviceGraph* g = m_pGraph;
    CComPtr<IBaseFilter> tee;
    HRESULT hr = CreateAndAddFilter(g->m_pGraph, CLSID_InfTee, L"Infinite Pin Tee Filter", &tee);
    if (FAILED(hr))
        return hr;
    hr = g->__ConnectCameraTo(from, tee);
    if (FAILED(hr))
        return hr;
    hr = g->__ConnectPinToFilter(FindPinByDirection(tee, PINDIR_OUTPUT), g->m_pRenderer);
    if (FAILED(hr))
        return hr;
    CComPtr<IBaseFilter> video;
    hr = CreateAndAddFilter(g->m_pGraph, CLSID_VideoRenderer, NULL, &video);
    if (FAILED(hr))
        return hr;
    CComPtr<IVideoWindow> window;
    if (SUCCEEDED(video->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window))))
        window->put_AutoShow(0);   // OAFALSE: no window opens by itself
    IPin* last = FindLastOutputPin(tee);
    hr = g->__ConnectPinToFilter(last, video);
    if (SUCCEEDED(hr) || fallback == kNoFallback)
        return hr;
    if (fallback == kIntelligent)
        return g->m_pGraph->Connect(last, FindPinByDirection(video, PINDIR_INPUT));
    CComPtr<IBaseFilter> converter;
    hr = CreateAndAddFilter(g->m_pGraph, CLSID_Colour, L"Color Space Converter", &converter);
    if (FAILED(hr))
        return hr;
    hr = g->__ConnectPinToFilter(last, converter);
    if (FAILED(hr))
        return hr;
    return g->__ConnectFilters(converter, video);
}

HRESULT CRgb24Connector::Connect()
{
    return m_pGraph->__ConnectCameraTo(m_pGraph->m_pDevice, m_pGraph->m_pRenderer);
}

HRESULT CRgb24Connector::ConnectWithVideoRenderer()
{
    return ConnectThroughTee(m_pGraph->m_pDevice, kColourConverter);
}

HRESULT CRgb32Connector::Connect()
{
    return m_pGraph->__ConnectCameraTo(m_pGraph->m_pDevice, m_pGraph->m_pRenderer);
}

HRESULT CRgb32Connector::ConnectWithVideoRenderer()
{
    return ConnectThroughTee(m_pGraph->m_pDevice, kNoFallback);
}

HRESULT CYuy2Connector::Connect()
{
    CDeviceGraph* g = m_pGraph;
    CComPtr<IBaseFilter> regulator;
    HRESULT hr = CreateAndAddFilter(g->m_pGraph, CLSID_ZVVideoRegulator, NULL, &regulator);
    if (FAILED(hr))
        return hr;
    hr = g->__ConnectCameraTo(g->m_pDevice, regulator);
    if (FAILED(hr))
        return hr;
    return g->__ConnectFilters(regulator, g->m_pRenderer);
}

HRESULT CYuy2Connector::ConnectWithVideoRenderer()
{
    CDeviceGraph* g = m_pGraph;
    CComPtr<IBaseFilter> regulator;
    HRESULT hr = CreateAndAddFilter(g->m_pGraph, CLSID_ZVVideoRegulator, NULL, &regulator);
    if (FAILED(hr))
        return hr;
    hr = g->__ConnectCameraTo(g->m_pDevice, regulator);
    if (FAILED(hr))
        return hr;
    // The regulator feeds the tee; the Track Filter (when on) already sits before it.
    BYTE motion = g->m_bMotionEnabled;
    g->m_bMotionEnabled = 0;
    IBaseFilter* track = g->m_pTrackFilter;
    if (track != NULL)
        track->AddRef();
    hr = ConnectThroughTee(regulator, kIntelligent);
    g->m_bMotionEnabled = motion;
    g->__SetTrackFilter(track);
    if (track != NULL)
        track->Release();
    return hr;
}

HRESULT CMjpgConnector::Connect()
{
    CDeviceGraph* g = m_pGraph;
    g->__SetTrackFilter(NULL);
    IBaseFilter* mjpgRenderer = g->GetMjpgRenderer();
    if (mjpgRenderer == NULL)
        return E_FAIL;
    CComPtr<IBaseFilter> tee;
    HRESULT hr = CreateAndAddFilter(g->m_pGraph, CLSID_SmartTee, L"Smart Tee ", &tee);
    if (FAILED(hr))
        return hr;
    hr = g->__ConnectFilters(g->m_pDevice, tee);
    if (FAILED(hr))
        return hr;
    CComPtr<IBaseFilter> decoder;
    hr = CreateAndAddFilter(g->m_pGraph, CLSID_MjpegDec, L"MJPEG Decompressor", &decoder);
    if (FAILED(hr))
        return hr;
    hr = g->m_pGraph->Connect(FindLastOutputPin(tee), FindPinByDirection(decoder, PINDIR_INPUT));
    if (FAILED(hr))
        return hr;
    hr = g->m_pGraph->Connect(FindPinByDirection(tee, PINDIR_OUTPUT), FindPinByDirection(mjpgRenderer, PINDIR_INPUT));
    if (FAILED(hr))
        return hr;
    return g->__ConnectCameraTo(decoder, g->m_pRenderer);
}

HRESULT CMjpgConnector::ConnectWithVideoRenderer()
{
    return Connect();
}
