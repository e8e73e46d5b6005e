// IAMVideoProcAmp and IAMCameraControl of the virtual camera filter: the real camera's controls.
// Without a camera in use no property is supported; while Fast Access's virtual camera is
// selected the calls go to the real camera it holds.
#include "Veilcast/WebCamSourceFilter.h"

#include "Platform/Com/ComPtr.h"

// Routes each camera control call either to the real camera behind the selected virtual one or to
// the inner graph. The IAMVideoProcAmp and IAMCameraControl parts wrap each call in two lambdas,
// and __RouteControl runs just one of them. __FastAccessCamera makes the choice by its result:
// S_OK hands out the real camera's filter, S_FALSE means the inner graph should answer, and a
// failure code ends the call. S_FALSE also passes SUCCEEDED, so callers must compare with S_OK.
HRESULT CWebCamSourceFilter::__FastAccessCamera(IBaseFilter** device)
{
    *device = NULL;
    if (!__SelectedIsFastAccessCamera())
        return S_FALSE;
    BOOL present = FALSE;
    WCHAR path[256];
    m_fastAccess.ReadValue(L"WebCam_DevicePath", &present, path);
    if (!present)
        return S_FALSE;
    HRESULT hr = __FindDeviceByPath(path, device);
    return FAILED(hr) ? hr : S_OK;
}

template <typename I, typename OnReal, typename OnInner>
HRESULT CWebCamSourceFilter::__RouteControl(REFIID iid, OnReal onReal, OnInner onInner)
{
    if (!m_bInitialized)
        return E_PROP_ID_UNSUPPORTED;
    // Bound anew for each call and released on return, so no reference to the real camera outlives
    // the call.
    CComPtr<IBaseFilter> real;
    HRESULT hr = __FastAccessCamera(&real);
    if (hr == S_OK) {
        CComPtr<I> control;
        hr = real->QueryInterface(iid, reinterpret_cast<void**>(&control));
        if (FAILED(hr))
            return hr;
        if (!control)
            return E_NOINTERFACE;
        // This branch runs without m_csDevice, because it does not touch m_deviceGraph; the lock
        // below is for the inner graph alone.
        return onReal(static_cast<I*>(control));
    }
    if (FAILED(hr))
        return hr;
    CAutoLock lock(&m_csDevice);
    return onInner(m_deviceGraph);
}

namespace {

// The inner graph's call of each control interface.
HRESULT InnerGetRange(IAMVideoProcAmp*, CDeviceGraph& g, long property, long* min, long* max, long* step,
                      long* def, long* flags)
{
    // The unnamed interface pointer is only a tag for overload resolution. Callers pass a typed
    // NULL, so it must not be dereferenced.
    return g.VideoProcAmpGetRange(property, min, max, step, def, flags);
}
HRESULT InnerGetRange(IAMCameraControl*, CDeviceGraph& g, long property, long* min, long* max, long* step,
                      long* def, long* flags)
{
    return g.CameraControlGetRange(property, min, max, step, def, flags);
}
HRESULT InnerSet(IAMVideoProcAmp*, CDeviceGraph& g, long property, long value, long flags)
{
    return g.VideoProcAmpSet(property, value, flags);
}
HRESULT InnerSet(IAMCameraControl*, CDeviceGraph& g, long property, long value, long flags)
{
    return g.CameraControlSet(property, value, flags);
}
HRESULT InnerGet(IAMVideoProcAmp*, CDeviceGraph& g, long property, long* value, long* flags)
{
    return g.VideoProcAmpGet(property, value, flags);
}
HRESULT InnerGet(IAMCameraControl*, CDeviceGraph& g, long property, long* value, long* flags)
{
    return g.CameraControlGet(property, value, flags);
}

}  // namespace

template <class I>
STDMETHODIMP CWebCamSourceFilter::CControlPart<I>::GetRange(long property, long* min, long* max, long* step,
                                                            long* defaultValue, long* flags)
{
    return m_pFilter->__RouteControl<I>(
        __uuidof(I), [&](I* c) { return c->GetRange(property, min, max, step, defaultValue, flags); },
        [&](CDeviceGraph& g) {
            return InnerGetRange(static_cast<I*>(NULL), g, property, min, max, step, defaultValue, flags);
        });
}

template <class I>
STDMETHODIMP CWebCamSourceFilter::CControlPart<I>::Set(long property, long value, long flags)
{
    return m_pFilter->__RouteControl<I>(
        __uuidof(I), [&](I* c) { return c->Set(property, value, flags); },
        [&](CDeviceGraph& g) { return InnerSet(static_cast<I*>(NULL), g, property, value, flags); });
}

template <class I>
STDMETHODIMP CWebCamSourceFilter::CControlPart<I>::Get(long property, long* value, long* flags)
{
    return m_pFilter->__RouteControl<I>(
        __uuidof(I), [&](I* c) { return c->Get(property, value, flags); },
        [&](CDeviceGraph& g) { return InnerGet(static_cast<I*>(NULL), g, property, value, flags); });
}

// The member bodies live in this source file, so both instantiations must be named here for other
// units to link against them. A further control interface needs its own line and its own Inner
// overloads.
template class CWebCamSourceFilter::CControlPart<IAMVideoProcAmp>;
template class CWebCamSourceFilter::CControlPart<IAMCameraControl>;
