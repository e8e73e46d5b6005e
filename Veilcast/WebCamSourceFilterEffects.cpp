// IWebCamEffectSetting, IStillStreamConfig and IZVMotionDetect of the virtual camera filter.
#include "Veilcast/WebCamSourceFilter.h"

namespace {

BOOL IsEmptyPath(LPCWSTR path)
{
    return path == NULL || path[0] == L'\0';
}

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

BOOL IsSharingPixelFormat(Gdiplus::PixelFormat format)
{
    return format == PixelFormat32bppARGB || format == PixelFormat24bppRGB || format == PixelFormat32bppRGB;
}

}  // namespace

STDMETHODIMP CWebCamSourceFilter::ApplyEffect(const BYTE params[520], int kind, int option)
{
    if (params == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csEffect);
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

STDMETHODIMP CWebCamSourceFilter::SaveSnapshotEx(LPCWSTR path, int flash)
{
    (void)flash;
    if (IsEmptyPath(path))
        return E_INVALIDARG;
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::GetSnapshot(BYTE* dst, const ImageDesc* desc)
{
    return GetSnapshotEx(dst, desc, 0);
}

STDMETHODIMP CWebCamSourceFilter::GetSnapshotEx(BYTE* dst, const ImageDesc* desc, int flash)
{
    (void)flash;
    if (dst == NULL || desc == NULL)
        return E_POINTER;
    if (desc->format != 1)
        return E_NOTIMPL;
    // The caller's buffer must hold the rows it describes.
    if (desc->width < 1 || desc->height < 1 || desc->stride < desc->width * 4)
        return E_INVALIDARG;
    return E_NOTIMPL;
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableFreeHandDraw(BYTE enable)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.m_bFreeHandEnabled = enable;
    m_bCanvasRedraw = 1;
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsFreeHandDrawEnabled()
{
    return m_faceTracker.m_bFreeHandEnabled;
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableOverlayImage(BYTE enable)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.EnableOverlay(enable);
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsOverlayImageEnabled()
{
    return m_faceTracker.m_bOverlayEnabled;
}

STDMETHODIMP CWebCamSourceFilter::SetOverlayImage(int width, int height, const BYTE* bits, BYTE topDown)
{
    if (width < 1 || height < 1 || bits == NULL)
        return E_INVALIDARG;
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.SetOverlayImage(width, height, bits, topDown);
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableFileSharing(BYTE enable)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.m_bFileSharingEnabled = enable;
}

STDMETHODIMP_(BYTE) CWebCamSourceFilter::IsFileSharingEnabled()
{
    return m_faceTracker.m_bFileSharingEnabled;
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetFileSharingMode(int mode)
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.m_nFileSharingMode = mode;
}

STDMETHODIMP_(int) CWebCamSourceFilter::GetFileSharingMode()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.m_nFileSharingMode;
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSharingExtraRect(float left, float right, float top, float bottom)
{
    CAutoLock lock(&m_csEffect);
    CFaceTracker::ClampRect(&m_faceTracker.m_sharingExtraRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSharingExtraRect(float* left, float* right, float* top, float* bottom)
{
    CAutoLock lock(&m_csEffect);
    ReadRect(m_faceTracker.m_sharingExtraRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSharingImageRect(float left, float right, float top, float bottom)
{
    CAutoLock lock(&m_csEffect);
    CFaceTracker::ClampRect(&m_faceTracker.m_sharingImageRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSharingImageRect(float* left, float* right, float* top, float* bottom)
{
    CAutoLock lock(&m_csEffect);
    ReadRect(m_faceTracker.m_sharingImageRect, left, right, top, bottom);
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
    CAutoLock lock(&m_csEffect);
    CFaceTracker::ClampRect(&m_faceTracker.m_sharingVideoRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetSharingVideoRect(float* left, float* right, float* top, float* bottom)
{
    CAutoLock lock(&m_csEffect);
    ReadRect(m_faceTracker.m_sharingVideoRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetVideoRect(float left, float right, float top, float bottom)
{
    CAutoLock lock(&m_csEffect);
    CFaceTracker::ClampRect(&m_faceTracker.m_videoRect, left, right, top, bottom);
}

STDMETHODIMP_(void) CWebCamSourceFilter::GetVideoRect(float* left, float* right, float* top, float* bottom)
{
    CAutoLock lock(&m_csEffect);
    ReadRect(m_faceTracker.m_videoRect, left, right, top, bottom);
}

STDMETHODIMP CWebCamSourceFilter::StartAvatar(const BYTE params[520])
{
    if (params == NULL)
        return E_POINTER;
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.StartAvatar(params);
}

STDMETHODIMP CWebCamSourceFilter::StopAvatar()
{
    CAutoLock lock(&m_csEffect);
    return m_faceTracker.StopAvatar();
}

STDMETHODIMP_(void) CWebCamSourceFilter::EnableSpeedupAvatar(BYTE enable)
{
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
    return m_faceTracker.m_nEffectsDisabled;
}

STDMETHODIMP CWebCamSourceFilter::RegisterCallback(IWebCamEffectCallback* callback, DWORD* cookie)
{
    if (callback == NULL || cookie == NULL)
        return E_POINTER;
    if (m_pCallback != NULL)
        return E_UNEXPECTED;
    callback->AddRef();
    m_pCallback = callback;
    *cookie = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(callback));
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::UnregisterCallback(DWORD cookie)
{
    if (cookie != static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(m_pCallback)))
        return E_UNEXPECTED;
    if (m_pCallback != NULL) {
        m_pCallback->Release();
        m_pCallback = NULL;
    }
    return S_OK;
}

STDMETHODIMP_(void) CWebCamSourceFilter::SetSpeedupAvatarSmallFrameSize(int width, int height)
{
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

STDMETHODIMP CWebCamSourceFilter::SaveTimeStampSnapshotEx(LPCWSTR path, int width, int height,
                                                          const TimeStampFormat* format, const TimeStampFont* font,
                                                          const float pos[2], int flash)
{
    (void)flash;
    if (width <= 0 || height <= 0 || IsEmptyPath(path))
        return E_INVALIDARG;
    if (format == NULL || font == NULL || pos == NULL)
        return E_POINTER;
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::SaveScaledSnapshotEx(LPCWSTR path, int width, int height, int flash)
{
    (void)flash;
    if (width <= 0 || height <= 0 || IsEmptyPath(path))
        return E_INVALIDARG;
    return E_NOTIMPL;
}

// IZVMotionDetect

STDMETHODIMP CWebCamSourceFilter::EnableMotionDetect(BOOL enable)
{
    (void)enable;
    if (!m_bInitialized)
        return E_FAIL;
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::SetMotionDetectParameters(MotionCallback callback, void* context,
                                                            BYTE sensitivity, int interval, float left, float right,
                                                            float top, float bottom, const DWORD* pair)
{
    (void)callback, (void)context, (void)sensitivity, (void)interval;
    (void)left, (void)right, (void)top, (void)bottom, (void)pair;
    if (!m_bInitialized)
        return E_FAIL;
    return E_NOTIMPL;
}

// IStillStreamConfig: the camera's still pin. Without a camera there is no still support.

STDMETHODIMP CWebCamSourceFilter::IsStillPinSupported(BYTE* supported)
{
    if (supported == NULL)
        return E_POINTER;
    *supported = 0;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetStillStreamFormat(const AM_MEDIA_TYPE* type)
{
    (void)type;
    if (!m_bDeviceOpen) {
        HRESULT hr = __OpenDevice(m_nSelectedDevice);
        if (FAILED(hr))
            return hr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::GetStillStreamFormat(AM_MEDIA_TYPE** type)
{
    if (type == NULL)
        return E_POINTER;
    *type = NULL;
    if (!m_bDeviceOpen) {
        HRESULT hr = __OpenDevice(m_nSelectedDevice);
        if (FAILED(hr))
            return hr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::GetStillNumberOfCapabilities(int* count, int* size)
{
    if (count != NULL)
        *count = 0;
    if (size != NULL)
        *size = 0;
    if (count == NULL || size == NULL)
        return E_POINTER;
    if (!m_bDeviceOpen) {
        HRESULT hr = __OpenDevice(m_nSelectedDevice);
        if (FAILED(hr))
            return hr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::GetStillStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps)
{
    (void)index, (void)caps;
    if (type == NULL || caps == NULL)
        return E_POINTER;
    *type = NULL;
    if (!m_bDeviceOpen) {
        HRESULT hr = __OpenDevice(m_nSelectedDevice);
        if (FAILED(hr))
            return hr;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::TakeStill(LPCWSTR path)
{
    (void)path;
    return E_FAIL;
}

STDMETHODIMP CWebCamSourceFilter::IsStillPinConnected(BYTE* connected)
{
    if (connected == NULL)
        return E_POINTER;
    *connected = 0;
    return E_FAIL;
}

STDMETHODIMP CWebCamSourceFilter::EnableStillPin(BOOL enable)
{
    return m_deviceGraph.EnableStillPin(enable);
}

void CWebCamSourceFilter::__SetupTracker()
{
    CAutoLock lock(&m_csEffect);
    m_faceTracker.Setup(m_nOutputWidth, m_nOutputHeight, m_bSpeedupAvatar, m_nAvatarSmallWidth, m_nAvatarSmallHeight,
                        m_bDisplayTracking);
}
