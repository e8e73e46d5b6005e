// The filters between the camera and the frame renderer, one strategy per source format, with
// or without a branch to a video renderer window.
#pragma once
#include <windows.h>
#include <strmif.h>

class CDeviceGraph;

class CGraphConnector
{
public:
    explicit CGraphConnector(CDeviceGraph* graph) : m_pGraph(graph) {}
    virtual ~CGraphConnector() {}
    virtual HRESULT Connect() = 0;
    virtual HRESULT ConnectWithVideoRenderer() = 0;

    // The strategy for a source kind (kKindRgb24 .. kKindMjpg), NULL otherwise or out of memory.
    static CGraphConnector* Create(int kind, CDeviceGraph* graph);

protected:
    // from -> [Track when throughTrack] -> Infinite Pin Tee; first tee output -> renderer; last ->
    // Video Renderer.
    HRESULT ConnectThroughTee(IBaseFilter* from, int fallback, bool throughTrack);
    // Camera -> [Track] -> a new video regulator, returned in *regulator.
    HRESULT ConnectThroughRegulator(IBaseFilter** regulator);

    CDeviceGraph* m_pGraph;
};

class CRgb24Connector : public CGraphConnector
{
public:
    using CGraphConnector::CGraphConnector;
    HRESULT Connect() override;
    HRESULT ConnectWithVideoRenderer() override;
};

class CRgb32Connector : public CGraphConnector
{
public:
    using CGraphConnector::CGraphConnector;
    HRESULT Connect() override;
    HRESULT ConnectWithVideoRenderer() override;
};

class CYuy2Connector : public CGraphConnector
{
public:
    using CGraphConnector::CGraphConnector;
    HRESULT Connect() override;
    HRESULT ConnectWithVideoRenderer() override;
};

class CMjpgConnector : public CGraphConnector
{
public:
    using CGraphConnector::CGraphConnector;
    HRESULT Connect() override;
    HRESULT ConnectWithVideoRenderer() override;
};
