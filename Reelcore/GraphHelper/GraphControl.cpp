// Graph helpers: state changes through IMediaControl.
#include "Reelcore/GraphHelper/GraphHelper.h"

#include "Platform/Com/ComPtr.h"

namespace {

// Changes and reads the state of a filter graph through its IMediaControl, fetched anew for each
// call and released on return. Run and Pause may answer S_FALSE while the transition is still
// going on; the helpers then wait up to this many milliseconds in GetState.
const DWORD TRANSITION_WAIT_MS = 1000;

HRESULT __Control(IGraphBuilder* pGraph, IMediaControl** ppControl)
{
    return pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(ppControl));
}

}  // namespace

HRESULT GetGraphState(IGraphBuilder* pGraph, DWORD dwTimeoutMs, OAFilterState* pState)
{
    if (pGraph == NULL || pState == NULL)
        return E_FAIL;
    CComPtr<IMediaControl> pControl;
    HRESULT hr = __Control(pGraph, &pControl);
    if (FAILED(hr))
        return hr;
    return pControl->GetState(dwTimeoutMs, pState);
}

HRESULT RunGraph(IGraphBuilder* pGraph)
{
    if (pGraph == NULL)
        return E_FAIL;
    CComPtr<IMediaControl> pControl;
    HRESULT hr = __Control(pGraph, &pControl);
    if (FAILED(hr))
        return hr;
    hr = pControl->Run();
    if (hr != S_FALSE)
        return hr;
    // Starting from State_Stopped means a GetState that writes nothing ends as E_FAIL below.
    OAFilterState state = State_Stopped;
    hr = pControl->GetState(TRANSITION_WAIT_MS, &state);
    if (state != State_Running)
        return E_FAIL;
    return hr;
}

HRESULT PauseGraph(IGraphBuilder* pGraph)
{
    if (pGraph == NULL)
        return E_FAIL;
    CComPtr<IMediaControl> pControl;
    HRESULT hr = __Control(pGraph, &pControl);
    if (FAILED(hr))
        return hr;
    hr = pControl->Pause();
    if (hr != S_FALSE)
        return hr;
    OAFilterState state = State_Stopped;
    // Unlike RunGraph, the state itself is not compared. A live source can give VFW_S_CANT_CUE
    // here, which is a success code, so callers should test with SUCCEEDED and not against S_OK.
    return pControl->GetState(TRANSITION_WAIT_MS, &state);
}

HRESULT StopGraph(IGraphBuilder* pGraph)
{
    if (pGraph == NULL)
        return E_FAIL;
    CComPtr<IMediaControl> pControl;
    HRESULT hr = __Control(pGraph, &pControl);
    if (FAILED(hr))
        return hr;
    return pControl->Stop();
}
