// The Capture page's view of the cameras of one mode: the device names, the camera
// that the preferences name, the camera chosen but not yet applied, and the write test
// of the capture folder.
#pragma once

#include <windows.h>

#include <vector>

#include "Platform/Afx/AfxString.h"

class CCaptureDeviceHandler
{
public:
    CCaptureDeviceHandler();
    virtual ~CCaptureDeviceHandler() {}
    CCaptureDeviceHandler(const CCaptureDeviceHandler&) = delete;
    CCaptureDeviceHandler& operator=(const CCaptureDeviceHandler&) = delete;

    virtual void SelectDevice(BOOL reselect) = 0;
    virtual void RefreshDevices() = 0;
    virtual int GetCurrentDeviceIndex() = 0;
    virtual BOOL IsIMMode() = 0;
    // The name shown for a listed device.
    virtual const CString& GetDeviceName(int index) = 0;

    // The listed camera that CaptureDevice (on the first launch, when empty, the
    // machine-wide DefaultCaptureDevice) names exactly; -1 when none.
    int FindRegisteredDevice();
    // The listed name, or an empty string outside the list.
    const CString& GetDeviceNameByIndex(int index) const;
    void CheckWorkFolder();
    BOOL CheckFolderWritable(LPCWSTR folder, BOOL showMessage);

    static const CString& EmptyName();

protected:
    // The listed name, or shown when the listed name is device's (ignoring case) and
    // shown is not empty.
    const CString& __ShownName(int index, const CString& device, const CString& shown);
    CString m_strShownName;

public:

    int m_nPendingDevice;               // -2: none
    BOOL m_bFolderWritable;
    BOOL m_bSelectDefaultAudioOnArrival;
    std::vector<CString> m_deviceNames;
};
