// Device controls of the inner capture graph: the camera's property pages, its picture and camera
// controls, and the exposure fixed at a manual value and undone again.
#include "Veilcast/DeviceGraph.h"

#include <math.h>
#include <olectl.h>

namespace {

// Range queries report a missing camera with this code of their own, while the Get and Set
// wrappers below answer E_FAIL in the same case.
const HRESULT kNoDeviceRange = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);   // 0x80070490

// A divisor of the range that a bad settings file cannot make zero, negative or not a number.
float UsableRatio(float ratio)
{
    // A comparison with NaN is false, so NaN ends at 3 just as 0 or -2 do. Infinity is greater
    // than zero and needs the isfinite test.
    return ratio > 0.0f && isfinite(ratio) ? ratio : 3.0f;
}

template <typename I>
HRESULT QueryDevice(IBaseFilter* device, REFIID iid, I** out)
{
    *out = NULL;
    HRESULT hr = device->QueryInterface(iid, reinterpret_cast<void**>(out));
    // Success with a null pointer is turned into a failure, so callers may use *out after testing
    // the result alone.
    if (SUCCEEDED(hr) && *out == NULL)
        hr = E_NOINTERFACE;
    return hr;
}

// One call on the device's interface I; noDevice without a device.
template <typename I, typename Call>
HRESULT OnDevice(IBaseFilter* device, HRESULT noDevice, REFIID iid, Call call)
{
    if (device == NULL)
        return noDevice;
    I* control = NULL;
    HRESULT hr = QueryDevice(device, iid, &control);
    if (FAILED(hr))
        return hr;
    hr = call(control);
    // The interface is held only while call runs and is released whatever call returned, so a
    // lambda must not keep the pointer.
    control->Release();
    return hr;
}

}  // namespace

HRESULT CDeviceGraph::ShowDevicePropertyPages(HWND owner, BOOL show)
{
    if (m_pDevice == NULL)
        return E_FAIL;
    ISpecifyPropertyPages* pages = NULL;
    HRESULT hr = QueryDevice(m_pDevice, IID_ISpecifyPropertyPages, &pages);
    if (FAILED(hr))
        return hr;
    CAUUID ids = { 0, NULL };
    hr = pages->GetPages(&ids);
    pages->Release();
    if (FAILED(hr))
        return hr;
    // Without show the method only tells whether the device can list property pages: no window
    // opens and the result is that of GetPages.
    if (show) {
        IUnknown* object = m_pDevice;
        hr = OleCreatePropertyFrame(owner, 0, 0, L"Capture Filter", 1, &object, ids.cElems, ids.pElems, 0, 0, NULL);
    }
    // GetPages allocates the array with the COM task allocator and leaves it to the caller. It
    // must last until the property frame has returned, hence the release here for both paths.
    CoTaskMemFree(ids.pElems);
    return hr;
}

HRESULT CDeviceGraph::CameraControlGetRange(long property, long* min, long* max, long* step, long* def, long* caps)
{
    return OnDevice<IAMCameraControl>(m_pDevice, kNoDeviceRange, IID_IAMCameraControl, [&](IAMCameraControl* c) {
        return c->GetRange(property, min, max, step, def, caps);
    });
}

HRESULT CDeviceGraph::CameraControlSet(long property, long value, long flags)
{
    return OnDevice<IAMCameraControl>(m_pDevice, E_FAIL, IID_IAMCameraControl,
                                      [&](IAMCameraControl* c) { return c->Set(property, value, flags); });
}

HRESULT CDeviceGraph::CameraControlGet(long property, long* value, long* flags)
{
    return OnDevice<IAMCameraControl>(m_pDevice, E_FAIL, IID_IAMCameraControl,
                                      [&](IAMCameraControl* c) { return c->Get(property, value, flags); });
}

HRESULT CDeviceGraph::VideoProcAmpGetRange(long property, long* min, long* max, long* step, long* def, long* caps)
{
    return OnDevice<IAMVideoProcAmp>(m_pDevice, kNoDeviceRange, IID_IAMVideoProcAmp, [&](IAMVideoProcAmp* a) {
        return a->GetRange(property, min, max, step, def, caps);
    });
}

HRESULT CDeviceGraph::VideoProcAmpSet(long property, long value, long flags)
{
    return OnDevice<IAMVideoProcAmp>(m_pDevice, E_FAIL, IID_IAMVideoProcAmp,
                                     [&](IAMVideoProcAmp* a) { return a->Set(property, value, flags); });
}

HRESULT CDeviceGraph::VideoProcAmpGet(long property, long* value, long* flags)
{
    return OnDevice<IAMVideoProcAmp>(m_pDevice, E_FAIL, IID_IAMVideoProcAmp,
                                     [&](IAMVideoProcAmp* a) { return a->Get(property, value, flags); });
}

void CDeviceGraph::__ClearExposureState()
{
    m_bExposureAdjusted = 0;
    // -1 matches neither exposure nor iris. 0 could not serve as the empty mark, because it is
    // CameraControl_Pan.
    m_nExposureProperty = -1;
    m_lExposureValue = m_lExposureFlags = 0;
    for (long& v : m_lExposureRange)
        v = 0;
}

// Tries exposure first and iris second. The first property whose Get succeeds is saved, along with
// its range, and the loop ends there, so at most one of the two is changed.
HRESULT CDeviceGraph::AdjustExposure()
{
    if (m_pDevice == NULL)
        return E_POINTER;
    IAMCameraControl* control = NULL;
    if (FAILED(QueryDevice(m_pDevice, IID_IAMCameraControl, &control)))
        return E_NOINTERFACE;
    // Clearing waits until the interface is there: an earlier failure return keeps the state that
    // RestoreExposure needs from a previous call.
    __ClearExposureState();
    static const struct { long property; bool exposure; } kOrder[] = {
        { CameraControl_Exposure, true },
        { CameraControl_Iris, false },
    };
    HRESULT hr = S_OK;
    bool worked = false;
    for (const auto& entry : kOrder) {
        long value = 0;
        long flags = 0;
        if (FAILED(control->Get(entry.property, &value, &flags)))
            continue;
        worked = true;
        m_nExposureProperty = static_cast<int>(entry.property);
        m_lExposureValue = value;
        m_lExposureFlags = flags;
        long* r = m_lExposureRange;
        control->GetRange(entry.property, &r[0], &r[1], &r[2], &r[3], &r[4]);
        if (flags == CameraControl_Flags_Auto) {
            // The target lies one ratio-th of the range above its minimum. With a range of -13 to
            // -1 and a ratio of 3 it is 12 / 3 - 13 = -9; with -11 to -1 it is -7.67, which is cut
            // to -7.
            float ratio = UsableRatio(entry.exposure ? m_fExposureRatio : m_fIrisRatio);
            // Truncated toward zero, as a C++ conversion does.
            double target = static_cast<double>(r[1] - r[0]) / ratio + r[0];
            hr = control->Set(entry.property, static_cast<long>(target), CameraControl_Flags_Manual);
        } else {
            // A camera not in plain automatic mode is left alone. S_FALSE still counts as success
            // below, so the adjusted flag is set and RestoreExposure writes back the same value.
            hr = S_FALSE;
        }
        break;
    }
    control->Release();
    if (worked)
        m_bExposureAdjusted = SUCCEEDED(hr) ? 1 : 0;
    return hr;
}

// Undoes AdjustExposure from the saved property, value and flags. The saved state is kept
// afterwards, so a second call sends the same values again.
HRESULT CDeviceGraph::RestoreExposure()
{
    if (m_pDevice == NULL)
        return E_POINTER;
    if (!m_bExposureAdjusted)
        return E_UNEXPECTED;
    IAMCameraControl* control = NULL;
    if (FAILED(QueryDevice(m_pDevice, IID_IAMCameraControl, &control)))
        return E_NOINTERFACE;
    HRESULT hr = E_FAIL;
    if (m_nExposureProperty == CameraControl_Exposure || m_nExposureProperty == CameraControl_Iris) {
        // The camera gets back what it had before the change: a camera that was in manual mode
        // keeps its own value, one in automatic mode returns to automatic.
        hr = control->Set(m_nExposureProperty, m_lExposureValue, m_lExposureFlags);
    }
    control->Release();
    return hr;
}
