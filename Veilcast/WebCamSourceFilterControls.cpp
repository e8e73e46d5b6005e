// IAMVideoProcAmp and IAMCameraControl of the virtual camera filter: the real camera's controls.
// Without a camera in use no property is supported; while Fast Access's virtual camera is
// selected the calls go to the real camera it holds.
#include "Veilcast/WebCamSourceFilter.h"

#include "Platform/Com/ComPtr.h"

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
    CComPtr<IBaseFilter> real;
    HRESULT hr = __FastAccessCamera(&real);
    if (hr == S_OK) {
        CComPtr<I> control;
        hr = real->QueryInterface(iid, reinterpret_cast<void**>(&control));
        if (FAILED(hr))
            return hr;
        if (!control)
            return E_NOINTERFACE;
        return onReal(static_cast<I*>(control));
    }
    if (FAILED(hr))
        return hr;
    CAutoLock lock(&m_csDevice);
    return onInner(m_deviceGraph);
}

STDMETHODIMP CWebCamSourceFilter::CProcAmpPart::QueryInterface(REFIID riid, void** ppv)
{
    return m_pFilter->GetOwner()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CWebCamSourceFilter::CProcAmpPart::AddRef()
{
    return m_pFilter->GetOwner()->AddRef();
}

STDMETHODIMP_(ULONG) CWebCamSourceFilter::CProcAmpPart::Release()
{
    return m_pFilter->GetOwner()->Release();
}

STDMETHODIMP CWebCamSourceFilter::CProcAmpPart::GetRange(long property, long* min, long* max, long* step,
                                                         long* defaultValue, long* flags)
{
    return m_pFilter->__RouteControl<IAMVideoProcAmp>(
        IID_IAMVideoProcAmp,
        [&](IAMVideoProcAmp* a) { return a->GetRange(property, min, max, step, defaultValue, flags); },
        [&](CDeviceGraph& g) { return g.VideoProcAmpGetRange(property, min, max, step, defaultValue, flags); });
}

STDMETHODIMP CWebCamSourceFilter::CProcAmpPart::Set(long property, long value, long flags)
{
    return m_pFilter->__RouteControl<IAMVideoProcAmp>(
        IID_IAMVideoProcAmp, [&](IAMVideoProcAmp* a) { return a->Set(property, value, flags); },
        [&](CDeviceGraph& g) { return g.VideoProcAmpSet(property, value, flags); });
}

STDMETHODIMP CWebCamSourceFilter::CProcAmpPart::Get(long property, long* value, long* flags)
{
    return m_pFilter->__RouteControl<IAMVideoProcAmp>(
        IID_IAMVideoProcAmp, [&](IAMVideoProcAmp* a) { return a->Get(property, value, flags); },
        [&](CDeviceGraph& g) { return g.VideoProcAmpGet(property, value, flags); });
}

STDMETHODIMP CWebCamSourceFilter::CCameraControlPart::QueryInterface(REFIID riid, void** ppv)
{
    return m_pFilter->GetOwner()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CWebCamSourceFilter::CCameraControlPart::AddRef()
{
    return m_pFilter->GetOwner()->AddRef();
}

STDMETHODIMP_(ULONG) CWebCamSourceFilter::CCameraControlPart::Release()
{
    return m_pFilter->GetOwner()->Release();
}

STDMETHODIMP CWebCamSourceFilter::CCameraControlPart::GetRange(long property, long* min, long* max, long* step,
                                                               long* defaultValue, long* flags)
{
    return m_pFilter->__RouteControl<IAMCameraControl>(
        IID_IAMCameraControl,
        [&](IAMCameraControl* c) { return c->GetRange(property, min, max, step, defaultValue, flags); },
        [&](CDeviceGraph& g) { return g.CameraControlGetRange(property, min, max, step, defaultValue, flags); });
}

STDMETHODIMP CWebCamSourceFilter::CCameraControlPart::Set(long property, long value, long flags)
{
    return m_pFilter->__RouteControl<IAMCameraControl>(
        IID_IAMCameraControl, [&](IAMCameraControl* c) { return c->Set(property, value, flags); },
        [&](CDeviceGraph& g) { return g.CameraControlSet(property, value, flags); });
}

STDMETHODIMP CWebCamSourceFilter::CCameraControlPart::Get(long property, long* value, long* flags)
{
    return m_pFilter->__RouteControl<IAMCameraControl>(
        IID_IAMCameraControl, [&](IAMCameraControl* c) { return c->Get(property, value, flags); },
        [&](CDeviceGraph& g) { return g.CameraControlGet(property, value, flags); });
}
