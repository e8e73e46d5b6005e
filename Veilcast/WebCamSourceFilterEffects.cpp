// IWebCamEffectSetting, IStillStreamConfig and IZVMotionDetect of the virtual camera filter.
#include "Veilcast/WebCamSourceFilter.h"

#include <wchar.h>

namespace {

// Applies effect, layout, avatar, motion and still-image settings to the objects that carry them
// out. Calls to m_faceTracker run under m_csEffect, motion settings and most still calls under
// m_csDevice, and the client's callback pointer is guarded by m_csCallback. Arguments are mostly
// checked before a lock is taken. The still format and capability calls open the camera on demand
// through __OpenForStill. CRateSource lets the avatar's rate monitor read the filter, and
// __SetupTracker passes the stored avatar options to the tracker.
void ReadRect(const LayoutRect& rect, float* left, float* right, float* top, float* bottom)
{
    if (left != NULL)
        *left = rect.left;
    if (right != NULL)
        *right = rect.right;
    if (top != NULL)
        *top = rect.top;
    if (bottom != NULL)
        *bottom = rect.bottom;
}

// The three formats accepted for a shared image; SetFileSharingImage refuses any other before the
// tracker sees it.
BOOL IsSharingPixelFormat(Gdiplus::PixelFormat format)
{
    return format == PixelFormat32bppARGB || format == PixelFormat24bppRGB || format == PixelFormat32bppRGB;
}

}  // namespace

// The 520 in the signature is not enforced, since an array parameter is just a pointer. The caller
// must supply that many bytes; only NULL is caught.
STDMETHODIMP CWebCamSourceFilter::ApplyEffect(const BYTE params[520], int kind, int option)
{
    if (params == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csEffect);
    // The last delivered time goes from 100-nanosecond units to milliseconds: 25,000,000 becomes
    // 2,500.
    return m_faceTracker.ApplyEffect(params, kind, option, m_rtLastDelivered / 10000);
}

STDMETHODIMP CWebCamSourceFilter::RemoveEffect(int kind)
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.RemoveEffect(kind);
}

STDMETHODIMP CWebCamSourceFilter::GetCurrentFrame(BYTE* dst, const DWORD format[4], DWORD out[2])
{
    if (dst == NULL || format == NULL || out == NULL)
        return E_POINTER;
    return m_deviceGraph.GetCurrentFrame(dst, format, out);
}

STDMETHODIMP CWebCamSourceFilter::SaveTimeStampSnapshot(LPCWSTR path, int width, int height,
                                                        const TimeStampFormat* format, const TimeStampFont* font,
                                                        const float pos[2])
{
    // The plain snapshot calls are the Ex versions with a last argument of 0, so their behaviour
    // is changed there and not here.
    return SaveTimeStampSnapshotEx(path, width, height, format, font, pos, 0);
}

STDMETHODIMP CWebCamSourceFilter::SaveScaledSnapshot(LPCWSTR path, int width, int height)
{
    return SaveScaledSnapshotEx(path, width, height, 0);
}

STDMETHODIMP CWebCamSourceFilter::SaveSnapshot(LPCWSTR path)
{
    return SaveSnapshotEx(path, 0);
}

STDMETHODIMP CWebCamSourceFilter::GetSnapshot(BYTE* dst, const ImageDesc* desc)
{
    return GetSnapshotEx(dst, desc, 0);
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableFreeHandDraw(BYTE enable)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.EnableFreeHand(enable);
    // Switching freehand drawing on or off changes what the frame shows even though the canvas
    // itself is the same, so a redraw is requested.
    m_bCanvasRedraw = 1;
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsFreeHandDrawEnabled()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.IsFreeHandEnabled();
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableOverlayImage(BYTE enable)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.EnableOverlay(enable);
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsOverlayImageEnabled()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.IsOverlayEnabled();
}

STDMETHODIMP CWebCamSourceFilter::SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown)
{
    // The size and the pointer are checked before the lock, so a bad call does not hold up other
    // effect calls.
    if (width < 1 || height < 1 || bits == NULL)
        return E_INVALIDARG;
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.SetOverlayImage(width, height, bits, topDown);
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableFileSharing(BYTE enable)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.EnableFileSharing(enable);
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsFileSharingEnabled()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.IsFileSharingEnabled();
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetFileSharingMode(int mode)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.SetFileSharingMode(mode);
}

STDMETHODIMP_(int) CWebCamSourceFilter::GetFileSharingMode()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.FileSharingMode();
}

// The pointer to member selects which tracker rectangle to set, so one locked helper serves all
// four. The order is left, right, top, bottom, unlike a Windows RECT; swapping the middle two
// would still compile, as all are floats.
void CWebCamSourceFilter::__SetLayoutRect(LayoutRect CFaceTracker::*rect, float left, float right, float top,
                                          float bottom)
{
    CAutoLock lock(&m_csEffect);
    // The values are stored through ClampRect, so a later read may differ from what was passed in.
    CFaceTracker::ClampRect(&(m_faceTracker.*rect), left, right, top, bottom);
}

void CWebCamSourceFilter::__GetLayoutRect(LayoutRect CFaceTracker::*rect, float* left, float* right, float* top,
                                          float* bottom)
{
    CAutoLock lock(&m_csEffect);
    // Read under the lock the setter takes, so the four sides belong to one and the same update.
    ReadRect(m_faceTracker.*rect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSharingExtraRect(float left, float right, float top, float bottom)
{
    __SetLayoutRect(&CFaceTracker::m_sharingExtraRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSharingExtraRect(float* left, float* right, float* top, float* bottom)
{
    __GetLayoutRect(&CFaceTracker::m_sharingExtraRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSharingImageRect(float left, float right, float top, float bottom)
{
    __SetLayoutRect(&CFaceTracker::m_sharingImageRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSharingImageRect(float* left, float* right, float* top, float* bottom)
{
    __GetLayoutRect(&CFaceTracker::m_sharingImageRect, left, right, top, bottom);
}

STDMETHODIMP CWebCamSourceFilter::SetFileSharingImage(int width, int height, const BYTE* bits, BYTE topDown,
                                                      Gdiplus::PixelFormat format)
{
    if (width < 1 || height < 1 || bits == NULL || !IsSharingPixelFormat(format))
        return E_INVALIDARG;
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.SetSharedImage(width, height, bits, topDown, format);
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSharingVideoRect(float left, float right, float top, float bottom)
{
    __SetLayoutRect(&CFaceTracker::m_sharingVideoRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSharingVideoRect(float* left, float* right, float* top, float* bottom)
{
    __GetLayoutRect(&CFaceTracker::m_sharingVideoRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetVideoRect(float left, float right, float top, float bottom)
{
    __SetLayoutRect(&CFaceTracker::m_videoRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetVideoRect(float* left, float* right, float* top, float* bottom)
{
    __GetLayoutRect(&CFaceTracker::m_videoRect, left, right, top, bottom);
}

STDMETHODIMP CWebCamSourceFilter::StartAvatar(const BYTE params[520])
{
    if (params == NULL)
        return E_POINTER;
    HRESULT hr;
    {
        // The inner block ends the lock before the monitor starts, so m_rateMonitor.Start does not
        // run with m_csEffect held.
        CAutoLock lock(&m_csEffect);
        hr = m_faceTracker.StartAvatar(params);
    }
    // The monitor watches the avatar's frame rate from a fresh start, also after a failure.
    m_rateMonitor.Start();
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::StopAvatar()
{
    // Stopped before the lock is taken, the reverse of StartAvatar, so the monitor is not stopped
    // with m_csEffect held either.
    m_rateMonitor.Stop();
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.StopAvatar();
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableSpeedupAvatar(BYTE enable)
{
    // Only stored here; the tracker gets the value when __SetupTracker runs.
    m_bSpeedupAvatar = enable;
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsSpeedupAvatarEnabled()
{
    return m_bSpeedupAvatar;
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetEffectsDisabled(int value)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.SetEffectsDisabled(value);
}

STDMETHODIMP_(int) CWebCamSourceFilter::GetEffectsDisabled()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.EffectsDisabled();
}

STDMETHODIMP CWebCamSourceFilter::RegisterCallback(IWebCamEffectCallback* callback, DWORD* cookie)
{
    if (callback == NULL || cookie == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csCallback);
    // There is room for one callback. A second registration is refused until the first is removed,
    // even for the same object.
    if (m_pCallback != NULL)
        return E_UNEXPECTED;
    // The smart pointer takes its own reference, so the client may release its own after
    // registering.
    m_pCallback = callback;
    *cookie = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(callback));
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::UnregisterCallback(DWORD cookie)
{
    // The last reference may go outside the lock.
    CComPtr<IWebCamEffectCallback> callback;
    {
        CAutoLock lock(&m_csCallback);
        // The cookie is the low 32 bits of the callback's address. In a 64-bit process 0x12345ABC0
        // becomes 0x2345ABC0, so the stored pointer must be cut in the same way before comparing.
        if (cookie != static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(m_pCallback.p)))
            return E_UNEXPECTED;
        // Moves the reference without releasing it. The release happens when the outer variable
        // goes out of scope, so client code it may run does not run under m_csCallback.
        callback.Attach(m_pCallback.Detach());
    }
    return S_OK;
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSpeedupAvatarSmallFrameSize(int width, int height)
{
    // The tracker's images are made at this size: sizes no picture can have are not taken.
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return;
    // Width and height change together or not at all: 4096 by 4096 is taken, while 4097 by 100
    // leaves both old values. Like the speed-up switch, they reach the tracker through
    // __SetupTracker.
    m_nAvatarSmallWidth = width;
    m_nAvatarSmallHeight = height;
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSpeedupAvatarSmallFrameSize(int* width, int* height)
{
    if (width != NULL)
        *width = m_nAvatarSmallWidth;
    if (height != NULL)
        *height = m_nAvatarSmallHeight;
}

// IZVMotionDetect: kept by the inner graph and passed to its motion-tracking filter.

STDMETHODIMP CWebCamSourceFilter::EnableMotionDetect(BOOL enable)
{
    // Without a camera in use the setting is refused and not remembered, so the client has to
    // repeat it later.
    if (!m_bInitialized)
        return E_FAIL;
    CAutoLock lock(&m_csDevice);
    return m_deviceGraph.EnableMotionDetection(enable);
}

STDMETHODIMP CWebCamSourceFilter::SetMotionDetectParameters(MotionCallback callback, void* context,
                                                            BYTE sensitivity, int interval, float left, float right,
                                                            float top, float bottom, const DWORD* pair)
{
    if (!m_bInitialized)
        return E_FAIL;
    // Packed as left, right, top, bottom, the same order as the parameters.
    const float rectangle[4] = { left, right, top, bottom };
    CAutoLock lock(&m_csDevice);
    return m_deviceGraph.SetMotionDetectParameters(callback, context, sensitivity, static_cast<DWORD>(interval),
                                                   rectangle, pair);
}

// IStillStreamConfig: the camera's still pin. Still support needs a camera in use whose still
// pin takes the trigger mode.

namespace {

BOOL HasStillSupport(BOOL initialized, CDeviceGraph& graph)
{
    // The order matters: the graph is not asked anything before the filter is initialised, and the
    // trigger mode is queried only when there is a still pin.
    return initialized && graph.HasStillPin() && graph.IsStillTriggerSupported();
}

}  // namespace

STDMETHODIMP CWebCamSourceFilter::IsStillPinSupported(BYTE* supported)
{
    if (supported == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDevice);
    *supported = HasStillSupport(m_bInitialized, m_deviceGraph) ? 1 : 0;
    // A missing still pin is a valid answer here, S_OK with 0; IsStillPinConnected returns E_FAIL
    // in the same case.
    return S_OK;
}

// Makes sure a camera is open before still formats are handled; each caller holds m_csDevice. S_OK
// does not promise still support: a camera that is open without a usable still pin also gives
// S_OK, and the graph call that follows decides the result.
HRESULT CWebCamSourceFilter::__OpenForStill()
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    if (HasStillSupport(m_bInitialized, m_deviceGraph) || m_bDeviceOpen)
        return S_OK;
    // Reached when the first use of the list opened no camera, for example because all were busy;
    // the selected one then gets another try.
    return __OpenDevice(m_nSelectedDevice);
}

STDMETHODIMP CWebCamSourceFilter::SetStillStreamFormat(const AM_MEDIA_TYPE* type)
{
    CAutoLock lock(&m_csDevice);
    HRESULT openHr = __OpenForStill();
    if (FAILED(openHr))
        return openHr;
    HRESULT hr = m_deviceGraph.SetStillStreamFormat(type);
    // m_mtStill follows accepted formats only; a refused format or NULL leaves the former one.
    if (SUCCEEDED(hr) && type != NULL)
        m_mtStill = *type;
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::GetStillStreamFormat(AM_MEDIA_TYPE** type)
{
    if (type == NULL)
        return E_POINTER;
    *type = NULL;
    CAutoLock lock(&m_csDevice);
    HRESULT openHr = __OpenForStill();
    if (FAILED(openHr))
        return openHr;
    return m_deviceGraph.GetStillStreamFormat(type);
}

STDMETHODIMP CWebCamSourceFilter::GetStillNumberOfCapabilities(int* count, int* size)
{
    // Both outputs are zeroed before the NULL check, so a caller who passes only one pointer still
    // gets 0 in it along with E_POINTER.
    if (count != NULL)
        *count = 0;
    if (size != NULL)
        *size = 0;
    if (count == NULL || size == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csDevice);
    HRESULT openHr = __OpenForStill();
    if (FAILED(openHr))
        return openHr;
    return m_deviceGraph.BuildStillCapsList(count, size);
}

STDMETHODIMP CWebCamSourceFilter::GetStillStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
{
    if (type == NULL || caps == NULL)
        return E_POINTER;
    *type = NULL;
    CAutoLock lock(&m_csDevice);
    HRESULT openHr = __OpenForStill();
    if (FAILED(openHr))
        return openHr;
    return m_deviceGraph.GetStillStreamCaps(index, type, caps);
}

STDMETHODIMP CWebCamSourceFilter::TakeStill(LPCWSTR path)
{
    CAutoLock lock(&m_csDevice);
    // Camera state is checked before the path, so without a connected still pin even a bad path
    // gives E_FAIL.
    if (!HasStillSupport(m_bInitialized, m_deviceGraph) || !m_deviceGraph.IsStillPinConnected())
        return E_FAIL;
    // Accepts 1 to 259 characters, which with the NUL fill MAX_PATH. The bounded length call also
    // stops at 260 characters when the text has no terminator.
    if (path == NULL || path[0] == L'\0' || wcsnlen(path, MAX_PATH) >= MAX_PATH)
        return E_INVALIDARG;
    return m_deviceGraph.TakeSnapshot(path);
}

STDMETHODIMP CWebCamSourceFilter::IsStillPinConnected(BYTE* connected)
{
    if (connected == NULL)
        return E_POINTER;
    *connected = 0;
    CAutoLock lock(&m_csDevice);
    if (!HasStillSupport(m_bInitialized, m_deviceGraph))
        return E_FAIL;
    *connected = m_deviceGraph.IsStillPinConnected() ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::EnableStillPin(BOOL enable)
{
    return m_deviceGraph.EnableStillPin(enable);
}

// The avatar frame-rate monitor's view of the filter, read on the monitor's thread.

HRESULT CWebCamSourceFilter::CRateSource::ReadFrameRate(float* fps)
{
    return m_pFilter->m_deviceGraph.GetFrameRate(fps);
}

float CWebCamSourceFilter::CRateSource::LowFrameRateThreshold()
{
    // Read from the settings on each call, so no copy of the threshold is kept here.
    return m_pFilter->m_settings.Globals().LowAvatarFPSValue;
}

BOOL CWebCamSourceFilter::CRateSource::IsIMMode()
{
    return m_pFilter->m_bIMMode;
}

HWND CWebCamSourceFilter::CRateSource::FindMainWindow()
{
    return m_pFilter->__FindMainWindow(NULL);
}

IWebCamEffectCallback* CWebCamSourceFilter::CRateSource::AcquireCallback()
{
    // Detach hands the reference over to the caller, who must release the pointer; NULL means no
    // callback is registered.
    return m_pFilter->__AcquireCallback().Detach();
}

// Returns a copy that holds its own reference, taken under the lock. The callback therefore stays
// alive while in use, even if UnregisterCallback runs meanwhile.
CComPtr<IWebCamEffectCallback> CWebCamSourceFilter::__AcquireCallback()
{
    CAutoLock lock(&m_csCallback);
    return m_pCallback;
}

// Brings the tracker in line with the output size and the stored avatar options. Changes to those
// fields have no effect on the tracker until this runs again.
void CWebCamSourceFilter::__SetupTracker()
{
    // Held across Setup so that no effect call meets a half-configured tracker.
    CAutoLock lock(&m_csEffect);
    const OutputFrameSize output = m_outputFormat.Frame();
    m_faceTracker.Setup(output.width, output.height, m_bSpeedupAvatar, m_nAvatarSmallWidth, m_nAvatarSmallHeight,
                        m_bDisplayTracking);
}
