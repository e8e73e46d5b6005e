// ISetWebCameraProperty of the virtual camera filter.
#include "Veilcast/WebCamSourceFilter.h"

#include <strsafe.h>
#include <wchar.h>

STDMETHODIMP CWebCamSourceFilter::GetDeviceCount(int* count)
{
    if (count == NULL)
        return E_POINTER;
    if (!m_bDeviceListBuilt)
        __InitDevices();
    *count = m_devices.Count();
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetDeviceName(int index, WCHAR* name)
{
    if (name == NULL)
        return E_POINTER;
    if (!m_bDeviceListBuilt)
        __InitDevices();
    CaptureDeviceRecord* record = m_devices.At(index);
    if (record == NULL)
        return E_FAIL;
    StringCchCopyW(name, 256, record->friendlyName);
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetCurrentDevice(int* index)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    if (index != NULL)
        *index = m_nSelectedDevice;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SelectVideoDevice(int index)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    CAutoLock lock(&m_csDevice);
    if (index < 0 || index >= m_devices.Count() || m_devices.At(index) == NULL)
        return E_FAIL;
    // Switching the inner graph to another camera comes with the inner graph.
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::ShowDevicePropertyPage()
{
    return ShowDevicePropertyPageEx(NULL, TRUE);
}

STDMETHODIMP CWebCamSourceFilter::SelectDevice(int index)
{
    // The channel-2 notice goes out once the shared-memory server exists.
    return SelectVideoDevice(index);
}

STDMETHODIMP CWebCamSourceFilter::SetIMMode(BOOL imMode)
{
    m_bIMMode = imMode;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetStandAloneApp(LPCWSTR windowClass, LPCWSTR windowTitle)
{
    if (windowClass == NULL || wcslen(windowClass) > 259 || (windowTitle != NULL && wcslen(windowTitle) > 259))
        return E_INVALIDARG;
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::ShowDevicePropertyPageEx(HWND parent, BOOL show)
{
    (void)parent, (void)show;
    if (!m_bDeviceListBuilt)
        __InitDevices();
    if (!m_bInitialized)
        return E_FAIL;
    return E_NOTIMPL;
}

STDMETHODIMP CWebCamSourceFilter::GetDeviceNameAndPath(int index, WCHAR* name, WCHAR* path)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    CaptureDeviceRecord* record = m_devices.At(index);
    if (record == NULL)
        return E_FAIL;
    if (name != NULL)
        StringCchCopyW(name, 256, record->friendlyName);
    if (path != NULL)
        StringCchCopyW(path, 260, record->devicePath);
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::EnumVideoDevice()
{
    // No camera is listed yet; the list stays as it is.
    if (!m_bDeviceListBuilt)
        __InitDevices();
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetHoldDevice(BOOL hold)
{
    m_bHoldDevice = hold;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetOptionFlag(DWORD value)
{
    m_dwOptionFlag = value;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetOptionFlag(DWORD* value)
{
    if (value == NULL)
        return E_POINTER;
    *value = m_dwOptionFlag;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetLeftShiftFrames(int frames)
{
    m_nLeftShiftFrames = frames;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetLeftShiftFrames(int* frames)
{
    if (frames == NULL)
        return E_POINTER;
    *frames = m_nLeftShiftFrames;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetSkipFrames(int frames)
{
    m_nSkipFrames = frames;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetSkipFrames(int* frames)
{
    if (frames == NULL)
        return E_POINTER;
    *frames = m_nSkipFrames;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::AdjustExposure()
{
    return m_bInitialized ? E_NOTIMPL : E_FAIL;
}

STDMETHODIMP CWebCamSourceFilter::RestoreExposure()
{
    return m_bInitialized ? E_NOTIMPL : E_FAIL;
}

STDMETHODIMP CWebCamSourceFilter::SetMirrorImage(BOOL mirror)
{
    return SetHorizontalFlip(mirror);
}

STDMETHODIMP CWebCamSourceFilter::GetMirrorImage(BYTE* mirror)
{
    return GetHorizontalFlip(mirror);
}

STDMETHODIMP CWebCamSourceFilter::StopIPC()
{
    // The shared-memory server starts with the first camera; until then there is nothing to stop.
    if (!m_bInitialized)
        return S_FALSE;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetHorizontalFlip(BOOL flip)
{
    return m_deviceGraph.SetHorizontalFlip(flip);
}

STDMETHODIMP CWebCamSourceFilter::GetHorizontalFlip(BYTE* flip)
{
    return m_deviceGraph.GetHorizontalFlip(flip);
}

STDMETHODIMP CWebCamSourceFilter::SetVerticalFlip(BOOL flip)
{
    return m_deviceGraph.SetVerticalFlip(flip);
}

STDMETHODIMP CWebCamSourceFilter::GetVerticalFlip(BYTE* flip)
{
    return m_deviceGraph.GetVerticalFlip(flip);
}

STDMETHODIMP CWebCamSourceFilter::SetSupportMJPEG(BOOL support)
{
    m_bSupportMJPEG = support ? 1 : 0;
    m_deviceGraph.SetSupportMJPEG(m_bSupportMJPEG);
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetAllowHighResolution(BOOL allow)
{
    m_bAllowHighResolution = allow ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetDeviceMonikerName(int index, WCHAR* name)
{
    if (name == NULL)
        return E_POINTER;
    if (!m_bDeviceListBuilt)
        __InitDevices();
    CaptureDeviceRecord* record = m_devices.At(index);
    if (record == NULL)
        return E_FAIL;
    StringCchCopyW(name, 260, record->monikerName);
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetRestoreFastAccess(BOOL restore)
{
    m_fastAccess.SetRestoreOption(restore ? 1 : 0);
    return S_OK;
}
