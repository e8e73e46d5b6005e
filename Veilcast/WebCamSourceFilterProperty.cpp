// ISetWebCameraProperty of the virtual camera filter.
#include "Veilcast/WebCamSourceFilter.h"

#include "Veilcast/VgaLimit.h"

#include <strsafe.h>
#include <wchar.h>

// Answers questions about the camera list, switches cameras and stores the options of the virtual
// camera. The list is built on first need, and its records are then read under m_csDevice, because
// EnumVideoDevice can replace them. SelectVideoDevice is the centre: it closes the open camera,
// opens the new one, picks a capture format and resumes a capture that was running. Several
// setters just store a value that takes effect at a later selection or connection, while the flip
// and exposure calls go straight to the device graph.
STDMETHODIMP CWebCamSourceFilter::GetDeviceCount(int* count)
{
    if (count == NULL)
        return E_POINTER;
    if (!m_bDeviceListBuilt)
        __InitDevices();
    // A re-enumeration on the command thread replaces the entries under the device lock.
    CAutoLock lock(&m_csDevice);
    *count = m_devices.Count();
    return S_OK;
}

// Runs read on one record while the device lock is held. The reference is good only during that
// call, so a reader must copy out what it needs.
template <typename Read>
HRESULT CWebCamSourceFilter::__ReadDevice(int index, Read read)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    CAutoLock lock(&m_csDevice);
    const CaptureDeviceRecord* record = m_devices.At(index);
    if (record == NULL)
        return E_FAIL;
    read(*record);
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetDeviceName(int index, WCHAR* name)
{
    if (name == NULL)
        return E_POINTER;
    // The caller's buffer must hold 256 characters. A longer name is cut to 255 and a terminator,
    // and the call still succeeds.
    return __ReadDevice(index, [name](const CaptureDeviceRecord& r) { StringCchCopyW(name, 256, r.friendlyName); });
}

STDMETHODIMP CWebCamSourceFilter::GetCurrentDevice(int* index)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    // A null index is accepted; the call then does no more than make sure the list is built.
    if (index != NULL)
        *index = m_nSelectedDevice;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SelectVideoDevice(int index)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    // Held to the end of the method, because record points into the list and is still used after
    // the new camera is running.
    CAutoLock lock(&m_csDevice);
    CaptureDeviceRecord* record = m_devices.At(index);
    // Refused before anything is closed, so a bad index leaves the current camera running.
    if (index < 0 || index >= m_devices.Count() || record == NULL)
        return E_FAIL;
    // The index alone does not prove it is the same camera, since a new enumeration can put
    // another one at that position. The name of the open device must match too; then the camera
    // keeps running untouched.
    if (index == m_nSelectedDevice && m_bDeviceOpen && _wcsicmp(m_deviceGraph.FriendlyName(), record->friendlyName) == 0) {
        if (!m_bInitialized)
            __StartIPC();
        return S_OK;
    }

    BOOL wasCapturing = m_bCapturing;
    if (m_bDeviceOpen) {
        if (wasCapturing) {
            m_deviceGraph.Stop();
            m_deviceGraph.TearDown();
            WCHAR virtualCam[2][256];
            WCHAR webCam[2][256];
            // m_nSelectedDevice still names the outgoing camera here, so this check must come
            // before the new index is stored.
            if (!__SelectedIsFastAccessCamera() && m_fastAccess.IsSwitched() && !m_fastAccess.ReadAll(virtualCam, webCam))
                m_fastAccess.RequestTakeBack();
        }
        m_deviceGraph.CloseDevice();
        m_bDeviceOpen = FALSE;
    }

    // The index is stored only after a successful open. On failure the old index stays selected,
    // with its camera closed and capturing marked as ended.
    HRESULT hr = __OpenDevice(index);
    if (FAILED(hr)) {
        m_bCapturing = FALSE;
        return hr;
    }
    m_nSelectedDevice = index;

    WCHAR virtualCam[2][256];
    WCHAR webCam[2][256];
    // If the chosen camera's path matches the one in the fast access values, the switch is marked
    // and a release is requested. Choosing the virtual camera itself clears the mark.
    if (_wcsicmp(record->friendlyName, kFastAccessVirtualCamera) != 0) {
        if (m_fastAccess.ReadAll(virtualCam, webCam) && _wcsicmp(webCam[1], record->devicePath) == 0) {
            m_fastAccess.SetSwitched(TRUE);
            m_fastAccess.RequestRelease();
        }
    } else {
        m_fastAccess.SetSwitched(FALSE);
    }

    const OutputFrameSize output = m_outputFormat.Frame();
    const REFERENCE_TIME duration = m_outputFormat.OutputFrameDuration();
    // An output within VGA asks the camera for its own size. A larger one, such as 1280x720, asks
    // for VGA unless high resolution is allowed; if it is, no format is selected here.
    if (!IsAboveVga(output.width, output.height))
        hr = m_deviceGraph.SelectCaptureFormat(output.width, output.height, duration);
    else if (!m_bAllowHighResolution)
        hr = m_deviceGraph.SelectCaptureFormat(kVgaWidth, kVgaHeight, duration);

    if (wasCapturing) {
        m_sampleClock.NewBase();
        hr = m_deviceGraph.BuildCaptureGraph(m_bIMMode);
        if (FAILED(hr)) {
            m_bCapturing = FALSE;
            return hr;
        }
        // The clock is chosen between building and running, because a DirectShow graph takes a new
        // clock only while stopped.
        __ChooseDeviceClock();
        hr = m_deviceGraph.Run();
        m_bCapturing = SUCCEEDED(hr);
    }

    __SaveAppDevice(record);
    // A filter whose first camera did not open gets its server with the first selection.
    if (!m_bInitialized) {
        __StartIPC();
        __StartGraphEventThread();
    }
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::ShowDevicePropertyPage()
{
    return ShowDevicePropertyPageEx(NULL, TRUE);
}

STDMETHODIMP CWebCamSourceFilter::SelectDevice(int index)
{
    // The notice is posted for failures as well, and after SelectVideoDevice has released the
    // device lock.
    HRESULT hr = SelectVideoDevice(index);
    __PostSelectNotice(index, hr);
    return hr;
}

STDMETHODIMP CWebCamSourceFilter::SetIMMode(BOOL imMode)
{
    m_bIMMode = imMode;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::ShowDevicePropertyPageEx(HWND parent, BOOL show)
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    if (!m_bInitialized)
        return E_FAIL;
    // For the fast access camera the pages are looked up by the stored device path. Without a
    // stored path, the open device's own pages are shown.
    if (__SelectedIsFastAccessCamera()) {
        BOOL present = FALSE;
        WCHAR path[256];
        m_fastAccess.ReadValue(L"WebCam_DevicePath", &present, path);
        if (present)
            return __DevicePagesByPath(path, parent, show);
    }
    IBaseFilter* device = m_deviceGraph.Device();
    if (device == NULL)
        return E_FAIL;
    return __ShowDevicePages(device, parent, show);
}

STDMETHODIMP CWebCamSourceFilter::GetDeviceNameAndPath(int index, WCHAR* name, WCHAR* path)
{
    // Either pointer may be null to skip that string. The name buffer must hold 256 characters and
    // the path buffer 260.
    return __ReadDevice(index, [name, path](const CaptureDeviceRecord& r) {
        if (name != NULL)
            StringCchCopyW(name, 256, r.friendlyName);
        if (path != NULL)
            StringCchCopyW(path, 260, r.devicePath);
    });
}

STDMETHODIMP CWebCamSourceFilter::EnumVideoDevice()
{
    if (!m_bDeviceListBuilt)
        __InitDevices();
    // One lock covers clearing and refilling, so readers that take it never see a half-built list.
    CAutoLock lock(&m_csDevice);
    WCHAR path[260] = L"";
    if (const CaptureDeviceRecord* selected = m_devices.At(m_nSelectedDevice))
        StringCchCopyW(path, 260, selected->devicePath);
    m_devices.Clear();
    __EnumDevices();
    // Finds the selected camera again by its path, since its position may have moved. If cameras A
    // and B are listed, B is selected and A goes away, B moves from 1 to 0 and the index follows.
    // Without a match the old number stays.
    for (int i = 0; path[0] != L'\0' && i < m_devices.Count(); ++i) {
        const CaptureDeviceRecord* record = m_devices.At(i);
        if (record != NULL && _wcsicmp(record->devicePath, path) == 0) {
            m_nSelectedDevice = i;
            break;
        }
    }
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetHoldDevice(BOOL hold)
{
    // While this is set, connecting an output does not open the camera and disconnecting does not
    // tear it down.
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
    if (!m_bInitialized)
        return E_FAIL;
    // Keeps SelectVideoDevice from swapping the camera during the adjustment.
    CAutoLock lock(&m_csDevice);
    return m_deviceGraph.AdjustExposure();
}

STDMETHODIMP CWebCamSourceFilter::RestoreExposure()
{
    if (!m_bInitialized)
        return E_FAIL;
    CAutoLock lock(&m_csDevice);
    return m_deviceGraph.RestoreExposure();
}

STDMETHODIMP CWebCamSourceFilter::SetMirrorImage(BOOL mirror)
{
    // Mirroring and horizontal flip are one setting, so a change through either method shows in
    // both.
    return SetHorizontalFlip(mirror);
}

STDMETHODIMP CWebCamSourceFilter::GetMirrorImage(BYTE* mirror)
{
    return GetHorizontalFlip(mirror);
}

STDMETHODIMP CWebCamSourceFilter::StopIPC()
{
    return __StopIPC();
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
    // The device graph learns the value at once, but the MJPG output pin is decided when an output
    // next connects.
    m_deviceGraph.SetSupportMJPEG(m_bSupportMJPEG);
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::SetAllowHighResolution(BOOL allow)
{
    // Changes nothing on the running camera; SelectVideoDevice reads the flag when it next picks a
    // format.
    m_bAllowHighResolution = allow ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CWebCamSourceFilter::GetDeviceMonikerName(int index, WCHAR* name)
{
    if (name == NULL)
        return E_POINTER;
    return __ReadDevice(index, [name](const CaptureDeviceRecord& r) { StringCchCopyW(name, 260, r.monikerName); });
}

STDMETHODIMP CWebCamSourceFilter::SetRestoreFastAccess(BOOL restore)
{
    m_fastAccess.SetRestoreOption(restore ? 1 : 0);
    return S_OK;
}
